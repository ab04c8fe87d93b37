// The record of every chip (--log FILE): one JSON object per chip and line (JSON Lines). The
// file is opened and a line's worth written (and taken back) before the first chip, so a place
// that cannot take the record refuses the run before any chip is touched. Each line is
// appended whole under a lock, so several runs, one per board, can log into one file; a line
// that could not be written whole is cut off again and told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ChipRecord {
    std::string time; // RFC 3339, when the chip's command began
    std::string host, port, type, command;
    std::vector<uint8_t> signature;  // as read from this chip; empty when none was read
    std::string mapFile;             // as the user named it; "" when none
    std::optional<int> mapChecksum;  // the map's fuse checksum (the C field's four digits)
    std::string mapSha256;           // of the map's bytes, in hex; "" when none
    std::optional<uint64_t> serial;  // the number written into (or checked in) the UES
    std::optional<int> pulseMs;      // the programming pulse confirmed
    // "pass", "fail", "no chip", "written" (no verify), "interrupted"
    std::string result;
    std::string reason;              // why it failed, "" when it passed
    int differing = 0;               // fuses that differ after a failed verify
    std::vector<std::string> firstDiffering; // the first of them by name
    double seconds = 0;
    std::string version;
};

std::string ChipRecordLine(const ChipRecord& record); // one line, ending in "\n"

// Opens the log for the run and makes sure it takes a line; false with a sentence when not.
bool OpenChipLog(const std::string& path, std::string* error);
// Appends the line whole; false with a sentence when it could not (and no part of it is left).
// The log of OpenChipLog when `path` is its file, else `path` opened for this line.
bool AppendChipRecord(const std::string& path, const ChipRecord& record, std::string* error);

// An append failed in this run.
bool ChipLogFailed();

std::string LocalTimeNow(); // RFC 3339: "2026-12-25T21:04:05+01:00"

// A socket whose signature reads all FF or all 00 holds no chip (or one turned round).
bool SignatureOfEmptySocket(const uint8_t* pes, int bytes);

} // namespace cli
