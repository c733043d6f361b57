/*
 * Drives the main frame against the test database server and the built language and resource
 * libraries. Checks that commands follow the instructor's log-in, a student's session and the
 * openers wired in. Also covers the status panes, dialogs, exit paths, the timer slot, child
 * windows, help and the study book. Dialogs are answered in advance with modal::queueAnswer, and
 * each expected box or dialog takes the next queued answer. The frame's windows come from
 * FrameOpeners holding fakes, copied into the frame by makeFrame. The fixture sets process-wide
 * singletons up in SetUp and resets them in TearDown, and the tests depend on that order.
 */
#include "shell/MainFrame.h"

#include "LangFixture.h"
#include "data/DbConnection.h"
#include "data/Group.h"
#include "data/ServerTime.h"
#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/CommandEvent.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "shell/DocTemplates.h"
#include "shell/ExamState.h"
#include "shell/HelpWindow.h"
#include "shell/MFrameClient.h"
#include "shell/PaneRegistry.h"
#include "shell/SplashWnd.h"
#include "shell/StudyBook.h"
#include "shell/VEZAdmin.h"
#include "shell/VEZFileDlg.h"
#include "support/TestServer.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/RccWriter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QLineEdit>
#include <QToolBar>

#include <filesystem>

#include <mysql++.h>

using modal::Answer;

namespace {

// Turns the event loop for a while: only where nothing more may come (the close refused).
void pumpFor(int milliseconds)
{
    // pumpFor cannot notice an event. It only gives a delayed close time to arrive, so a test can
    // then assert that none came.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A modeless window of a later part, as the frame holds it.
class FakeSectionList : public QDialog, public ISectionListWindow {
public:
    using QDialog::QDialog;
    // The counters let a test check that the frame called each interface method, and how often.
    void reloadTree() override { ++reloads; }
    void selectLastOpenedQuestion() override { ++selections; }
    // Hiding without done() leaves result() not Accepted, which the sign-in test checks.
    void hideWindow() override
    {
        ++hides;
        hide();
    }
    int reloads = 0;
    int selections = 0;
    int hides = 0;
};

// closeEditor returns agrees, which is false by default, so a test can make the editor refuse and
// hold up the exit.
class FakeTicketEditor : public QWidget, public ITicketEditorForm {
public:
    void resetEditor() override { ++resets; }
    void refresh() override { ++refreshes; }
    bool closeEditor() override { return agrees; }
    int resets = 0;
    int refreshes = 0;
    bool agrees = false;
};

// An unreadable file yields an empty byte array, so a missing resource becomes an empty entry
// rather than failing here.
QByteArray sourceFile(const QString& path)
{
    QFile f(QStringLiteral(VEZ_SOURCE_DIR "/resources/") + path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MainFrameTest : public vez::test::DbTest {
protected:
    // Once per suite, the two toolbar-191 files are packed into an in-memory rcc and registered at
    // the program root. The library object must outlive every test of the suite.
    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        // what the program carries in itself: toolbar 191
        program() = ResourceLibrary::fromData(rccwriter::makeRcc(
            {{"toolbar/191.json", sourceFile("program/toolbar/191.json")},
             {"toolbar/191.png", sourceFile("program/toolbar/191.png")}}));
        ASSERT_TRUE(program() && program()->registerAt(ResourceSearch::kProgramRoot));
    }
    static void TearDownTestSuite() { program().reset(); }
    // A function-local static keeps the library between tests. TearDownTestSuite releases it.
    static std::unique_ptr<ResourceLibrary>& program()
    {
        static std::unique_ptr<ResourceLibrary> library;
        return library;
    }

    // The language library is loaded before any frame reads its strings. The admin singleton and
    // pane registry are cleared so no log-in or pane leaks from an earlier test. The stored
    // lang_id row is deleted so no language choice carries over.
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary("Languages/vezrus.lng")));
        resourceSearch().setResourceLibrary(ResourceLibrary::load(builtLibrary("vezres.dll")));
        VEZAdmin::getInstance().resetForTests();
        paneRegistry().formPanes.clear();
        paneRegistry().viewPanes.clear();
        CSplashWnd::enableSplash(false);
        vez::test::TestServer::instance().adminSql("DELETE FROM vezdm_db.keyvalue_rec WHERE key_name = 'lang_id';");
    }
    // The frame is destroyed first, before the templates, admin, registry and globals it was built
    // against are cleared. DbTest::TearDown runs last, mirroring SetUp.
    void TearDown() override
    {
        frame.reset();
        clearDocTemplates();
        VEZAdmin::getInstance().resetForTests();
        paneRegistry().formPanes.clear();
        paneRegistry().viewPanes.clear();
        CSplashWnd::enableSplash(true);
        resourceSearch().reset();
        resetAppGlobals();
        DbTest::TearDown();
    }

    // localServer decides whether the export and import commands exist at all. The openers are
    // copied after create(), so updateCommands must run again for the enable states to see them.
    void makeFrame(bool localServer = true)
    {
        frame = std::make_unique<CMainFrame>(nullptr, localServer);
        ASSERT_TRUE(frame->create());
        frame->openers() = openers;
        frame->updateCommands();
    }
    // checkAdminPassword returns 0 on success. "vez" is the test database's password.
    void logIn() { ASSERT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 0); }
    // A missing action counts as disabled too.
    bool enabled(int id) { return frame->action(id) && frame->action(id)->isEnabled(); }

    FrameOpeners openers;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace

