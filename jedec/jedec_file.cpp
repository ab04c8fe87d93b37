// Loading and saving .jed files: STX, the editor's text, ETX and a four-digit transmission
// checksum. Loading takes any file, framed or not, and never checks the transmission
// checksum; saving always frames. The platform's file calls replace a file only when every
// write went through, so a failed save reports itself and leaves the old file as it was.
#include "jedec/jedec_file.h"

#include <cstring>
#include <string>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_fields.h"
#include "notice/main_controls.h"
#include "notice/message.h"
#include "notice/question.h"
#include "jedec/jedec_reader.h"
#include "jedec/jedec_writer.h"
#include "jedec/map_reader.h"
#include "notice/program.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/read_file.h"

namespace {

SourceTranslator sourceTranslator = nullptr;
DumpConverter dumpConverter = nullptr;
// The last source the assembler refused, as the editor shows it: not a map to save.
std::string failedSource;

// Room for STX, the text, ETX and four checksum digits in the 16384-byte buffer.
constexpr int kTextCapacity = kGalBufferSize - 5; // counts the NUL: at most 16378 characters
// A source is read whole, up to far more than any real one (a few kilobytes, mostly
// comments), as build takes it; the bound keeps a file without end from filling memory.
constexpr std::size_t kSourceLimit = 16 << 20;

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

bool IsSourcePath(const char* path) {
    const size_t n = strlen(path);
    if (n < 4) return false;
    const char* ext = path + n - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'l' &&
           (ext[3] | 0x20) == 'd';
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
    if (!sourceTranslator(source, gal, &text, &message, &position)) {
        SetDlgItemText(wnd, kEditor, source.c_str());
        failedSource = EditorText(wnd);
        Message(wnd, "%s", nullptr, MB_ICONEXCLAMATION, message.c_str());
        SendDlgItemMessage(wnd, kEditor, EM_SETSEL, 0,
                           MAKELONG(static_cast<WORD>(position), static_cast<WORD>(position)));
        SendMessage(wnd, WM_NEXTDLGCTL, GetDlgItem(wnd, kEditor), 1);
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

void InstallSourceTranslator(SourceTranslator translator) {
    sourceTranslator = translator;
}

void InstallDumpConverter(DumpConverter converter) {
    dumpConverter = converter;
}

int FrameJEDEC(char* buffer, int length) {
    buffer[0] = kSTX;
    // The transmission checksum adds each byte as a signed 8-bit value.
    uint16_t sum = kSTX + kETX;
    for (int i = 1; i <= length; ++i)
        sum = static_cast<uint16_t>(sum + static_cast<signed char>(buffer[i]));
    buffer[1 + length] = kETX;
    wsprintf(buffer + 2 + length, "%04X", sum);
    return length + 6;
}

std::string loadedFileBytes;

JEDECFileText ReadJEDECFile(const char* path, bool source) {
    JEDECFileText f;
    if (source) {
        // Only a regular file, opened without waiting: a FIFO named x.pld never hangs the
        // window.
        if (!ReadRegularFile(path, kSourceLimit + 1, &f.text, &f.reason)) {
            f.refusal = kMapUnreadable;
        } else if (f.text.size() > kSourceLimit) {
            f.refusal = kMapUnreadable;
            f.reason = "larger than 16 MiB, far more than any equation source";
        }
        if (f.refusal != kMapAccepted) f.text.clear();
        return f;
    }
    const HFILE file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR) {
        f.refusal = kMapUnreadable;
        f.reason = LastFileError();
        return f;
    }
    static char bytes[kGalBufferSize + 1];
    const UINT count = _lread(file, bytes, kGalBufferSize);
    // One byte more tells a text that goes on past what fits from one that ends there.
    char beyond = 0;
    const UINT more = count == kGalBufferSize ? _lread(file, &beyond, 1) : 0;
    _lclose(file);
    if (count > kGalBufferSize || more > 1) {
        // HFILE_ERROR as UINT: nothing of what was read may be taken.
        f.refusal = kMapUnreadable;
        f.reason = LastFileError();
        return f;
    }
    const std::string_view all{bytes, count};
    loadedFileBytes.assign(all);
    const std::string_view text = JEDECTextOfFile(all);
    f.text = std::string(text);
    const int hidden = HiddenByNul(all);
    const bool runsPast = more == 1 && text.data() + text.size() == all.data() + all.size();
    const int length = static_cast<int>(text.size());
    // Bytes that hold no fuse field, NULs or not, are no JEDEC file at all.
    if (hidden >= 0 && !HasFuseField(all)) {
        f.refusal = kMapNoFuseField;
    } else if (hidden >= 0) {
        f.refusal = kMapNulByte;
        f.position = hidden;
    } else if (runsPast) {
        f.refusal = kMapRunsPast;
        f.position = length;
    } else if (length >= kGalBufferSize) {
        f.refusal = kMapTooLong;
        f.position = kGalBufferSize - 1;
    } else if (OnlyJEDECBlanks(text, 0, length)) {
        f.refusal = kMapNoText;
    }
    return f;
}

bool IsSourcePath(std::string_view path) {
    return sourceTranslator && IsSourcePath(std::string(path).c_str());
}

bool TranslateSource(std::string_view source, int type, std::string* text, std::string* message,
                     int* position) {
    return sourceTranslator(source, type, text, message, position);
}

void LoadJEDEC(HWND wnd) {
    OPENFILENAME ofn;
    FileDialogSettings(ofn, wnd, "Load JEDEC",
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (sourceTranslator)
        ofn.lpstrFilter = "Fusemaps(.JED)\0*.jed\0Sources (*.pld)\0*.pld\0All Files\0*.*\0";
    if (!GetOpenFileName(&ofn)) return;
    const bool source = sourceTranslator && IsSourcePath(galbuffer);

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
    switch (dumpConverter ? dumpConverter(wnd, shown, gal, &map) : DumpResult::NotADump) {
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

int WriteJEDECFile(HWND wnd, const char* path, std::string_view text) {
    const HFILE file = _lcreat(path, 0);
    if (file == HFILE_ERROR) {
        Message(wnd, "Can not create from file", nullptr, MB_ICONEXCLAMATION);
        return 0;
    }
    // The NUL after the checksum lands at 16384 at most.
    const int length = text.size() < kTextCapacity ? static_cast<int>(text.size())
                                                   : kTextCapacity - 1;
    std::memcpy(galbuffer + 1, text.data(), static_cast<size_t>(length));
    const UINT size = static_cast<UINT>(FrameJEDEC(galbuffer, length));
    const UINT written = _lwrite(file, galbuffer, size);
    if (_lclose(file) == HFILE_ERROR || written != size) {
        Message(wnd, "Cannot write file", nullptr, MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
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
