// The main window's controls that the layers below the window address by id: loading a file
// puts its text into the editor and takes the type from the type list, and a refused text
// puts the editor's caret at the fault. They live here, below every layer that names them;
// the window's own resources (ui/resources.h) take them from here.
#pragma once

constexpr int kPortList = 100;
constexpr int kTypeList = 101;
constexpr int kEditor = 102;
