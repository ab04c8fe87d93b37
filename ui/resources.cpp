// Hands every template, the menu and the icon to the dialog engine. Each template lives beside its dialog procedure; this file only
// gathers them, so that every face of the program (the windows, the terminal, the tests)
// registers exactly the same resources and has the same dialogs open in an operation.
#include "ui/resources.h"

#include "notice/version_info.h"
#include "ui/dialogs.h"
#include "ui/window_face.h"

void RegisterResources() {
    InstallCancel();
    InstallWindowFace();
    RegisterDialogTemplate(&kMainTemplate);
    RegisterDialogTemplate(&kSignatureTemplate);
    RegisterDialogTemplate(&kAboutTemplate);
    RegisterDialogTemplate(&kProgramTemplate);
    RegisterMenu(&kMainMenuTemplate);
    RegisterIcon(&kAppIconTemplate);
    KeepVersionBlock();
}
