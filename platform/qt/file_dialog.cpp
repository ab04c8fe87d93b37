// Qt's widget-based file dialog is used rather than the desktop's native one, so that the
// case-free patterns below work everywhere and the dialog behaves the same on every desktop
// and under the tests' offscreen platform. File types come from the name alone: looking inside
// would read every file of the folder shown, and in /proc one of them (kmsg) never answers.
// A save dialog always asks before it replaces a file, as a desktop's save dialog does,
// whatever the caller's flags say: a person at the window expects that question.
#include "platform/qt/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QStringList>
#include <QTreeView>

#include "platform/profile.h"
#include "platform/qt/placement.h"

namespace qtview {

namespace {

// The folder of the file last chosen, kept in the program's section of the settings file so
// that the next dialog, also in a later run, starts where the person works.
constexpr char kSettingsSection[] = "Morvenix";
constexpr char kFolderKey[] = "Folder";

QString RememberedFolder() {
    char folder[4096];
    GetProfileString(kSettingsSection, kFolderKey, "", folder, sizeof folder);
    const QString path = QFile::decodeName(folder);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::currentPath();
}

void RememberFolderOf(const QString& file) {
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (folder != QFile::encodeName(RememberedFolder()))
        WriteProfileString(kSettingsSection, kFolderKey, folder.constData());
}

// The name of the filter the person chose last, in this run.
QString& LastFilter() {
    static QString filter;
    return filter;
}

class NameOnlyIcons : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::icon(info);
        const QIcon themed = QIcon::fromTheme(MimeOf(info).iconName());
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        return MimeOf(info).comment();
    }

  private:
    static QMimeType MimeOf(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
};

} // namespace

QFileIconProvider* NameOnlyIconProvider() {
    static NameOnlyIcons* provider = new NameOnlyIcons;
    return provider;
}

QString CaseFreePattern(const std::string& pattern) {
    QString out;
    for (char ch : pattern) {
        QChar c = QChar::fromLatin1(ch);
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

std::optional<std::string> RunFileDialog(QWidget* owner, const engine::FileDialogCall& call) {
    QFileDialog dialog(owner, QString::fromLatin1(call.title.c_str()));
    dialog.setObjectName(call.save ? QStringLiteral("savefiledialog")
                                   : QStringLiteral("openfiledialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(NameOnlyIconProvider());
    dialog.setOption(QFileDialog::HideNameFilterDetails, true); // the case-free globs are ugly
    const DWORD flags = call.settings.Flags;
    if (call.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    }
    if (!call.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromLatin1(call.defaultExtension.c_str()));

    // Each filter shows its own name; the patterns (";"-separated) go in as case-free globs.
    QStringList filters;
    for (const auto& [name, pattern] : call.filters) {
        QStringList globs;
        for (const QString& one :
             QString::fromLatin1(pattern.c_str()).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            globs << CaseFreePattern(one.trimmed().toStdString());
        filters << QString::fromLatin1(name.c_str()) + QStringLiteral(" (") +
                       globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        DWORD index = call.settings.nFilterIndex;
        if (index >= 1 && index <= static_cast<DWORD>(filters.size()))
            dialog.selectNameFilter(filters[static_cast<qsizetype>(index - 1)]);
        // A dialog that asks for no filter but the first starts on the one the person chose
        // last, where it offers that one too.
        if (index <= 1)
            for (qsizetype i = 0; i < filters.size(); ++i)
                if (QString::fromLatin1(call.filters[static_cast<size_t>(i)].first.c_str()) ==
                    LastFilter())
                    dialog.selectNameFilter(filters[i]);
    }

    QString folder = call.settings.lpstrInitialDir && *call.settings.lpstrInitialDir
                         ? QFile::decodeName(call.settings.lpstrInitialDir)
                         : RememberedFolder();
    dialog.setDirectory(folder);
    if (call.settings.lpstrFile && *call.settings.lpstrFile) {
        QFileInfo start(QFile::decodeName(call.settings.lpstrFile));
        if (start.isAbsolute()) dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }

    // Every column as wide as what it shows, the name too, however long (the view scrolls
    // sideways when they do not fit); the last one takes what room is left.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(true);
        for (int column = 0; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    CentreWhenShown(&dialog, owner);
    const int result = dialog.exec();
    // The dialog names the chosen filter without its patterns.
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i].startsWith(dialog.selectedNameFilter()))
            LastFilter() = QString::fromLatin1(call.filters[static_cast<size_t>(i)].first.c_str());
    if (result != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    RememberFolderOf(chosen.front());
    return QFile::encodeName(chosen.front()).toStdString();
}

} // namespace qtview
