// Under a real window manager (the suites run on a virtual display with openbox), on a screen of
// 1024x768 filled by the main window: the window a person activates comes in front and keeps his
// keys; a closed box gives the keyboard back to the window that opened it, whatever was clicked
// meanwhile; a find box stays just above the window it searches; F1 opens the help beside the
// window it tells about, which keeps the keyboard, and the help outlives the dialog it appeared
// for. Skipped where no window manager runs.

#include "BankWindowsFixture.h"

#include "bank/BiletsList.h"
#include "bank/RazdelList.h"
#include "bank/SpecialityDlg.h"
#include "bank/TreeCtrlBase.h"
#include "exam/DatabaseDlg.h"
#include "exam/GroupTree.h"
#include "exam/GroupsDlg.h"
#include "exam/StatReport.h"
#include "platform/qt/PrintDialog.h"
#include "shell/CommandEnabling.h"
#include "shell/FindDialog.h"
#include "shell/HelpWindow.h"
#include "shell/MFrameClient.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/WmDesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace examtest;

namespace {

class FrontWmFixture : public BankWindowsExamTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        BankWindowsExamTest::SetUp();
        setStatisticsLoader([](std::vector<CAnswerStatRow>& rows, const StatisticsProgress&) {
            rows.resize(20);
            return 0;
        });
        logInInstructor();
        CInstructor::getInstance().loggedIn = true;
        frame->updateCommands();
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
        wmdesk::settle();
        // the main window fills a screen of 1024x768, its frame included
        frame->resize(QSize(1024, 768) - (frame->frameGeometry().size() - frame->size()));
        frame->move(0, 0);
        wmdesk::settle();
        started = true;
    }
    void TearDown() override
    {
        if (!started)
            return;
        setStatisticsLoader({});
        modal::takeUnusedAnswers();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame.get() && w->isVisible() && !qobject_cast<CHelpWindow*>(w))
                w->hide();
        CHelpWindow::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BankWindowsExamTest::TearDown();
    }

    static CHelpWindow* help()
    {
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        return windows.isEmpty() ? nullptr : windows.front();
    }

    // A command of the main window's menu bar; the window it opened, shown and managed.
    QWidget* openFromMenu(int command, QWidget* (CMainFrame::*window)() const = nullptr)
    {
        EXPECT_TRUE(vez::test::chooseFromMenu(*frame, command)) << "command " << command;
        QWidget* opened = window ? (frame.get()->*window)() : nullptr;
        if (opened) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(opened));
            EXPECT_TRUE(wmdesk::waitManaged(opened));
        }
        wmdesk::settle();
        return opened;
    }
    QAbstractButton* button(QWidget* holder, int id)
    {
        auto* b = holder ? holder->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id)) : nullptr;
        EXPECT_NE(b, nullptr) << "button " << id;
        return b;
    }
    // The students database, its student's row chosen.
    CDatabaseDlg* openStudents()
    {
        auto* students = dynamic_cast<CDatabaseDlg*>(openFromMenu(cmd::StudentsDatabase, &CMainFrame::studentsDatabaseWindow));
        if (students)
            if (auto* list = students->findChild<CListCtrl*>(QStringLiteral("c%1").arg(CDatabaseDlg::List)))
                if (list->GetItemCount() > 0)
                    list->selectOnly({0});
        return students;
    }
    // Статистика from the students database: the report window.
    QWidget* openStatistics(CDatabaseDlg* students)
    {
        const QSet<QWidget*> before = shown();
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
        // (the window may lie under others: the button pressed as its own key would)
        if (QAbstractButton* b = button(students, CDatabaseDlg::Statistics))
            QTest::mouseClick(b, Qt::LeftButton);
        modal::takeUnusedAnswers();
        for (QWidget* w : shown())
            if (!before.contains(w) && qobject_cast<CStatReportFrame*>(w)) {
                EXPECT_TRUE(wmdesk::waitManaged(w));
                wmdesk::settle();
                return w;
            }
        return nullptr;
    }
    static QSet<QWidget*> shown()
    {
        QSet<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                windows.insert(w);
        return windows;
    }
    // F1 in the main window, which keeps the keyboard: the help, shown and managed.
    void showHelp()
    {
        wmdesk::clickTitleBar(frame.get());
        wmdesk::settle();
        wmdesk::pressKeys("F1");
        ASSERT_NE(help(), nullptr) << "F1 opened the help";
        ASSERT_TRUE(wmdesk::waitManaged(help()));
        wmdesk::settle();
    }
    // A click on the main window's status bar, where no other window lies.
    void clickMainWindow()
    {
        wmdesk::clickInto(frame->statusBar(), QPoint(frame->statusBar()->width() - 30, frame->statusBar()->height() / 2));
        wmdesk::settle();
    }
    // The section list's Ctrl+F: its find box, active.
    CFindDialog* findInList(QWidget* list)
    {
        auto* tree = list->findChild<QTreeWidget*>();
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        wmdesk::clickInto(tree->viewport(), QPoint(40, 8));
        wmdesk::settle();
        wmdesk::pressKeys("Ctrl+F");
        wmdesk::settle();
        return qobject_cast<CFindDialog*>(wmdesk::activeWidget());
    }

    bool started = false;
};

