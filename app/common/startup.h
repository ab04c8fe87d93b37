// Start-up shared by both programs: the options that choose the hardware (--virtual, --chip,
// --trace), the clock, the port devices and the Ctrl-C/SIGTERM handling. The emulated board
// runs on the virtual clock, so long pulses cost no time; --real-time keeps it on the real
// clock, so that a person (or a test) can watch or interrupt an operation.
// Nothing here talks to a terminal: the programs print what they want through the callbacks.
#pragma once

#include <getopt.h>

#include <string>
#include <string_view>
#include <vector>

namespace startup {

struct StartOptions {
    std::string virtualType; // --virtual TYPE: the emulated board with that chip; "" hardware
    std::string chipFile;    // --chip FILE: keeps the virtual chip between runs
    std::string traceFile;   // --trace FILE: the port trace
    std::string vcdFile;     // --vcd FILE: the device lines as a Value Change Dump
    bool realTime = false;   // --real-time: the emulated board on the real clock
    // --fault SPEC, repeatable: faults of the emulated board; SPEC@K: only for a batch's K-th
    // chip put into the socket
    std::vector<std::string> faults;
    std::string faultSeed;           // --fault-seed N: the weak cells' choice; "" is seed 1
    bool noPorts = false;    // attach no port device at all (a program that touches no chip)
    std::string via;         // --via ftdi|gpio: the emulated board behind that adapter's model
    // What serves real hardware: "parport", "ftdi", "ftdi:SERIAL" or "gpio" (morvenix-cli's
    // --port); "" lets the [Morvenix] key Adapter decide, and without it the parallel port.
    std::string adapter;
    // The files the program's command reads or writes: the trace and the VCD file, created
    // empty at the start, and the chip file, written at the end, must not be one of them.
    std::vector<std::string> commandFiles;
};

enum class OptionResult { NotMine, Taken, Error };

// The start options as getopt_long entries (--virtual TYPE, --chip FILE, --trace FILE,
// --vcd FILE, --real-time, --fault SPEC, --fault-seed N, --via ADAPTER), for a program to copy into its own table; each entry's `val` is
// its id for ApplyStartOption. The last entry is getopt's zero terminator.
enum StartOptionId : int {
    kStartVirtual = 0x1000,
    kStartChip,
    kStartTrace,
    kStartVcd,
    kStartRealTime,
    kStartFault,
    kStartFaultSeed,
    kStartVia
};
constexpr int kStartOptionCount = 8;
extern const struct option kStartLongOptions[kStartOptionCount + 1];

// Applies the start option with getopt id `id` and its value (null for --real-time).
// NotMine for an id that is no start option; Error, with a sentence, for an empty value:
// `--virtual=$UNSET` must never fall back to the real ports.
OptionResult ApplyStartOption(int id, const char* value, StartOptions* options, std::string* error);

// Checks the combination (a chip file or a fault needs --virtual, a known type name, faults
// that parse, no two options or command files naming one file).
bool CheckStartOptions(const StartOptions& options, std::string* error);

// The device type names the emulated board and the type list know, "GAL16V8 ... ATF22V10C".
std::string TypeNames();
// The GALTYPE of a name (case-insensitive), 0 when unknown.
int TypeOfName(std::string_view name);

// Chooses the clock, attaches the port devices and fills the printer-port table, opens the
// trace and the VCD file and installs the signal handling. On failure `error` says what to
// check.
// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was started without, so
// that no file the program opens later (a chip file, a trace) becomes its standard output or
// error and takes its messages. Both programs call it first.
void OpenMissingStandardDescriptors();

bool Start(const StartOptions& options, std::string* error);

// A batch on the emulated board puts chip `number` into the socket at the batch's
// `insertion`-th Enter: the chip file of --chip with %n replaced by the number, and the faults
// of --fault SPEC@K for K == insertion on top of the others. Nothing to do on real hardware.
bool InsertEmulatedChip(int number, int insertion, std::string* error);

// The port of a bench's process (MORVENIX_BENCH_PORT, set by the program for each port it runs
// on), 0 in a run of its own: the emulated board then sits at that port's base.
int BenchPort();

// Called by the interrupt hook after the board is powered down and the trace closed, just
// before the program exits with 128 + the signal's number; the programs use it to tell the
// user and to remove their temporary files.
void SetInterruptCleanup(void (*cleanup)(int signal));

// What went wrong in the run beside the commands, one sentence each, for the programs to tell
// at their end: electrical rules the emulated board saw broken (a fault of the program), a
// chip file it could not write (the chip is lost), a trace or VCD file that lost lines.
std::vector<std::string> FaultsOfTheRun();

// Closes the trace, the VCD file and the port devices (the emulated board writes its chip
// file then).
void Stop();

} // namespace startup
