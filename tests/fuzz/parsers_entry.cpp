// The checks run on the system's globals as Load JEDEC leaves them; the message-box responder
// answers the checksum question from the input's first byte, so both of its answers are
// explored.
#include "tests/fuzz/parsers_entry.h"

#include <cstring>
#include <string_view>

#include "board/chip.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "jedec/jedec_reader.h"
#include "jedec/map_reader.h"
#include "platform/engine.h"
#include "ui/jedec_commands.h"

std::string FuzzParsers(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int answer = size > 0 && (data[0] & 1) ? IDCANCEL : IDOK;
    engine::SetMessageBoxResponder([answer](const engine::MessageBoxCall&) { return answer; });

    // As Load JEDEC: at most the buffer's worth of bytes, framing removed, NUL terminated.
    const std::string_view text =
        JEDECTextOfFile(bytes.substr(0, static_cast<std::size_t>(kGalBufferSize)));
    std::memcpy(galbuffer, text.data(), text.size());
    galbuffer[text.size()] = '\0';
    // The reader Load JEDEC, Write GAL and Verify GAL use, for no type, a 16V8 and a 22V10:
    // every finding lies inside the text, and the map holds only 0 and 1.
    for (const GALTYPE type : {UNKNOWN, GAL16V8, ATF22V10C}) {
        MapReport report;
        ReadMapText(galbuffer, type, &report);
        const int length = static_cast<int>(std::strlen(galbuffer));
        if (report.position < 0 || report.position > length)
            return "the map reader placed a finding at " + std::to_string(report.position);
        for (const MapWarning& w : report.warnings)
            if (w.position < 0 || w.position >= length)
                return "a warning placed at " + std::to_string(w.position) + ", outside the text";
        for (int fuse = 0; fuse < kFuseMapSize; ++fuse)
            if (fusemap[fuse] != 0 && fusemap[fuse] != 1)
                return "fuse " + std::to_string(fuse) + " holds " + std::to_string(fusemap[fuse]);
        if (security != 0 && security != 1) return "security holds " + std::to_string(security);
    }
    // Its checksum question as Load JEDEC asks it, answered from the input's first byte; a
    // refused checksum puts the caret at its C, inside the text.
    gal = UNKNOWN;
    CheckJEDEC(0);
    if (mapreport.position < 0 || mapreport.position > static_cast<int>(std::strlen(galbuffer)))
        return "Load JEDEC placed the caret at " + std::to_string(mapreport.position);

    board::Chip chip;
    std::string error;
    if (!board::ParseChipFile(std::string(bytes), "fuzz.chip", &chip, &error))
        return error.empty() ? "a chip file was refused without a reason" : "";
    const std::string written = board::ChipFileText(chip);
    board::Chip again;
    if (!board::ParseChipFile(written, "fuzz.chip", &again, &error))
        return "a chip file written from a parsed one is refused: " + error;
    if (board::ChipFileText(again) != written) return "a chip file does not survive a round trip";
    return "";
}
