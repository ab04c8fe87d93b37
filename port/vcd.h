// The device lines as a Value Change Dump (IEEE 1364), for a waveform viewer such as GTKWave
// or PulseView: one-bit VCC, VPP, PV, STB, SCLK, SDIN, SDOUT and the 6-bit ROW, at the levels
// the board sees (VCC and VPP 1 while on, the others as at the connector), decoded through
// the wiring table from the same stream of port accesses the trace gets. Times are the
// trace's: microseconds since its start. Lines not yet driven show as x; SDOUT is known only
// when the program reads it. Like the trace, each access is written as it happens, or by the
// writer thread within milliseconds while an operation runs (port/trace_file.h). A line the
// board holds stuck is shown at the level the chip sees, with the level the program drives
// beside it as a second wire.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/wiring.h"

// A device line the board holds at one level whatever the program drives (a fault of the
// emulated board): a one-bit line, or with ROW one row line, `rowBit` 0 to 5. The dump shows
// such a line at the level the chip sees and adds NAME_driven, the level the program drives.
// SDOUT is the chip's to drive: as the program reads it, it is already the stuck level.
struct WaveformStuck {
    wiring::Line line;
    int rowBit = 0;
    bool level = false;
};

// Creates `path` and writes the header: the date, `version`, the time scale and the lines,
// and `note` as a comment of its own when there is one (the emulated board's faults).
// `originMicros` is the clock time (clockctl::PeekMicros) that is time 0.
bool OpenWaveform(const std::string& path, const std::string& version, uint64_t originMicros,
                  std::string* error, const std::string& note = "",
                  const std::vector<WaveformStuck>& stuck = {});
void CloseWaveform(); // ends the dump with the time of closing

// Called by the I/O space for every access a port device served: `offset` is the register's
// offset from the port's base.
void WaveformPortAccess(bool write, int offset, uint8_t value);

// "" while every change reached the file; otherwise one sentence, "the VCD file FILE could
// not be written: reason". The dump stops at the first failure; kept until the next open.
std::string WaveformError();