TEST_F(MainFrameTest, CommandsFollowTheLogInAndWhatIsWired)
{
    int sectionLists = 0;
    // Counting opener calls shows whether a command actually ran, which the enable state alone
    // does not show.
    openers.sectionList = [&](QWidget* parent) {
        ++sectionLists;
        return new FakeSectionList(parent);
    };
    makeFrame();
    EXPECT_EQ(frame->windowTitle(), "VEZ");
    EXPECT_TRUE(enabled(cmd::InstructorLogIn));
    EXPECT_FALSE(enabled(cmd::InstructorLogOut));
    EXPECT_FALSE(enabled(cmd::SectionList));
    EXPECT_FALSE(enabled(cmd::SignIn)) << "no sign-in window in this build";
    EXPECT_TRUE(enabled(cmd::ServerAddress));

    // a command run by id obeys the same rule; one that nobody serves is not reported as run
    EXPECT_FALSE(frame->runCommand(cmd::SectionList));
    // An id with no action behind it also returns false.
    EXPECT_FALSE(frame->runCommand(54321));
    // A posted command goes through the event queue, so processEvents is needed to deliver it. A
    // disabled command leaves the opener uncalled.
    postCommand(frame.get(), cmd::SectionList);
    QCoreApplication::processEvents();
    EXPECT_EQ(sectionLists, 0);

    logIn();  // the listener updates the commands
    EXPECT_FALSE(enabled(cmd::InstructorLogIn));
    EXPECT_TRUE(enabled(cmd::InstructorLogOut));
    EXPECT_TRUE(enabled(cmd::SectionList));
    EXPECT_FALSE(enabled(cmd::ExportDatabase)) << "export belongs to a later part";
    EXPECT_TRUE(frame->action(cmd::ExportDatabase)->isVisible());
    // After the log-in, the same posted command reaches the opener once.
    postCommand(frame.get(), cmd::SectionList);
    QCoreApplication::processEvents();
    EXPECT_EQ(sectionLists, 1);

    // the menu holds the frame's actions
    ASSERT_FALSE(frame->menuBar()->actions().isEmpty());
    EXPECT_FALSE(frame->action(cmd::Exit)->associatedObjects().isEmpty());
    // toolbar 191: seven buttons in order
    QList<int> buttons;
    // Each toolbar action keeps its command id in data(). Separators are actions too, so the
    // expected list of seven ids also pins down that there are none.
    for (QAction* a : frame->toolBar()->actions())
        buttons << a->data().toInt();
    EXPECT_EQ(buttons, (QList<int>{32771, 32789, 32808, 32830, 32841, 32811, 32772}));
}

TEST_F(MainFrameTest, ExportAndImportAreAbsentWithoutTheLocalServer)
{
    // Even with both openers wired and an instructor logged in, a frame without the local server
    // hides export and import, and runCommand refuses them.
    openers.exportDatabase = [](const QString&) {};
    openers.importDatabase = [](const QString&) {};
    makeFrame(false);
    logIn();
    EXPECT_FALSE(frame->action(cmd::ExportDatabase)->isVisible());
    EXPECT_FALSE(frame->action(cmd::ImportDatabase)->isVisible());
    EXPECT_FALSE(frame->runCommand(cmd::ExportDatabase));
}

TEST_F(MainFrameTest, ExportNeedsTheArchiverOnThePath)
{
    int exports = 0;
    openers.exportDatabase = [&](const QString&) { ++exports; };
    makeFrame(true);
    // Export waits for the log-in even with its opener wired.
    EXPECT_FALSE(enabled(cmd::ExportDatabase));
    logIn();
    EXPECT_TRUE(enabled(cmd::ExportDatabase));
    const QByteArray path = qgetenv("PATH");
    // With PATH pointing nowhere the archiver cannot be found. The box matched by "7zz" is
    // answered OK, runCommand still reports the command as run, and no export starts.
    qputenv("PATH", "/nonexistent");
    modal::queueAnswer(Answer::button("7zz", IDOK));
    EXPECT_TRUE(frame->runCommand(cmd::ExportDatabase));
    // PATH is restored at once, so the rest of the test and later tests see the real one.
    qputenv("PATH", path);
    EXPECT_EQ(exports, 0);

    // with the archiver and the controller the archive is asked for
    modal::queueAnswer(Answer::result("file", IDCANCEL));
    EXPECT_TRUE(frame->runCommand(cmd::ExportDatabase));
    EXPECT_EQ(exports, 0);
}

TEST_F(MainFrameTest, SignInAsksTheInstructorFirst)
{
    int signIns = 0;
    // The opener returns IDCANCEL, so after a confirmed sign-in nobody is signed in.
    openers.signIn = [&] {
        ++signIns;
        return IDCANCEL;
    };
    // One list object is handed out, reparented as a dialog under the frame, so the test can watch
    // it across commands.
    auto* list = new FakeSectionList;
    openers.sectionList = [&](QWidget* parent) {
        list->setParent(parent, Qt::Dialog);
        return list;
    };
    makeFrame();
    logIn();
    ASSERT_TRUE(frame->runCommand(cmd::SectionList));
    ASSERT_TRUE(list->isVisible());

    // Answering NO to the box from string 160 keeps the instructor logged in, leaves the sign-in
    // opener uncalled and the list open.
    modal::queueAnswer(Answer::button(loadLangString(160), IDNO));
    EXPECT_TRUE(frame->runCommand(cmd::SignIn));
    EXPECT_TRUE(VEZAdmin::getInstance().isInstructorLoggedIn());
    EXPECT_EQ(signIns, 0);
    EXPECT_TRUE(list->isVisible());

    // Answering YES logs the instructor out and runs the opener once. The list is closed through
    // hideWindow, and the frame returns to the main mode with no clock.
    modal::queueAnswer(Answer::button(loadLangString(160), IDYES));
    EXPECT_TRUE(frame->runCommand(cmd::SignIn));
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
    EXPECT_EQ(signIns, 1);
    EXPECT_FALSE(list->isVisible()) << "the instructor's windows are closed";
    EXPECT_EQ(list->hides, 1) << "hidden, never confirmed: its OK would open the editor";
    EXPECT_NE(list->result(), QDialog::Accepted);
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow) << "nobody signed in";
    EXPECT_FALSE(frame->clockRunning());
}

TEST_F(MainFrameTest, InstructorLogOutSaysSoAndReturnsToTheMainMode)
{
    makeFrame();
    logIn();
    // refreshStatus must be called for the panes to reflect the mode set here. In the tickets
    // mode, pane 1 shows string 485.
    paneRegistry().setCurrentMode(CPaneRegistry::kTickets);
    frame->refreshStatus();
    EXPECT_TRUE(frame->paneShown(1));
    EXPECT_EQ(frame->paneText(1), loadLangString(485));

    // The log-out box from string 329 is answered OK. Afterwards the mode is the main window, pane
    // 1 is hidden and the log-in command is on again.
    modal::queueAnswer(Answer::button(loadLangString(329), IDOK));
    EXPECT_TRUE(frame->runCommand(cmd::InstructorLogOut));
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow);
    EXPECT_FALSE(frame->paneShown(1));
    EXPECT_TRUE(enabled(cmd::InstructorLogIn));
}

