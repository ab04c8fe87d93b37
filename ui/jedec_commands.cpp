// The window's Load JEDEC and Save JEDEC: the file dialogs, the editor that holds the map's
// text, the type list it is read for, and the caret put at a fault. Reading and framing the
// file is jedec/'s, reading the map jedec/map_reader's, which morvenix-cli uses as well.
#include "ui/jedec_commands.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "jedec/jedec_writer.h"
#include "jedec/map_reader.h"
#include "notice/main_controls.h"
#include "notice/message.h"
#include "notice/program.h"
#include "notice/question.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "ui/window_face.h"

namespace {

// The last source the assembler refused, as the editor shows it: not a map to save.
std::string failedSource;

void SelectType(HWND wnd, int type) {
    gal = static_cast<GALTYPE>(type);
    if (!wnd) return;
    // As after a person's choice, so that everything the window derives from it follows.
    SendDlgItemMessage(wnd, kTypeList, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
    SendMessage(wnd, WM_COMMAND, kTypeList, MAKELONG(0, CBN_SELCHANGE));
}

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

GALTYPE SelectedType(HWND wnd) {
    const LRESULT selection = SendDlgItemMessage(wnd, kTypeList, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR
               ? UNKNOWN
               : static_cast<GALTYPE>(SendDlgItemMessage(wnd, kTypeList, CB_GETITEMDATA,
                                                         static_cast<WPARAM>(selection), 0));
}

// A text Load JEDEC made (a source assembled, a PAL's dump converted) in galbuffer: into the
// editor as a changed text, not yet saved, and read as any map.
void LoadMadeText(HWND wnd) {
    SetDlgItemText(wnd, kEditor, galbuffer);
    if (CheckJEDEC(wnd) && !mapreport.warnings.empty()) TellMapWarnings(wnd, mapreport);
    SendDlgItemMessage(wnd, kEditor, EM_SETMODIFY, 1, 0);
}

// The editor's whole text, however long.
std::string EditorText(HWND wnd) {
    const LRESULT length = SendDlgItemMessage(wnd, kEditor, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    const int got = GetDlgItemText(wnd, kEditor, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

// The source's JEDEC text goes into the editor as a changed text, not yet saved. A fault puts
// the source itself there, whole, with the caret on it, as the reader's errors do.
void LoadSource(HWND wnd, const std::string& source, const char* path) {
    std::string text, message;
    int position = 0;
    gal = SelectedType(wnd);
    SetDocumentName(wnd, path);
    if (!TranslateSource(source, gal, &text, &message, &position)) {
        SetDlgItemText(wnd, kEditor, source.c_str());
        failedSource = EditorText(wnd);
        Message(wnd, "%s", nullptr, MB_ICONEXCLAMATION, message.c_str());
        PutCaretAt(wnd, position);
        return;
    }
    const size_t length = text.size() < kGalBufferSize ? text.size() : kGalBufferSize;
    memcpy(galbuffer, text.data(), length);
    galbuffer[length] = '\0';
    LoadMadeText(wnd);
}

// Whether the editor still holds, as it was placed there, a source the assembler refused.
bool HoldsFailedSource(HWND wnd) {
    return !failedSource.empty() && failedSource == EditorText(wnd);
}

// The file could not be opened or read: the system's reason goes into the report for a face
// that can say more than the message.
void RefuseUnreadable(HWND wnd, const std::string& reason) {
    mapreport.refusal = kMapUnreadable;
    mapreport.reason = reason;
    Message(wnd, "Cannot read file", nullptr, MB_ICONEXCLAMATION);
}

// The chosen path, before galbuffer takes the file's bytes; a longer one is cut.
void KeepPath(char* path, size_t capacity) {
    const size_t n = strnlen(galbuffer, capacity - 1);
    memcpy(path, galbuffer, n);
    path[n] = '\0';
}

} // namespace

int CheckJEDEC(HWND wnd) {
    ReadMapAsking(wnd, galbuffer, [wnd](int type) { SelectType(wnd, type); });
    return ShowMapRefusal(wnd);
}

void LoadJEDEC(HWND wnd) {
    OPENFILENAME ofn;
    FileDialogSettings(ofn, wnd, "Load JEDEC",
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (OpensSources())
        ofn.lpstrFilter = "Fusemaps(.JED)\0*.jed\0Sources (*.pld)\0*.pld\0All Files\0*.*\0";
    if (!GetOpenFileName(&ofn)) return;
    const bool source = IsSourcePath(std::string_view(galbuffer));

    mapreport = MapReport{};
    char path[1024]; // the window's title names the file once it is read
    KeepPath(path, sizeof path);
    const JEDECFileText f = ReadJEDECFile(galbuffer, source);
    if (f.refusal == kMapUnreadable) return RefuseUnreadable(wnd, f.reason);
    if (source) return LoadSource(wnd, f.text, path);
    std::memcpy(galbuffer, f.text.data(), f.text.size());
    galbuffer[f.text.size()] = '\0';
    SetDlgItemText(wnd, kEditor, galbuffer);
    SetDocumentName(wnd, path);

    gal = SelectedType(wnd);
    // The text stays in the editor whatever is wrong with it; the caret shows where.
    mapreport.textLength = static_cast<int>(f.text.size());
    if (f.refusal == kMapNoText) {
        // Nothing to show the person: the editor is as empty as the file.
        mapreport.refusal = kMapNoText;
        return;
    }
    if (f.refusal != kMapAccepted) return RefuseMapAt(wnd, f.refusal, f.position);
    std::vector<char> map;
    const std::string_view shown(galbuffer, f.text.size());
    switch (ConvertDump(wnd, shown, gal, &map)) {
    case DumpResult::Refused:
        mapreport.refusal = kMapFuseCount;
        return;
    case DumpResult::Converted:
        // The writer sums the working map, which the reader fills again from the text.
        memcpy(fusemap, map.data(), map.size() < kFuseMapSize ? map.size() : kFuseMapSize);
        FormatJEDEC(gal, fusemap, galbuffer);
        return LoadMadeText(wnd);
    case DumpResult::NotADump:
        break;
    }
    if (CheckJEDEC(wnd) && !mapreport.warnings.empty()) TellMapWarnings(wnd, mapreport);
}

int SaveJEDEC(HWND wnd) {
    if (SendDlgItemMessage(wnd, kEditor, WM_GETTEXTLENGTH, 0, 0) < 1) {
        Message(wnd, "Nothing to save", progname, MB_ICONEXCLAMATION);
        return 0;
    }
    if (HoldsFailedSource(wnd)) {
        Message(wnd, "The editor holds a source that did not assemble, not a fuse map: nothing "
                     "saved. Correct the source and load it again.",
                progname, MB_ICONEXCLAMATION);
        return 0;
    }
    OPENFILENAME ofn;
    FileDialogSettings(ofn, wnd, "Save JEDEC", OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (!GetSaveFileName(&ofn)) return 0;

    const std::string target = galbuffer;
    char path[1024];
    KeepPath(path, sizeof path);
    // A longer text is cut to what fits, without a message.
    static char text[kTextCapacity];
    const int length = GetDlgItemText(wnd, kEditor, text, kTextCapacity);
    if (!WriteJEDECFile(wnd, target.c_str(), std::string_view(text, static_cast<size_t>(length))))
        return 0; // the editor still counts as changed: nothing was saved
    SendDlgItemMessage(wnd, kEditor, EM_SETMODIFY, 0, 0);
    SetDocumentName(wnd, path);
    return 1;
}

int AskSaveBeforeExit(HWND wnd) {
    if (!SendDlgItemMessage(wnd, kEditor, EM_GETMODIFY, 0, 0)) return 1;
    switch (Ask(wnd, Question::SaveChanges)) {
    case IDNO:
        return 1;
    case IDYES:
        return SaveJEDEC(wnd) ? 1 : 0;
    default:
        return 0; // Cancel keeps the window open
    }
}
