// Reading and writing .jed files: STX, the text, ETX and a four-digit transmission checksum.
// Reading takes any file, framed or not, and never checks the transmission checksum;
// writing always frames. The platform's file calls replace a file only when every
// write went through, so a failed save reports itself and leaves the old file as it was.
#include "jedec/jedec_file.h"

#include <cstring>
#include <string>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_fields.h"
#include "notice/message.h"
#include "jedec/map_reader.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/read_file.h"

namespace {

SourceTranslator sourceTranslator = nullptr;
DumpConverter dumpConverter = nullptr;

bool IsSourcePath(const char* path) {
    const size_t n = strlen(path);
    if (n < 4) return false;
    const char* ext = path + n - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'l' &&
           (ext[3] | 0x20) == 'd';
}

} // namespace

void InstallSourceTranslator(SourceTranslator translator) {
    sourceTranslator = translator;
}

void InstallDumpConverter(DumpConverter converter) {
    dumpConverter = converter;
}

bool OpensSources() {
    return sourceTranslator != nullptr;
}

DumpResult ConvertDump(HWND wnd, std::string_view text, int type, std::vector<char>* fuses) {
    return dumpConverter ? dumpConverter(wnd, text, type, fuses) : DumpResult::NotADump;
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

