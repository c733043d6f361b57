// The main frame's command handlers.

#include "shell/MainFrame.h"

#include "data/ServerTime.h"
#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/AboutDlg.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/DocTemplates.h"
#include "shell/HelpKeys.h"
#include "shell/InstallCheck.h"
#include "shell/InstructorEditor.h"
#include "shell/InstructorWindows.h"
#include "shell/LangDlg.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/PaneRegistry.h"
#include "shell/PasswordDlg.h"
#include "shell/PrintRunGuard.h"
#include "shell/StudyBook.h"
#include "shell/VEZAdmin.h"
#include "shell/VEZFileDlg.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int kTextSessionOpen = 327;
constexpr int kTextInstructorLeaves = 160;
constexpr int kTextInstructorLoggedOut = 329;
constexpr int kTextExitDuringSession = 139;
constexpr int kTextExitQuestion = 330;
constexpr int kTextExitStopsPrint = 3090;      // the same, naming the print %1% that would stop
constexpr int kTextExitStopsFilePrint = 3091;  // and its file %2% not written
constexpr int kTextArchiveFilter = 3202;
constexpr int kTextDatabaseExport = 166;
constexpr int kTextDatabaseImport = 167;

enum RunKind { ControlTest = 0, Attestation = 1, Simulator = 2 };

// The document window that frames a view: its sub-window, else its top window.
QWidget* documentFrameOf(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return view->window();
}

}  // namespace

bool CMainFrame::closeTicketEditor()
{
    QWidget* form = CPaneRegistry::getPaneForMode(paneRegistry().formPanes, CPaneRegistry::kTickets);
    auto* editor = dynamic_cast<ITicketEditorForm*>(form);
    if (!editor)
        return true;
    QPointer<QWidget> frame = documentFrameOf(form);
    if (!editor->closeEditor())
        return false;
    // gone before the next window opens: its end must not undo what the next one sets up
    if (frame && frame != this && frame->testAttribute(Qt::WA_DeleteOnClose))
        delete frame.data();
    return true;
}

void CMainFrame::dispatch(int id)
{
    switch (id) {
    case cmd::SignIn:
    case cmd::SignInAgain: onPupilSignIn(); break;
    case cmd::EndSession: endPupilSession(); break;
    case cmd::InstructorLogIn: onInstructorLogIn(); break;
    case cmd::InstructorLogOut: onInstructorLogOut(); break;
    case cmd::StudyBook: openStudyBook(); break;
    case cmd::SectionList: openSectionList(); break;
    case cmd::Specialities: m_openers.specialities(); break;
    case cmd::ServerAddress: changeServerAddress(); break;
    case cmd::ControlTest: openStudentTicketList(ControlTest); break;
    case cmd::Attestation: openStudentTicketList(Attestation); break;
    case cmd::Simulator: openStudentTicketList(Simulator); break;
    case cmd::StudentsDatabase: openStudentsDatabase(); break;
    case cmd::SettingsSheet: openSettingsSheet(); break;
    case cmd::HelpFile: openHelpFile(); break;
    case cmd::About:
    case cmd::AppAbout: {
        CAboutDlg dialog;
        dialog.DoModal();
        break;
    }
    case cmd::Ratings: m_openers.ratings(); break;
    case cmd::InterfaceLanguage: chooseLanguage(); break;
    case cmd::Exit: onAppExit(); break;
    case cmd::TicketsList: openTicketsList(); break;
    case cmd::Groups: m_openers.groups(); break;
    case cmd::StudyBookFile: openStudyBookFile(); break;
    case cmd::ExportDatabase: transferDatabase(true); break;
    case cmd::ImportDatabase: transferDatabase(false); break;
    case cmd::TicketEditorCommand: m_openers.ticketEditorCommand(); break;
    case cmd::TicketSave: m_openers.ticketSave(); break;
    case cmd::TicketClose: m_openers.ticketClose(); break;
    case cmd::TicketEditorTickets: m_openers.ticketEditorTickets(); break;
    case cmd::FastTicketConfirm: m_openers.fastTicketConfirm(); break;
    case cmd::FastTicketCancel: m_openers.fastTicketCancel(); break;
    default: break;  // 32780: no action
    }
}

