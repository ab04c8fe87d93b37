// One chip of write, verify or batch, with what a bench adds to it: the serial number drawn
// for the chip and put into its map, the write and verify, the number consumed only by a chip
// that verified, and the chip's line in the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/cli/chip_log.h"
#include "app/cli/run.h"
#include "app/cli/serial_number.h"
#include "platform/windef.h"
#include "session/session.h"

namespace cli {

struct ChipJob {
    SerialSource* serials = nullptr; // null without --serial
    MapValue map;                    // the map value as the command's FILE gave it
    std::optional<int> mapChecksum;  // the fuse checksum of the file's map
};

struct ChipResult {
    bool passed = false;
    std::string reason;             // why not, "" when it passed
    std::optional<uint64_t> serial; // the number the chip was given (used only when passed)
    bool signatureRead = true;      // false when the chip was never read
};

// Writes and verifies (or verifies) the loaded map on the chip in the socket, with `chipRun`
// as the session's run, and appends the chip's line to --log.
ChipResult RunChip(HWND dlg, Run& chipRun, const ChipJob& job);

// write and verify: Load JEDEC, then the one chip.
void RunOneChip(HWND dlg, Run& run);

// The chip's line for --log, filled from what the system holds after the chip's command.
ChipRecord RecordOfChip(const Run& chipRun, const ChipJob& job, const ChipResult& result,
                        const std::string& startTime, double seconds);
// Appends `record` to --log, when given; a log that cannot be written fails the run.
void LogChip(Run& run, const ChipRecord& record);

// The job's map and checksum, from the map value the command's FILE has just given.
ChipJob JobOfLoadedMap(HWND dlg, SerialSource* serials);

} // namespace cli
