// Pins named as the design's source names them. build writes the source's pin list into the
// JEDEC file as notes (N PIN 4 /MREQ), so that show and test of the source, or of a map built
// from it, print `RAMCS = MREQ * /A15` where the map alone gives `/O12 = /I4 * I1`, and a
// failing vector names its pin. A pin declared active low (/MREQ) folds into the literals.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Pin n's name at n - 1, as written in the pin list ("/MREQ"); "" where none is given.
using PinNames = std::vector<std::string>;

// The pin list of a source: its names and which were written with '/'.
PinNames PinNamesOfSource(const std::vector<std::string>& names, const std::vector<bool>& low);

// `jedecText` with one note per named pin after its first field.
std::string WithPinNotes(const std::string& jedecText, const PinNames& names);

// The names the notes of a JEDEC text give; empty when it has none.
PinNames PinNamesOfText(const std::string& jedecText);

// show's text with every pin literal (/O12, I4) and block head (pin 12:) named where the
// source names the pin; pins named NC, GND or VCC keep their numbers.
std::string NamedEquations(const std::string& equations, const PinNames& names);

// "pin 14" or "pin 14 (IOSEL)".
std::string PinLabel(int pin, const PinNames& names);

// build: the pins named NC that the map still drives (a 16V8/20V8 in simple mode drives every
// output), each as a warning; such a pin fights whatever the board wires to it.
std::vector<std::string> DrivenUnusedPins(int type, const char* fuses, const PinNames& names);

} // namespace cli
