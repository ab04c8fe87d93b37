// Power sequencing and the serial bit protocol of the programmer board.
#pragma once

#include "platform/windef.h"

extern const char* const caption[10];  // operation captions, indexed by mode
extern int writeorerase;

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