class WindowInFrontWmTest : public FrontWmFixture {};
class HelpBesideWmTest : public FrontWmFixture {};

}  // namespace

// Билеты and the students database opened over the section list but for a strip at its left edge,
// the help shown: a click on the strip makes the list the active window in front of them, not a
// window under them that takes the keys. Статистика opened too (it sends the list behind the main
// window, as every document window does): Alt+Tab back to the list brings it in front of all three.
TEST_F(WindowInFrontWmTest, TheListActivatedComesInFrontOfTheMainWindowsOwn)
{
    ASSERT_NO_FATAL_FAILURE(showHelp());
    QWidget* list = openFromMenu(cmd::SectionList, &CMainFrame::sectionListWindow);
    ASSERT_NE(list, nullptr);
    QWidget* tickets = openFromMenu(cmd::TicketsList, &CMainFrame::ticketsListWindow);
    ASSERT_NE(tickets, nullptr);
    CDatabaseDlg* students = openStudents();
    ASSERT_NE(students, nullptr);
    // each over the list but for its left strip; the help too
    const QRect area = wmdesk::frameRect(list);
    ASSERT_FALSE(area.isEmpty()) << wmdesk::describeStacking();
    const QRect room = area.adjusted(40, 0, 0, 0);
    auto placeOver = [&](QWidget* w) {
        const QSize frameSize = w->frameGeometry().size() - w->size();
        w->setGeometry(QRect(room.topLeft() + QPoint(frameSize.width() / 2, frameSize.height()),
                             room.size().boundedTo(QSize(900, 650)) - frameSize));
        // a loaded machine keeps the window manager waiting
        EXPECT_TRUE(QTest::qWaitFor([&] { return wmdesk::frameRect(w).left() > area.left() + 20; }, 30000))
            << w->metaObject()->className() << " left the list's strip: " << wmdesk::describeStacking();
        wmdesk::settle();
    };
    for (QWidget* w : {tickets, static_cast<QWidget*>(students), static_cast<QWidget*>(help())})
        placeOver(w);
    std::vector<const QWidget*> covers = {tickets, students};
    auto checkListInFront = [&](const char* how) {
        SCOPED_TRACE(how);
        for (const QWidget* w : covers)
            EXPECT_TRUE(wmdesk::isAbove(list, w)) << w->metaObject()->className() << ": " << wmdesk::describeStacking();
        const QWidget* top = wmdesk::onTopAt(room.center());
        EXPECT_TRUE(top == list || top == help()) << "what the list shows: " << wmdesk::describeStacking();
    };

    // a point of the strip where the list shows
    QPoint strip;
    for (int y = area.top() + 20; y < area.bottom() && strip.isNull(); y += 20)
        if (wmdesk::onTopAt(QPoint(area.left() + 15, y)) == list)
            strip = QPoint(area.left() + 15, y);
    ASSERT_FALSE(strip.isNull()) << "the list's edge shows nowhere: " << wmdesk::describeStacking();
    wmdesk::clickAt(strip);
    wmdesk::settle();
    ASSERT_EQ(wmdesk::activeWidget(), list) << wmdesk::describeStacking();
    checkListInFront("a click on its edge");

    QWidget* statistics = openStatistics(students);
    ASSERT_NE(statistics, nullptr);
    placeOver(statistics);
    covers.push_back(statistics);
    // Alt+Tab to the list, however far down the window manager's list of the windows last active it
    // is: Alt+Tab to the k-th leaves those below it where they were
    for (int k = 1; k <= 8 && wmdesk::activeWidget() != list; ++k) {
        wmdesk::switchWindows(k);
        wmdesk::settle();
    }
    ASSERT_EQ(wmdesk::activeWidget(), list) << wmdesk::describeStacking();
    checkListInFront("Alt+Tab");
}

