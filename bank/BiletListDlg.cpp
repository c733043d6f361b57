#include "bank/BiletListDlg.h"

#include "data/Card.h"
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/DbConnection.h"
#include "data/Instructor.h"
#include "data/ResultCode.h"
#include "data/ServerTime.h"
#include "data/SettingsStore.h"
#include "platform/core/Globals.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "shell/AnsweringWork.h"
#include "shell/BiletCtrl.h"
#include "shell/DbReconnect.h"
#include "shell/DocTemplates.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/ScreenPlace.h"

#include <QAbstractButton>
#include <QGuiApplication>

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kTemplate = 168;
constexpr int kList = 1001;
constexpr int kFastTicket = 1307;

constexpr int kTextAttemptsUsed = 202;
constexpr int kTextChooseTicket = 318;
constexpr int kTextNoTickets = 319;
constexpr int kTextSimulator = 419;
constexpr int kTextNoLimit = 420;
constexpr int kTextNotStarted = 2102;
// the start was not read: the link failed, the attempt is not counted
constexpr int kTextLinkFailed = 3271;
// the status bar's word while a chosen ticket's start is read
constexpr int kTextStarting = 2744;
constexpr int kColumnTexts[] = {516, 418, 409, 412};
// twelfths and twenty-fourths of the list's width
constexpr int kColumnWidths[] = {2, 13, 5, 3};

constexpr int kRunControl = 0;
constexpr int kRunSimulator = 2;
constexpr int kAttemptsExhausted = 81;
constexpr int kModeFastTicket = 8;

}  // namespace

CBiletListDlg* CBiletListDlg::create(QWidget* parent, int runKind, CBiletListDlg* replaced)
{
    auto* dialog = new CBiletListDlg(runKind, parent);
    // a list whose choice is not over (Cancel and a begun ticket take it out of the parent dialogs)
    const std::vector<IParentDialog*> live = VEZAdmin::getInstance().parentDialogs();
    if (replaced && replaced->m_runKind == runKind && std::find(live.begin(), live.end(), replaced) != live.end()) {
        // the student sees the same list again, not the listing's first order
        dialog->setSortMode(replaced->sortMode());
        dialog->m_ascending = replaced->m_ascending;
    }
    if (rowsNotRead(dialog->fetch())) {
        // not "no tickets for you": the list was not read (the read asked about the server)
        delete dialog;
        tellRowsNotRead(true);
        return nullptr;
    }
    if (dialog->m_tickets.empty()) {
        delete dialog;
        langMessageBox(kTextNoTickets, MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    dialog->initDialog();
    // a dialog of the main window: over it, inside the screen, not over its menu in a corner
    placeInsideScreen(*dialog, parent);
    dialog->show();
    placeInsideScreen(*dialog, parent);
    return dialog;
}

CBiletListDlg::CBiletListDlg(int runKind, QWidget* parent) : CDialogBase(kTemplate, parent), m_runKind(runKind)
{
    // modeless, above the frame
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setSortMode(kSortByName);
}

CBiletListDlg::~CBiletListDlg()
{
    VEZAdmin::getInstance().unregisterParentDialog(this);
}

CUserCtrl* CBiletListDlg::ticketList() const
{
    return control<CUserCtrl>(kList);
}

bool CBiletListDlg::OnInitDialog()
{
    resetDailyCountersIfNewDay();
    CUserCtrl* list = ticketList();
    if (list) {
        list->setSingleSelection(true);
        list->setShowGrid(true);
        for (int c = 0; c < 4; ++c)
            list->InsertColumn(c, loadLangString(kColumnTexts[c]), c == 0 ? LVCFMT_LEFT : (c == 1 ? LVCFMT_LEFT : LVCFMT_RIGHT));
        sizeColumns();
        connect(list, &CListCtrl::columnClicked, this, &CBiletListDlg::onColumnClick);
        connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (m_busy || !index.isValid())
                return;
            ticketList()->selectRow(index.row());
            OnOK();
        });
    }
    auto* fast = control<QAbstractButton>(kFastTicket);
    if (m_runKind == kRunSimulator) {
        setWindowTitle(loadLangString(kTextSimulator));
        if (fast)
            fast->hide();
    } else if (fast && !getKeyBool("en_fast_blt")) {
        fast->hide();
    }
    if (fast)
        connect(fast, &QAbstractButton::clicked, this, &CBiletListDlg::onFastTicket);
    fill();
    VEZAdmin::getInstance().registerParentDialog(this);
    return true;
}

void CBiletListDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    sizeColumns();
}

