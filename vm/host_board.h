// The emulated board behind QEMU's host parallel port: the ppdev ioctls QEMU issues on the
// device file it was given are answered here from board::EmulatedBoard with a chip file, so a
// guest kernel's parport_pc and ppdev drive our board as they would drive a real one. Every
// register access served goes to a trace; the run is cut into named steps (a file holds the
// current step's name, replaced for each step, checked at every ioctl), each with its own
// trace and its own list of the electrical rules broken, with how long each bad state lasted.
#pragma once

#include <cstdint>
#include <string>

namespace hostboard {

struct Settings {
    std::string chipType = "GAL16V8"; // the chip put in the socket when the chip file is new
    std::string chipFile;             // keeps the chip between runs; written on every change
    std::string outputDir;            // where host-STEP.trace and host-STEP.rules go
    std::string stepFile;             // the current step's name; the first step is "probe"
    uint16_t base = 0x378;            // the addresses the trace shows
};

// Reads the settings from MORVENIX_VMBOARD_CHIP, _TYPE, _DIR and _STEP.
Settings SettingsFromEnvironment();

// Creates the board (loading or creating the chip file) and opens the first step.
bool Start(const Settings& settings, std::string* error);
bool Started();

// Serves one ppdev ioctl: 0, or the errno value the call fails with. Unknown requests fail
// with ENOTTY, as the kernel's ppdev does.
int Serve(unsigned long request, void* argument);

// Ends the current step (its rules file is written) and forgets the board's port state.
void Stop();

} // namespace hostboard
