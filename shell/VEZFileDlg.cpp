#include "shell/VEZFileDlg.h"

#include "platform/qt/FileNameFit.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/ResourceLibrary.h"
#include "shell/LangLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {
constexpr int kDialogIcon = 590;
constexpr int kTextFileDlgOpenTitle = 3100;
constexpr int kTextFileDlgSaveTitle = 3101;

// The file list's kind and date columns in the interface's language: the toolkit writes them in
// the desktop's (a kind from the system's file types, a date in its format), which its own
// translations do not reach.
class FileColumnsInInterfaceLanguage : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        enum { kSizeColumn = 1, kKindColumn = 2, kDateColumn = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < kSizeColumn || index.column() > kDateColumn)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale language = interfaceLocale();
        if (index.column() == kDateColumn)
            return language.toString(info.lastModified(), QLocale::ShortFormat);
        if (info.isDir() || !info.exists())
            return QIdentityProxyModel::data(index, role);  // the toolkit's own words, translated
        if (index.column() == kSizeColumn)
            return language.formattedDataSize(info.size());
        // a file type's name comes in the default locale's language
        const QLocale desktop;
        QLocale::setDefault(language);
        const QString kind = QMimeDatabase().mimeTypeForFile(info).comment();
        QLocale::setDefault(desktop);
        return kind.isEmpty() ? QIdentityProxyModel::data(index, role) : QVariant(kind);
    }
};
}

CVEZFileDlg::CVEZFileDlg(bool open, const QString& defaultExtension, const QString& fileName, unsigned flags,
                         const QString& filter, QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new FileColumnsInInterfaceLanguage(this));
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open && (flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    setDefaultSuffix(defaultExtension);
    const QStringList filters = filterList(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    // a save starts in the user's documents, not wherever the program was started from
    if (!open && QFileInfo(fileName).isRelative()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        setDirectory(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath());
    }
    // "*.7z" names a filter, not a file
    // (a name proposed for a save, too long for a folder entry, is cut to one that can be written)
    if (!fileName.isEmpty() && !fileName.contains(QLatin1Char('*')) && !fileName.contains(QLatin1Char('?')))
        selectFile(open ? fileName : fitFileNameOfPath(fileName, defaultExtension));
    const QIcon icon = resourceSearch().icon(kDialogIcon);
    if (!icon.isNull())
        setWindowIcon(icon);
    setTitle(open ? kTextFileDlgOpenTitle : kTextFileDlgSaveTitle);
}

void CVEZFileDlg::setTitle(int textId)
{
    // not the toolkit's own "Open" or "Save As", which speak another language than the interface
    setWindowTitle(loadLangString(textId));
    modal::setIdentity(*this, QStringLiteral("file"), windowTitle());
}

int CVEZFileDlg::DoModal()
{
    const int result = modal::runModal(*this);
    return result == QDialog::Accepted && !selectedFiles().isEmpty() ? IDOK : IDCANCEL;
}

QString CVEZFileDlg::GetPathName() const
{
    const QStringList files = selectedFiles();
    return result() == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
}

QStringList CVEZFileDlg::filterList(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            out << parts[i];
    return out;
}