void CBiletListDlg::sizeColumns()
{
    CUserCtrl* list = ticketList();
    if (!list || list->GetColumnCount() < 4)
        return;
    const int width = list->viewport()->width();
    for (int c = 0; c < 4; ++c)
        list->SetColumnWidth(c, std::max(1, width * kColumnWidths[c] / 24));
}

int CBiletListDlg::fetch()
{
    const bool excludeControl = m_runKind == kRunControl || m_runKind == kRunSimulator;
    const int rc = VEZAdmin::getInstance().getAvailableCards(sortMode(), excludeControl, m_tickets);
    sort(m_tickets);
    return rc;
}

void CBiletListDlg::fill()
{
    CUserCtrl* list = ticketList();
    // a list the server did not give again stays as it was: the student can still choose
    std::vector<CBiletRec> shown = m_tickets;
    if (rowsNotRead(fetch()) && !shown.empty()) {
        m_tickets = std::move(shown);
        return;
    }
    if (!list)
        return;
    list->DeleteAllItems();
    VEZAdmin& admin = VEZAdmin::getInstance();
    std::vector<CListModel::Row> rows;
    rows.reserve(m_tickets.size());
    for (std::size_t i = 0; i < m_tickets.size(); ++i) {
        const CBiletRec& t = m_tickets[i];
        CListModel::Row row;
        row.texts << QString::number(i + 1) << toQString(t.card_name)
                  << (t.time_limit == 0 ? loadLangString(kTextNoLimit) : QString::number(double(t.time_limit), 'g', 10))
                  << QString::number(t.count_vopr);
        row.data = t.id;
        rows.push_back(std::move(row));
    }
    list->listModel()->setRows(std::move(rows));
    for (std::size_t i = 0; i < m_tickets.size(); ++i)
        list->setRowState(static_cast<unsigned>(i), admin.checkAttestAttempts(m_tickets[i].id) != 0,
                          m_tickets[i].is_control_blt != 0);
}

void CBiletListDlg::showDialog()
{
    fill();
    show();
    if (CUserCtrl* list = ticketList())
        list->setFocus();
}

void CBiletListDlg::hideDialog()
{
    hide();
}

void CBiletListDlg::onColumnClick(int column)
{
    CUserCtrl* list = ticketList();
    if (m_busy || !list || list->GetItemCount() < 2)
        return;
    if (!m_ascending)
        setSortMode(column == 2 ? kSortByTimeLimitDesc : column == 3 ? kSortByQuestionCountDesc : kSortByNameDesc);
    else
        setSortMode(column == 2 ? kSortByTimeLimit : column == 3 ? kSortByQuestionCount : kSortByName);
    m_ascending = !m_ascending;
    fill();
}

bool CBiletListDlg::afterBegin(int rc)
{
    if (rc == RC_OK)
        return true;
    if (rc == kAttemptsExhausted) {
        showDialog();
        langMessageBox(kTextAttemptsUsed, MB_OK | MB_ICONWARNING);
    } else {
        // a refusal would otherwise leave the student with no list and no run
        langMessageBox(kTextNotStarted, MB_OK | MB_ICONWARNING);
        showDialog();
    }
    return false;
}

void CBiletListDlg::openExamination()
{
    paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
    try {
        if (CDocTemplate* t = getDocTemplate(doctemplate::Examination))
            t->openDocumentFile();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    }
}

void CBiletListDlg::OnOK()
{
    m_busy = true;
    CUserCtrl* list = ticketList();
    const std::vector<int> selected = list ? list->selectedRows() : std::vector<int>();
    if (selected.empty()) {
        show();
        langMessageBox(kTextChooseTicket, MB_OK | MB_ICONINFORMATION);
        m_busy = false;
        return;
    }
    const int ticketId = static_cast<int>(list->GetItemData(selected.front()));
    {
        WaitCursor busy;
        hideBeforeWork(*this);
        // one read of the settings and of the server's clock serves the whole start, the
        // examination window's opening included
        std::optional<CKeyValueReadScope> settings(std::in_place);
        std::optional<CServerClockScope> clock(std::in_place);
        VEZAdmin& admin = VEZAdmin::getInstance();
        Start start = beginAside(ticketId);
        if (linkFailed(start)) {
            // The server failed the start, not the ticket: what the start wrote goes, its attempt
            // is given back, and it is made once more on the new link (settings and clock read
            // again there: the failed link may not have read them).
            admin.abandonCardStart();
            // the user gave the server up: the program closes, nothing more is tried or told
            bool failed = serverGivenUp();
            if (!failed) {
                clock.reset();
                settings.reset();
                settings.emplace();
                clock.emplace();
                start = beginAside(ticketId);
                failed = linkFailed(start);
                if (failed)
                    admin.abandonCardStart();
            }
            if (failed) {
                if (!serverGivenUp()) {
                    langMessageBox(kTextLinkFailed, MB_OK | MB_ICONWARNING);
                    showDialog();
                }
                m_busy = false;
                return;
            }
        }
        // a student lost to another workstation meanwhile was shown nothing of the ticket
        if (start.rc == RC_STUDENT_LOST)
            admin.abandonCardStart();
        for (const CKeptDataBoxes::Box& box : start.kept)
            langMessageBox(box.id, box.flags);
        if (afterBegin(start.rc)) {
            if (start.problem) {
                messageBox(start.problem, MB_OK);
                // the run was written when the ticket began: it must not stay open and empty
                admin.closeAssesment();
            } else {
                openExamination();
            }
            endChoice();
        }
    }
    m_busy = false;
}

