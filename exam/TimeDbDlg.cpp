#include "exam/TimeDbDlg.h"

#include "data/Card.h"
#include "data/Group.h"
#include "data/Instructor.h"
#include "data/Records.h"
#include "data/Report.h"
#include "data/ResultCode.h"
#include "exam/ProtocolDlgs.h"
#include "exam/ResultsLists.h"
#include "exam/SessionRuns.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/TextCodec.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

enum : int { kList = 1001, kPrint = 1098, kHidden1 = 1015, kHidden2 = 1204 };

constexpr int kTextCaption = 499;
constexpr int kTextKindColumn = 425;
constexpr int kColumnTitles[] = {408, 483, 500, 425, 415, 501, 426};
constexpr int kCellPadding = 16;  // the cell's margins and the header's sort mark

int g_sortKey = kSortByStart;

// Surname, first name and patronymic, as the student's card has them (empty parts left out).
std::string sessionsStudentName(const CUserRec& person)
{
    std::string name;
    for (const std::string* part : {&person.Surname, &person.Name, &person.Patronymic})
        if (!part->empty())
            name += (name.empty() ? "" : " ") + *part;
    return name;
}
bool g_descending = true;

// The stored run's protocol over the instructor's report, which has just loaded the run.
QWidget* openStoredProtocol(QWidget* parent)
{
    CReport* report = CInstructor::getInstance().getReport();
    if (!report)
        return nullptr;
    auto* protocol = new CContrDetalDlg(*report, parent);
    protocol->initDialog();
    return protocol;
}

CTimeDbDlg::ProtocolWindowOpener& protocolOpener()
{
    static CTimeDbDlg::ProtocolWindowOpener opener = openStoredProtocol;
    return opener;
}

}  // namespace

void CTimeDbDlg::setProtocolWindowOpener(ProtocolWindowOpener opener)
{
    protocolOpener() = opener ? std::move(opener) : ProtocolWindowOpener(openStoredProtocol);
}

int CTimeDbDlg::sortKey()
{
    return g_sortKey;
}

bool CTimeDbDlg::sortDescending()
{
    return g_descending;
}

void CTimeDbDlg::resetSort()
{
    g_sortKey = kSortByStart;
    g_descending = true;
}

CTimeDbDlg::CTimeDbDlg(const CReportFilterRec& selection, QWidget* parent)
    : CDialogBase(kTemplate, parent), m_selection(selection), m_parent(parent)
{
    // a window of its own beside the students database, not inside it
    setWindowFlag(Qt::Window);
    m_list = control<CListCtrl>(kList);
    if (auto* b = control<QAbstractButton>(kPrint))
        connect(b, &QAbstractButton::clicked, this, &CTimeDbDlg::printList);
    if (m_list) {
        m_list->setSingleSelection(true);
        connect(m_list, &CListCtrl::columnClicked, this, &CTimeDbDlg::columnClicked);
        connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { openProtocol(); });
    }
}

CTimeDbDlg::~CTimeDbDlg()
{
    VEZAdmin::getInstance().unregisterParentDialog(this);
}

bool CTimeDbDlg::OnInitDialog()
{
    VEZAdmin::getInstance().registerParentDialog(this);
    CUserRec person;
    if (CReport* report = CInstructor::getInstance().getReport())
        report->getPerson(person);
    setWindowTitle(loadLangString(kTextCaption) + toQString(" " + sessionsStudentName(person) + "  " + person.speciality + "  " +
                                                            toDisplayGroupName(person.Cluster)));
    if (m_list) {
        const std::vector<int> widths = columnWidths();
        for (int c = 0; c < 7; ++c)
            m_list->InsertColumn(c, loadLangString(kColumnTitles[c]), LVCFMT_LEFT, std::max(widths[static_cast<std::size_t>(c)], 10));
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    }
    g_descending = true;
    // a list of nothing read is no answer: the window says so and does not open
    if (rowsNotRead(fillList())) {
        VEZAdmin::getInstance().unregisterParentDialog(this);
        tellRowsNotRead(true);
        return false;
    }
    if (m_list) {
        m_list->setFocus();
        if (m_list->GetItemCount() > 0)
            m_list->selectOnly({0});
    }
    for (int id : {kHidden1, kHidden2})
        if (QWidget* w = control(id))
            w->hide();
    selectionChanged();
    return true;
}

