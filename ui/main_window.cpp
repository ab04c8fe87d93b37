// The main window, template 1: port and type lists, the command buttons, the menu and the
// fuse-map editor; its dialog procedure GALDLGPROC, GetSetup and the entry point WINMAIN.
// The whole program is this one modal dialog: every command runs to completion inside its
// message handling, and the program ends when the dialog ends.
#include <array>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "notice/message.h"
#include "notice/program.h"
#include "platform/progress.h"
#include "platform/win.h"
#include "programmer/port_settings.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "session/type_setting.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/help_page.h"
#include "ui/jedec_commands.h"
#include "ui/main_settings.h"
#include "ui/program_command.h"
#include "ui/resources.h"

namespace {

constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kEditorStyle = ES_LEFT | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL |
                               ES_WANTRETURN | WS_BORDER | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP |
                               WS_VISIBLE;

// clang-format off
constexpr std::array<ControlTemplate, 15> kMainControls{{
    // id             kind                    text           x    y    cx   cy  style
    {-1,             ControlKind::Static,   "Port:",         4,   7,   20,   8, kLabel},
    {kPortList,      ControlKind::ComboBox, "",             23,   5,   53,  38, kList},
    {-1,             ControlKind::Static,   "Type:",        82,   7,   20,   8, kLabel},
    {kTypeList,      ControlKind::ComboBox, "",            104,   5,   55,  91, kList},
    {kCmdLoadJEDEC,  ControlKind::Button,   "Load JEDEC",    4,  22,   50,  14, kButton},
    {kCmdSaveJEDEC,  ControlKind::Button,   "Save JEDEC",    4,  40,   50,  14, kButton},
    {kCmdReadGAL,    ControlKind::Button,   "Read GAL",     57,  22,   50,  14, kButton},
    {kCmdWriteGAL,   ControlKind::Button,   "Write GAL",    57,  40,   50,  14, kButton},
    {kCmdVerifyGAL,  ControlKind::Button,   "Verify GAL",  110,  22,   50,  14, kButton},
    {kCmdEraseGAL,   ControlKind::Button,   "Erase GAL",   110,  40,   50,  14, kButton},
    {kCmdSecurity,   ControlKind::Button,   "SECURITY",    163,  22,   50,  14, kButton},
    {kCmdWritePES,   ControlKind::Button,   "Write PES",   163,   4,   50,  14, kButton},
    {kCmdEraseAll,   ControlKind::Button,   "ERASE ALL",   163,  40,   50,  14, kButton},
    {kCmdProgram,    ControlKind::Button,   "Program",     216,  22,   50,  32, kButton},
    {kEditor,        ControlKind::Edit,     "",              4,  57,  262, 175, kEditorStyle},
}};
// clang-format on

} // namespace

// clang-format off
const DialogTemplate kMainTemplate{
    kMainDialog, "Morvenix: minimal GAL and SPLD programmer", 147, 83, 270, 236,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
        WS_MAXIMIZEBOX,
    "MS Sans Serif", 8, kMainMenu, kMainControls};
// clang-format on