// The main mode is where an instructor lands after logging in: the pane says he is logged in;
// the clock pane waits for a session.
TEST_F(MainFrameTest, TheInstructorPaneShowsTheLogInInTheMainMode)
{
    // Pane 1 is hidden before the log-in and shown after it, each time only once refreshStatus has
    // run.
    makeFrame();
    frame->refreshStatus();
    EXPECT_FALSE(frame->paneShown(1));
    logIn();
    frame->refreshStatus();
    ASSERT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow);
    EXPECT_TRUE(frame->paneShown(1));
    EXPECT_EQ(frame->paneText(1), loadLangString(485));
    EXPECT_FALSE(frame->paneShown(2));
}

TEST_F(MainFrameTest, ALanguageChangeTakesEffectAtTheNextStart)
{
    makeFrame();
    // The language dialog matched by "377" is handled in code. The combo named c1011 is set by the
    // displayed name of language 1033, and the button named c1 confirms.
    modal::queueAnswer(Answer::action("377", [](QDialog& d) {
        auto* names = d.findChild<QComboBox*>("c1011");
        ASSERT_TRUE(names);
        names->setCurrentIndex(names->findText(languageName(1033)));
        d.findChild<QPushButton*>("c1")->click();
    }));
    // said in the language chosen, not in the one still running
    modal::queueAnswer(Answer::button(QStringLiteral("The new interface language takes effect at the next start"), IDOK));
    // The chosen id is stored at once, even though the interface changes only at the next start.
    EXPECT_TRUE(frame->runCommand(cmd::InterfaceLanguage));
    EXPECT_EQ(getLanguageId(), 1033);
}

// The language dialog from the menu bar names the system's language in the interface's language.
TEST_F(MainFrameTest, TheLanguageDialogNamesTheSystemsLanguageInTheInterfacesLanguage)
{
    // The expected names describe the system locale, so they hold only under a Russian one.
    if (QLocale::system().language() != QLocale::Russian)
        GTEST_SKIP() << "the tests run under a Russian locale";
    const struct {
        const char* library;
        const char* expected;
    } cases[] = {
        {"Languages/vezrus.lng", "русский"},
        {"Languages/vezlat.lng", "krievu"},
        {"Languages/vezeng.lng", "Russian"},
    };
    makeFrame();
    frame->show();
    // The same frame is reused, with a different language library loaded before each dialog opens.
    // The label c1003 is read and the dialog rejected, so nothing is changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(c.library)));
        QString shown;
        modal::queueAnswer(Answer::action("377", [&shown](QDialog& d) {
            shown = d.findChild<QLabel*>("c1003")->text();
            d.reject();
        }));
        // chooseFromMenu goes through the menu bar, not runCommand, so the menu path is covered
        // too.
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InterfaceLanguage));
        EXPECT_EQ(shown, QString::fromUtf8(c.expected));
    }
}

TEST_F(MainFrameTest, AboutBoxShowsBothVersions)
{
    makeFrame();
    // Both ids open the same about dialog, matched by "100". Its labels c1297 and c1303 must show
    // the program and database versions.
    for (int id : {static_cast<int>(cmd::About), static_cast<int>(cmd::AppAbout)}) {
        modal::queueAnswer(Answer::action("100", [](QDialog& d) {
            auto* program = d.findChild<QLabel*>("c1297");
            auto* database = d.findChild<QLabel*>("c1303");
            ASSERT_TRUE(program && database);
            EXPECT_EQ(program->text(), "5.4 build 38");
            EXPECT_EQ(database->text(), "4");
            d.findChild<QPushButton*>("c1")->click();
        }));
        EXPECT_TRUE(frame->runCommand(id));
    }
}

TEST(VEZFileDlg, SaveDialogGivesTheChosenPathWithItsExtension)
{
    QTemporaryDir folder;
    // false builds a save dialog. The "|"-separated filter string becomes one Qt name filter.
    CVEZFileDlg dialog(false, "7z", "*.7z", OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON,
                       "7-zip archive (*.7z)|*.7z||");
    EXPECT_EQ(dialog.nameFilters(), QStringList{"7-zip archive (*.7z)"});
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    // The chosen name has no extension. The default extension "7z" is appended to the returned
    // path.
    const QString chosen = folder.filePath("backup");
    modal::queueAnswer(Answer::action("file", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.setDirectory(folder.path());
        f.selectFile(chosen);
        d.accept();  // the file dialog's own accept: it checks the name first
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), chosen + ".7z");

    // true builds an open dialog. Rejected maps to IDCANCEL, and the path stays empty.
    CVEZFileDlg cancelled(true, "7z", "*.7z", 0, "7-zip archive (*.7z)|*.7z||");
    modal::queueAnswer(Answer::result("file", QDialog::Rejected));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.GetPathName().isEmpty());
}

TEST_F(MainFrameTest, ExitAsksAndClosesAfterAPause)
{
    makeFrame();
    frame->show();
    int closed = 0;
    QObject::connect(frame.get(), &CMainFrame::closed, [&] { ++closed; });

    // The exit question from string 330 is answered NO, so nothing closes within 400 ms.
    modal::queueAnswer(Answer::button(loadLangString(330), IDNO));
    EXPECT_TRUE(frame->runCommand(cmd::Exit));
    pumpFor(400);
    EXPECT_EQ(closed, 0);

    // the window manager's close is the exit command
    modal::queueAnswer(Answer::button(loadLangString(330), IDYES));
    // With YES, the frame is still visible after 150 ms: the close comes only after a delay. It
    // then happens exactly once, and slot4Timer reads 0 afterwards.
    frame->close();
    pumpFor(150);
    EXPECT_TRUE(frame->isVisible()) << "closes only after the pause";
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed > 0; }, 30000));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->slot4Timer(), 0);
}

