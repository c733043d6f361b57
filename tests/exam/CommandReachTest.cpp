// Every command of each document window within a user's reach: opened in a real main window in
// its mode, each command is found on the menu bar, a key or a button of the window and chosen that
// way (the menu opened and its entry chosen with Enter, the key typed, the button clicked) it
// runs. Dialogs the commands open are dismissed.

#include "BankWindowsFixture.h"

#include "bank/AddBltFormView.h"
#include "bank/AddBltFrame.h"
#include "bank/BankWindows.h"
#include "bank/QuestFrame.h"
#include "bank/TreeCtrlBase.h"
#include "bank/ViewQuest.h"
#include "bank/VoprFrame.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "data/Report.h"
#include "exam/FastBltFrame.h"
#include "exam/StatReport.h"
#include "platform/core/Globals.h"
#include "platform/qt/TextCodec.h"
#include "shell/FrameMenus.h"
#include "shell/SharedPrinter.h"
#include "shell/MFrameClient.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/MenuChoice.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <set>

using namespace examtest;

namespace {

enum class Kind { QuestionEditor, Viewer, TicketEditor, FastTicket, Examination, Statistics };
enum class Way { Menu, Key, Button };

struct Reach {
    Kind kind;
    int id;
    Way way;
    const char* how;  // a key sequence, or the button's control id
};

// Window kind x command x how it is reached. Within a kind the rows run in order; a window that a
// row closed is opened again for the next.
const Reach kReach[] = {
    {Kind::QuestionEditor, 32850, Way::Menu, ""},
    {Kind::QuestionEditor, 32838, Way::Menu, ""},
    {Kind::QuestionEditor, 32799, Way::Menu, ""},
    {Kind::QuestionEditor, 32839, Way::Menu, ""},
    {Kind::QuestionEditor, 32867, Way::Menu, ""},
    {Kind::QuestionEditor, 32877, Way::Menu, ""},
    {Kind::QuestionEditor, 32800, Way::Menu, ""},
    {Kind::QuestionEditor, 32874, Way::Menu, ""},
    {Kind::QuestionEditor, 57642, Way::Menu, ""},
    {Kind::QuestionEditor, 57634, Way::Menu, ""},
    {Kind::QuestionEditor, 57635, Way::Menu, ""},
    {Kind::QuestionEditor, 57643, Way::Menu, ""},
    {Kind::QuestionEditor, 57637, Way::Menu, ""},
    {Kind::QuestionEditor, 1019, Way::Key, "Ctrl+S"},
    {Kind::QuestionEditor, 1019, Way::Button, "1019"},
    {Kind::QuestionEditor, 32900, Way::Key, "Ctrl+F4"},
    {Kind::QuestionEditor, 32900, Way::Menu, ""},
    {Kind::Viewer, 1211, Way::Button, "1211"},
    {Kind::Viewer, 1210, Way::Button, "1210"},
    {Kind::TicketEditor, 32845, Way::Key, "Ctrl+S"},
    {Kind::TicketEditor, 32845, Way::Menu, ""},
    {Kind::TicketEditor, 32844, Way::Menu, ""},
    {Kind::TicketEditor, 32840, Way::Menu, ""},
    {Kind::TicketEditor, 32881, Way::Key, "Ctrl+F4"},
    {Kind::TicketEditor, 32881, Way::Menu, ""},
    {Kind::FastTicket, 32918, Way::Menu, ""},
    {Kind::FastTicket, 32918, Way::Button, "1037"},
    {Kind::FastTicket, 32920, Way::Button, "1311"},
    {Kind::FastTicket, 32920, Way::Menu, ""},
    {Kind::Examination, 32851, Way::Menu, ""},
    {Kind::Examination, 32852, Way::Menu, ""},
    {Kind::Examination, 32851, Way::Key, "Ctrl++"},
    {Kind::Examination, 32852, Way::Key, "Ctrl+-"},
    {Kind::Examination, 32851, Way::Button, "1201"},
    {Kind::Examination, 32852, Way::Button, "1202"},
    {Kind::Examination, 32884, Way::Menu, ""},
    {Kind::Examination, 57602, Way::Button, "57602"},
    {Kind::Statistics, 57607, Way::Menu, ""},
    {Kind::Statistics, 57608, Way::Menu, ""},
    {Kind::Statistics, 57609, Way::Menu, ""},
    {Kind::Statistics, 32896, Way::Menu, ""},
    {Kind::Statistics, 1277, Way::Button, "1277"},
    {Kind::Statistics, 1280, Way::Button, "1280"},
    {Kind::Statistics, 1, Way::Button, "1"},
};

// The commands on the bar's menus.
void commandsOf(const QList<QAction*>& actions, std::set<int>& out)
{
    for (QAction* a : actions) {
        if (QMenu* popup = a->menu())
            commandsOf(popup->actions(), out);
        else if (!a->isSeparator() && a->data().toInt() > 0)
            out.insert(a->data().toInt());
    }
}

class CommandReachTest : public BankWindowsExamTest {
protected:
    void SetUp() override
    {
        BankWindowsExamTest::SetUp();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf());
        setSharedPrinterForTests(&printer);
    }
    void TearDown() override
    {
        setSharedPrinterForTests(nullptr);
        if (stats)
            delete stats.data();
        if (auto* editor = qobject_cast<CQuestFrame*>(document.data()))
            editor->document()->SetModifiedFlag(false);
        if (document && !qobject_cast<CControlFrame*>(document.data()))
            delete document.data();
        CInstructor::getInstance().setCardEditState(kCardStored);
        QApplication::clipboard()->clear();
        BankWindowsExamTest::TearDown();
    }

