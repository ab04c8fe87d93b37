// The program's resources: dialog templates 1 to 4, menu 1 and icon 1, and the ids of the main
// window's controls that code outside its dialog procedure addresses.
#pragma once

#include "platform/resources.h"

constexpr int kMainDialog = 1;
constexpr int kSignatureDialog = 2;
constexpr int kAboutDialog = 3;
constexpr int kProgramDialog = 4;
constexpr int kMainMenu = 1;
constexpr int kAppIcon = 1;

// The main window's controls that the JEDEC files, the signature check and the commands
// address from outside its dialog procedure.
constexpr int kPortList = 100;
constexpr int kTypeList = 101;
constexpr int kEditor = 102;

// Registers every template, the menu and the icon with the dialog engine.
void RegisterResources();

// Each template lives beside its dialog procedure.
extern const DialogTemplate kMainTemplate;      // main_window.cpp
extern const DialogTemplate kSignatureTemplate; // signature_dialog.cpp
extern const DialogTemplate kAboutTemplate;     // about_dialog.cpp
extern const DialogTemplate kProgramTemplate;   // program_dialog.cpp
extern const MenuTemplate kMainMenuTemplate;    // menu.cpp
extern const IconTemplate kAppIconTemplate;     // icon.cpp

// The version information embedded in the executable (layout: platform/version_block.h),
// which the About box reads back from the file by the executable's path.
extern const unsigned char* const kVersionBlock;
extern const unsigned kVersionBlockSize;
// Touches the block so that the linker keeps it in every executable that registers the
// resources or shows the About box.
void KeepVersionBlock();