TEST_F(MainFrameTest, ATicketEditorThatRefusesKeepsTheProgramRunning)
{
    makeFrame();
    frame->show();
    int closed = 0;
    QObject::connect(frame.get(), &CMainFrame::closed, [&] { ++closed; });
    FakeTicketEditor editor;
    paneRegistry().setCurrentMode(CPaneRegistry::kTickets);
    // With the ticket editor as the current form pane in the tickets mode, the exit consults
    // closeEditor. A refusal cancels the exit even after YES.
    paneRegistry().setPane(paneRegistry().formPanes, &editor);

    modal::queueAnswer(Answer::button(loadLangString(330), IDYES));
    EXPECT_TRUE(frame->runCommand(cmd::Exit));
    pumpFor(400);
    EXPECT_EQ(closed, 0);

    // Once the editor agrees, the same YES leads to exactly one close.
    editor.agrees = true;
    modal::queueAnswer(Answer::button(loadLangString(330), IDYES));
    EXPECT_TRUE(frame->runCommand(cmd::Exit));
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed > 0; }, 30000));
    EXPECT_EQ(closed, 1);
}

TEST_F(MainFrameTest, ForcedCloseLogsTheInstructorOutWithoutAsking)
{
    makeFrame();
    frame->show();
    logIn();
    int closed = 0;
    QObject::connect(frame.get(), &CMainFrame::closed, [&] { ++closed; });
    // No answer is queued: closeProgram asks nothing. The close arrives later through the event
    // loop and also logs the instructor out.
    frame->closeProgram();
    EXPECT_EQ(closed, 0) << "nothing is closed under the caller";
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed > 0; }, 30000));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
}

TEST_F(MainFrameTest, TimerSlotIsHandedOverOnReconnection)
{
    makeFrame();
    // A fresh frame reads slot 4 with timer 2 running. A lost connection sets the slot to 0, a
    // restored one to 2, and a second loss back to 0.
    EXPECT_EQ(frame->slot4Timer(), 4);
    EXPECT_TRUE(frame->timer2Running());
    frame->connectionLost();
    EXPECT_EQ(frame->slot4Timer(), 0);
    frame->connectionRestored();
    EXPECT_EQ(frame->slot4Timer(), 2);
    frame->connectionLost();
    EXPECT_EQ(frame->slot4Timer(), 0);
}

TEST_F(MainFrameTest, SectionListComesBackAfterTheQuestionEditor)
{
    auto* list = new FakeSectionList;
    openers.sectionList = [&](QWidget* parent) {
        list->setParent(parent, Qt::Dialog);
        return list;
    };
    makeFrame();
    // Without a section list held, the call neither reloads nor selects anything.
    frame->onQuestionEditorClosed();  // nothing held: nothing happens
    EXPECT_EQ(list->reloads, 0);

    logIn();
    ASSERT_TRUE(frame->runCommand(cmd::SectionList));
    // The toolbar is hidden first, to check that closing the question editor shows it again while
    // no ticket editor exists.
    frame->showToolBar(false);
    frame->onQuestionEditorClosed();
    EXPECT_EQ(list->reloads, 1);
    EXPECT_EQ(list->selections, 1);
    EXPECT_FALSE(frame->toolBar()->isHidden()) << "no ticket editor: the toolbar comes back";
}

TEST_F(MainFrameTest, OpeningTheSectionListAgainReleasesTheFirst)
{
    // QPointer turns null when a window is deleted, so the first list's release can be seen.
    QList<QPointer<FakeSectionList>> made;
    openers.sectionList = [&](QWidget* parent) {
        made << new FakeSectionList(parent);
        return made.back().data();
    };
    makeFrame();
    logIn();
    ASSERT_TRUE(frame->runCommand(cmd::SectionList));
    ASSERT_TRUE(frame->runCommand(cmd::SectionList));
    // The first window goes through deferred deletion, so posted DeferredDelete events must be
    // delivered before it reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(made.size(), 2);
    EXPECT_TRUE(made[0].isNull());
    EXPECT_EQ(frame->sectionListWindow(), made[1].data());
}

// The help file the build compiles opens from the menu bar at its start page, and every page it
// holds links only to pages it holds.
TEST_F(MainFrameTest, HelpCommandOpensTheBuiltHelpFile)
{
    makeFrame();
    frame->show();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::HelpFile));
    const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
    ASSERT_EQ(windows.size(), 1) << "no box about a missing file, one help window";
    CHelpWindow* help = windows.front();
    // The help file is looked up in the help folder beside the executable. It must open at
    // /nachstr.html.
    EXPECT_EQ(help->file(), std::filesystem::path(getExeFolder() + "help/vezhelp.chm"));
    EXPECT_EQ(help->source().path(), "/nachstr.html");
    EXPECT_TRUE(help->toPlainText().startsWith(QString::fromUtf8("Справка по программе VEZ")));

    // the first link, by keys as a reader follows it
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Return)}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(help, &down);
    }
    EXPECT_EQ(help->source().path(), "/vhod.html");
    EXPECT_TRUE(help->toPlainText().contains(QString::fromUtf8("Инструктор → Вход...")));

    const CChmFile file(help->file());
    ASSERT_TRUE(file.isOpen());
    // The capture stops at '"' or '#', so a fragment is dropped from the target. A pure in-page
    // link such as "#top" does not match at all, because at least one character is needed.
    static const QRegularExpression link(QStringLiteral(R"(href="([^"#]+))"));
    int pages = 0;
    // Only .html and .htm objects count as pages. Each must hold an <h1>, each linked target must
    // exist in the same file, and at least ten pages must be found.
    for (const QString& object : file.objects()) {
        if (!object.endsWith(".html") && !object.endsWith(".htm"))
            continue;
        ++pages;
        const QString text = decodeHelpPage(file.read(object).value_or(QByteArray()));
        EXPECT_TRUE(text.contains("<h1>")) << object.toStdString();
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(file.contains(target)) << object.toStdString() << " -> " << target.toStdString();
        }
    }
    EXPECT_GE(pages, 10);
    // Deferred deletions are delivered so the next test starts with no help window.
    CHelpWindow::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainFrameTest, FrameKeepsItsOwnTitle)
{
    makeFrame();
    frame->show();
    auto* view = new QWidget;
    view->setWindowTitle("Ticket 7");
    // A maximized MDI child in the question-viewer mode gives the frame its title. The '[' check
    // rules out the child's title being added in brackets to the frame's own.
    QMdiSubWindow* sub = frame->client()->addSubWindow(view);
    sub->showMaximized();
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionViewer);
    paneRegistry().setPane(paneRegistry().viewPanes, view);
    frame->updateFrameTitle();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->windowTitle(), "Ticket 7");
    EXPECT_FALSE(frame->windowTitle().contains('['));
}

