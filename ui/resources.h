// The program's resources: dialog templates 1 to 4, menu 1 and icon 1, and the ids of the
// controls that code outside their dialog procedures addresses (the main window's lists and
// editor come from device/main_controls.h, where the layers below the window see them too).
#pragma once

#include "notice/main_controls.h"
#include "platform/resources.h"

constexpr int kMainDialog = 1;
constexpr int kSignatureDialog = 2;
constexpr int kAboutDialog = 3;
constexpr int kProgramDialog = 4;
constexpr int kMainMenu = 1;
constexpr int kAppIcon = 1;

// The main window's commands: its buttons, and the menu items that repeat them (Exit Program
// is IDCANCEL). morvenix-cli clicks them as a person would.
constexpr int kCmdLoadJEDEC = 3;
constexpr int kCmdSaveJEDEC = 4;
constexpr int kCmdReadGAL = 5;
constexpr int kCmdWriteGAL = 6;
constexpr int kCmdEraseGAL = 7;
constexpr int kCmdWritePES = 8;
constexpr int kCmdSecurity = 10;
constexpr int kCmdEraseAll = 11;
constexpr int kCmdVerifyGAL = 12;
constexpr int kCmdProgram = 13; // write, verify, security: PASS or FAIL
constexpr int kCmdHelp = 900;
constexpr int kCmdAbout = 999;

// The parameter dialog's controls that its responders read or set.
constexpr int kProgramDeviceLine = 100;    // supply voltage, maker and type
constexpr int kProgramSignatureLine = 103; // the signature bytes
constexpr int kProgramParameterLine = 104; // voltage and pulse widths the signature calls for
constexpr int kProgramPulseLabel = 99;     // names the list: programming or erase pulse
constexpr int kProgramPulseList = 102;

// The signature editor's controls: one edit field per signature byte from kSignatureFirstEdit
// on, a label above each from kSignatureFirstLabel on, and the summary line.
constexpr int kSignatureFields = 12;
constexpr int kSignatureFirstEdit = 110;
constexpr int kSignatureFirstLabel = 200;
constexpr int kSignatureSummary = 100;

// Registers every template, the menu and the icon with the dialog engine, and installs the
// window's hooks below it: the parameter dialog at power-up, the type list after the
// signature check.
void RegisterResources();

// Installs the window's Cancel: its power-down and what it says (ui/cancel.cpp).
void InstallCancel();

// Each template lives beside its dialog procedure.
extern const DialogTemplate kMainTemplate;      // main_window.cpp
extern const DialogTemplate kSignatureTemplate; // signature_dialog.cpp
extern const DialogTemplate kAboutTemplate;     // about_dialog.cpp
extern const DialogTemplate kProgramTemplate;   // program_dialog.cpp
extern const MenuTemplate kMainMenuTemplate;    // menu.cpp
extern const IconTemplate kAppIconTemplate;     // icon.cpp
