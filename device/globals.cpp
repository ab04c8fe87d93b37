// The program-wide data outside the device table. All of it lives for the whole run; the
// shared text buffer is one byte longer than its nominal size so a full file read still
// has room for its terminating NUL.
#include "device/globals.h"

char galbuffer[kGalBufferSize + 1];

int security;
uint16_t checksum;

int16_t vpp;
int16_t progtime;
int16_t erasetime;
