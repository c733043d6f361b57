#include "exam/ContrDbDlg.h"

#include "data/Group.h"
#include "data/Rating.h"
#include "exam/ProtocolExport.h"
#include "exam/ResultLines.h"
#include "exam/ResultsLists.h"
#include "exam/XlsReport.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"
#include "shell/SelListCtrl.h"
#include "shell/TextEntry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

enum : int {
    kList = 1001,
    kHeading = 1003,
    kGroup = 1004,
    kSpeciality = 1005,
    kPeriod = 1033,
    kShowRating = 1006,
    kRemark = 1007,
    kRemarkSelected = 1099,
    kRemarkAll = 1100,
    kEraseRemark = 1103,
    kPrint = 1098,
    kExport = 1296,
    kClose = 1208,
};

constexpr int kTextHeading = 542;
constexpr int kTextNothingStored = 2601;
constexpr int kTextGroupColumn = 105;
constexpr int kTextTopicColumn = 123;
constexpr int kTextRemarkNotStored = 3164;
constexpr int kTextRemarkWhere = 3165;
constexpr int kKindColumn = 7;
constexpr int kTicketColumn = 8;
// the file's column titles, in the interface's language
const std::vector<int> kFileTitles = {103, 436, 437, 438, 121, kTextGroupColumn, 608, 2950, kTextTopicColumn, 415, 408, 426};

// The remark edit takes 255 characters of the stored remark's column.
constexpr EntryRule kRemarkRule{255, false};

}  // namespace

CContrDbDlg::CContrDbDlg(const CReportFilterRec& selection, const std::vector<CUserResultRec>& rows, QWidget* parent)
    : CResultRowsDlg(kTemplate, kList, selection, rows, parent)
{
    auto button = [this](int id, auto slot) {
        if (auto* b = control<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, slot);
    };
    button(kRemarkSelected, [this] { putRemark(false); });
    button(kRemarkAll, [this] { putRemark(true); });
    button(kEraseRemark, [this] { eraseStoredRemarks(); });
    button(kPrint, [this] { printList(); });
    button(kExport, [this] { exportList(); });
    button(kClose, [this] { OnCancel(); });
    button(kShowRating, [this] { fillList(); });
    limitEntry(control<QLineEdit>(kRemark), kRemarkRule);
    // the remark put on rows is taken for stored unless the window says it is not
    if (auto* edit = control<QLineEdit>(kRemark))
        edit->setPlaceholderText(loadLangString(kTextRemarkNotStored));
    for (int id : {int(kRemark), int(kRemarkSelected), int(kRemarkAll)})
        if (QWidget* w = control(id))
            w->setToolTip(loadLangString(kTextRemarkWhere));
    attachRemove([this] { removeSelected(); });
}

CContrDbDlg::~CContrDbDlg() = default;

bool CContrDbDlg::OnInitDialog()
{
    m_heading = loadLangString(kTextHeading);
    const std::pair<int, QString> statics[] = {{kHeading, m_heading},
                                               {kGroup, toQString(m_group)},
                                               {kSpeciality, toQString(m_selection.speciality)},
                                               {kPeriod, toQString(m_period)}};
    for (const auto& [id, text] : statics)
        if (auto* label = control<QLabel>(id))
            label->setText(text);
    if (m_list) {
        setColumns();
        fillList();
    }
    return true;
}

std::vector<int> CContrDbDlg::columnWidths() const
{
    const int w = m_list->viewport()->width();
    return {w / 18 - 15, w / 10 + 10, w / 10 - 2, w / 10 + 10, w / 10 + 10, w / 10 + 10,
            w / 10,      w / 10,      w / 10 + 10, w / 10 - 20, w / 10 - 2, w / 9 + 17};
}

std::vector<int> CContrDbDlg::leastColumnWidths() const
{
    // Every heading whole ("Personāla nur..." was cut) and every cell of the first lines whole but
    // the remark's, a 30-letter surname and a group's long name too (a sixth of the list cut them):
    // the list scrolls sideways instead.
    constexpr std::size_t kRemarkColumn = 11;
    std::vector<int> least = wholeColumnWidths(*m_list);
    const std::vector<int> headings = headingWidths(*m_list);
    if (least.size() > kRemarkColumn && headings.size() > kRemarkColumn)
        least[kRemarkColumn] = headings[kRemarkColumn];
    return least;
}

void CContrDbDlg::setColumns()
{
    insertColumns({
        loadLangString(516), loadLangString(436), loadLangString(437), loadLangString(438),
        loadLangString(422), loadLangString(kTextGroupColumn), loadLangString(608), loadLangString(425),
        loadLangString(kTextTopicColumn), loadLangString(415), loadLangString(408), loadLangString(426),
    });
}

