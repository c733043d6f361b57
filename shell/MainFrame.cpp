#include "shell/MainFrame.h"

#include "shell/ExamState.h"

#include "data/DbConnection.h"
#include "data/Records.h"
#include "data/ServerTime.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/CommandEvent.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/TimeChangeNotice.h"
#include "shell/CommandTarget.h"
#include "shell/DbReconnect.h"
#include "shell/DocTemplates.h"
#include "shell/FrameMenus.h"
#include "shell/HelpKeys.h"
#include "shell/InstructorWindows.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainMenu.h"
#include "shell/PaneRegistry.h"
#include "shell/PrintRunGuard.h"
#include "shell/SplashWnd.h"
#include "shell/StudyBook.h"
#include "shell/TcxMsgBox.h"
#include "shell/VEZAdmin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>

#include <algorithm>
#include <filesystem>

namespace {

constexpr int kTextAppName = 128;
constexpr int kTextStudent = 424;
constexpr int kTextSpeciality = 432;
constexpr int kTextInstructorPane = 485;
constexpr int kMainToolBar = 191;
constexpr int kLanguageAccelerators = 128;
constexpr int kProgramAccelerators = 6;
constexpr int kPaneWidths[3] = {0, 230, 65};

QPointer<CMainFrame>& frameInstance()
{
    static QPointer<CMainFrame> frame;
    return frame;
}

bool g_autoReg = false;

// The title of the document shown in a view: its sub-window's title, else its own. A window that
// was closed (hidden on its way out, or taken from the document area) shows no document.
QString documentTitleOf(QWidget* view, const QMdiArea* area)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (sub->isHidden() || (area && !area->subWindowList().contains(sub)))
                return QString();
            return sub->windowTitle();
        }
    return view->windowTitle();
}

}  // namespace

bool autoRegFlag()
{
    return g_autoReg;
}

void setAutoRegFlag(bool on)
{
    g_autoReg = on;
}

bool hasLocalDbServer()
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(getExeFolder()) / "MySQL_Server" / "data" / "ibdata1", ec);
}

QString formatSessionClock(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    seconds %= 24 * 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

CMainFrame::CMainFrame(QWidget* parent, std::optional<bool> localServerPresent) : QMainWindow(parent)
{
    frameInstance() = this;
    setObjectName(QStringLiteral("mainFrame"));
    paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
    m_attestMode = getKeyInt("attest_mode");
    setAutoRegFlag(getKeyBool("auto_reg"));
    m_localServerPresent = localServerPresent ? *localServerPresent : hasLocalDbServer();
    m_client = new CMFrameClient(this);
    m_instructorWindows = new CInstructorWindows(this);
}

CMainFrame::~CMainFrame()
{
    // document windows go first, while the frame they call on their way out is whole
    if (m_client) {
        m_client->disconnect(this);
        // the windows going find no area and no menus to follow
        delete m_menus;
        m_menus = nullptr;
        CMFrameClient* client = m_client;
        m_client = nullptr;
        delete client;
    }
    m_timer1.stop();
    m_slot4.stop();
    m_timer2.stop();
    if (m_adminListener)
        VEZAdmin::getInstance().removeListener(m_adminListener);
    if (CSplashWnd::current() && CSplashWnd::current()->parentWidget() == this)
        CSplashWnd::hideSplash();
}

CMainFrame* CMainFrame::instance()
{
    return frameInstance().data();
}

bool CMainFrame::create()
{
    setCentralWidget(m_client);
    m_client->setViewMode(QMdiArea::SubWindowView);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QString::number(kToolBarId));
    m_toolBar->setFloatable(true);
    m_toolBar->setMovable(true);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    QStatusBar* bar = statusBar();
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QLabel(bar);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(i));
        if (kPaneWidths[i] > 0) {
            m_panes[i]->setFixedWidth(kPaneWidths[i]);
            bar->addPermanentWidget(m_panes[i]);
        } else {
            bar->addWidget(m_panes[i], 1);
        }
    }
    setPaneText(1, loadLangString(kTextInstructorPane));

    buildMenusAndBars();
    updateFrameTitle();
    installHelpKey();

    // a document window that comes forward, by whatever way it was opened or chosen, takes the
    // front from the section list
    connect(m_client, &CMFrameClient::documentShown, this, [this] { sendSectionListBehind(); });
    connect(m_client, &CMFrameClient::documentRenamed, this, [this] { updateFrameTitle(); });
    connect(m_client, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window)
            sendSectionListBehind();
        updateCommands();
        updateFrameTitle();
        refreshStatus();
    });
    m_adminListener = VEZAdmin::getInstance().addListener([this](VEZAdmin::Event e) { onAdminEvent(static_cast<int>(e)); });
    m_timeNotice = new TimeChangeNotice(this);
    // the client library reconnects a dropped link on a ping; the connection object stays
    connect(m_timeNotice, &TimeChangeNotice::timeChanged, this, [] { dbConnection().ping(); });

    CSplashWnd::setAutoRegSource(&autoRegFlag);
    CSplashWnd::showSplash(this);
    m_timer2.start(kTimerPeriodMs, this);
    m_slot4.start(kSlot4PeriodMs, this);
    m_slot4Id = 4;

    updateCommands();
    refreshStatus();
    return true;
}