// Column widths follow the list's width; the list has its real width once the window is shown.
std::vector<int> CTimeDbDlg::columnWidths() const
{
    const int w = m_list->viewport()->width();
    std::vector<int> widths{w / 7 - 10, w / 7 - 10, w / 7 + 20, w / 7 + 20, w / 7 - 20, w / 7 - 20, w / 7 + 20};
    // the kind column shows every kind's whole name; the remark column gives up the room
    const QFontMetrics metrics(m_list->font());
    int kind = metrics.horizontalAdvance(loadLangString(kTextKindColumn)) + kCellPadding;
    for (int text : kSessionKindTexts)
        kind = std::max(kind, metrics.horizontalAdvance(loadLangString(text)) + kCellPadding);
    const int extra = std::max(0, kind - widths[3]);
    widths[3] += extra;
    widths[6] = std::max(widths[6] - extra, w / 14);

    // Every heading stays whole (the remark's was cut to "Примеча..."): a column below its heading
    // grows, and the room comes from the columns with the most to spare, as long as there is any.
    const QHeaderView* header = m_list->horizontalHeader();
    const QFontMetrics headerMetrics(header->font());
    std::vector<int> least(widths.size());
    for (std::size_t c = 0; c < widths.size(); ++c) {
        least[c] = headerMetrics.horizontalAdvance(loadLangString(kColumnTitles[c])) + kCellPadding;
        if (int(c) < header->count())
            least[c] = std::max(least[c], header->sectionSizeHint(int(c)));
        if (c == 3)
            least[c] = std::max(least[c], kind);
        // a date, a time of day and a duration show whole, as wide as their widest digits make them
        if (c <= 2)
            least[c] = std::max(least[c], metrics.horizontalAdvance(QString::fromLatin1(c == 0 ? "28.08.2088" : "28:08:08")) +
                                               kCellPadding);
        widths[c] = std::max(widths[c], least[c]);
    }
    int over = 0;
    for (int width : widths)
        over += width;
    over -= w;
    while (over > 0) {
        std::size_t roomiest = 0;
        for (std::size_t c = 1; c < widths.size(); ++c)
            if (widths[c] - least[c] > widths[roomiest] - least[roomiest])
                roomiest = c;
        const int spare = widths[roomiest] - least[roomiest];
        if (spare <= 0)
            break;
        const int taken = std::min(spare, std::max(1, std::min(over, spare / 2 + 1)));
        widths[roomiest] -= taken;
        over -= taken;
    }
    return widths;
}

void CTimeDbDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (m_list && !m_widthsShown) {
        m_widthsShown = true;
        setColumnWidths(*m_list, columnWidths());
    }
}

void CTimeDbDlg::enableCommands(bool on)
{
    for (int id : {int(IDOK), int(kPrint), int(kHidden1), int(kHidden2)})
        if (QWidget* w = control(id))
            w->setEnabled(on);
}

int CTimeDbDlg::fillList()
{
    if (!m_list)
        return RC_OK;
    m_list->DeleteAllItems();
    CReport* report = CInstructor::getInstance().getReport();
    if (!report) {
        enableCommands(false);
        return RC_OK;
    }
    std::vector<CKontrRec> controls;
    std::vector<CObutsRec> learning;
    int rc = report->selectControls(m_selection, controls);
    if (rowsNotRead(rc))
        return rc;  // a list of part of the runs would lie
    rc = report->selectLearning(m_selection, learning);
    if (rowsNotRead(rc))
        return rc;
    // whether a ticket is a control ticket is its own flag, read once per ticket
    std::map<std::int32_t, bool> controlTickets;
    std::vector<CSessionRun> runs = sessionRuns(controls, learning, [&controlTickets](std::int32_t id) {
        auto [it, added] = controlTickets.try_emplace(id, false);
        if (added) {
            CBiletRec ticket;
            if (loadBiletById(id, ticket) == 0)
                it->second = ticket.is_control_blt != 0;
        }
        return it->second;
    });
    sortSessionRuns(runs, g_sortKey, g_descending);
    // each record went in as the new first line: the list shows the sorted order reversed
    std::vector<CListModel::Row> rows;
    rows.reserve(runs.size());
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        CListModel::Row row;
        row.data = it->resultId;
        // the data cells as read (1251); the kind below in the interface's own letters
        for (const std::string& cell : sessionRunCells(*it, [](int) { return std::string(); }))
            row.texts << toQString(cell);
        if (const int kind = sessionKindTextId(it->kind))
            row.texts[3] = loadLangString(kind);
        rows.push_back(std::move(row));
    }
    m_list->listModel()->setRows(std::move(rows));
    enableCommands(!runs.empty());
    selectionChanged();
    return RC_OK;
}

