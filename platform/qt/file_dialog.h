// The open and save file dialogs as Qt's own file dialog, with the title, filters, default
// extension, start folder and name and the must-exist setting the system passes. Without a
// start folder of the caller's, a dialog starts in the folder of the file last chosen (the
// key "Folder" of [Morvenix]). Filter patterns match without regard to case, as on the
// original platform.
#pragma once

#include <QFileIconProvider>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace qtview {

// "*.jed" -> "*.[jJ][eE][dD]": Qt's wildcards are case-sensitive on Linux.
QString CaseFreePattern(const std::string& pattern);

// The file dialogs' icons and type names, taken from file names only: a file is never opened.
QFileIconProvider* NameOnlyIconProvider();

std::optional<std::string> RunFileDialog(QWidget* owner, const engine::FileDialogCall& call);

} // namespace qtview