// Специальности open (modal) over the section list, and the main window minimised: the list goes
// with it, not left alone on the screen active and deaf to the dialog no one sees; the main window
// back, the list is back where it was and the dialog in front with the keyboard.
TEST_F(WindowInFrontWmTest, TheListGoesWithTheMinimisedMainWindow)
{
    QWidget* list = openFromMenu(cmd::SectionList, &CMainFrame::sectionListWindow);
    ASSERT_NE(list, nullptr);
    // on the list's first row, beside the dialog
    const QPoint row = list->frameGeometry().topLeft() + QPoint(60, 45);
    // Специальности from the main window's menu: the main window's
    clickMainWindow();
    ASSERT_EQ(wmdesk::activeWidget(), frame.get()) << wmdesk::describeStacking();
    bool looked = false;
    modal::queueAnswer(Answer::action(QString::number(CSpecialityDlg::kTemplate), [&](QDialog& d) {
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        ASSERT_EQ(wmdesk::activeWidget(), &d) << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::ownerOf(&d), frame.get());
        wmdesk::clickIconifyBox(frame.get());
        wmdesk::settle();
        ASSERT_TRUE(frame->isMinimized()) << "the main window minimised: " << wmdesk::describeStacking();
        EXPECT_NE(wmdesk::activeWidget(), list) << "the list alone, active: " << wmdesk::describeStacking();
        EXPECT_NE(wmdesk::onTopAt(row), list) << "the list alone on the screen: " << wmdesk::describeStacking();
        // back from the window manager's list of windows, as from a task bar
        frame->showNormal();
        wmdesk::settle();
        EXPECT_EQ(wmdesk::activeWidget(), &d) << "the dialog keeps the keyboard: " << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::onTopAt(d.frameGeometry().center()), &d) << wmdesk::describeStacking();
        EXPECT_TRUE(wmdesk::isAbove(frame.get(), list)) << "the list back where it was: " << wmdesk::describeStacking();
        looked = true;
        d.done(IDCANCEL);
    }));
    openFromMenu(cmd::Specialities);
    EXPECT_TRUE(looked) << "Специальности opened";
}

// A box closed by Esc after the person clicked the main window and then the box again: the
// keyboard goes back to the window that opened the box, not to the main window.
TEST_F(WindowInFrontWmTest, AClosedBoxGivesTheKeyboardBackToItsWindow)
{
    CDatabaseDlg* students = openStudents();
    ASSERT_NE(students, nullptr);
    wmdesk::clickTitleBar(students);
    wmdesk::settle();
    bool looked = false;
    modal::queueAnswer(Answer::action("165", [&](QDialog& d) {
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        clickMainWindow();
        wmdesk::clickTitleBar(&d);
        wmdesk::settle();
        EXPECT_EQ(wmdesk::activeWidget(), &d) << wmdesk::describeStacking();
        looked = true;
        wmdesk::pressKeys("Esc");
        vez::test::waitForDialogEnd(d);
    }));
    wmdesk::clickInto(button(students, CDatabaseDlg::Edit));
    // the click reaches the window through the X server, however late a loaded machine gets there
    QTest::qWaitFor([] { return modal::queuedAnswers() == 0; }, 60000);
    modal::takeUnusedAnswers();
    EXPECT_TRUE(looked) << "the student's dialog opened";
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), students) << wmdesk::describeStacking();

    // the section list's find box: a click on the main window, Alt+Tab back to the box, Esc
    QWidget* list = openFromMenu(cmd::SectionList, &CMainFrame::sectionListWindow);
    ASSERT_NE(list, nullptr);
    CFindDialog* find = findInList(list);
    ASSERT_NE(find, nullptr) << wmdesk::describeStacking();
    clickMainWindow();
    wmdesk::pressKeys("Alt+Tab");
    wmdesk::settle();
    ASSERT_EQ(wmdesk::activeWidget(), find) << wmdesk::describeStacking();
    wmdesk::pressKeys("Esc");
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), list) << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::onTopAt(list->frameGeometry().center()), list) << wmdesk::describeStacking();
}

