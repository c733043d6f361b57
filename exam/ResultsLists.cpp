/*
 * Helpers the two result windows share around their list control: filling it in one model update,
 * fitting the column widths, the remove popup, and the removal that carries a person's columns
 * down to his next line. It also holds the export's file dialog, the naming of the report sheet
 * and the report messages. Texts come from the language library by number; list texts held as
 * std::string go in through toQString and come out through toStdString.
 */
#include "exam/ResultsLists.h"

#include <algorithm>

#include "data/Assesment.h"
#include "exam/XlsReport.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/TcxMsgBox.h"
#include "shell/VEZFileDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>

namespace {

constexpr int kTextRemoveLines = 2705;
constexpr int kTextSavedNotOpened = 2761;
constexpr int kTextErrorCaption = 2943;
constexpr int kTextNotSaved = 2944;
constexpr int kTextSheetName = 2953;
constexpr int kTextNormalStyle = 2959;
constexpr int kTextDeletedTicket = 960;
constexpr int kTextReportName = 3203;
constexpr int kTextSpreadsheetFilter = 3201;
constexpr int kTextReportSaveTitle = 3108;

}  // namespace

void fillResultList(CListCtrl& list, const std::vector<std::pair<std::int32_t, std::vector<std::string>>>& lines)
{
    // The wait cursor and the suspended updates bracket a single setRows call, so the view redraws
    // once for the whole list rather than once per row.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list.setUpdatesEnabled(false);
    std::vector<CListModel::Row> rows;
    rows.reserve(lines.size());
    for (const auto& [id, cells] : lines) {
        CListModel::Row row;
        // The result id rides in the row's data; removeSelectedLines reads it back through
        // GetItemData.
        row.data = id;
        row.texts.reserve(static_cast<qsizetype>(cells.size()));
        for (const std::string& c : cells)
            row.texts << toQString(c);
        rows.push_back(std::move(row));
    }
    list.listModel()->setRows(std::move(rows));
    list.setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void setColumnWidths(CListCtrl& list, const std::vector<int>& widths, const std::vector<int>& least)
{
    // The viewport width is the room the columns have, with the frame and scroll bar left out;
    // fitColumnWidths keeps each column at or above its entry in least.
    const std::vector<int> fitted = fitColumnWidths(widths, list.viewport()->width(), least);
    for (std::size_t c = 0; c < fitted.size(); ++c)
        list.SetColumnWidth(static_cast<int>(c), fitted[c]);
}
std::vector<int> headingWidths(const CListCtrl& list)
{
    const QHeaderView* header = list.horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics(header->font());
    std::vector<int> widths(static_cast<std::size_t>(list.GetColumnCount()));
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = metrics.horizontalAdvance(header->model()->headerData(int(c), Qt::Horizontal).toString()) + 2 * margin;
    return widths;
}

QMenu* attachRemovePopup(CListCtrl& list, QWidget* owner, std::function<void()> remove)
{
    auto* menu = new QMenu(owner);
    QAction* action = menu->addAction(loadLangString(kTextRemoveLines));
    action->setObjectName(QStringLiteral("c%1").arg(kRemoveLinesCommand));
    action->setData(kRemoveLinesCommand);
    // The remove callback is connected in owner's context and the menu is owner's child, so both
    // go when owner is destroyed.
    QObject::connect(action, &QAction::triggered, owner, std::move(remove));
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, menu,
                     [menu, &list](const QPoint& at) { menu->popup(list.viewport()->mapToGlobal(at)); });
    return menu;
}

void removeSelectedLines(CListCtrl& list, int first, int last, const std::function<void(std::int32_t)>& forget)
{
    // The count is taken once. Each pass reads the selection again, because deleting a row shifts
    // the rows below it. For example, with rows 2 and 5 selected, the first pass deletes row 2,
    // old row 5 becomes row 4 and is the next front. The loop stops early if the selection
    // empties.
    const std::size_t count = list.selectedRows().size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<int> selected = list.selectedRows();
        if (selected.empty())
            break;
        const int row = selected.front();
        // An empty column 1 marks a further line of a person. When row is his first line and row +
        // 1 continues him, columns first..last are copied down so his details outlive the
        // deletion.
        if (!list.GetItemText(row, 1).isEmpty() && row + 1 < list.GetItemCount() && list.GetItemText(row + 1, 1).isEmpty())
            for (int c = first; c <= last; ++c)
                list.SetItemText(row + 1, c, list.GetItemText(row, c));
        // The id is read before DeleteItem removes the row and its data.
        const auto id = static_cast<std::int32_t>(list.GetItemData(row));
        list.DeleteItem(row);
        if (forget)
            forget(id);
    }
    list.viewport()->update();
}

std::vector<std::string> langTextsUtf8(const std::vector<int>& ids)
{
    std::vector<std::string> texts;
    for (int id : ids)
        texts.push_back(loadLangString(id).toStdString());
    return texts;
}

QString shownTicketName(const std::string& cardName)
{
    // A ticket stored under the deleted-ticket name shows the language's text instead of the
    // stored bytes; any other name is converted as it stands.
    return cardName == deletedTicketName() ? loadLangString(kTextDeletedTicket) : toQString(cardName);
}

void nameReportSheet(XlsReport& report)
{
    report.sheetName = loadLangString(kTextSheetName).toStdString();
    report.normalStyleName = loadLangString(kTextNormalStyle).toStdString();
}

std::vector<std::string> rowTextsUtf8(const CListCtrl& list, int row)
{
    std::vector<std::string> texts;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        texts.push_back(list.GetItemText(row, c).toStdString());
    return texts;
}


QString askReportPath(QWidget* owner, const QString& proposed)
{
    // An empty proposal falls back to the language's report name, "xls" is the default extension,
    // and OFN_OVERWRITEPROMPT asks before an existing file is replaced.
    CVEZFileDlg dialog(false, QStringLiteral("xls"), proposed.isEmpty() ? loadLangString(kTextReportName) : proposed,
                       OFN_OVERWRITEPROMPT, loadLangString(kTextSpreadsheetFilter), owner);
    dialog.setTitle(kTextReportSaveTitle);
    // Any result but IDOK gives an empty path, which the callers take as cancelled.
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : QString();
}

void showReportSavedNotOpened(QWidget* owner, const QString& path)
{
    CTcxMsgBox box(owner);
    box.formatText(loadLangString(kTextSavedNotOpened), QDir::toNativeSeparators(path));
    box.setStandardIcon(StandardIcon::Information);
    box.addButton(IDOK, true, true);
    box.DoModal();
}

void showReportNotSaved(QWidget* owner)
{
    CTcxMsgBox box(owner);
    box.setCaption(loadLangString(kTextErrorCaption));
    box.setText(loadLangString(kTextNotSaved));
    box.setStandardIcon(StandardIcon::Error);
    box.addButton(IDOK, true, true);
    box.DoModal();
}