// ---- commands ----------------------------------------------------------------------------------

QAction* CMainFrame::actionFor(int id)
{
    if (auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    const auto& ids = frameCommands();
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        return nullptr;
    auto* a = new QAction(this);
    a->setObjectName(QStringLiteral("c%1").arg(id));
    a->setData(id);
    a->setEnabled(false);
    addAction(a);  // its shortcuts work wherever the frame has the focus
    connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions.emplace(id, a);
    return a;
}

QAction* CMainFrame::action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::buildMenusAndBars()
{
    const ActionForCommand af = [this](int id) { return actionFor(id); };
    for (int id : frameCommands())
        actionFor(id);
    // the main menu, or the menu of the document window in front
    m_menus = new CFrameMenus(*this);
    m_menus->follow();
    if (const auto toolbar = loadToolbarResource(kMainToolBar))
        fillToolBar(*m_toolBar, *toolbar, af);
    applyAccelerators(loadAcceleratorResource(kLanguageAccelerators), af);
    // the program's own keys reach the document windows' commands too
    m_menus->applyKeys(loadAcceleratorResource(kProgramAccelerators));
    // the control test's setting and the study book's file are looked at when their menus open, not
    // polled: a study book copied into the folder while the program runs is offered at once
    for (int id : {cmd::ControlTest, cmd::StudyBook, cmd::StudyBookFile})
        if (QAction* command = action(id))
            for (QObject* holder : command->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(holder))
                    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommands, Qt::UniqueConnection);
    // the tool bar's book button has no menu to open first: the file is watched for it
    watchStudyBook(this, [this] { updateCommands(); });
}

bool CMainFrame::isWired(int id) const
{
    if (!commandNeedsOpener(id))
        return true;
    const FrameOpeners& o = m_openers;
    switch (id) {
    case cmd::SignIn:
    case cmd::SignInAgain: return static_cast<bool>(o.signIn);
    case cmd::EndSession: return static_cast<bool>(o.sessionReport);
    case cmd::SectionList: return static_cast<bool>(o.sectionList);
    case cmd::Specialities: return static_cast<bool>(o.specialities);
    case cmd::ControlTest:
    case cmd::Attestation:
    case cmd::Simulator: return static_cast<bool>(o.studentTicketList);
    case cmd::StudentsDatabase: return static_cast<bool>(o.studentsDatabase);
    case cmd::SettingsSheet: return static_cast<bool>(o.settingsSheet);
    case cmd::Ratings: return static_cast<bool>(o.ratings);
    case cmd::TicketsList: return static_cast<bool>(o.ticketsList);
    case cmd::Groups: return static_cast<bool>(o.groups);
    case cmd::ExportDatabase: return static_cast<bool>(o.exportDatabase);
    case cmd::ImportDatabase: return static_cast<bool>(o.importDatabase);
    case cmd::TicketEditorCommand: return static_cast<bool>(o.ticketEditorCommand);
    case cmd::TicketSave: return static_cast<bool>(o.ticketSave);
    case cmd::TicketClose: return static_cast<bool>(o.ticketClose);
    case cmd::TicketEditorTickets: return static_cast<bool>(o.ticketEditorTickets);
    case cmd::FastTicketConfirm: return static_cast<bool>(o.fastTicketConfirm);
    case cmd::FastTicketCancel: return static_cast<bool>(o.fastTicketCancel);
    default: return false;
    }
}