void CMainFrame::onPupilSignIn()
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    if (admin.hasSession()) {
        langMessageBox(kTextSessionOpen, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (admin.isInstructorLoggedIn()) {
        if (langMessageBox(kTextInstructorLeaves, MB_YESNO | MB_ICONINFORMATION) != IDYES)
            return;
        if (!endEditing())
            return;
        admin.logoutInstructor();
        closeModelessWindows();
    }
    if (m_openers.signIn() != IDOK)
        return;
    m_sessionStart = getSessionStartTime();
    // the clock runs on the local clock set to the server's
    m_clockOffset = getServerTime() - localClockNow();
    paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
    tickClock();
    m_timer1.start(kTimerPeriodMs, this);
}

int CMainFrame::endPupilSession()
{
    paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
    const int result = m_openers.sessionReport ? m_openers.sessionReport() : IDCANCEL;
    if (result == IDOK)
        closePupilSession();
    return result;
}

void CMainFrame::closePupilSession()
{
    VEZAdmin::getInstance().closeSession();
    m_timer1.stop();
    // no list of an ended session may stay on top or begin a ticket later
    hold(m_studentTicketList, nullptr);
}

void CMainFrame::endLostStudentSession(bool told)
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    if (!admin.hasSession() || !admin.studentLost())
        return;
    if (QApplication::activeModalWidget()) {
        // a box or dialog of the session is open: its window must not go under it
        QPointer<CMainFrame> self(this);
        QTimer::singleShot(200, this, [self, told] {
            if (self)
                self->endLostStudentSession(told);
        });
        return;
    }
    if (!told)
        langMessageBox(kTextStudentLost, MB_OK | MB_ICONWARNING);
    // another box may have ended it meanwhile
    if (!admin.hasSession() || !admin.studentLost())
        return;
    CUserRec student;
    admin.getStudentData(student);
    admin.clearParentDialogs();
    paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
    closePupilSession();
    CStudentLock().unlock(student);  // forgets the loss; the lock is the other workstation's
    updateFrameTitle();
    updateCommands();
    refreshStatus();
}

void CMainFrame::onInstructorLogIn()
{
    if (VEZAdmin::getInstance().hasSession() && endPupilSession() != IDOK)
        return;
    CPasswordDlg dialog;
    dialog.DoModal();
}

bool CMainFrame::endEditing()
{
    // while still logged in: a Yes of a closing rule stores as the instructor
    if (!m_client)
        return true;
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* window : m_client->subWindowList())
        windows.append(window);
    for (const QPointer<QMdiSubWindow>& window : windows)
        if (auto* editor = dynamic_cast<IInstructorEditor*>(window.data()))
            if (!editor->closeForLogOut())
                return false;
    return true;
}

void CMainFrame::onInstructorLogOut()
{
    if (!endEditing())
        return;  // an editor stays open: the instructor stays logged in
    langMessageBox(kTextInstructorLoggedOut, MB_OK | MB_ICONINFORMATION);
    VEZAdmin::getInstance().logoutInstructor();
    closeModelessWindows();
    paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
}

void CMainFrame::changeServerAddress()
{
    // The dialog's test moves the program's link to the address tested, and a confirmed new
    // server logs the instructor out: the open editors are dealt with first, while their own
    // server is still the link's and the instructor is still logged in.
    if (!endEditing())
        return;  // an editor stays open: the dialog does not open
    VEZAdmin& admin = VEZAdmin::getInstance();
    const bool instructor = admin.isInstructorLoggedIn();
    CDBServerAdressDlg dialog(nullptr, false);
    dialog.DoModal();
    if (instructor && !admin.isInstructorLoggedIn()) {
        // logged out by the new server: the instructor's windows go as at the log-out command
        closeModelessWindows();
        paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
    }
}

void CMainFrame::openStudentTicketList(int runKind)
{
    // the fast ticket being assembled is dealt with first; one exists at a time
    if (!closeTicketEditor())
        return;
    VEZAdmin::getInstance().startAssesment(runKind);
    if (runKind == Attestation)
        m_studyBook.reset();
    hold(m_studentTicketList, m_openers.studentTicketList(this, runKind));
}

void CMainFrame::openTicketsList()
{
    // the list opens another ticket into the one editor: the edited ticket is dealt with first
    if (!closeTicketEditor())
        return;
    paneRegistry().setCurrentMode(CPaneRegistry::kTickets);
    hold(m_ticketsList, m_openers.ticketsList(this));
    if (m_ticketsList)
        m_ticketsList->show();
}

void CMainFrame::openStudentsDatabase()
{
    hold(m_studentsDatabase, m_openers.studentsDatabase(this));
}

void CMainFrame::openSectionList()
{
    hold(m_sectionList, m_openers.sectionList(this));
    QWidget* list = m_sectionList;
    if (!list)
        return;
    // over the whole document area, below the toolbar
    const QPoint origin = m_client->mapToGlobal(QPoint(0, 0));
    list->raise();
    list->setGeometry(QRect(origin, m_client->size()));
    list->show();
}

void CMainFrame::openStudyBook()
{
    if (VEZAdmin::getInstance().getAssesmentMode() == Attestation)
        return;
    m_studyBook = std::make_unique<CStudyBook>(studyBookFile());
    m_studyBook->showTopic(0, 0, std::string());
}

void CMainFrame::openHelpFile()
{
    showProgramHelp(QString());
}