namespace {

// A live student of a speciality of his own; his Pupil_ID.
int addStudent()
{
    // The new user is tied to the newest speciality, the one just inserted. MAX(Pupil_ID) is read
    // back through the program's own connection, and 0 is returned if no row comes back.
    auto& server = vez::test::TestServer::instance();
    server.adminSql("INSERT INTO vezdm_db.spec_rec (speciality, spec_fullname) VALUES ('SP', 'Speciality');"
                    "INSERT INTO vezdm_db.users (Surname, Name, kod_spec) "
                    "SELECT 'Ivanov', 'Ivan', MAX(kod) FROM vezdm_db.spec_rec;");
    auto r = dbConnection().query("SELECT MAX(Pupil_ID) FROM users").store();
    return r.empty() ? 0 : static_cast<int>(r[0][0]);
}

// Each session test has a fresh student. Sign-in opens that student's session directly. The
// session report returns reportAnswer, so a test chooses whether ending the session is confirmed.
class MainFrameSessionTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // as the start-up does before anything reads a student
        setUnnamedGroupDisplayName(loadLangString1251(551));
        pupil = addStudent();
        ASSERT_GT(pupil, 0);
        openers.signIn = [this] { return VEZAdmin::getInstance().openSession(pupil) == 0 ? IDOK : IDCANCEL; };
        openers.sessionReport = [this] { return reportAnswer; };
    }
    void TearDown() override
    {
        // The local clock override is cleared before the base teardown. The group name is cleared
        // after it.
        setLocalClock({});
        MainFrameTest::TearDown();
        setUnnamedGroupDisplayName("");
    }
    void signIn()
    {
        ASSERT_TRUE(frame->runCommand(cmd::SignIn));
        ASSERT_TRUE(VEZAdmin::getInstance().hasSession());
    }

    int pupil = 0;
    int reportAnswer = IDCANCEL;
};

}  // namespace

TEST_F(MainFrameSessionTest, SignInStartsTheSessionClock)
{
    makeFrame();
    signIn();
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kStudentSession);
    EXPECT_TRUE(frame->clockRunning());
    EXPECT_TRUE(frame->paneShown(2)) << "the clock is seen during a session";
    EXPECT_FALSE(frame->paneShown(1));
    EXPECT_GT(frame->sessionStart(), 0);
    EXPECT_EQ(frame->sessionStart(), frame->getSessionStartTime());

    // zero is the local clock value at which the session began. Each row sets the clock to zero +
    // after: 3661 seconds show as 01:01:01, and 86400 wraps to 00:00:00.
    const std::int64_t zero = frame->sessionStart() - frame->clockOffset();
    const struct {
        std::int64_t after;
        const char* shown;
    } rows[] = {{5, "00:00:05"}, {3600 + 61, "01:01:01"}, {86400, "00:00:00"}, {86405, "00:00:05"}};
    for (const auto& r : rows) {
        setLocalClock([&] { return zero + r.after; });
        frame->tickClock();
        EXPECT_EQ(frame->paneText(2), r.shown) << r.after;
    }

    // the signed-in student in pane 0
    EXPECT_EQ(frame->paneText(0), loadLangString(424) + "Ivanov Ivan " + loadLangString(432) + " SP");

    // a second sign-in is refused while the session is open
    EXPECT_FALSE(enabled(cmd::SignIn));
    modal::queueAnswer(Answer::button(loadLangString(327), IDOK));
    EXPECT_TRUE(frame->runCommand(cmd::SignInAgain));
}

// The clock pane shows the session of who is there: once a student's session ended, the instructor
// who logs in next does not see the student's time in his windows.
TEST_F(MainFrameSessionTest, TheEndedSessionsClockLeavesWithIt)
{
    QPointer<QWidget> tickets;
    // The ticket list opener records its window, so the test can check that the instructor's
    // window opened.
    openers.ticketsList = [&](QWidget* parent) -> QWidget* { return tickets = new QWidget(parent); };
    makeFrame();
    auto* clock = frame->findChild<QLabel*>(QStringLiteral("pane2"));
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
    ASSERT_TRUE(VEZAdmin::getInstance().hasSession());
    const std::int64_t zero = frame->sessionStart() - frame->clockOffset();
    // The clock is set to seven minutes past the session start.
    setLocalClock([&] { return zero + 7 * 60; });
    frame->tickClock();
    EXPECT_EQ(clock->text(), QStringLiteral("00:07:00"));

    reportAnswer = IDOK;
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::EndSession));
    ASSERT_FALSE(VEZAdmin::getInstance().hasSession());
    // The log-in dialog matched by "212" gets the password typed into its field c1003, confirmed
    // with Return.
    modal::queueAnswer(Answer::action("212", [](QDialog& d) {
        auto* field = d.findChild<QLineEdit*>("c1003");
        field->setFocus();
        QTest::keyClicks(field, "vez");
        QTest::keyClick(field, Qt::Key_Return);
    }));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InstructorLogIn));
    ASSERT_TRUE(VEZAdmin::getInstance().isInstructorLoggedIn());
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::TicketsList));
    ASSERT_NE(tickets, nullptr);
    // The clock pane is shown but empty, and the clock is stopped. The ended session's 00:07:00 is
    // gone.
    EXPECT_TRUE(frame->paneShown(2)) << "the instructor's window shows the clock pane";
    EXPECT_EQ(clock->text(), QString()) << "not the ended session's time";
    EXPECT_EQ(frame->paneText(2), QString());
    EXPECT_FALSE(frame->clockRunning());
}

