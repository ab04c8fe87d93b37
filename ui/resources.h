// The program's resources: dialog templates 1 to 4, menu 1 and icon 1.
#pragma once

constexpr int kMainDialog = 1;
constexpr int kSignatureDialog = 2;
constexpr int kAboutDialog = 3;
constexpr int kProgramDialog = 4;
constexpr int kMainMenu = 1;
constexpr int kAppIcon = 1;

// Registers every template, the menu and the icon with the dialog engine.
void RegisterResources();
