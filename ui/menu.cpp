// Menu resource 1, "mainmenu", of the main window. The items carry the same command ids as
// the buttons they repeat, so the window handles a menu choice and a click in one place. The
// accelerators are the desktop's usual keys for open, save, quit and help, and Ctrl+P for
// Program, the one action of the Device menu.
#include "ui/resources.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<MenuItemTemplate, 8> kMainMenuItems{{
    // popup     text              command        keys
    {"&File", "&Load JEDEC",      kCmdLoadJEDEC, "Ctrl+O"},
    {"&File", "&Save JEDEC",      kCmdSaveJEDEC, "Ctrl+S"},
    {"&File", nullptr,            0},  // separator
    {"&File", "E&xit Program",    IDCANCEL,      "Ctrl+Q"},
    {"&Device", "&Program",       kCmdProgram,   "Ctrl+P"},
    {"&Help", "&Contents",       kCmdHelp,      "F1"},
    {"&Help", nullptr,            0},  // separator
    {"&Help", "&About..",        kCmdAbout},
}};
// clang-format on

} // namespace

const MenuTemplate kMainMenuTemplate{kMainMenu, "mainmenu", kMainMenuItems};