CommandContext CMainFrame::context(bool readControlMode)
{
    const VEZAdmin& admin = VEZAdmin::getInstance();
    CommandContext c;
    c.instructor = admin.isInstructorLoggedIn();
    c.session = admin.hasSession();
    c.localServerPresent = m_localServerPresent;
    c.examWindow = examFrameExists();
    c.fastTicket = m_fastTicket;
    c.fastTicketConfirmable = m_fastTicketConfirmable;
    c.studyBook = studyBookPresent();
    const ICommandTarget* front = documentTarget();
    const CDocTemplate* editor = getDocTemplate(doctemplate::TicketEditor);
    c.ticketEditor = front && editor && front->menuResource() == editor->resourceId();
    // only a session can use it: no query without one
    c.controlMode = readControlMode && c.session && getKeyBool("en_control_mode");
    return c;
}

CommandState CMainFrame::commandStateNow(int id)
{
    return commandState(id, context(id == cmd::ControlTest), isWired(id));
}

void CMainFrame::updateCommands()
{
    if (m_menus)
        m_menus->follow();
    const CommandContext c = context(true);
    for (auto& [id, a] : m_actions) {
        const CommandState s = commandState(id, c, isWired(id));
        a->setVisible(s != CommandState::Absent);
        a->setEnabled(s == CommandState::Enabled);
    }
}

void CMainFrame::setFastTicketState(bool open, bool confirmable)
{
    m_fastTicket = open;
    m_fastTicketConfirmable = open && confirmable;
    updateCommands();
}

bool CMainFrame::runCommand(int id)
{
    const std::vector<int>& own = frameCommands();
    if (std::find(own.begin(), own.end(), id) == own.end()) {
        // not the frame's own: the document window in front may serve it, else nobody does
        ICommandTarget* target = documentTarget();
        bool enabled = false;
        if (!target || !target->commandState(id, enabled) || !enabled)
            return false;
        QPointer<CMainFrame> self(this);
        const bool ran = target->onCommand(id);
        if (ran && self)
            emit commandRan(id);
        return ran;
    }
    if (commandStateNow(id) != CommandState::Enabled)
        return false;
    QPointer<CMainFrame> self(this);
    dispatch(id);
    if (self) {
        updateFrameTitle();
        refreshStatus();
        emit commandRan(id);
    }
    return true;
}

void CMainFrame::sendSectionListBehind()
{
    auto* list = dynamic_cast<ISectionListWindow*>(m_sectionList.data());
    if (list && list->inFront())
        list->sendBehind();
}

ICommandTarget* CMainFrame::documentTarget() const
{
    const auto* list = dynamic_cast<const ISectionListWindow*>(m_sectionList.data());
    if (list && m_sectionList->isVisible() && list->inFront())
        return nullptr;
    return frontCommandTarget(m_client);
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == CommandEvent::eventType()) {
        runCommand(static_cast<CommandEvent*>(e)->id());
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::onAdminEvent(int event)
{
    if (static_cast<VEZAdmin::Event>(event) == VEZAdmin::Event::SessionClosed) {
        setPaneText(0, QString());
        // the clock was the ended session's: whoever comes next must not see its time
        m_timer1.stop();
        setPaneText(2, QString());
    }
    if (static_cast<VEZAdmin::Event>(event) == VEZAdmin::Event::StudentLost && m_timer1.isActive()) {
        // his session has ended in the database: its clock stops there, not when the word is read
        tickClock();
        m_timer1.stop();
    }
    // an examination window stops its run and tells the user first; its end comes back here
    if (static_cast<VEZAdmin::Event>(event) == VEZAdmin::Event::StudentLost && !examFrameExists())
        endLostStudentSession(false);
    updateCommands();
    refreshStatus();
}

// ---- status panes ------------------------------------------------------------------------------

QString CMainFrame::paneText(int pane) const
{
    return pane >= 0 && pane < 3 ? m_paneTexts[pane] : QString();
}

bool CMainFrame::paneShown(int pane) const
{
    return pane >= 0 && pane < 3 && m_paneShown[pane];
}

void CMainFrame::setPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane >= 3)
        return;
    m_paneTexts[pane] = text;
    if (m_panes[pane])
        m_panes[pane]->setText(m_paneShown[pane] ? text : QString());
}

void CMainFrame::refreshStatus()
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    CUserRec student;
    if (admin.getStudentData(student) == 0 && !student.Surname.empty()) {
        const std::string name = student.Surname + ' ' + student.Name + ' ' + student.Patronymic;
        setPaneText(0, loadLangString(kTextStudent) + toQString(name) + loadLangString(kTextSpeciality) +
                           QLatin1Char(' ') + toQString(student.speciality));
    }
    // The instructor's pane is seen whenever he is logged in, also in the main mode where the
    // log-in leaves him: otherwise nothing would show that he is.
    m_paneShown[1] = admin.isInstructorLoggedIn();
    // the session clock is seen whenever a session is open
    m_paneShown[2] = (paneRegistry().currentMode() != CPaneRegistry::kMainWindow && admin.isInstructorLoggedIn()) ||
                     admin.hasSession();
    for (int i = 1; i < 3; ++i) {
        if (m_panes[i]) {
            m_panes[i]->setEnabled(m_paneShown[i]);
            m_panes[i]->setText(m_paneShown[i] ? m_paneTexts[i] : QString());
        }
    }
}

