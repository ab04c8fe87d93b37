// The registry of dialog templates, menus and icons. Entries are pointers to the system's
// constant data, registered once at start-up; an engine reset keeps them, since they are
// the program's resources and not the state of a run.
#include <vector>

#include "platform/resources.h"

namespace {

std::vector<const DialogTemplate*> dialogTemplates;
std::vector<const MenuTemplate*> menus;
std::vector<const IconTemplate*> icons; // index + kFirstIcon is the icon's handle

constexpr HICON kFirstIcon = 0x3000;

template <typename T> void Register(std::vector<const T*>& table, const T* entry) {
    if (!entry) return;
    for (const T*& old : table) {
        if (old->id == entry->id) {
            old = entry;
            return;
        }
    }
    table.push_back(entry);
}

template <typename T> const T* Find(const std::vector<const T*>& table, int id) {
    for (const T* entry : table)
        if (entry->id == id) return entry;
    return nullptr;
}

} // namespace

void RegisterDialogTemplate(const DialogTemplate* tpl) {
    Register(dialogTemplates, tpl);
}
void RegisterMenu(const MenuTemplate* menu) {
    Register(menus, menu);
}
void RegisterIcon(const IconTemplate* icon) {
    Register(icons, icon);
}

const DialogTemplate* FindDialogTemplate(int id) {
    return Find(dialogTemplates, id);
}
const MenuTemplate* FindMenu(int id) {
    return Find(menus, id);
}
const IconTemplate* FindIcon(int id) {
    return Find(icons, id);
}

HICON LoadIcon(HINSTANCE, int id) {
    for (size_t i = 0; i < icons.size(); ++i)
        if (icons[i]->id == id) return static_cast<HICON>(kFirstIcon + i);
    return 0;
}

const IconTemplate* IconOfHandle(HICON icon) {
    if (icon < kFirstIcon || icon >= kFirstIcon + icons.size()) return nullptr;
    return icons[icon - kFirstIcon];
}
