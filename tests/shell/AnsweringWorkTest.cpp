// Work done aside while the windows answer: what the helper leaves behind whatever the work does
// (throws, meets other work aside, outlives the window that began it), the input it drops, the
// order in which what waited for it runs, the busy cursor, and the question about the server
// after a read that failed.

#include "shell/AnsweringWork.h"

#include "data/ConnectionLending.h"
#include "data/DataHooks.h"
#include "data/ResultCode.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs act on the windows' thread once the wait has begun.
void duringTheWait(const std::function<void()>& act)
{
    QTimer::singleShot(0, qApp, act);
}

// Waits on the worker until flag is set (by the windows' thread), at most ten seconds.
void awaitFlag(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 1000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool busyCursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

class AsideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = dataHooks();
        DataHooks hooks = saved;
        hooks.checkDbConnection = [this](bool quiet) {
            EXPECT_FALSE(quiet);
            asked.push_back(QStringLiteral("server"));
            return serverAnswers;
        };
        installDataHooks(hooks);
    }
    void TearDown() override
    {
        installDataHooks(saved);
        // nothing of a wait is left over
        EXPECT_FALSE(answering::running());
        EXPECT_FALSE(connectionLent());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    // A key typed into a shown line edit arrives.
    static bool inputArrives()
    {
        QLineEdit edit;
        edit.show();
        QTest::keyClicks(&edit, QStringLiteral("k"));
        return edit.text() == QStringLiteral("k");
    }

    DataHooks saved;
    std::vector<QString> asked;  // what ran after the work, in order
    bool serverAnswers = true;
};

}  // namespace