void CContrDbDlg::fillList()
{
    if (!m_list)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // the rows as received, in their order (the rows themselves stay where they are): a refill
    // brings removed lines back and knows every id again
    m_order = resultRowsOrder(m_rows);
    m_persons = resultsBrowserPersons(m_rows, m_order);
    m_lineRows.clear();
    m_lineRows.reserve(m_rows.size());
    const auto* check = control<QCheckBox>(kShowRating);
    const bool showRating = check && check->isChecked();
    // the list reads its texts from the rows as it shows them; a line keeps only its own changes
    std::vector<CListModel::Row> lines(m_order.size());
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        const CUserResultRec& r = m_rows[m_order[i]];
        m_lineRows.emplace(r.kontr.id, m_order[i]);
        lines[i].data = r.kontr.id;
        lines[i].source = static_cast<std::int64_t>(i);
    }
    m_list->listModel()->setRows(std::move(lines), [this, showRating](std::int64_t line, int column) {
        const auto at = static_cast<std::size_t>(line);
        const CUserResultRec& row = m_rows[m_order[at]];
        // the kind in the interface's own letters; the rest is data as read
        if (column == kKindColumn) {
            const int kind = resultsBrowserKindTextId(row);
            return kind ? loadLangString(kind) : QString();
        }
        if (column == kTicketColumn)
            return shownTicketName(row.kontr.card_name);
        return toQString(resultsBrowserCell(row, m_persons[at], column, showRating, [](int) { return std::string(); }));
    });
    QApplication::restoreOverrideCursor();
}

std::string CContrDbDlg::remarkText() const
{
    const auto* edit = control<QLineEdit>(kRemark);
    return edit ? fromQString(edit->text()) : std::string();
}

void CContrDbDlg::putRemark(bool allLines)
{
    if (!m_list)
        return;
    if (auto* edit = control<QLineEdit>(kRemark); edit && refuseEntryText(edit->text(), kRemarkRule, edit))
        return;
    const QString remark = toQString(remarkText());
    std::vector<int> rows;
    if (allLines)
        for (int r = 0; r < m_list->GetItemCount(); ++r)
            rows.push_back(r);
    else
        rows = m_list->selectedRows();
    // shown, printed and exported; the received rows keep theirs for a refill
    for (int r : rows)
        if (m_lineRows.count(static_cast<std::int32_t>(m_list->GetItemData(r))))
            m_list->SetItemText(r, 11, remark);
}

void CContrDbDlg::eraseStoredRemarks()
{
    if (!m_list)
        return;
    bool refused = false;
    for (int r : m_list->selectedRows()) {
        const auto id = static_cast<std::int32_t>(m_list->GetItemData(r));
        auto it = m_lineRows.find(id);
        if (it == m_lineRows.end())
            continue;
        CUserResultRec& received = m_rows[it->second];
        CKontrMark mark;
        mark.resultId = static_cast<std::uint32_t>(id);
        mark.mark = static_cast<std::uint32_t>(std::max(0, received.kontr.detail.ocenka));
        if (updateControlMark(mark) != 0) {
            refused = true;  // the line stays as it is
            continue;
        }
        // erased for good: a refill must not bring the old remark back
        received.kontr.detail.prepod_remark.clear();
        m_list->SetItemText(r, 11, QString());
    }
    if (refused)
        langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);
}

void CContrDbDlg::removeSelected()
{
    if (m_list)
        removeSelectedLines(*m_list, 0, 6, [this](std::int32_t id) { m_lineRows.erase(id); });
}

void CContrDbDlg::printList()
{
    if (!m_list)
        return;
    CListCtrlPrint job;
    job.setParentWindow(this);
    job.title = loadLangString(429) + QStringLiteral("\n\r") + m_heading;
    QString left;
    if (!m_group.empty())
        left = loadLangString(430) + toQString(m_group) + QStringLiteral("\n");
    if (!m_selection.speciality.empty())
        left += loadLangString(431) + toQString(m_selection.speciality);
    job.leftHeader = left;
    job.footer = toQString(m_period) + QStringLiteral("\n\n\r") + loadLangString(433);
    job.pageFormat = loadLangString(152);
    job.setList(m_list);
    job.print();
    m_list->setFocus();
}

bool CContrDbDlg::exportTo(const QString& path)
{
    const int count = m_list->GetItemCount();
    // the language's texts are read here, on the window's thread
    XlsReport texts;
    texts.title = m_heading.toStdString();
    texts.periodText = cp1251ToUtf8(m_period);
    texts.groupText = cp1251ToUtf8(m_group);
    texts.columnTitles = langTextsUtf8(kFileTitles);
    nameReportSheet(texts);
    return saveReport(path, static_cast<std::size_t>(count), [&](const std::filesystem::path& file, const XlsReport::Progress& progress) {
        XlsReport report = texts;
        return report.writeResultsList(file, static_cast<std::size_t>(count),
            [&](std::size_t r, CResultsListRow& row) {
                // read on the writing worker: this window waits meanwhile
                std::vector<std::string> texts = rowTextsUtf8(*m_list, static_cast<int>(r));
                for (std::size_t c = 0; c < row.cells.size(); ++c)
                    row.cells[c] = c < texts.size() ? std::move(texts[c]) : std::string();
            },
            progress);
    });
}