// A student lost to another workstation while signed in here: his session ends in the database as
// soon as that is found, and its clock stops there, not once the box that tells it is closed (it
// went on counting under the box).
TEST_F(MainFrameSessionTest, TheClockStopsWhenTheSessionEndsByLoss)
{
    installSessionDataHooks();
    makeFrame();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
    CUserRec who;
    who.Pupil_ID = pupil;
    // The student's lock is taken here, as the sign-in would take it, so another connection can
    // later win it.
    ASSERT_TRUE(CStudentLock().lock(who));  // as the sign-in takes him
    ASSERT_TRUE(frame->clockRunning());
    const std::int64_t zero = frame->sessionStart() - frame->clockOffset();
    // The clock stands at 5 minutes 57 seconds when the loss happens.
    setLocalClock([zero] { return zero + 5 * 60 + 57; });
    frame->tickClock();

    // this workstation's link ends on the server, and another one signs him in meanwhile
    auto& server = vez::test::TestServer::instance();
    // Killing this connection's server thread drops its named lock. The second connection then
    // takes the student's lock at once, with a timeout of 0.
    server.killThread(dbConnection().serverThreadId());
    auto other = server.secondConnection();
    other->query("SELECT GET_LOCK('" + studentLockName(pupil) + "', 0)").store();

    bool told = false;
    // The box is matched by the first 40 characters of string 2900. Inside it, the clock must
    // already be stopped, with pane 2 frozen at 00:05:57.
    modal::queueAnswer(Answer::action(loadLangString(2900).left(40), [&](QDialog& box) {
        told = true;
        EXPECT_FALSE(frame->clockRunning()) << "the ended session's clock runs under the box";
        EXPECT_EQ(frame->paneText(2), QStringLiteral("00:05:57"));
        box.done(IDOK);
    }));
    // Pinging makes the program reconnect. The student's lock is already held elsewhere, so the
    // session ends.
    dbConnection().ping();  // as the keep-alive does: the new link cannot take him back
    QElapsedTimer waited;
    waited.start();
    // Waits for the box in 50 ms steps, for at most 60 seconds.
    while (!told && waited.elapsed() < 60000)
        QTest::qWait(50);
    EXPECT_TRUE(told);
    EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
    EXPECT_FALSE(frame->clockRunning());
}

TEST_F(MainFrameSessionTest, CancelledReportKeepsTheSessionButLeavesTheSessionMode)
{
    makeFrame();
    signIn();
    EXPECT_TRUE(enabled(cmd::EndSession));
    // The server address cannot be changed while a session is open.
    EXPECT_FALSE(enabled(cmd::ServerAddress));

    // A cancelled report keeps the session and its clock running but returns the frame to the main
    // mode.
    reportAnswer = IDCANCEL;
    EXPECT_TRUE(frame->runCommand(cmd::EndSession));
    EXPECT_TRUE(VEZAdmin::getInstance().hasSession());
    EXPECT_TRUE(frame->clockRunning());
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow);

    // the instructor's log-in ends the session first; a kept session stops it
    EXPECT_TRUE(frame->runCommand(cmd::InstructorLogIn));
    EXPECT_TRUE(VEZAdmin::getInstance().hasSession());

    // With the report confirmed, the session ends, the clock stops, and the commands switch back
    // to sign-in.
    reportAnswer = IDOK;
    EXPECT_TRUE(frame->runCommand(cmd::EndSession));
    EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
    EXPECT_FALSE(frame->clockRunning());
    EXPECT_FALSE(enabled(cmd::EndSession));
    EXPECT_TRUE(enabled(cmd::SignIn));
}

TEST_F(MainFrameSessionTest, EndingTheSessionReleasesItsTicketList)
{
    QPointer<QWidget> list;
    openers.studentTicketList = [&](QWidget* parent, int) -> QWidget* { return list = new QWidget(parent); };
    makeFrame();
    signIn();
    // The attestation command opens the student's ticket list through the opener, and the frame
    // keeps it.
    EXPECT_TRUE(frame->runCommand(cmd::Attestation));
    ASSERT_TRUE(list);
    EXPECT_EQ(frame->studentTicketListWindow(), list.data());

    reportAnswer = IDCANCEL;  // a kept session keeps its list
    EXPECT_TRUE(frame->runCommand(cmd::EndSession));
    // Deferred deletions are delivered before each check, so a released list would already read
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list);

    reportAnswer = IDOK;
    EXPECT_TRUE(frame->runCommand(cmd::EndSession));
    EXPECT_EQ(frame->studentTicketListWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(list);
    EXPECT_FALSE(frame->clockRunning());
}