TEST_F(AsideTest, WorkThatThrowsEndsWithItsFailureResultAndLeavesNothingBehind)
{
    const struct {
        const char* what;
        std::function<int()> work;
        int result;
    } cases[] = {
        {"an error", [] () -> int { throw std::runtime_error("broken"); }, RC_DB_ERROR},
        {"no memory", [] () -> int { throw std::bad_alloc(); }, RC_NO_MEMORY},
        {"anything else", [] () -> int { throw 7; }, RC_DB_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vez::test::CerrCapture err;
        int result = -1;
        int told = -1;
        {
            answering::Aside aside;
            aside.start(c.work, [&told](int r) { told = r; });
            aside.wait();
            result = aside.result();
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(told, c.result);
        EXPECT_EQ(err.errorLines(), 1) << err.text();
        EXPECT_FALSE(answering::running());
        EXPECT_TRUE(inputArrives());
    }
}

TEST_F(AsideTest, WorkAsideWithinWorkAsideIsRefusedAndLeavesNothingBehind)
{
    vez::test::CerrCapture err;
    std::atomic<bool> innerDone{false};
    bool innerThrew = false;
    bool innerRan = false;
    int innerResult = -1;
    int outerResult = -1;
    {
        answering::Aside outer;
        outer.start([&] {
            awaitFlag(innerDone);
            return int(RC_OK);
        });
        duringTheWait([&] {
            try {
                answering::Aside inner;
                inner.start([&] {
                    innerRan = true;
                    return int(RC_OK);
                });
                inner.wait();
                innerResult = inner.result();
            } catch (const std::exception&) {
                innerThrew = true;
            }
            innerDone = true;
        });
        outer.wait();
        outerResult = outer.result();
    }
    EXPECT_FALSE(innerThrew);
    EXPECT_FALSE(innerRan);
    EXPECT_EQ(innerResult, RC_NOT_ALLOWED);
    EXPECT_EQ(outerResult, RC_OK);
    EXPECT_NE(err.text().find("lent already"), std::string::npos) << err.text();
    // the input goes to the windows again and a deferred call runs at once
    EXPECT_FALSE(answering::running());
    EXPECT_TRUE(inputArrives());
    bool ran = false;
    answering::whenIdle([&ran] { ran = true; });
    EXPECT_TRUE(ran);

    // work that leaves the connection alone may run within work aside
    int plain = -1;
    {
        answering::Aside outer;
        std::atomic<bool> done{false};
        outer.start([&] {
            awaitFlag(done);
            return int(RC_OK);
        });
        duringTheWait([&] {
            answering::Policy policy;
            policy.lendsConnection = false;
            answering::Aside inner(nullptr, policy);
            inner.start([] { return 5; });
            inner.wait();
            plain = inner.result();
            done = true;
        });
        outer.wait();
    }
    EXPECT_EQ(plain, 5);
}

TEST_F(AsideTest, AWindowClosedByCodeDuringTheWaitOutlivesTheWait)
{
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<QWidget> guard(window);
    std::atomic<bool> closed{false};
    bool aliveAfterWait = false;
    int result = -1;
    {
        answering::Aside aside(window);
        aside.start([&] {
            awaitFlag(closed);
            return 3;
        });
        QTimer::singleShot(20, qApp, [&] {
            window->close();  // by code, as a handler of the window's own would
            // the work goes on a while after it, the windows answering meanwhile
            QTimer::singleShot(100, qApp, [&closed] { closed = true; });
        });
        aside.wait();
        // the caller goes on with its window still there
        aliveAfterWait = !guard.isNull();
        result = aside.result();
        EXPECT_FALSE(guard.isNull());
    }
    EXPECT_TRUE(aliveAfterWait);
    EXPECT_EQ(result, 3);
    // and it goes once the work has ended
    QTRY_VERIFY(guard.isNull());
}

TEST_F(AsideTest, InputMadeDuringTheWaitIsDroppedNotReplayed)
{
    QLineEdit edit;
    edit.show();
    std::atomic<bool> typed{false};
    {
        answering::Aside aside;
        aside.start([&] {
            awaitFlag(typed);
            return int(RC_OK);
        });
        duringTheWait([&] {
            QTest::keyClicks(&edit, QStringLiteral("lost"));
            QTest::mouseClick(&edit, Qt::LeftButton);
            typed = true;
        });
        aside.wait();
        EXPECT_TRUE(edit.text().isEmpty());
    }
    QTest::qWait(0);
    EXPECT_TRUE(edit.text().isEmpty()) << edit.text().toStdString();
    QTest::keyClicks(&edit, QStringLiteral("kept"));
    EXPECT_EQ(edit.text(), QStringLiteral("kept"));
}

TEST_F(AsideTest, WhatWaitedRunsInTheOrderItArrivedBeforeTheCallerGoesOn)
{
    auto* later = new QObject;
    QObject::connect(later, &QObject::destroyed, [this] { asked.push_back(QStringLiteral("deleted")); });
    std::atomic<bool> queued{false};
    vez::test::CerrCapture err;
    int result = -1;
    {
        duringTheWait([&] {
            answering::whenIdle([this] { asked.push_back(QStringLiteral("first")); });
            answering::whenIdle([] { throw std::runtime_error("a deferred call that fails"); });
            later->deleteLater();
            answering::whenIdle([this] { asked.push_back(QStringLiteral("last")); });
            queued = true;
        });
        // a read that failed: the server is asked about after what waited for the work
        result = answering::runAnswering(
            [&](const answering::Done&) {
                awaitFlag(queued);
                return int(RC_NO_CONNECTION);
            },
            {});
    }
    EXPECT_EQ(result, RC_NO_CONNECTION);
    EXPECT_NE(err.text().find("a deferred call that fails"), std::string::npos) << err.text();
    QTest::qWait(0);
    const std::vector<QString> expected = {QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("server"),
                                           QStringLiteral("deleted")};
    EXPECT_EQ(asked, expected);
}

TEST_F(AsideTest, AReadThatFailedIsFollowedByOneQuestionAboutTheServer)
{
    const struct {
        const char* what;
        int result;
        bool asks;       // the caller lets it ask
        bool answers;    // the server answers the question
        bool asked;
    } cases[] = {
        {"the library threw", RC_DB_ERROR, true, true, true},
        {"no link", RC_NO_CONNECTION, true, false, true},
        {"read, nothing found", RC_NOT_FOUND, true, true, false},
        {"read", RC_OK, true, true, false},
        {"the caller asks no more", RC_DB_ERROR, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        serverAnswers = c.answers;
        answering::Asking asking;
        asking.asks = c.asks;
        asking.serverBack = true;  // told anew by every run
        const int result =
            answering::runAnswering([&c](const answering::Done&) { return c.result; }, {}, nullptr, &asking);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(asked.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(asking.serverBack, c.asked && c.answers);
    }
}

TEST_F(AsideTest, TheBusyCursorShowsFromTheStartUntilAWindowThatTakesInputShows)
{
    QWidget progress;
    progress.setWindowModality(Qt::ApplicationModal);
    std::atomic<bool> shown{false};
    bool busyAtFirst = false;
    bool busyWithWindow = true;
    {
        answering::Policy policy;
        policy.takesInput = &progress;
        answering::Aside aside(nullptr, policy);
        aside.start([&] {
            awaitFlag(shown);
            return int(RC_OK);
        });
        busyAtFirst = busyCursor();
        duringTheWait([&] {
            progress.show();
            busyWithWindow = busyCursor();
            shown = true;
        });
        aside.wait();
    }
    EXPECT_TRUE(busyAtFirst);
    EXPECT_FALSE(busyWithWindow) << "its Cancel takes a click";
    // a cursor the caller set stays its own
    {
        QGuiApplication::setOverrideCursor(Qt::CrossCursor);
        {
            answering::Aside aside;
            aside.start([] { return int(RC_OK); });
            aside.wait();
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        QGuiApplication::restoreOverrideCursor();
    }
}