void CMainFrame::openStudyBookFile()
{
    CStudyBook(studyBookFile()).showTopic(0, 0, std::string());
}

void CMainFrame::openSettingsSheet()
{
    if (m_openers.settingsSheet() != IDCANCEL)
        m_attestMode = getKeyInt("attest_mode");
    updateCommands();
}

void CMainFrame::chooseLanguage()
{
    chooseInterfaceLanguage();
}

void CMainFrame::transferDatabase(bool exportIt)
{
    // the menu may be stale: the log-in is what counts
    if (!VEZAdmin::getInstance().isInstructorLoggedIn())
        return;
    // the archiver comes from the system, the server controller travels with the program
    if (QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty()) {
        reportMissingComponents(QStringLiteral("7zz"));
        return;
    }
    if (!checkFilesPresent(getExeFolder(), {"vezdm_mysql"}, [](const std::string& name) {
            reportMissingComponents(QString::fromStdString(name));
        }))
        return;
    CVEZFileDlg dialog(!exportIt, QStringLiteral("7z"), QStringLiteral("*.7z"),
                       OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON,
                       loadLangString(kTextArchiveFilter));
    dialog.setTitle(exportIt ? kTextDatabaseExport : kTextDatabaseImport);
    if (dialog.DoModal() != IDOK)
        return;
    if (exportIt)
        repaint();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (exportIt)
        m_openers.exportDatabase(dialog.GetPathName());
    else
        m_openers.importDatabase(dialog.GetPathName());
    QGuiApplication::restoreOverrideCursor();
}

void CMainFrame::onAppExit()
{
    if (VEZAdmin::getInstance().hasSession()) {
        messageBox(kTextExitDuringSession, MB_OK);
        return;
    }
    // a print that runs is named: No lets it go on
    if (const CPrintRunGuard* print = CPrintRunGuard::running()) {
        const QString question =
            print->file().isEmpty()
                ? formatLangText(loadLangString(kTextExitStopsPrint), print->document())
                : formatLangText(loadLangString(kTextExitStopsFilePrint), print->document(),
                                 QDir::toNativeSeparators(print->file()));
        if (messageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    } else if (messageBox(kTextExitQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    CPaneRegistry& panes = paneRegistry();
    if (panes.currentMode() == CPaneRegistry::kTickets)
        if (auto* form = dynamic_cast<ITicketEditorForm*>(panes.getPane(panes.formPanes)))
            if (!form->closeEditor())
                return;
    // Yes stops the print at once; the window closes once it has stopped
    if (CPrintRunGuard* print = CPrintRunGuard::running()) {
        m_closeAllowed = true;
        print->stopForClose(this);
        return;
    }
    scheduleClose();
}

// ---- frame operations on the windows of other parts ---------------------------------------------

void CMainFrame::showToolBar(bool show)
{
    if (m_toolBar)
        m_toolBar->setVisible(show);
}

namespace {
constexpr char kHidesToolBar[] = "vezHidesToolBar";
}

void CMainFrame::markToolBarHider(QWidget* subWindow)
{
    subWindow->setProperty(kHidesToolBar, true);
}

void CMainFrame::updateToolBar(const QWidget* leaving)
{
    bool hidden = false;
    if (m_client)
        for (QMdiSubWindow* w : m_client->subWindowList())
            // a closed window waiting for its deletion is gone already
            if (w != leaving && !w->isHidden() && w->property(kHidesToolBar).toBool())
                hidden = true;
    showToolBar(!hidden);
}

void CMainFrame::hideTicketsList()
{
    if (m_ticketsList)
        m_ticketsList->hide();
}

void CMainFrame::onQuestionEditorClosed()
{
    updateToolBar();
    returnToSectionList();
}

void CMainFrame::returnToSectionList()
{
    QWidget* list = m_sectionList;
    auto* section = dynamic_cast<ISectionListWindow*>(list);
    if (!section)
        return;
    section->reloadTree();
    list->raise();
    list->activateWindow();
    section->selectLastOpenedQuestion();
}

void CMainFrame::closeModelessWindows()
{
    // the section list's OK opens the editor: it is hidden instead
    if (auto* section = dynamic_cast<ISectionListWindow*>(m_sectionList.data()))
        section->hideWindow();
    else if (auto* dialog = qobject_cast<QDialog*>(m_sectionList.data()))
        dialog->accept();
    if (auto* students = dynamic_cast<IStudentsDatabaseWindow*>(m_studentsDatabase.data()))
        students->closeDialog();
    if (auto* dialog = qobject_cast<QDialog*>(m_ticketsList.data()))
        dialog->accept();
    closeAllHelpWindows();
    // whatever else he opened, from any window: none of it stays for the next person
    if (m_instructorWindows)
        m_instructorWindows->closeAll();
}