// Специальности -> Найти..., then clicks on the main window's title and its client area, with and
// without the help: the box stays just above its dialog. The section list's box, with the help
// shown: a click on the main window takes it under the main window with its list.
TEST_F(WindowInFrontWmTest, AFindBoxStaysJustAboveItsWindow)
{
    for (const bool withHelp : {false, true}) {
        SCOPED_TRACE(withHelp ? "with the help" : "without the help");
        if (withHelp)
            ASSERT_NO_FATAL_FAILURE(showHelp());
        bool looked = false;
        modal::queueAnswer(Answer::action(QString::number(CSpecialityDlg::kTemplate), [&](QDialog& d) {
            ASSERT_TRUE(wmdesk::waitManaged(&d));
            wmdesk::settle();
            wmdesk::clickInto(button(&d, 1016));
            wmdesk::settle();
            auto* find = qobject_cast<CFindDialog*>(wmdesk::activeWidget());
            ASSERT_NE(find, nullptr) << wmdesk::describeStacking();
            // apart from the dialog, as a person moves it to see the tree
            find->move(d.frameGeometry().right() - find->width() / 2, d.frameGeometry().top() + 40);
            wmdesk::settle();
            for (const bool title : {true, false}) {
                SCOPED_TRACE(title ? "the main window's title" : "its status bar");
                if (title)
                    wmdesk::clickTitleBar(frame.get());
                else
                    clickMainWindow();
                wmdesk::settle();
                EXPECT_TRUE(wmdesk::isAbove(find, &d)) << wmdesk::describeStacking();
                EXPECT_EQ(wmdesk::onTopAt(find->frameGeometry().center()), find) << wmdesk::describeStacking();
            }
            looked = true;
            d.done(IDCANCEL);
        }));
        openFromMenu(cmd::Specialities);
        EXPECT_TRUE(looked) << "Специальности opened";
    }

    QWidget* list = openFromMenu(cmd::SectionList, &CMainFrame::sectionListWindow);
    ASSERT_NE(list, nullptr);
    CFindDialog* find = findInList(list);
    ASSERT_NE(find, nullptr) << wmdesk::describeStacking();
    clickMainWindow();
    EXPECT_EQ(wmdesk::activeWidget(), frame.get()) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(frame.get(), find)) << "the box went with its list: " << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(find, list)) << wmdesk::describeStacking();
}

