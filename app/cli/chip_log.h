// The record of every chip (--log FILE): one JSON object per chip and line (JSON Lines),
// appended with one write to a file opened with O_APPEND, so that several runs, one per
// board, can log into one file without their lines mixing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ChipRecord {
    std::string time; // ISO 8601 with the offset, when the chip's command began
    std::string host, port, type, command;
    std::vector<uint8_t> signature;
    std::string mapFile;             // as the user named it; "" when none
    std::optional<int> mapChecksum;  // the map's fuse checksum
    std::optional<uint64_t> serial;  // the number written into the UES
    std::optional<int> pulseMs;      // the programming pulse confirmed
    std::string result;              // "pass", "fail", "no chip", "stopped"
    std::string reason;              // why it failed, "" when it passed
    int differing = 0;               // fuses that differ after a failed verify
    std::vector<std::string> firstDiffering; // the first of them by name
    double seconds = 0;
    std::string version;
};

std::string ChipRecordLine(const ChipRecord& record); // one line, ending in "\n"

// False with a sentence when the line could not be appended whole.
bool AppendChipRecord(const std::string& path, const ChipRecord& record, std::string* error);

std::string LocalTimeNow(); // "2026-12-25T21:04:05+0100"

} // namespace cli
