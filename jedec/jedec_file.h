// Loading and saving .jed files (STX, text, ETX, transmission checksum) on the editor
// (control 102) and type list (control 101) of the given window.
#pragma once

#include "jedec/jedec_fields.h"
#include "platform/windef.h"

// Command 3: reads the chosen file once into the editor and checks it for the selected type
// (jedec/map_reader.h); what it found is in mapreport.
void LoadJEDEC(HWND wnd);
int SaveJEDEC(HWND wnd);         // command 4; 1 when the file was written
int AskSaveBeforeExit(HWND wnd); // 1: the window may close