namespace {

// The editor's four margins inside the client area (left, top, right, bottom distances),
// measured once; resizing keeps them, so the editor takes all the room the window gives.
RECT editrect;

void MeasureEditMargins(HWND wnd) {
    RECT client;
    RECT edit;
    GetClientRect(wnd, &client);
    GetWindowRect(GetDlgItem(wnd, kEditor), &edit);
    POINT topLeft{edit.left, edit.top};
    POINT bottomRight{edit.right, edit.bottom};
    ScreenToClient(wnd, &topLeft);
    ScreenToClient(wnd, &bottomRight);
    editrect.left = static_cast<int16_t>(topLeft.x - client.left);
    editrect.top = static_cast<int16_t>(topLeft.y - client.top);
    editrect.right = static_cast<int16_t>(client.right - bottomRight.x);
    editrect.bottom = static_cast<int16_t>(client.bottom - bottomRight.y);
}

void FitEditor(HWND wnd) {
    // A minimised window has no client area; the editor keeps its size until restored.
    if (IsIconic(wnd)) return;
    RECT c;
    GetClientRect(wnd, &c);
    const int x = c.left + editrect.left;
    const int y = c.top + editrect.top;
    MoveWindow(GetDlgItem(wnd, kEditor), x, y, (c.right - editrect.right) - x,
               (c.bottom - editrect.bottom) - y, TRUE);
}

void FillTypeList(HWND wnd) {
    for (int type = GAL16V8; type <= ATF22V10C; ++type) {
        const LRESULT index =
            SendDlgItemMessage(wnd, kTypeList, CB_ADDSTRING, 0, PointerParam(galinfo[type].name));
        if (index >= 0)
            SendDlgItemMessage(wnd, kTypeList, CB_SETITEMDATA, static_cast<WPARAM>(index),
                               galinfo[type].type);
    }
}

// The selected item's data of a list, or -1 when nothing is selected.
LRESULT SelectedData(HWND wnd, int list) {
    const LRESULT index = SendDlgItemMessage(wnd, list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return -1;
    return SendDlgItemMessage(wnd, list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

// A first start (or a stored port that is gone) would leave every device command aimed at no
// port: the first port listed is chosen instead, and the notification after it stores it.
void SelectAPortWhenNoneIs(HWND wnd) {
    if (SendDlgItemMessage(wnd, kPortList, CB_GETCURSEL, 0, 0) == CB_ERR)
        SendDlgItemMessage(wnd, kPortList, CB_SETCURSEL, 0, 0);
}

void PortChanged(HWND wnd) {
    const LRESULT data = SelectedData(wnd, kPortList);
    if (data < 0) return;
    lpt = static_cast<int16_t>(data);
    SavePortSetting();
    TurnOff();
}

void TypeChanged(HWND wnd) {
    const LRESULT data = SelectedData(wnd, kTypeList);
    WindowSession().SelectType(data < 0 ? UNKNOWN : static_cast<GALTYPE>(data));
    SaveTypeSetting(gal);
}

bool EndsWithExe(const char* path, size_t n) {
    if (n < 4) return false;
    const char* tail = path + n - 4;
    return tail[0] == '.' && (tail[1] == 'e' || tail[1] == 'E') &&
           (tail[2] == 'x' || tail[2] == 'X') && (tail[3] == 'e' || tail[3] == 'E');
}

// The help page lies beside the executable: MORVENIX.EXE gives MORVENIX.htm, and the Linux
// program file morvenix, which has no extension to replace, gives morvenix.htm.
void ShowHelp(HWND wnd) {
    GetModuleFileName(hInstance, galbuffer, kGalBufferSize - 4);
    const size_t n = std::strlen(galbuffer);
    if (EndsWithExe(galbuffer, n))
        std::strcpy(galbuffer + n - 3, "htm");
    else
        std::strcpy(galbuffer + n, ".htm");
    PlaceInstalledHelpPage(galbuffer, kGalBufferSize);
    if (ShellExecute(wnd, "open", galbuffer, nullptr, nullptr, SW_SHOW) < 32)
        MessageBox(wnd, galbuffer, "File not found", MB_ICONEXCLAMATION | MB_OK);
}

int16_t Exit(HWND wnd) {
    if (!AskSaveBeforeExit(wnd)) return 0;
    EndDialog(wnd, 0);
    return 1;
}

// The device command `id`. One whose operation the person cancelled ends with what that left
// on the chip, in a box: the status line is too short for the whole of it.
int16_t DeviceCommand(HWND wnd, WPARAM id) {
    const unsigned cancels = CancelsSoFar();
    int status = 0;
    switch (id) {
    case kCmdReadGAL:
        status = ReadGALCommand(wnd);
        break;
    case kCmdWriteGAL:
        status = WriteGALCommand(wnd);
        break;
    case kCmdEraseGAL:
        status = EraseGALCommand(wnd);
        break;
    case kCmdWritePES:
        status = WritePESCommand(wnd);
        break;
    case kCmdSecurity:
        status = SecurityCommand(wnd);
        break;
    case kCmdEraseAll:
        status = EraseAllCommand(wnd);
        break;
    case kCmdVerifyGAL:
        status = VerifyGALCommand(wnd);
        break;
    case kCmdProgram:
        status = ProgramCommand(wnd);
        break;
    default:
        break;
    }
    if (CancelsSoFar() != cancels) {
        char note[512];
        CancelledNote(note, sizeof note);
        if (note[0]) MessageBox(wnd, note, progname, MB_ICONEXCLAMATION | MB_OK);
    }
    return static_cast<int16_t>(status);
}

int16_t Command(HWND wnd, WPARAM id, LPARAM lParam) {
    switch (id) {
    case IDCANCEL:
        return Exit(wnd);
    case kCmdLoadJEDEC:
        LoadJEDEC(wnd);
        return 1;
    case kCmdSaveJEDEC:
        SaveJEDEC(wnd);
        return 1;
    case kCmdReadGAL:
    case kCmdWriteGAL:
    case kCmdEraseGAL:
    case kCmdWritePES:
    case kCmdSecurity:
    case kCmdEraseAll:
    case kCmdVerifyGAL:
    case kCmdProgram:
        return DeviceCommand(wnd, id);
    case kPortList:
        if (HIWORD(lParam) == CBN_SELCHANGE) PortChanged(wnd);
        return 1;
    case kTypeList:
        if (HIWORD(lParam) == CBN_SELCHANGE) TypeChanged(wnd);
        return 1;
    case kCmdHelp:
        ShowHelp(wnd);
        return 1;
    case kCmdAbout:
        return static_cast<int16_t>(DialogBox(hInstance, kAboutDialog, wnd, ABOUTDLGPROC));
    default:
        return GRAYDLGPROC(wnd, WM_COMMAND, id, lParam);
    }
}

} // namespace

int16_t GALDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        mainwindow = wnd;
        MeasureEditMargins(wnd);
        RestoreWindowPlace(wnd);
        ReadPortSettings(wnd, kPortList);
        SelectAPortWhenNoneIs(wnd);
        SendMessage(wnd, WM_COMMAND, kPortList, MAKELPARAM(0, CBN_SELCHANGE));
        TurnOff(); // the board rests powered down even when no port is selected
        FillTypeList(wnd);
        RestoreTypeSetting(wnd, kTypeList);
        WindowSession().SelectType(SelectedData(wnd, kTypeList) < 0 ? UNKNOWN : gal);
        return 1;
    case WM_SIZE:
        FitEditor(wnd);
        break;
    case WM_DESTROY:
        SaveWindowPlace(wnd);
        break;
    case WM_COMMAND:
        return Command(wnd, wParam, lParam);
    default:
        break;
    }
    return GRAYDLGPROC(wnd, msg, wParam, lParam);
}

void SelectDetectedType(GALTYPE type) {
    // The main window takes the type from its list as after a person's choice, so that
    // everything it derives from the selection follows.
    SendDlgItemMessage(mainwindow, kTypeList, CB_SETCURSEL, type - 1, 0);
    SendMessage(mainwindow, WM_COMMAND, kTypeList, MAKELONG(0, CBN_SELCHANGE));
}

int GetPortSetup(HWND wnd) {
    const LRESULT port = SelectedData(wnd, kPortList);
    if (port < 0) {
        Message(wnd, "Select LPT port first", nullptr, MB_ICONEXCLAMATION);
        return 0;
    }
    lpt = static_cast<int16_t>(port);
    return 1;
}

int GetSetup(HWND wnd) {
    if (!GetPortSetup(wnd)) return 0;
    // The type is the session's, selected through the type list.
    if (WindowSession().gal == UNKNOWN) {
        Message(wnd, "Select a GAL type first", nullptr, MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

void NameReadMap(HWND wnd) {
    char name[40];
    wsprintf(name, "(read from %s)", galinfo[gal].name);
    SetDocumentName(wnd, name);
}

int WINMAIN(HINSTANCE hInst, HINSTANCE, const char*, int) {
    RegisterResources();
    hInstance = hInst;
    appicon = LoadIcon(hInst, kAppIcon);
    return DialogBox(hInst, kMainDialog, 0, GALDLGPROC);
}
