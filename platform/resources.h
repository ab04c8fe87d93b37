// Dialog templates, menus and icons as data. The system describes its windows with these
// (one row per control, as in a resource script) and registers them by id; the dialog engine
// builds a dialog from the registered template, and a view draws it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/windef.h"

enum class ControlKind { Static, Button, ComboBox, Edit, Icon };

struct ControlTemplate {
    int16_t id;
    ControlKind kind;
    const char* text;  // for an icon control: the icon resource id as decimal text, e.g. "1"
    int16_t x, y, cx, cy;  // dialog units
    DWORD style;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int16_t x, y, cx, cy;  // dialog units
    DWORD style;
    const char* font;
    int16_t pointSize;
    int menu;  // menu resource id, 0 for none
    std::span<const ControlTemplate> controls;
};

// One row per menu item in menu order; `text` null is a separator.
struct MenuItemTemplate {
    const char* popup;
    const char* text;
    int16_t command;
    const char* keys = nullptr; // the accelerator, "Ctrl+O" or "F1"; null for none
};

struct MenuTemplate {
    int id;
    const char* name;
    std::span<const MenuItemTemplate> items;
};

// A 16-colour icon: one palette index (0..15) per pixel, rows top to bottom.
struct IconTemplate {
    int id;
    int16_t width, height;
    std::span<const uint32_t, 16> palette;  // 0xRRGGBB
    std::span<const uint8_t> pixels;        // width * height entries
};

// Registration replaces an earlier entry with the same id.
void RegisterDialogTemplate(const DialogTemplate* tpl);
void RegisterMenu(const MenuTemplate* menu);
void RegisterIcon(const IconTemplate* icon);
const DialogTemplate* FindDialogTemplate(int id);
const MenuTemplate* FindMenu(int id);
const IconTemplate* FindIcon(int id);

HICON LoadIcon(HINSTANCE instance, int id);  // 0 when no such icon is registered
const IconTemplate* IconOfHandle(HICON icon);
