// The program's name and the handles set at start; they live for the whole run.
#include "notice/program.h"

const char progname[9] = "Morvenix";
HINSTANCE hInstance;
HICON appicon;
HWND mainwindow;
