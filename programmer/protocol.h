// Power sequencing and the serial bit protocol of the programmer board.
#pragma once

#include "platform/windef.h"

// The operation modes of power-up. A mode indexes the caption table; the modes from
// kModeWriteGAL to kLastPowerMode raise VPP, after the user confirmed the pulse width, and
// kModeEraseGAL and kModeEraseAll ask for the erase pulse.
constexpr int kModeReadGAL = 0;
constexpr int kModeReadPES = 2;
constexpr int kModeWriteGAL = 4;
constexpr int kModeEraseGAL = 5;
constexpr int kModeEraseAll = 6;
constexpr int kModeBurnSecurity = 7;
constexpr int kModeWritePES = 8;
constexpr int kLastPowerMode = 9;

extern const char* const caption[10]; // operation captions, indexed by mode
extern int writeorerase;

// The mode whose pulse width the user has confirmed for the next power-up, -1 for none. The
// session asks the question before it starts an operation that raises VPP and records the
// answer here; power-up for such a mode drives nothing without it, and takes it up, so every
// operation needs its own confirmation.
extern int confirmedmode;

int TurnOn(HWND wnd, int mode);
void TurnOff();
int ReceiveBit();
void DiscardBits(int n);
void SendBit(int bit);
void SendBits(int n, int bit);
void SendAddress(int n, int row);
void Strobe(int msec);
void ProgramPulse();
void StrobeRow(int row);