// ---- timers ------------------------------------------------------------------------------------

void CMainFrame::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_timer1.timerId()) {
        tickClock();
    } else if (e->timerId() == m_timer2.timerId()) {
        if (!CSplashWnd::isEnabled())
            m_timer2.stop();
    } else if (e->timerId() == m_slot4.timerId()) {
        // no work of its own: it only marks that the connection was not found lost
    } else {
        QMainWindow::timerEvent(e);
    }
}

void CMainFrame::tickClock()
{
    setPaneText(2, formatSessionClock(localClockNow() + m_clockOffset - m_sessionStart));
}

void CMainFrame::connectionLost()
{
    m_slot4.stop();
}

void CMainFrame::connectionRestored()
{
    m_slot4.start(kSlot4PeriodMs, this);
    m_slot4Id = 2;
}

std::int64_t CMainFrame::getSessionStartTime()
{
    CTimeRec info;
    return VEZAdmin::getInstance().getSessionInfo(info) == 0 ? info.tnach : 0;
}

// ---- title -------------------------------------------------------------------------------------

void CMainFrame::updateFrameTitle()
{
    // the window in front names the document, whichever way it came forward (the pane registry's
    // current mode may still be that of the window before it)
    QString document;
    if (QMdiSubWindow* front = frontDocumentWindow(m_client); front && !front->isHidden())
        document = front->windowTitle();
    else if (QWidget* view = paneRegistry().getPane(paneRegistry().viewPanes))
        document = documentTitleOf(view, m_client);
    setFrameTitle(document.isEmpty() ? loadLangString(kTextAppName) : document);
}

void CMainFrame::setFrameTitle(const QString& title)
{
    if (!title.isEmpty())
        m_title = title;
    if (!m_title.isEmpty() && windowTitle() != m_title)
        setWindowTitle(m_title);
}

// ---- closing -----------------------------------------------------------------------------------

void CMainFrame::scheduleClose()
{
    if (m_closeScheduled)
        return;
    m_closeScheduled = true;
    QTimer::singleShot(kCloseDelayMs, this, [this] { closeScheduled(); });
}

void CMainFrame::closeScheduled()
{
    // a message box still being read (a save's failure under the server given up) is read first:
    // the windows' save questions must not come over it
    if (qobject_cast<CTcxMsgBox*>(QApplication::activeModalWidget())) {
        QTimer::singleShot(kCloseDelayMs, this, [this] { closeScheduled(); });
        return;
    }
    m_closeScheduled = false;
    m_closeAllowed = true;
    close();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (!m_closeAllowed) {
        // the window manager's close is the exit command (which names a print that runs)
        e->ignore();
        QTimer::singleShot(0, this, [this] { runCommand(cmd::Exit); });
        return;
    }
    // a print that runs stops first; its end closes this window again
    if (CPrintRunGuard* print = CPrintRunGuard::running()) {
        e->ignore();
        print->stopForClose(this);
        return;
    }
    m_closeAllowed = false;
    // a document window may refuse (its document asks to be saved): the program runs on
    m_closingProgram = true;
    m_client->closeAllSubWindows();
    m_closingProgram = false;
    if (!m_client->subWindowList().isEmpty()) {
        // the program runs on as before: the instructor stays, the server is asked for again
        m_logoutOnClose = false;
        programCloseRefused();
        e->ignore();
        return;
    }
    if (m_logoutOnClose) {
        m_logoutOnClose = false;
        VEZAdmin& admin = VEZAdmin::getInstance();
        if (!admin.hasSession() && admin.isInstructorLoggedIn())
            admin.logoutInstructor();
    }
    m_timer1.stop();
    m_slot4.stop();
    e->accept();
    emit closed();
}

void CMainFrame::closeProgram()
{
    // the logout waits for the close itself: a document that keeps the program open keeps its
    // instructor, and its edits can still be stored
    m_logoutOnClose = true;
    scheduleClose();
}

void CMainFrame::hold(QPointer<QWidget>& slot, QWidget* window)
{
    if (slot && slot != window) {
        slot->hide();
        slot->deleteLater();
    }
    slot = window;
}
