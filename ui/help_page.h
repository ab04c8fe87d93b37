// Where an installed program finds its help page: the page named after the program file lies
// beside it in a build tree, but in PREFIX/share/doc/morvenix for a program in PREFIX/bin.
#pragma once

// Takes the page's path beside the executable and, when no page is there and the program's
// folder is named like the installed program folder, replaces it with the installed place
// (capacity bytes, NUL included).
void PlaceInstalledHelpPage(char* path, int capacity);
