/*
 * Writes a list model's first two columns to a spreadsheet file on a worker with a progress
 * dialog, then hands the file to a replaceable opener. The opener is a function-local static, so
 * setProtocolOpener changes it for all later exports. Cancelling returns false quietly, a write
 * error shows a message, and success returns true even when no program opens the file.
 */
#include "exam/ProtocolExport.h"

#include "exam/ResultsLists.h"
#include "exam/WorkProgressDlg.h"
#include "exam/XlsReport.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/TcxMsgBox.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kTextStudentReportName = 3204;

bool openWithDesktop(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

ProtocolOpener& opener()
{
    // Initialised on first use with the desktop opener.
    static ProtocolOpener current = openWithDesktop;
    return current;
}

std::string cellText(const QAbstractItemModel& list, int row, int column)
{
    // A column past the model's end reads as empty, so a one-column list still exports.
    if (column >= list.columnCount())
        return std::string();
    return list.data(list.index(row, column)).toString().toStdString();
}

}  // namespace

void setProtocolOpener(ProtocolOpener replacement)
{
    // An empty replacement puts the desktop opener back.
    opener() = replacement ? std::move(replacement) : ProtocolOpener(openWithDesktop);
}

bool openSavedReport(QWidget* owner, const QString& path)
{
    if (opener()(path))
        return true;
    showReportSavedNotOpened(owner, path);
    return false;
}

bool exportListToExcel(const QString& path, QWidget* owner, const QAbstractItemModel& list)
{
    const auto count = static_cast<std::size_t>(list.rowCount());
    XlsReport names;
    nameReportSheet(names);
    // Converted to the local file-name encoding before building the path.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const int result = writeWithProgress(owner, count, [&](const CWorkProgressDlg::Progress& progress) {
        XlsReport report = names;
        // read on the writing worker: the window waits meanwhile
        return report.writeProtocol(file, count,
            [&list](std::size_t r, CProtocolRow& row) {
                row.caption = cellText(list, static_cast<int>(r), 0);
                row.value = cellText(list, static_cast<int>(r), 1);
            },
            progress);
    });
    // A cancel is not an error, so no message is shown.
    if (result == XlsReport::kCancelled)
        return false;
    if (result != 0) {
        showReportNotSaved(owner);
        return false;
    }
    // the file is written whether or not a program opens it
    openSavedReport(owner, path);
    return true;
}

bool exportListWithSaveDialog(QWidget* owner, const QAbstractItemModel& list)
{
    // An empty path means the save dialog was cancelled, and nothing is written.
    const QString path = askReportPath(owner, loadLangString(kTextStudentReportName));
    return !path.isEmpty() && exportListToExcel(path, owner, list);
}