    // Opens the kind's window as the program does; the window, or null.
    QWidget* open(Kind kind)
    {
        CInstructor& in = CInstructor::getInstance();
        VEZAdmin& admin = VEZAdmin::getInstance();
        switch (kind) {
        case Kind::QuestionEditor:
            if (!admin.isInstructorLoggedIn())
                logInInstructor();
            in.loggedIn = true;
            paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
            EXPECT_EQ(in.openSection(rows.section), 0);
            if (auto* editor = qobject_cast<CQuestFrame*>(getDocTemplate(doctemplate::QuestionEditor)->openDocumentFile())) {
                editor->form()->reloadQuestionList();
                return editor;
            }
            return nullptr;
        case Kind::Viewer: {
            if (!admin.isInstructorLoggedIn())
                logInInstructor();
            execStatement("DELETE FROM wopr_rec");
            execStatement("DELETE FROM kontr_rec");
            openStoredRunViewer(rows.ticket, rows.section);
            return documentOf<CVoprFrame>();
        }
        case Kind::TicketEditor:
            if (!admin.isInstructorLoggedIn())
                logInInstructor();
            EXPECT_EQ(in.openCard(rows.ticket), 0);
            in.setCardEditState(kCardStored);
            openAddBltForm();
            return documentOf<CAddBltFrame>();
        case Kind::FastTicket: {
            if (!admin.hasSession()) {
                EXPECT_EQ(admin.openSession(pupil), 0);
            }
            paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
            EXPECT_EQ(in.createCard("fast", sesstest::specOf(pupil), false), 0);
            auto* fast = qobject_cast<CFastBltFrame*>(getDocTemplate(doctemplate::FastTicketEditor)->openDocumentFile());
            if (fast) {
                // a section checked: the confirm is offered
                CTreeCtrlBase* tree = fast->form()->tree();
                if (QTreeWidgetItem* first = tree->firstTopLevelItem()) {
                    tree->setCurrentItem(first);
                    tree->clickCheck(first, false);
                }
            }
            return fast;
        }
        case Kind::Examination:
            if (!admin.hasSession()) {
                EXPECT_EQ(admin.openSession(pupil), 0);
            }
            paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
            EXPECT_EQ(admin.startAssesment(kRunKindControl), 0);
            EXPECT_EQ(admin.beginCard(rows.ticket), 0);
            return getDocTemplate(doctemplate::Examination)->openDocumentFile();
        case Kind::Statistics:
            // one answered question of a run, so that the printed list has a row
            execStatement("INSERT IGNORE INTO time_rec (id, man_id, tnach, tcon) VALUES (500, " + std::to_string(pupil) +
                          ", " + std::to_string(kStart) + ", " + std::to_string(kStart + 100) + ")");
            execStatement("INSERT IGNORE INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon) VALUES (500, 500, 0, " +
                          std::to_string(rows.ticket) + ", " + std::to_string(kStart) + ", " + std::to_string(kStart + 100) + ")");
            execStatement("INSERT INTO wopr_rec (razdelID, wopros, true_error, id_kontr_rec, t_nach, t_con) VALUES (" +
                          std::to_string(rows.section) + ", 1, 1, 500, " + std::to_string(kStart) + ", " +
                          std::to_string(kStart + 5) + ")");
            modal::queueAnswer(Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
            return getDocTemplate(doctemplate::StatisticsReport)->openDocumentFile();
        }
        return nullptr;
    }

    template <class Frame>
    Frame* documentOf()
    {
        for (QMdiSubWindow* w : frame->client()->subWindowList())
            if (auto* f = qobject_cast<Frame*>(w))
                return f;
        return nullptr;
    }

    // The question editor's edit commands act on the help tag, which holds text with the focus; its
    // save needs a change; the viewer shows the selected row.
    void prepareRow(const Reach& r)
    {
        if (r.kind == Kind::Viewer && r.id == 1211)
            qobject_cast<CVoprFrame*>(document.data())->form()->list()->selectOnly({0});
        if (r.kind == Kind::QuestionEditor && r.id == 1019) {
            auto* tag = document->findChild<QLineEdit*>(QStringLiteral("c1246"));
            ASSERT_NE(tag, nullptr);
            tag->setFocus();
            QTest::keyClicks(tag, QStringLiteral("x"));
        }
        if (r.kind == Kind::TicketEditor && r.id == 32845) {
            // a letter typed into the ticket's name, so that the save has something to store
            auto* name = document->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CAddBltFormView::kName));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->end(false);
            QTest::keyClicks(name, QStringLiteral("x"));
            ASSERT_EQ(CInstructor::getInstance().getCardEditState(), kCardModified);
            typedName = fromQString(name->text());
        }
        if (r.kind != Kind::QuestionEditor || r.id < 57634)
            return;
        auto* tag = document->findChild<QLineEdit*>(QStringLiteral("c1246"));
        ASSERT_NE(tag, nullptr);
        tag->setFocus();
        if (tag->text().isEmpty())
            QTest::keyClicks(tag, QStringLiteral("page.html"));
        if (r.id == 57634 || r.id == 57635)
            tag->selectAll();
        if (r.id == 57637)
            QApplication::clipboard()->setText(QStringLiteral("other.html"));
    }

    // Chooses the row's command its way; whether the way was there and enabled.
    ::testing::AssertionResult choose(const Reach& r)
    {
        if (r.way == Way::Menu) {
            QMenuBar* bar = r.kind == Kind::Statistics ? static_cast<QMainWindow*>(stats.data())->menuBar() : frame->menuBar();
            if (!bar->isVisible())
                return ::testing::AssertionFailure() << "the menu bar is hidden";
            const auto [popup, entry] = vez::test::menuHolding(bar->actions(), r.id);
            if (!popup)
                return ::testing::AssertionFailure() << "not on the menu bar";
            // opened as a click on its title opens it
            if (bar->actions().contains(popup->menuAction()))
                bar->setActiveAction(popup->menuAction());
            else
                popup->popup(bar->mapToGlobal(bar->rect().bottomLeft()));
            shoot(popup);
            if (!entry->isVisible() || !entry->isEnabled()) {
                popup->hide();
                return ::testing::AssertionFailure() << "disabled on the menu";
            }
            popup->setActiveAction(entry);
            QTest::keyClick(popup, Qt::Key_Return);
            return ::testing::AssertionSuccess();
        }
        if (r.way == Way::Key) {
            // the menu bar opened by setActiveAction leaves a popup posted, which the previous
            // command's wait (a store aside turns the event loop) may have shown since: a person
            // never has such a menu open unseen, so it goes before his key
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMenu*>(w) && w->isVisible())
                    w->hide();
            if (!QApplication::activeWindow() || qobject_cast<QMenu*>(QApplication::activeWindow()))
                QApplication::setActiveWindow(r.kind == Kind::Statistics ? stats.data() : frame.get());
            if (!QApplication::focusWidget())
                if (QWidget* holder = r.kind == Kind::Statistics ? stats.data() : document.data())
                    holder->setFocus();
            const QKeySequence keys = QKeySequence::fromString(QLatin1String(r.how), QKeySequence::PortableText);
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
            QTest::keyClick(target, keys[0].key(), keys[0].keyboardModifiers());
            return ::testing::AssertionSuccess();
        }
        QWidget* holder = r.kind == Kind::Statistics ? stats.data() : document.data();
        auto* button = holder ? holder->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(r.how)) : nullptr;
        if (!button || !button->isVisible())
            return ::testing::AssertionFailure() << "no button " << r.how;
        if (!button->isEnabled())
            return ::testing::AssertionFailure() << "button " << r.how << " disabled";
        QTest::mouseClick(button, Qt::LeftButton);
        return ::testing::AssertionSuccess();
    }

    // With VEZ_SHOT_DIR set (a display, not offscreen), the screen with each menu open, once.
    void shoot(QMenu* popup)
    {
        const QString dir = qEnvironmentVariable("VEZ_SHOT_DIR");
        if (dir.isEmpty() || !shot.insert(popup).second)
            return;
        QTest::qWait(400);
        const QString test = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QStringLiteral("%1/%2-%3.png").arg(dir, test).arg(shot.size()));
    }

    // Runs the kind's rows; each must be reached and run.
    void reachAll(Kind kind)
    {
        QSignalSpy ran(frame.get(), &CMainFrame::commandRan);
        for (const Reach& r : kReach) {
            if (r.kind != kind)
                continue;
            SCOPED_TRACE(testing::Message() << "command " << r.id << " way " << static_cast<int>(r.way));
            if (!window()) {
                flush();
                QWidget* opened = open(kind);
                ASSERT_NE(opened, nullptr);
                (kind == Kind::Statistics ? stats : document) = opened;
                QApplication::setActiveWindow(kind == Kind::Statistics ? opened : frame.get());
                if (qEnvironmentVariableIsSet("VEZ_SHOT_DIR")) {
                    // the window manager places the window first, so that menus open under their titles
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(opened->window()));
                    QTest::qWait(500);
                }
                checkMenuIsCovered(kind);
            }
            prepareRow(r);
            // whatever the command opens is dismissed; a command that opens nothing leaves these
            int dialogs = 0;
            for (int i = 0; i < 3; ++i)
                modal::queueAnswer(Answer::action("*", [&dialogs](QDialog& d) {
                    ++dialogs;
                    d.done(0);
                }));
            const double zoom = zoomNow();
            QFile::remove(pdf());
            ran.clear();
            EXPECT_TRUE(choose(r));
            flush();
            modal::takeUnusedAnswers();
            if (r.way != Way::Button && kind != Kind::Statistics) {
                EXPECT_EQ(ran.count(), 1) << "the command reached its handler";
                if (ran.count() > 0) {
                    EXPECT_EQ(ran.at(0).at(0).toInt(), r.id);
                }
                // and did what it does, as the same command from a button does
                if (hasSeenEffect(r.id))
                    expectEffect(r, dialogs, zoom);
            } else {
                expectEffect(r, dialogs, zoom);
            }
        }
    }

    bool window() const { return document || stats; }
    QString pdf() const { return folder.filePath("out.pdf"); }

    double zoomNow() const
    {
        auto* exam = qobject_cast<CControlFrame*>(document.data());
        auto* view = exam ? qobject_cast<CViewQuest*>(exam->questionView()) : nullptr;
        return view ? view->zoom : 0;
    }

    // Commands whose effect is seen whichever way they are chosen.
    static bool hasSeenEffect(int id)
    {
        for (int seen : {1019, 32845, 32851, 32852, 32881, 32900, 32920})
            if (id == seen)
                return true;
        return false;
    }

    // What a command did: the window it closes is gone, a save stored, a dialog it opens was shown.
    void expectEffect(const Reach& r, int dialogs, double zoomBefore)
    {
        switch (r.id) {
        case 32845: {  // a ticket is stored under the name typed (a renamed ticket is stored as a new one)
            EXPECT_EQ(CInstructor::getInstance().getCardEditState(), kCardStored);
            mysqlpp::Query q = dbConnection().query();
            q << "SELECT COUNT(*) FROM bilet_rec WHERE card_name = " << mysqlpp::quote << typedName;
            EXPECT_EQ(static_cast<long long>(q.store()[0][0]), 1) << typedName;
            break;
        }
        case 32881:  // the ticket editor closes
        case 32900:  // the question editor closes
        case 1210:  // the viewer closes
        case 32920:  // the fast ticket is cancelled
        case 57602:  // the run ends (its protocol was shown)
        case 1:      // the statistics close
            EXPECT_FALSE(window());
            if (r.id == 57602) {
                EXPECT_EQ(dialogs, 1);
            }
            break;
        case 1211: {
            auto* viewer = qobject_cast<CVoprFrame*>(document.data());
            ASSERT_NE(viewer, nullptr);
            ASSERT_NE(viewer->document()->currentItem, nullptr) << "the row's question is shown";
            EXPECT_EQ(viewer->document()->currentItem->questNum, 2);
            break;
        }
        case 32851:
        case 32852:
            EXPECT_NE(zoomNow(), zoomBefore);
            break;
        case 1019:
            EXPECT_FALSE(qobject_cast<CQuestFrame*>(document.data())->document()->IsModified());
            break;
        case 57608:  // straight to the default printer (none here): the box says so
            ASSERT_TRUE(stats);
            EXPECT_EQ(dialogs, 1);
            EXPECT_EQ(static_cast<CStatReportFrame*>(stats.data())->view()->listPrinter().printer(), nullptr);
            break;
        default:  // the confirmation, the print (with its dialog or straight), the preview, the export
            EXPECT_TRUE(dialogs >= 1 || QFile::exists(pdf()));
            break;
        }
    }

    // Every command the window's own menu offers is in the table.
    void checkMenuIsCovered(Kind kind)
    {
        std::set<int> onMenu;
        if (kind == Kind::Statistics)
            commandsOf(static_cast<QMainWindow*>(stats.data())->menuBar()->actions(), onMenu);
        else if (frame->menus()->shownMenu() != CFrameMenus::kMainMenu)
            commandsOf(frame->menuBar()->actions(), onMenu);
        std::set<int> listed;
        for (const Reach& r : kReach)
            if (r.kind == kind)
                listed.insert(r.id);
        for (int id : onMenu)
            if (!frame->action(id) || id == 32845 || id == 32881 || id == 32844 || id == 32840) {
                EXPECT_TRUE(listed.count(id)) << "menu command " << id << " is not in the table";
            }
    }

    QPointer<QWidget> document;
    QPointer<QWidget> stats;
    QTemporaryDir folder;
    QPrinter printer{QPrinter::HighResolution};
    std::set<QMenu*> shot;
    std::string typedName;  // what the ticket's name held when it was saved
};

}  // namespace

