// The electronic signature (PES): read, write, identify the device, derive the programming
// parameters.
#pragma once

#include "device/device.h"
#include "platform/windef.h"

void GetPES(unsigned char* pes);
void ReadPES(HWND wnd, unsigned char* pes);
void WritePES(HWND wnd, const unsigned char* pes);
void ParsePES();
// The signature check. A Yes to the type the signature names changes `gal`; the session that
// ran the check takes the new type up and has its face follow.
int TestProperGAL(HWND wnd);
// The type the last signature check's signature names (UNKNOWN for none), also while the
// check asks whether to change to it.
extern GALTYPE signaturetype;
// Nonzero when the last signature check stopped because no chip answers: the signature read
// all 00 or all FF bytes under every addressing (an empty socket, a chip turned round, or a
// signature erased by ERASE ALL). The command ends with Outcome::NoChip.
extern int nochip;
