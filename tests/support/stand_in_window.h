// A stand-in for the program's main window, for the suites that run one part of the system
// without the whole program: a dialog with the device-type list (kTypeList; item k holds type k + 1
// with the type as item data) and the fuse-map editor (kEditor). As the main window it is
// `mainwindow` while open and answers a selection change as the main window does (`gal` from
// the selected item); the plain window does neither, so that a suite whose code reads the list
// itself sees only what that code does.
#pragma once

#include <functional>

#include "notice/main_controls.h"
#include "device/device.h"
#include "platform/engine.h"
#include "platform/win.h"

namespace stand_in {

struct MainWindowState {
    int selectionChanges = 0; // CBN_SELCHANGE notifications of list 101 received
};
MainWindowState& TheStandIn();

// Runs `body` while the stand-in is open as `mainwindow`, with `gal` preset to `selected` and
// the list showing it (set directly, so that no selection change is counted).
void WithMainWindow(GALTYPE selected, const std::function<void()>& body);

// Runs `body` on an open plain stand-in; `type` is chosen in the list as a person would
// (0: nothing selected). Message boxes and file dialogs go to the engine's responders.
void WithWindow(int type, const std::function<void(HWND)>& body);

// The type list's current selection in `mainwindow`, -1 for none.
int TypeListSelection();

inline const engine::ControlState& Editor(HWND dlg) {
    return *engine::Control(dlg, kEditor);
}

} // namespace stand_in
