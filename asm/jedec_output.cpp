// The writer takes its fuse checksum from the system's working map, so the assembled fuses
// are lent to it for the call and the working map is put back as it was.
#include "asm/jedec_output.h"

#include <algorithm>

#include "asm/assemble.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "jedec/jedec_writer.h"

namespace assembler {

std::string JedecText(int type, const std::vector<char>& fuses) {
    std::vector<char> saved(fusemap, fusemap + kFuseMapSize);
    std::copy_n(fuses.begin(), std::min<size_t>(fuses.size(), kFuseMapSize), fusemap);
    std::vector<char> buffer(kGalBufferSize + 1, '\0');
    FormatJEDEC(type, fusemap, buffer.data());
    std::copy(saved.begin(), saved.end(), fusemap);
    return buffer.data();
}

std::string JedecFile(std::string_view text) {
    std::vector<char> buffer(text.size() + 7, '\0');
    std::copy(text.begin(), text.end(), buffer.begin() + 1);
    const int size = FrameJEDEC(buffer.data(), static_cast<int>(text.size()));
    return std::string(buffer.data(), static_cast<size_t>(size));
}

bool SourceToJEDEC(std::string_view source, int type, std::string* text, std::string* message,
                   int* position) {
    Assembly assembly;
    SourceError error;
    if (!Assemble(source, type, &assembly, &error)) {
        int line = 0, column = 0;
        LineAndColumnOf(source, error.position, &line, &column);
        *message = "Error in source, line " + std::to_string(line) + ": " + error.message;
        *position = static_cast<int>(error.position);
        return false;
    }
    *text = JedecText(assembly.type, assembly.fuses);
    return true;
}

} // namespace assembler
