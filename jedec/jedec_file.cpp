// Loading and saving .jed files: STX, the editor's text, ETX and a four-digit transmission
// checksum. Loading takes any file, framed or not, and never checks the transmission
// checksum; saving always frames. The platform's file calls replace a file only when every
// write went through, so a failed save reports itself and leaves the old file as it was.
#include "jedec/jedec_file.h"

#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "device/message.h"
#include "jedec/jedec_reader.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/format.h"
#include "ui/resources.h"

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
// Room for STX, the text, ETX and four checksum digits in the 16384-byte buffer.
constexpr int kTextCapacity = kGalBufferSize - 5; // counts the NUL: at most 16378 characters

// Both dialogs start empty on the first file type; the chosen path lands in galbuffer.
void FileDialogSettings(OPENFILENAME& ofn, HWND wnd, const char* title, DWORD flags) {
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = wnd;
    ofn.lpstrFilter = "Fusemaps(.JED)\0*.jed\0All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    galbuffer[0] = '\0';
    ofn.lpstrFile = galbuffer;
    ofn.nMaxFile = kGalBufferSize;
    ofn.lpstrTitle = title;
    ofn.Flags = flags;
    ofn.lpstrDefExt = "JED";
}

// The chosen path, before galbuffer takes the file's bytes; a longer one is cut.
void KeepPath(char* path, size_t capacity) {
    const size_t n = strnlen(galbuffer, capacity - 1);
    memcpy(path, galbuffer, n);
    path[n] = '\0';
}

} // namespace

std::string_view JEDECTextOfFile(std::string_view bytes) {
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    const size_t stx = text.find(STX);
    if (stx == std::string_view::npos) return text;
    text.remove_prefix(stx + 1);
    return text.substr(0, text.find(ETX));
}

void LoadJEDEC(HWND wnd) {
    OPENFILENAME ofn;
    FileDialogSettings(ofn, wnd, "Load JEDEC",
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (!GetOpenFileName(&ofn)) return;

    char path[1024]; // the window's title names the file once it is read
    KeepPath(path, sizeof path);
    const HFILE file = _lopen(galbuffer, OF_READ);
    if (file == HFILE_ERROR) {
        Message(wnd, "Cannot read file", nullptr, MB_ICONEXCLAMATION);
        return;
    }
    const UINT count = _lread(file, galbuffer, kGalBufferSize);
    if (count > kGalBufferSize) {
        // HFILE_ERROR as UINT: galbuffer holds the path or part of the file, and nothing of
        // it may reach the editor.
        _lclose(file);
        Message(wnd, "Cannot read file", nullptr, MB_ICONEXCLAMATION);
        return;
    }
    const std::string_view text = JEDECTextOfFile({galbuffer, count});
    memmove(galbuffer, text.data(), text.size());
    galbuffer[text.size()] = '\0';
    SetDlgItemText(wnd, kEditor, galbuffer);
    _lclose(file);
    SetDocumentName(wnd, path);

    const LRESULT selection = SendDlgItemMessage(wnd, kTypeList, CB_GETCURSEL, 0, 0);
    gal = selection == CB_ERR
              ? UNKNOWN
              : static_cast<GALTYPE>(SendDlgItemMessage(wnd, kTypeList, CB_GETITEMDATA,
                                                        static_cast<WPARAM>(selection), 0));
    CheckJEDEC(wnd); // shows the error itself; the text stays in the editor either way
}

int SaveJEDEC(HWND wnd) {
    if (SendDlgItemMessage(wnd, kEditor, WM_GETTEXTLENGTH, 0, 0) < 1) {
        Message(wnd, "Nothing to save", progname, MB_ICONEXCLAMATION);
        return 0;
    }
    OPENFILENAME ofn;
    FileDialogSettings(ofn, wnd, "Save JEDEC", OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (!GetSaveFileName(&ofn)) return 0;

    char path[1024];
    KeepPath(path, sizeof path);
    const HFILE file = _lcreat(galbuffer, 0);
    if (file == HFILE_ERROR) {
        Message(wnd, "Can not create from file", nullptr, MB_ICONEXCLAMATION);
        return 0;
    }

    // A longer text is cut to what fits, without a message.
    galbuffer[0] = STX;
    const int length = GetDlgItemText(wnd, kEditor, galbuffer + 1, kTextCapacity);
    // The transmission checksum adds each byte as a signed 8-bit value.
    uint16_t sum = STX + ETX;
    for (int i = 1; i <= length; ++i)
        sum = static_cast<uint16_t>(sum + static_cast<signed char>(galbuffer[i]));
    galbuffer[1 + length] = ETX;
    wsprintf(galbuffer + 2 + length, "%04X", sum); // its NUL lands at 16384 at most

    const UINT size = static_cast<UINT>(length + 6);
    const UINT written = _lwrite(file, galbuffer, size);
    if (_lclose(file) == HFILE_ERROR || written != size) {
        Message(wnd, "Cannot write file", nullptr, MB_ICONEXCLAMATION);
        return 0; // the editor still counts as changed: nothing was saved
    }
    SendDlgItemMessage(wnd, kEditor, EM_SETMODIFY, 0, 0);
    SetDocumentName(wnd, path);
    return 1;
}

int AskSaveBeforeExit(HWND wnd) {
    if (!SendDlgItemMessage(wnd, kEditor, EM_GETMODIFY, 0, 0)) return 1;
    switch (
        Message(wnd, "JEDEC fuse map changed, save ?", nullptr, MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDNO:
        return 1;
    case IDYES:
        return SaveJEDEC(wnd) ? 1 : 0;
    default:
        return 0; // Cancel keeps the window open
    }
}
