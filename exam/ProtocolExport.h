#pragma once

// A protocol list saved as a spreadsheet file and opened by the desktop's program for it. The
// list's first two columns become the file's two text columns; failures are told to the user here.

#include <QString>

#include <functional>

class QAbstractItemModel;
class QWidget;

// Opens a saved file; false when no program took it.
using ProtocolOpener = std::function<bool(const QString& path)>;
// The opener in use; the default asks the desktop to open the local file. An empty one restores it.
void setProtocolOpener(ProtocolOpener opener);

// Opens a saved report with the opener in use; when no program took it, says where the file was
// saved and that no program is set to open it. False when not opened.
bool openSavedReport(QWidget* owner, const QString& path);

// Writes the list's rows (columns 0 and 1, as shown) to path, replacing the file only when every
// byte was written, then opens it. A write error: a message box owned by owner, captioned
// an error. True when the file was written (opened or not).
bool exportListToExcel(const QString& path, QWidget* owner, const QAbstractItemModel& list);

// The export command of the protocol dialogs: asks for the file ("user_report.xls" proposed, an
// existing file replaced only after asking), then exports. False when cancelled or failed.
bool exportListWithSaveDialog(QWidget* owner, const QAbstractItemModel& list);
