// The program-wide data outside the device table: the shared text buffer, the results of the
// last JEDEC parse and the programming parameters.
#pragma once

#include <cstdint>

constexpr int kGalBufferSize = 16384;

// One text buffer shared by the file dialogs, file loading and saving, the JEDEC reader and
// writer, profile strings and the help path. One byte more than 16384 so that a full read
// still gets its terminating NUL.
extern char galbuffer[kGalBufferSize + 1];

extern int security;       // G field of the last parsed text, 0 or 1
extern uint16_t checksum;  // C field of the last parsed text

extern int16_t vpp;        // programming voltage in quarter volts (48 = 12.00 V)
extern int16_t progtime;   // programming pulse, ms
extern int16_t erasetime;  // erase pulse, ms
