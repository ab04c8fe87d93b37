// Menu resource 1, "mainmenu", of the main window. The items carry the same command ids as
// the buttons they repeat, so the window handles a menu choice and a click in one place.
#include "ui/resources.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<MenuItemTemplate, 7> kMainMenuItems{{
    // popup     text              command
    {"&File", "&Load JEDEC",      kCmdLoadJEDEC},
    {"&File", "&Save JEDEC",      kCmdSaveJEDEC},
    {"&File", nullptr,            0},  // separator
    {"&File", "E&xit Program",    IDCANCEL},
    {"&Help", "&Contents",       kCmdHelp},
    {"&Help", nullptr,            0},  // separator
    {"&Help", "&About..",        kCmdAbout},
}};
// clang-format on

} // namespace

const MenuTemplate kMainMenuTemplate{kMainMenu, "mainmenu", kMainMenuItems};
