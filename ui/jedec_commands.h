// The window's commands on .jed files: Load JEDEC and Save JEDEC on the main window's editor
// (control 102) and type list (control 101), and the question before the window closes.
#pragma once

#include "platform/windef.h"

// Command 3: reads the chosen file once into the editor and checks it for the selected type
// (jedec/map_reader.h); what it found is in mapreport. A source is assembled instead.
void LoadJEDEC(HWND wnd);
int SaveJEDEC(HWND wnd);         // command 4; 1 when the file was written
int AskSaveBeforeExit(HWND wnd); // 1: the window may close

// Reads galbuffer for the selected type with the face's questions; 1 when the map may be
// used. A refusal is shown ("Error in JEDEC" with the editor's caret at the fault, or the
// reason) and left in mapreport; a type taken up is selected in the type list.
int CheckJEDEC(HWND wnd);
