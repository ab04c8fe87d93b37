// The About box, template 3: program name, version and legal notice, filled from the version
// information embedded in the executable, over fixed lines of contact details, credits and
// terms. Reading the version information may fail at every step; each failure is silent and
// leaves the template's own texts, so the box always opens.
#include <array>
#include <cstdlib>

#include "notice/program.h"
#include "notice/project.h"
#include "notice/version_info.h"
#include "platform/win.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace {

constexpr DWORD kStatic = SS_LEFT | WS_VISIBLE;
// The two closing lines stand centred under the box's text; they take its whole width, so a
// face wider than the template's still shows them whole.
constexpr DWORD kCentred = SS_CENTER | WS_VISIBLE;

// clang-format off
constexpr std::array<ControlTemplate, 13> kAboutControls{{
    // id  kind                  text                                              x    y   cx   cy  style
    {-1,  ControlKind::Icon,   "1",                                                4,   4,  18,  20, SS_ICON | WS_VISIBLE},
    {100, ControlKind::Static, "Morvenix",                                        29,   6,  73,   8, kStatic},
    {-1,  ControlKind::Static, "Version",                                         29,  16,  28,   8, kStatic},
    {101, ControlKind::Static, MORVENIX_VERSION,                                  56,  16,  23,   8, kStatic},
    {-1,  ControlKind::Static, "Morvenix Bench Tools",                           108,   6, 124,   8, kStatic},
    {-1,  ControlKind::Static, "Questions and chip reports:",                    108,  16, 124,   8, kStatic},
    {-1,  ControlKind::Static, "morvenix@example.org",                           108,  26, 124,   8, kStatic},
    {102, ControlKind::Static, "(C) 2026 Morvenix team",                           6,  26,  88,   8, kStatic},
    {-1,  ControlKind::Static, "With a report, please send the device type,",      6,  37, 224,   8, kStatic},
    {-1,  ControlKind::Static, "its PES line and the JEDEC file you used.",         6,  46, 224,   8, kStatic},
    {104, ControlKind::Static, "Thanks to all who shared fuse maps and chips.",    6,  61, 224,  10, kCentred},
    {-1,  ControlKind::Static, "Free to use and to pass on, at your own risk.",    6,  75, 224,  11, kCentred},
    {2,   ControlKind::Button, "Ok",                                              93,  99,  50,  14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
}};
// clang-format on

// Where each value of the version information goes.
struct VersionField {
    const char* query;
    int control;
};
constexpr VersionField kVersionFields[] = {
    {"\\StringFileInfo\\040904E4\\FileDescription", 100},
    {"\\StringFileInfo\\040904E4\\FileVersion", 101},
    {"\\StringFileInfo\\040904E4\\LegalCopyright", 102},
};

// A Linux path is often longer than the 80 characters the old platform allowed, and a cut
// path would silently lose the version information.
constexpr int kPathCapacity = 1024;

void ShowVersionInformation(HWND wnd) {
    char path[kPathCapacity];
    GetModuleFileName(hInstance, path, kPathCapacity);
    DWORD handle = 0;
    const DWORD size32 = GetFileVersionInfoSize(path, &handle);
    if (size32 == 0) return;
    const UINT size = static_cast<UINT>(size32);
    void* block = std::malloc(size);
    if (block == nullptr) return;
    if (GetFileVersionInfo(path, 0, size, block)) {
        for (const VersionField& field : kVersionFields) {
            void* value = nullptr;
            UINT length = 0;
            if (VerQueryValue(block, field.query, &value, &length) && length != 0 &&
                value != nullptr)
                SetDlgItemText(wnd, field.control, static_cast<const char*>(value));
        }
    }
    std::free(block);
}

} // namespace

// clang-format off
const DialogTemplate kAboutTemplate{
    kAboutDialog, "About", 40, 50, 236, 122,
    DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    "MS Sans Serif", 8, 0, kAboutControls};
// clang-format on

int16_t ABOUTDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        KeepVersionBlock();
        ShowVersionInformation(wnd);
    }
    return GRAYDLGPROC(wnd, msg, wParam, lParam);
}