TEST_F(CommandReachTest, QuestionEditor)
{
    reachAll(Kind::QuestionEditor);
}

TEST_F(CommandReachTest, QuestionViewer)
{
    reachAll(Kind::Viewer);
    EXPECT_TRUE(frame->menuBar()->isVisible()) << "the main menu is back once the viewer is gone";
}

TEST_F(CommandReachTest, TicketEditor)
{
    reachAll(Kind::TicketEditor);
    EXPECT_EQ(frame->menus()->shownMenu(), CFrameMenus::kMainMenu);
}

TEST_F(CommandReachTest, FastTicket)
{
    reachAll(Kind::FastTicket);
}

TEST_F(CommandReachTest, Examination)
{
    reachAll(Kind::Examination);
}

TEST_F(CommandReachTest, StatisticsReport)
{
    reachAll(Kind::Statistics);
}

// In an attestation the finish command is on the menu but refused, by the menu and by the frame.
TEST_F(CommandReachTest, AnAttestationRefusesTheFinishCommand)
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    ASSERT_EQ(admin.openSession(pupil), 0);
    ASSERT_EQ(admin.startAssesment(kRunKindAttestation), 0);
    ASSERT_EQ(admin.beginCard(rows.ticket), 0);
    QPointer<QWidget> exam = getDocTemplate(doctemplate::Examination)->openDocumentFile();
    ASSERT_NE(exam, nullptr);
    document = exam;
    const auto [popup, entry] = vez::test::menuHolding(frame->menuBar()->actions(), 32884);
    ASSERT_NE(popup, nullptr);
    popup->popup(QPoint());
    EXPECT_FALSE(entry->isEnabled());
    popup->hide();
    EXPECT_FALSE(frame->runCommand(32884));
    EXPECT_FALSE(exam.isNull());
    expectProtocol();
    qobject_cast<CControlFrame*>(exam.data())->form()->OnFinish();
    flush();
}