TEST_F(MainFrameSessionTest, ExitIsRefusedDuringASession)
{
    makeFrame();
    frame->show();
    int closed = 0;
    QObject::connect(frame.get(), &CMainFrame::closed, [&] { ++closed; });
    signIn();
    // The box from string 139 tells that exiting is refused. Nothing closes within 400 ms, and the
    // frame stays visible.
    modal::queueAnswer(Answer::button(loadLangString(139), IDOK));
    EXPECT_TRUE(frame->runCommand(cmd::Exit));
    pumpFor(400);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(MainFrameSessionTest, ControlTestSettingIsReadWhenItsMenuOpens)
{
    int lists = 0;
    // The opener must be called with run kind 0. Returning nullptr is enough to count the call.
    openers.studentTicketList = [&](QWidget*, int runKind) -> QWidget* {
        EXPECT_EQ(runKind, 0);
        ++lists;
        return nullptr;
    };
    setKeyString("false", "en_control_mode");
    makeFrame();
    signIn();
    EXPECT_FALSE(enabled(cmd::ControlTest));
    EXPECT_TRUE(enabled(cmd::Attestation));

    // The setting changes, but the action's state is not refreshed until its menu is about to
    // show.
    setKeyString("true", "en_control_mode");
    EXPECT_FALSE(enabled(cmd::ControlTest)) << "not polled";
    QMenu* menu = nullptr;
    // The action's QMenu is found among its associated objects, and its aboutToShow signal is
    // emitted by hand to simulate opening.
    for (QObject* holder : frame->action(cmd::ControlTest)->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(holder))
            menu = m;
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    EXPECT_TRUE(enabled(cmd::ControlTest));
    EXPECT_TRUE(frame->runCommand(cmd::ControlTest));
    EXPECT_EQ(lists, 1);

    // run by id, the rule reads the setting afresh
    setKeyString("false", "en_control_mode");
    EXPECT_FALSE(frame->runCommand(cmd::ControlTest));
    EXPECT_EQ(lists, 1);
}

TEST_F(MainFrameSessionTest, StudyBookDoesNothingDuringAnAttestation)
{
    appGlobals().studybookFile = std::string(VEZ_SOURCE_DIR) + "/tests/shell/fixtures/studybook.chm";
    openers.studentTicketList = [](QWidget*, int) -> QWidget* { return nullptr; };
    makeFrame();
    // The study book needs a session, even with a book file set.
    EXPECT_FALSE(enabled(cmd::StudyBook));
    signIn();
    EXPECT_TRUE(enabled(cmd::StudyBook));
    EXPECT_TRUE(frame->runCommand(cmd::StudyBook));
    EXPECT_NE(frame->studyBook(), nullptr);
    EXPECT_EQ(CHelpWindow::openWindows().size(), 1);
    closeAllHelpWindows();

    EXPECT_TRUE(frame->runCommand(cmd::Attestation));
    // Starting the attestation sets assessment mode 1 and releases the study book. The command
    // stays enabled but opens nothing.
    EXPECT_EQ(VEZAdmin::getInstance().getAssesmentMode(), 1);
    EXPECT_EQ(frame->studyBook(), nullptr) << "released when the attestation starts";
    EXPECT_TRUE(enabled(cmd::StudyBook));
    EXPECT_TRUE(frame->runCommand(cmd::StudyBook));
    EXPECT_EQ(frame->studyBook(), nullptr);
    closeAllHelpWindows();
}

// The program ships no study book: while the training centre has put none where the setting or the
// program folder names it, the toolbar button, Студент -> Учебник and Справка -> Учебное пособие are
// off (no box naming "NOT_SET"); once the file is there they open it at its start page.
TEST_F(MainFrameSessionTest, StudyBookCommandsFollowTheBookFile)
{
    const std::string book = std::string(VEZ_SOURCE_DIR) + "/tests/shell/fixtures/studybook.chm";
    struct Case {
        const char* name;
        std::string setting;
        bool present;
    };
    const Case cases[] = {
        {"as a new settings file writes it", getExeFolder() + "help/NOT_SET", false},
        {"empty", "", false},
        {"a file that is not there", book + ".gone", false},
        {"the book", book, true},
    };
    makeFrame();
    frame->show();
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // updateCommands must run after each change to the setting. The toolbar button stays on
        // the toolbar in every case and is only enabled or not.
        appGlobals().studybookFile = c.setting;
        frame->updateCommands();
        QAction* button = frame->action(cmd::StudyBook);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(frame->toolBar()->actions().contains(button));
        EXPECT_EQ(button->isEnabled(), c.present);
        for (int id : {int(cmd::StudyBook), int(cmd::StudyBookFile)}) {
            SCOPED_TRACE(id);
            // chooseFromMenu returns whether the command ran. Exactly one help window opens at
            // /nachstr.html when the book is present, and none otherwise.
            EXPECT_EQ(vez::test::chooseFromMenu(*frame, id), c.present);
            const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
            ASSERT_EQ(windows.size(), c.present ? 1 : 0);
            if (c.present) {
                EXPECT_EQ(windows.front()->file(), std::filesystem::path(book));
                EXPECT_EQ(windows.front()->source().path(), "/nachstr.html");
            }
            closeAllHelpWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A study book copied where the setting names it while the program runs: Справка -> Учебное пособие
// and Студент -> Учебник follow the file when their menu opens, no restart and no other event needed;
// a book taken away again turns them off the same way.
TEST_F(MainFrameSessionTest, AStudyBookCopiedInWhileTheProgramRunsIsOfferedWhenTheMenuOpens)
{
    QTemporaryDir dir;
    // The setting names a file not yet in the folder, so both commands start disabled.
    const std::filesystem::path book = std::filesystem::path(dir.path().toStdString()) / "studybook.chm";
    appGlobals().studybookFile = book.string();
    makeFrame();
    frame->show();
    signIn();
    for (int id : {int(cmd::StudyBook), int(cmd::StudyBookFile)})
        EXPECT_FALSE(vez::test::chooseFromMenu(*frame, id)) << id;
    // The copy alone, followed by opening the menus, is enough for the commands to open the book.
    std::filesystem::copy_file(std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures/studybook.chm", book);
    for (int id : {int(cmd::StudyBook), int(cmd::StudyBookFile)}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, id));
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(windows.front()->file(), book);
        closeAllHelpWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::filesystem::remove(book);
    for (int id : {int(cmd::StudyBook), int(cmd::StudyBookFile)})
        EXPECT_FALSE(vez::test::chooseFromMenu(*frame, id)) << id;
}

// The tool bar's book button has no menu that looks at the file first: it follows a study book
// copied in while the program runs by itself, and a click on it opens the book at once; taken away
// again, the button turns off without any window opened or closed meanwhile.
TEST_F(MainFrameSessionTest, TheToolBarBookButtonFollowsTheFileByItself)
{
    QTemporaryDir dir;
    const std::filesystem::path book = std::filesystem::path(dir.path().toStdString()) / "studybook.chm";
    appGlobals().studybookFile = book.string();
    makeFrame();
    frame->show();
    signIn();
    QAction* action = frame->action(cmd::StudyBook);
    ASSERT_NE(action, nullptr);
    QWidget* button = frame->toolBar()->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());

    std::filesystem::copy_file(std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures/studybook.chm", book);
    // Waits up to ten seconds for the button to notice the file on its own. No menu is opened to
    // trigger a check.
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 10000)) << "the button stays off";
    QTest::mouseClick(button, Qt::LeftButton);
    const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.front()->file(), book);
    closeAllHelpWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::filesystem::remove(book);
    EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isEnabled(); }, 10000)) << "the button stays on";
}

