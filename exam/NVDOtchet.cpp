/*
 * Builds the register list from the selected result rows, stamps a typed leader name and position
 * or a result text onto all or the selected lines, and prints or exports the list. Each line's
 * result id lets m_byId return the full stored row, so its mark and rating can be found after
 * sorting and removal. The typed result text sits in a per-line model role, and compose rebuilds
 * column 9 from that text plus the chosen addition, so switching the addition only recomposes
 * lines. m_byId is filled in OnInitDialog, and lookups that find nothing fall back to a zero mark
 * and rating.
 */
#include "exam/NVDOtchet.h"

#include "data/Assesment.h"
#include "data/Group.h"
#include "exam/ProtocolExport.h"
#include "exam/ResultLines.h"
#include "exam/ResultsLists.h"
#include "exam/XlsReport.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"
#include "shell/SelListCtrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Control ids as the template numbers them; control() may return null for any of them, so every
// use below is guarded.
enum : int {
    kList = 1001,
    kHeading = 1003,
    kGroup = 1004,
    kPeriod = 1005,
    kResultText = 1033,
    kLeaderName = 1034,
    kLeaderPosition = 1035,
    kAdd = 1006,
    kAddMark = 1020,
    kAddRating = 1021,
    kLeaderAll = 1022,
    kLeaderSelected = 1019,
    kLeaderClear = 1023,
    kResultAll = 1017,
    kResultSelected = 1037,
    kResultClear = 1018,
    kPrint = 1015,
    kExport = 1296,
};

// the line's result text, kept with the line whatever happens to the lines around it
constexpr int kResultTextRole = CListModel::FirstFreeRole;
// Language text ids for the register's two captions in the exported file.
constexpr int kTextWorker = 2948;
// Column where fillList swaps a deleted ticket's stored name for its shown form.
constexpr int kTicketColumn = 8;
constexpr int kTextLeader = 2949;
// the file's column titles, in the interface's language
const std::vector<int> kFileTitles = {103, 408, 2951, 121, 608, 122, 2951, 121, 122, 2952, 124};

}  // namespace

// Only buttons the template provides are connected; a missing id is skipped. Each leader and
// result command shares one handler with a flag: true acts on all lines, false on the selection.
CNVDOtchet::CNVDOtchet(const CReportFilterRec& selection, const std::vector<CUserResultRec>& rows, QWidget* parent)
    : CResultRowsDlg(kTemplate, kList, selection, rows, parent)
{
    auto button = [this](int id, auto slot) {
        if (auto* b = control<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, slot);
    };
    button(kLeaderAll, [this] { putLeader(true); });
    button(kLeaderSelected, [this] { putLeader(false); });
    button(kLeaderClear, [this] { clearLeader(); });
    button(kResultAll, [this] { putResult(true); });
    button(kResultSelected, [this] { putResult(false); });
    button(kResultClear, [this] { clearResult(); });
    button(kAdd, [this] { additionChanged(); });
    button(kAddMark, [this] { additionChanged(); });
    button(kAddRating, [this] { additionChanged(); });
    button(kPrint, [this] { printList(); });
    button(kExport, [this] { exportList(); });
    // Removal is wired through the base class, not through a button id here.
    attachRemove([this] { removeSelected(); });
}

CNVDOtchet::~CNVDOtchet() = default;

bool CNVDOtchet::OnInitDialog()
{
    // Nothing between here and restoreOverrideCursor returns early, so the wait cursor is always
    // restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The mark and rating choices stay disabled until additionChanged sees kAdd checked; Mark is
    // preselected so compose has a choice once they are enabled.
    for (int id : {kAddMark, kAddRating})
        if (QWidget* w = control(id))
            w->setEnabled(false);
    if (auto* mark = control<QRadioButton>(kAddMark))
        mark->setChecked(true);
    // Keyed by result id; a duplicate id keeps the last row.
    for (const CUserResultRec& r : m_rows)
        m_byId[r.kontr.id] = r;
    if (auto* label = control<QLabel>(kGroup))
        label->setText(toQString(m_group));
    if (auto* label = control<QLabel>(kPeriod))
        label->setText(toQString(m_period));
    if (m_list) {
        setColumns();
        fillList();
    }
    QApplication::restoreOverrideCursor();
    return true;
}

