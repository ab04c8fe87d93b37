// Erase, erase everything, and the security fuse: one long pulse each.
#pragma once

#include "platform/windef.h"

void EraseGAL(HWND wnd, int gal);
void EraseWholeGAL(HWND wnd, int gal);
void BurnSecurity(HWND wnd, int gal);