CBiletListDlg::Start CBiletListDlg::beginAside(int ticketId)
{
    // The day's counters, the attempt, the run's row, the draw and its check, read aside as the
    // run's questions are: another workstation holding a table never freezes the windows. The
    // run's own draw is checked here and taken by the examination window.
    VEZAdmin& admin = VEZAdmin::getInstance();
    Start start;
    bool linkChanged = false;
    int drawn = RC_OK;
    // the question about the server comes from linkFailed, which also sees a link changed quietly
    answering::Asking quiet;
    quiet.asks = false;
    start.rc = answering::runAnswering(
        [&](const answering::Done&) {
            CKeptDataBoxes boxes;
            // one ping for the start's reads, not one before each
            const CPingScope onePing;
            pingShared();
            // a statement the link failed may be swallowed by its reader; the link it leaves
            // behind (a new one, made by the next ping or by the client) tells
            CDbConnection& link = dbConnection();
            start.generation = link.generation();
            start.thread = link.serverThreadId();
            resetDailyCountersIfNewDay();
            const int rc = admin.beginCard(ticketId);
            if (rc == RC_OK)
                drawn = admin.drawAndCheckCurrentQuestions(start.problem);
            linkChanged = link.generation() != start.generation || link.serverThreadId() != start.thread;
            start.kept = boxes.take();
            return rc;
        },
        [](std::size_t) { return loadLangString(kTextStarting); }, nullptr, &quiet);
    // a student lost meanwhile is no failed link: his end is told as such
    start.failed = start.rc != RC_STUDENT_LOST && start.rc != RC_ATTEMPTS_EXHAUSTED &&
                   (rowsNotRead(start.rc) || rowsNotRead(drawn) || linkChanged);
    return start;
}

bool CBiletListDlg::linkFailed(const Start& start)
{
    if (!start.failed)
        return false;
    // the worker's checks were quiet: the question about the server comes here
    const bool server = dataHooks().checkDbConnection(false);
    CDbConnection& link = dbConnection();
    return !server || link.generation() != start.generation || link.serverThreadId() != start.thread;
}

void CBiletListDlg::endChoice()
{
    // hidden for good: the next run kind makes a new list, so no frame's end may show this one
    VEZAdmin::getInstance().unregisterParentDialog(this);
    done(IDOK);
}

void CBiletListDlg::OnCancel()
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    admin.closeAssesment();
    admin.unregisterParentDialog(this);
    done(IDCANCEL);
}

int CBiletListDlg::openBiletById(int ticketId)
{
    return openBiletById(ticketId, nullptr);
}

int CBiletListDlg::openBiletById(int ticketId, std::unique_ptr<CCard> drawn)
{
    CBiletRec ticket;
    if (loadBiletById(ticketId, ticket) != RC_OK || ticket.id != ticketId || ticketId <= 0)
        return RC_NOT_FOUND;
    VEZAdmin& admin = VEZAdmin::getInstance();
    const int rc = admin.beginCard(ticketId, std::move(drawn));
    // a start the server failed leaves no run and costs no attempt
    if (rowsNotRead(rc) || rc == RC_STUDENT_LOST)
        admin.abandonCardStart();
    if (!afterBegin(rc))
        return rc;
    openExamination();
    endChoice();
    return rc;
}

void CBiletListDlg::onFastTicket()
{
    CInstructor& instructor = CInstructor::getInstance();
    if (instructor.createCard(makeUniqueBiletCopyName(std::string(), 0), 0, false) != RC_OK)
        return;
    paneRegistry().setCurrentMode(kModeFastTicket);
    appGlobals().ticketEditorOpen = true;
    // the fast-ticket frame takes the ticket and this list, and hides the list while it lives
    if (CDocTemplate* t = getDocTemplate(doctemplate::FastTicketEditor))
        t->openDocumentFile();
}