// Ten widths, one per column from setColumns, scaled from the viewport with integer division: at
// 1000 px the first is 98 and the fifth 1000/18+28 = 83.
std::vector<int> CNVDOtchet::columnWidths() const
{
    const int w = m_list->viewport()->width();
    return {w / 10 - 2, w / 10 + 10, w / 10, w / 10 + 25, w / 18 + 28, w / 10 + 1, w / 10, w / 18 + 28, w / 10 + 24, w / 10 + 2};
}

void CNVDOtchet::setColumns()
{
    std::vector<QString> titles;
    // Ten language text ids in column order; columnWidths must return as many entries.
    for (int id : {119, 120, 121, 608, 122, 173, 121, 122, 123, 124})
        titles.push_back(loadLangString(id));
    insertColumns(titles);
}

void CNVDOtchet::fillList()
{
    // Sorted first, so the register lines and the list come out in that order.
    sortResultRows(m_rows);
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> texts;
    // Each register line is paired with its result id for fillResultList.
    for (const CRegisterLine& l : registerLines(m_rows))
        texts.emplace_back(l.resultId, std::vector<std::string>(l.cells.begin(), l.cells.end()));
    fillResultList(*m_list, texts);
    // a deleted ticket's name in the language's own letters
    const std::string deleted = deletedTicketName();
    // Rows with no entry in m_byId keep the text they were filled with.
    for (int r = 0; r < m_list->GetItemCount(); ++r) {
        const auto it = m_byId.find(static_cast<std::int32_t>(m_list->GetItemData(r)));
        if (it != m_byId.end() && it->second.kontr.card_name == deleted)
            m_list->SetItemText(r, kTicketColumn, shownTicketName(deleted));
    }
}

// Typed for the print and the export only (never stored): kept in its own letters.
QString CNVDOtchet::editText(int id) const
{
    // An absent edit yields an empty string, so the commands then write empty cells.
    const auto* edit = control<QLineEdit>(id);
    return edit ? edit->text() : QString();
}

// Either every row index from 0 to count-1 or the current selection; with nothing selected, a
// "selected" command changes nothing.
std::vector<int> CNVDOtchet::linesOf(bool allLines) const
{
    if (!allLines)
        return m_list->selectedRows();
    std::vector<int> rows;
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        rows.push_back(r);
    return rows;
}

// The addition is None unless kAdd is checked, then Rating if kAddRating is checked, otherwise
// Mark, so a missing rating button falls back to Mark.
void CNVDOtchet::compose(int row)
{
    const auto* add = control<QAbstractButton>(kAdd);
    const auto* rating = control<QAbstractButton>(kAddRating);
    RegisterAddition addition = RegisterAddition::None;
    if (add && add->isChecked())
        addition = rating && rating->isChecked() ? RegisterAddition::Rating : RegisterAddition::Mark;
    std::int32_t mark = 0;
    float value = 0.0f;
    // An id no longer in m_byId leaves mark 0 and rating 0.0.
    auto it = m_byId.find(static_cast<std::int32_t>(m_list->GetItemData(row)));
    if (it != m_byId.end()) {
        mark = it->second.kontr.detail.ocenka;
        value = it->second.kontr.detail.rating;
    }
    // the typed result in its own letters; the addition is digits
    const std::string text = m_list->listModel()->rowValue(row, kResultTextRole).toString().toStdString();
    // Column 9 is the last of the ten columns, the result column.
    m_list->SetItemText(row, 9, QString::fromStdString(registerResult(text, addition, mark, value)));
}

// Name and position go into columns 5 and 6; focus returns to the list afterwards.
void CNVDOtchet::putLeader(bool allLines)
{
    if (!m_list)
        return;
    const QString name = editText(kLeaderName);
    const QString position = editText(kLeaderPosition);
    for (int r : linesOf(allLines)) {
        m_list->SetItemText(r, 5, name);
        m_list->SetItemText(r, 6, position);
    }
    m_list->setFocus();
}