// F1 in a window that leaves room beside it (the students database, Билеты и наборы, the tickets'
// Найти box): the help opens beside it, in front, and the window keeps the keyboard.
TEST_F(HelpBesideWmTest, F1OpensTheHelpBesideTheWindowThatKeepsTheKeyboard)
{
    const struct {
        const char* name;
        std::function<QWidget*()> open;
    } cases[] = {
        {"students database", [this] { return static_cast<QWidget*>(openStudents()); }},
        {"tickets", [this] { return openFromMenu(cmd::TicketsList, &CMainFrame::ticketsListWindow); }},
        {"tickets' find box", [this]() -> QWidget* {
             auto* tickets = dynamic_cast<CBiletsList*>(openFromMenu(cmd::TicketsList, &CMainFrame::ticketsListWindow));
             if (!tickets)
                 return nullptr;
             wmdesk::clickInto(button(tickets, CBiletsList::kFind));
             wmdesk::settle();
             return tickets->findDialog();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.open();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(wmdesk::waitManaged(window));
        // at the screen's left, narrowed as a person may: room on its right
        window->resize(std::min(window->width(), 560), window->height());
        window->move(0, 60);
        wmdesk::settle();
        wmdesk::clickTitleBar(window);
        wmdesk::settle();
        ASSERT_EQ(wmdesk::activeWidget(), window) << wmdesk::describeStacking();
        wmdesk::pressKeys("F1");
        ASSERT_NE(help(), nullptr) << "F1 opened the help";
        ASSERT_TRUE(wmdesk::waitManaged(help()));
        wmdesk::settle();
        EXPECT_EQ(wmdesk::activeWidget(), window) << "the window keeps the keyboard: " << wmdesk::describeStacking();
        // (a screen too narrow for both leaves the help over it)
        const QRect screen = window->screen()->availableGeometry();
        if (screen.right() - window->frameGeometry().right() >= 360)
            EXPECT_FALSE(help()->frameGeometry().intersects(window->frameGeometry()))
                << "the help over the window it tells about";
        EXPECT_EQ(wmdesk::onTopAt(help()->frameGeometry().center()), help()) << wmdesk::describeStacking();
        CHelpWindow::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : {window, window->parentWidget() ? window->parentWidget()->window() : nullptr})
            if (w && w != frame.get())
                w->hide();
        wmdesk::settle();
    }
}

// Группы -> Все учащиеся -> Печать... -> F1: the help appears for the print dialog, which keeps the
// keyboard; once the print dialog has ended the help belongs to a window that is there, and after
// Группы too F1 in the main window brings it in front.
TEST_F(HelpBesideWmTest, TheHelpOutlivesThePrintDialogItAppearedFor)
{
    bool printed = false;
    modal::queueAnswer(Answer::action(QString::number(CGroupsDlg::kTemplate), [&](QDialog& groups) {
        ASSERT_TRUE(wmdesk::waitManaged(&groups));
        wmdesk::settle();
        auto* tree = groups.findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* all = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
        ASSERT_NE(all, nullptr);
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& print) {
            ASSERT_TRUE(wmdesk::waitManaged(&print));
            wmdesk::settle();
            wmdesk::pressKeys("F1");
            ASSERT_NE(help(), nullptr) << "F1 over the print dialog";
            ASSERT_TRUE(wmdesk::waitManaged(help()));
            wmdesk::settle();
            EXPECT_EQ(wmdesk::activeWidget(), &print) << "the print dialog keeps the keyboard: " << wmdesk::describeStacking();
            EXPECT_EQ(wmdesk::onTopAt(print.frameGeometry().center()), &print) << wmdesk::describeStacking();
            printed = true;
            wmdesk::pressKeys("Esc");
            vez::test::waitForDialogEnd(print);
        }));
        tree->setCurrentItem(all);
        vez::test::chooseFromContextMenu(*tree, all, groupcmd::Print);
        modal::takeUnusedAnswers();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        wmdesk::settle();
        ASSERT_NE(help(), nullptr);
        const QWidget* owner = wmdesk::ownerOf(help());
        EXPECT_TRUE(owner == &groups || owner == frame.get())
            << "the help's owner after the print dialog: " << wmdesk::transientFor(help()) << " " << wmdesk::describeStacking();
        groups.done(IDCANCEL);
    }));
    openFromMenu(cmd::Groups);
    ASSERT_TRUE(printed) << "the print dialog opened";
    wmdesk::settle();
    ASSERT_NE(help(), nullptr);
    EXPECT_EQ(wmdesk::ownerOf(help()), frame.get()) << wmdesk::describeStacking();
    wmdesk::clickTitleBar(frame.get());
    wmdesk::settle();
    wmdesk::pressKeys("F1");
    wmdesk::settle();
    EXPECT_EQ(wmdesk::onTopAt(help()->frameGeometry().center()), help()) << "F1 brings the help: " << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::activeWidget(), frame.get()) << wmdesk::describeStacking();
}
