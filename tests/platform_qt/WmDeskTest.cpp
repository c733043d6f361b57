// The window-manager harness itself, on a virtual display with openbox: a click on a title bar and
// Alt+Tab make the window active and raise it, keys reach the window with the keyboard, and an
// owned window reports its owner. Skipped where no window manager runs.

#include "support_qt/WmDesk.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

class WmDeskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }

    // A top-level window with a line to type in, shown where its title bar is free.
    static std::unique_ptr<QWidget> shownWindow(const QString& title, const QPoint& at, QLineEdit** edit)
    {
        auto w = std::make_unique<QWidget>();
        w->setWindowTitle(title);
        auto* layout = new QVBoxLayout(w.get());
        *edit = new QLineEdit(w.get());
        layout->addWidget(*edit);
        w->setGeometry(QRect(at, QSize(400, 300)));
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 20000));  // a loaded machine paints late
        EXPECT_TRUE(wmdesk::waitManaged(w.get()));
        return w;
    }
};

TEST_F(WmDeskTest, TitleBarClicksAltTabAndKeysGoWhereAPersonsWould)
{
    QLineEdit* editA = nullptr;
    QLineEdit* editB = nullptr;
    std::unique_ptr<QWidget> a = shownWindow(QStringLiteral("A"), QPoint(100, 100), &editA);
    std::unique_ptr<QWidget> b = shownWindow(QStringLiteral("B"), QPoint(300, 200), &editB);
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), b.get()) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(b.get(), a.get()));

    // a click on A's title bar: active and on top
    wmdesk::clickTitleBar(a.get());
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), a.get()) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(a.get(), b.get()));
    EXPECT_EQ(wmdesk::onTopAt(QPoint(350, 250)), a.get()) << "the overlap shows A";
    EXPECT_EQ(wmdesk::titleOf(a.get()), QStringLiteral("A"));

    // typed keys reach the line with the keyboard
    wmdesk::clickInto(editA);
    wmdesk::typeText(QStringLiteral("Ab1"));
    wmdesk::settle();
    EXPECT_EQ(editA->text(), QStringLiteral("Ab1"));
    wmdesk::pressKeys("Ctrl+A");
    wmdesk::pressKeys("Backspace");
    wmdesk::settle();
    EXPECT_EQ(editA->text(), QString());

    // Alt+Tab goes back to the window active before
    wmdesk::pressKeys("Alt+Tab");
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), b.get()) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(b.get(), a.get()));
}

TEST_F(WmDeskTest, AnOwnedDialogNamesItsOwnerAndEscClosesIt)
{
    QLineEdit* edit = nullptr;
    std::unique_ptr<QWidget> main = shownWindow(QStringLiteral("Main"), QPoint(100, 100), &edit);
    QDialog dialog(main.get());
    dialog.setWindowTitle(QStringLiteral("Owned"));
    dialog.resize(200, 100);
    dialog.show();
    ASSERT_TRUE(wmdesk::waitManaged(&dialog));
    EXPECT_EQ(wmdesk::ownerOf(&dialog), main.get());
    EXPECT_EQ(wmdesk::ownerOf(main.get()), nullptr);
    EXPECT_EQ(wmdesk::activeWidget(), &dialog) << wmdesk::describeStacking();

    // a click on the owner's title bar leaves the owned dialog above it
    wmdesk::clickTitleBar(main.get());
    wmdesk::settle();
    EXPECT_TRUE(wmdesk::isAbove(&dialog, main.get())) << wmdesk::describeStacking();

    wmdesk::clickInto(&dialog);
    wmdesk::pressKeys("Esc");
    wmdesk::settle();
    EXPECT_FALSE(dialog.isVisible()) << "Esc closed the dialog";
}

// A loaded machine keeps the window manager waiting: nothing changes for a while after a click, and
// that is no sign that it has settled. Held back here (stopped, and let go after a second), the
// manager has made the clicked window active once the harness says it has settled.
TEST_F(WmDeskTest, SettledMeansTheManagerHasHandledTheClick)
{
    const char* pid = std::getenv("VEZ_WM_PID");
    if (!pid || std::atoi(pid) <= 0)
        GTEST_SKIP() << "the window manager's process id is not known (tests/WithWindowManager.sh gives it)";
    const pid_t manager = std::atoi(pid);
    QLineEdit* edit = nullptr;
    std::unique_ptr<QWidget> a = shownWindow(QStringLiteral("A"), QPoint(100, 100), &edit);
    std::unique_ptr<QWidget> b = shownWindow(QStringLiteral("B"), QPoint(300, 200), &edit);
    wmdesk::settle();
    ASSERT_EQ(wmdesk::activeWidget(), b.get()) << wmdesk::describeStacking();

    ASSERT_EQ(::kill(manager, SIGSTOP), 0);
    struct LetGo {
        pid_t pid;
        ~LetGo() { ::kill(pid, SIGCONT); }
    } letGo{manager};
    std::thread later([manager] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::kill(manager, SIGCONT);
    });
    wmdesk::clickTitleBar(a.get());
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), a.get()) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(a.get(), b.get())) << wmdesk::describeStacking();
    later.join();
}

}  // namespace