// Clears the selected lines only; there is no all-lines variant.
void CNVDOtchet::clearLeader()
{
    if (!m_list)
        return;
    for (int r : m_list->selectedRows()) {
        m_list->SetItemText(r, 5, QString());
        m_list->SetItemText(r, 6, QString());
    }
    m_list->setFocus();
}

// The text must be stored in the role before compose, because compose reads it from there.
void CNVDOtchet::putResult(bool allLines)
{
    if (!m_list)
        return;
    const QString text = editText(kResultText);
    for (int r : linesOf(allLines)) {
        m_list->listModel()->setRowValue(r, kResultTextRole, text);
        compose(r);
    }
    m_list->setFocus();
}

// Empties the kept text and recomposes, so column 9 keeps only the addition, if any.
void CNVDOtchet::clearResult()
{
    if (!m_list)
        return;
    for (int r : m_list->selectedRows()) {
        m_list->listModel()->setRowValue(r, kResultTextRole, QString());
        compose(r);
    }
    m_list->setFocus();
}

// The addition applies to every line, so all lines are recomposed, not only the selection.
void CNVDOtchet::additionChanged()
{
    const auto* add = control<QAbstractButton>(kAdd);
    const bool on = add && add->isChecked();
    for (int id : {kAddMark, kAddRating})
        if (QWidget* w = control(id))
            w->setEnabled(on);
    if (!m_list)
        return;
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        compose(r);
}

// The callback erases each removed id from m_byId so the map keeps matching the list.
void CNVDOtchet::removeSelected()
{
    if (m_list)
        removeSelectedLines(*m_list, 1, 3, [this](std::int32_t id) { m_byId.erase(id); });
}

// Of the three controls, only those enabled now are disabled for the print, and only those are
// enabled again, so one already disabled stays disabled.
void CNVDOtchet::printList()
{
    if (!m_list)
        return;
    // the layout may hold these; none is needed while printing
    std::vector<QWidget*> disabled;
    for (int id : {1167, 1277, 1278})
        if (QWidget* w = control(id); w && w->isEnabled()) {
            w->setEnabled(false);
            disabled.push_back(w);
        }
    CListCtrlPrint job;
    job.setParentWindow(this);
    job.title = editText(kHeading);
    job.leftHeader = loadLangString(430) + toQString(m_group);
    // The footer holds the period, a blank gap, then a further language text.
    job.footer = loadLangString(172) + toQString(m_period) + QStringLiteral("\n\n\r") + loadLangString(433);
    job.pageFormat = loadLangString(152);
    job.setList(m_list);
    job.print();
    for (QWidget* w : disabled)
        w->setEnabled(true);
    m_list->setFocus();
}

// The row count is taken once; the writer is asked for exactly that many rows.
bool CNVDOtchet::exportTo(const QString& path)
{
    const int count = m_list->GetItemCount();
    // the typed heading and the language's texts are read here, on the window's thread
    XlsReport texts;
    texts.title = editText(kHeading).toStdString();
    texts.periodText = cp1251ToUtf8(m_period);
    texts.groupText = cp1251ToUtf8(m_group);
    texts.columnTitles = langTextsUtf8(kFileTitles);
    nameReportSheet(texts);
    texts.registerCaptions = {loadLangString(kTextWorker).toStdString(), loadLangString(kTextLeader).toStdString()};
    return saveReport(path, static_cast<std::size_t>(count), [&](const std::filesystem::path& file, const XlsReport::Progress& progress) {
        // Each write attempt starts from a fresh copy of the prepared texts.
        XlsReport report = texts;
        return report.writeTrainingRegister(file, static_cast<std::size_t>(count),
            [&](std::size_t r, CTrainingRegisterRow& row) {
                // read on the writing worker: this window waits meanwhile
                std::vector<std::string> texts = rowTextsUtf8(*m_list, static_cast<int>(r));
                // Cell 0 is the 1-based line number (row index 0 gives "1"); cells 1 to 10 take
                // the list's columns, with missing ones written empty.
                row.cells[0] = std::to_string(r + 1);
                for (std::size_t c = 0; c < 10; ++c)
                    row.cells[c + 1] = c < texts.size() ? std::move(texts[c]) : std::string();
            },
            progress);
    });
}

