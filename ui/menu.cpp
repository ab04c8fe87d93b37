// Menu resource 1, "mainmenu", of the main window. The items carry the same command ids as
// the buttons they repeat, so the window handles a menu choice and a click in one place.
#include "ui/resources.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<MenuItemTemplate, 7> kMainMenuItems{{
    // popup     text              command
    {"&File", "&Load JEDEC",      3},
    {"&File", "&Save JEDEC",      4},
    {"&File", nullptr,            0},  // separator
    {"&File", "E&xit Program",    2},
    {"&Help", "&Contents",      900},
    {"&Help", nullptr,            0},  // separator
    {"&Help", "&About..",       999},
}};
// clang-format on

} // namespace

const MenuTemplate kMainMenuTemplate{kMainMenu, "mainmenu", kMainMenuItems};
