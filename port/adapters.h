// The port devices for adapters that stand in for a parallel port: an FTDI MPSSE adapter
// (FT232H, or channel A of an FT2232H) through libftdi, and GPIO lines through libgpiod. Each
// serves the three registers of a port like ppdev does, so the system above them is the same;
// which adapter pin or line carries which port line is port/adapter_wiring.h. A program uses
// one of them in place of the kernel's parallel ports, at LPT1 0x378.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "port/io.h"

// The FTDI adapter: the first FT232H (USB 0403:6014) or FT2232H (0403:6010) found, or the one
// with serial number `serial` ("" for any). Register writes are queued as MPSSE commands, each
// after a wait as long as the time the program let pass since its previous access, and sent
// at a read, after a wait of a millisecond or more, and at close.
extern const PortDevice kFtdiPort;
void* MakeFtdiContext(const std::string& serial, uint16_t base);

// GPIO lines of one chip (a name such as gpiochip0, a number, a path or a label, as
// gpiod_chip_open_lookup takes it) at the offsets of adapter::kGpioLines, in that order.
struct GpioLines {
    std::string chip;
    std::array<unsigned, 13> offsets{};
};
extern const PortDevice kGpioPort;
void* MakeGpioContext(const GpioLines& lines, uint16_t base);

// What serves the board: the parallel port (the kernel's ports, or direct I/O), or an adapter.
// The text is the value of --port or of the [Morvenix] key Adapter: "parport", "ftdi",
// "ftdi:SERIAL" or "gpio" (case-insensitive names; the serial number as given).
struct AdapterChoice {
    enum Kind { Parport, Ftdi, Gpio } kind = Parport;
    std::string serial; // Ftdi: "" for the first adapter found
};
bool ParseAdapter(const std::string& text, AdapterChoice* choice);
// What the parser takes, for messages: "parport, ftdi, ftdi:SERIAL or gpio".
extern const char kAdapterNames[];