TEST(MainFrameClock, HoursWithinTheDay)
{
    const struct {
        std::int64_t seconds;
        const char* text;
    } rows[] = {{5, "00:00:05"}, {3723, "01:02:03"}, {86399, "23:59:59"}, {86400, "00:00:00"},
                {86405, "00:00:05"}, {-3, "00:00:00"}};
    for (const auto& r : rows)
        EXPECT_EQ(formatSessionClock(r.seconds), r.text) << r.seconds;
}

TEST(DocTemplates, SixKindsCountedFromOne)
{
    clearDocTemplates();
    // Registering twice still leaves six kinds. They are numbered 1 to 6, and 0, 7 and -1 give
    // nullptr.
    registerDocTemplates();
    registerDocTemplates();
    EXPECT_EQ(docTemplateCount(), 6);
    EXPECT_EQ(getDocTemplate(0), nullptr);
    EXPECT_EQ(getDocTemplate(7), nullptr);
    EXPECT_EQ(getDocTemplate(-1), nullptr);
    // The expected resource and container ids of kinds 1 to 6, in order. A container id of 0
    // appears for kinds 3 and 6.
    const int ids[] = {599, 139, 167, 218, 241, 116};
    const int containers[] = {599, 154, 0, 218, 241, 0};
    for (int n = 1; n <= 6; ++n) {
        ASSERT_NE(getDocTemplate(n), nullptr);
        EXPECT_EQ(getDocTemplate(n)->resourceId(), ids[n - 1]);
        EXPECT_EQ(getDocTemplate(n)->containerId(), containers[n - 1]);
        EXPECT_EQ(getDocTemplate(n)->openDocumentFile(), nullptr) << "nothing opens before its window exists";
    }
    clearDocTemplates();
}

TEST(DocTemplates, TicketEditorIsOpenedOnceThenReused)
{
    clearDocTemplates();
    resetAppGlobals();
    paneRegistry().formPanes.clear();
    EXPECT_EQ(openAddBltForm(), nullptr) << "no kinds registered";
    registerDocTemplates();
    // Registered templates with no opener still give nullptr and leave ticketEditorOpen false.
    EXPECT_EQ(openAddBltForm(), nullptr) << "no ticket editor built";
    EXPECT_FALSE(appGlobals().ticketEditorOpen);

    FakeTicketEditor editor;
    int opened = 0;
    getDocTemplate(doctemplate::TicketEditor)->setOpener([&]() -> QWidget* {
        ++opened;
        paneRegistry().setPane(paneRegistry().formPanes, &editor);
        return &editor;
    });
    EXPECT_EQ(openAddBltForm(), &editor);
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kTickets);
    EXPECT_TRUE(appGlobals().ticketEditorOpen);
    // The second call reuses the editor: the opener is called once in total. Reset and refresh
    // each run once, on the reuse only.
    EXPECT_EQ(openAddBltForm(), &editor);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(editor.resets, 1);
    EXPECT_EQ(editor.refreshes, 1);

    // Opening the question form switches the mode to the question viewer.
    openVoprForm();
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kQuestionViewer);
    clearDocTemplates();
    resetAppGlobals();
    paneRegistry().formPanes.clear();
}

TEST(MFrameClient, PictureIsPlacedOnceInTheMiddle)
{
    QTemporaryDir folder;
    // A red 40 by 20 bitmap is written for the client to load as its background.
    QPixmap picture(40, 20);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.filePath("background.bmp"), "BMP"));

    CMFrameClient client(nullptr, folder.filePath("background.bmp"));
    ASSERT_TRUE(client.hasPicture());
    client.resize(200, 100);
    client.show();
    const QImage first = client.grab().toImage();
    ASSERT_TRUE(client.picturePosition().has_value());
    const QPoint at = *client.picturePosition();
    const QSize area = client.viewport()->size();
    // The picture is centred by subtracting half its size from the viewport centre. For a 200 by
    // 100 viewport that gives (80, 40).
    EXPECT_EQ(at, QPoint(area.width() / 2 - 20, area.height() / 2 - 10));
    EXPECT_EQ(first.pixelColor(at + QPoint(5, 5)), QColor(Qt::red));
    // Outside the picture, the area is filled with kFillColour.
    EXPECT_EQ(first.pixelColor(1, 1), QColor::fromRgb(CMFrameClient::kFillColour));

    // The position is computed once. A larger window keeps it.
    client.resize(400, 300);
    client.grab();
    EXPECT_EQ(client.picturePosition(), at) << "kept when the window is resized";

    // A missing file leaves the client without a picture.
    CMFrameClient plain(nullptr, folder.filePath("missing.bmp"));
    EXPECT_FALSE(plain.hasPicture());
}

TEST(ExamState, F4IsSwallowedOnlyWhileAnExaminationFrameExists)
{
    // Ctrl+F4 is tested both as a key press and as the ShortcutOverride probe sent before
    // shortcuts. Both are swallowed only while an examination frame exists.
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier);
    QKeyEvent probe(QEvent::ShortcutOverride, Qt::Key_F4, Qt::ControlModifier);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F4, Qt::NoModifier);
    EXPECT_FALSE(isF4KeyDuringExam(&f4));
    setExamFrameExists(true);
    EXPECT_TRUE(isF4KeyDuringExam(&f4));
    EXPECT_TRUE(isF4KeyDuringExam(&probe));
    // F5, a key release and a null event are never swallowed.
    EXPECT_FALSE(isF4KeyDuringExam(&f5));
    EXPECT_FALSE(isF4KeyDuringExam(&release));
    EXPECT_FALSE(isF4KeyDuringExam(nullptr));
    setExamFrameExists(false);
    EXPECT_FALSE(isF4KeyDuringExam(&f4));
    // With no main frame, attestMode reads 0.
    EXPECT_EQ(attestMode(), 0) << "no main frame";
}
