// The electronic signature (PES): read, write, identify the device, derive the programming
// parameters.
#pragma once

#include "platform/windef.h"

void GetPES(unsigned char* pes);
void ReadPES(HWND wnd, unsigned char* pes);
void WritePES(HWND wnd, const unsigned char* pes);
void ParsePES();
int TestProperGAL(HWND wnd);
