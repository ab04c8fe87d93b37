// What a bench run checks before its first chip and keeps while chips are written: the serial
// numbers (the serial file looked at before any chip is powered) and the log (opened and
// tried), and the chip being written, whose line the log still gets when Ctrl-C cuts it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/chip_job.h"
#include "app/cli/run.h"
#include "app/cli/serial_number.h"

namespace cli {

// The run's serial numbers (when --serial) and log (when --log) made ready for the selected
// type; false having told why the run cannot begin (and failed `run`).
bool PrepareBench(Run& run, std::optional<SerialSource>* serials);

// The chip whose write or verify is under way, for the line of a chip cut by Ctrl-C.
void BeginLoggedChip(Run& chipRun, const ChipJob& job, const std::string& time);
void EndLoggedChip();
// From the interrupt's clean-up: the chip under way gets its "interrupted" line and gives its
// serial number back.
void LogInterruptedChip();

// verify without --serial of a numbered chip, after Verify GAL read it into `chip`: true when
// the only fuses that differ are the UES's and the chip's UES holds what --serial writes (a
// number in --serial-format, or any bytes where the map leaves its UES blank), so that the
// array and the configuration are verified; the number is told and left in `number`.
bool UesHoldsASerial(const Run& run, const MapValue& map, const char* chip,
                     const std::vector<int16_t>& differing, std::optional<uint64_t>* number);

// The SHA-256 of the map's file as it lies on disk (read once), or of the text loaded from
// standard input.
std::string MapSha256(const ChipJob& job);

// "; given back but unused: 100 104" for the numbers given back that no chip took (their
// last chance to go back into the file has passed), "" when none.
std::string UnusedSerials(SerialSource* serials);

} // namespace cli
