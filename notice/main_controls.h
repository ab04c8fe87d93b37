// The main window's controls by id: the port list, the type list and the editor, which the
// window's commands on .jed files (ui/jedec_commands.cpp) and the tests address. No layer
// below the window names them any more; the window's own resources (ui/resources.h) take
// them from here.
#pragma once

constexpr int kPortList = 100;
constexpr int kTypeList = 101;
constexpr int kEditor = 102;