void CTimeDbDlg::selectionChanged()
{
    if (QWidget* ok = control(IDOK))
        ok->setEnabled(selectedResultId() > 0);
}

// The result id of the first selected row: 0 for a learning run, which has no protocol; -1 for none.
int CTimeDbDlg::selectedResultId() const
{
    if (!m_list)
        return -1;
    const std::vector<int> selected = m_list->selectedRows();
    return selected.empty() ? -1 : static_cast<int>(m_list->GetItemData(selected.front()));
}

void CTimeDbDlg::columnClicked(int column)
{
    if (!m_list || m_list->GetItemCount() < 2)
        return;
    g_sortKey = sessionSortKey(column);
    g_descending = !g_descending;
    fillList();
}

void CTimeDbDlg::OnOK()
{
    openProtocol();
}

void CTimeDbDlg::openProtocol()
{
    const int resultId = selectedResultId();
    if (resultId < 1)
        return;  // nothing selected, or a learning run
    if (CReport* report = CInstructor::getInstance().getReport())
        if (rowsNotRead(report->loadControl(resultId))) {
            // the load asked about the server already; no protocol of nothing read is shown
            tellRowsNotRead(true);
            return;
        }
    // the window shown before is replaced
    if (m_protocol)
        delete m_protocol.data();
    if (protocolOpener())
        m_protocol = protocolOpener()(this);
    m_topIndex = m_list->rowAt(0) < 0 ? 0 : m_list->rowAt(0);
    if (m_protocol) {
        m_protocol->show();
        m_protocol->raise();
        m_protocol->activateWindow();
    }
}

void CTimeDbDlg::printList()
{
    if (!m_list)
        return;
    CListCtrlPrint job;
    job.setParentWindow(this);
    job.title = windowTitle() + QStringLiteral("\n\n\r") + loadLangString(433);
    job.pageFormat = loadLangString(152);
    job.setList(m_list);
    job.print();
    m_list->setFocus();
}

void CTimeDbDlg::showDialog()
{
    if (!m_list) {
        show();
        return;
    }
    const std::vector<int> selected = m_list->selectedRows();
    const int row = selected.empty() ? 0 : selected.front();
    fillList();
    if (m_list->GetItemCount() > 0) {
        if (m_topIndex > 0 && m_topIndex < m_list->GetItemCount())
            m_list->scrollTo(m_list->model()->index(m_topIndex, 0), QAbstractItemView::PositionAtTop);
        if (row < m_list->GetItemCount())
            m_list->selectOnly({row});
    }
    show();
}

void CTimeDbDlg::hideDialog()
{
    if (m_list)
        m_topIndex = std::max(0, m_list->rowAt(0));
    hide();
}

void CTimeDbDlg::closeAll()
{
    if (auto* protocol = qobject_cast<QDialog*>(m_protocol.data()))
        protocol->reject();
    else if (m_protocol)
        m_protocol->close();
    OnCancel();
}

void CTimeDbDlg::OnCancel()
{
    VEZAdmin::getInstance().unregisterParentDialog(this);
    done(IDCANCEL);
    if (m_parent)
        m_parent->setFocus();
}

void CTimeDbDlg::closeEvent(QCloseEvent* event)
{
    if (m_parent)
        m_parent->setFocus();
    OnCancel();
    event->accept();
}

CTimeDbDlg* openSessionsList(const CReportFilterRec& selection, QWidget* parent)
{
    auto* dialog = new CTimeDbDlg(selection, parent);
    if (!dialog->initDialog()) {  // nothing read: the window said so
        delete dialog;
        return nullptr;
    }
    dialog->show();
    return dialog;
}
