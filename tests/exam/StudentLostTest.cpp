// A workstation that lost its student to another one says so and stops his run: the run's window
// learns it at once (the program's own keep-alive) or at its next store at the latest, tells the
// user, stores nothing more (what was stored stays), and the session ends.

#include "ExamFixture.h"
#include "HeldTable.h"
#include "SecondWorkstationFixture.h"

#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "shell/AnsweringWork.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"

#include <mysql++.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/types.h>

using namespace examtest;
using vez::test::TestServer;

namespace {

const QString kLost = QStringLiteral("теперь работает на другом рабочем месте");

// A session row ended: its end set to the time of ending. An open session's end lies an hour
// ahead of the last word from its workstation (the keep-alive moves it), never at or before now.
const std::string kSessionEnded = "time_rec WHERE tcon BETWEEN tnach AND UNIX_TIMESTAMP()";

class StudentLostTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        installSessionDataHooks();
    }
    void TearDown() override
    {
        b.reset();
        CStudentLock().unlock(student());
        VEZAdmin::getInstance().closeSession();
        ExamTest::TearDown();
    }

    CUserRec student() const
    {
        CUserRec s;
        s.Pupil_ID = pupil;
        return s;
    }

    // The student signed in here, his control test running, one answer stored.
    void runWithOneAnswer()
    {
        rows = makeTicket(3, 3, 5);
        ASSERT_TRUE(CStudentLock().lock(student()));
        ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
        modal::queueAnswer(Answer::result(kRight, IDOK));
        answer(key());
        ASSERT_EQ(count("wopr_rec"), 1);
    }

    // This workstation's link ends on the server (as for a frozen or cut-off one) and another
    // workstation signs the student in meanwhile.
    void otherWorkstationTakesHim()
    {
        TestServer::instance().killThread(dbConnection().serverThreadId());
        b = TestServer::instance().secondConnection();
        ASSERT_EQ(onB("GET_LOCK(" + sqlQuoted(studentLockName(pupil)) + ", 0)"), 1);
    }

    long long onB(const std::string& expression)
    {
        mysqlpp::StoreQueryResult r = b->query("SELECT " + expression).store();
        return r.empty() || r[0][0].is_null() ? -1 : r[0][0].conv<long long>(0);
    }

    QAbstractButton* button(int id) { return qobject_cast<QAbstractButton*>(form().control(id)); }

    // What the workstation shows and keeps once it gave the student up; stored: the answers
    // stored before the loss.
    void expectStudentGivenUp(int stored = 1)
    {
        // the main window ends the session from its loop: a busy machine gets there late
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return window.isNull() && !VEZAdmin::getInstance().hasSession() &&
                       paneRegistry().currentMode() == CPaneRegistry::kMainWindow && !CStudentLock().lost(student());
            },
            60000))
            << "the session was not ended";
        flush();
        EXPECT_TRUE(window.isNull()) << "the run's window stays open";
        EXPECT_EQ(count("wopr_rec"), stored) << "an answer was stored after the loss";
        EXPECT_EQ(count("kontr_rec WHERE otwetow = 0 AND is_deleted = 0"), 1) << "the run's result was stored";
        EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
        EXPECT_EQ(count(kSessionEnded), 1) << "the session row was not ended";
        EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow);
        EXPECT_EQ(frame->studentTicketListWindow(), nullptr);
        EXPECT_FALSE(CStudentLock().lost(student()));
        EXPECT_FALSE(CStudentLock().holds(student()));
        EXPECT_EQ(onB("IS_USED_LOCK(" + sqlQuoted(studentLockName(pupil)) + ")"), onB("CONNECTION_ID()"))
            << "the other workstation's lock was touched";
    }

    sesstest::TicketRows rows;
    std::unique_ptr<mysqlpp::Connection> b;
};

}  // namespace

// The store after the loss: Проверить pressed with a right answer typed stores nothing and tells
// the user; neither the run's result nor its protocol follows.
TEST_F(StudentLostTest, CheckPressedAfterTheLossStoresNothingAndTellsTheUser)
{
    runWithOneAnswer();
    otherWorkstationTakesHim();
    QLineEdit* edit = qobject_cast<QLineEdit*>(form().control(CControlFormView::kAnswer));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QString::fromStdString(key()));
    modal::queueAnswer(Answer::result(kLost, IDOK));
    QTest::mouseClick(button(CControlFormView::kCheck), Qt::LeftButton);
    expectStudentGivenUp();
}

// Nobody presses anything: the program's keep-alive finds the new link, cannot take the lock
// again, and the window tells the user within seconds.
TEST_F(StudentLostTest, TheKeepAliveFindsTheLossWithoutAnyStore)
{
    runWithOneAnswer();
    startConnectionKeepAlive();
    otherWorkstationTakesHim();
    bool told = false;
    modal::queueAnswer(Answer::action(kLost, [&](QDialog& d) {
        told = true;
        d.done(IDOK);
    }));
    QElapsedTimer clock;
    clock.start();
    while (!told && clock.elapsed() < 60000)
        QTest::qWait(50);
    ASSERT_TRUE(told) << "nothing told after " << clock.elapsed() << " ms";
    RecordProperty("toldMs", static_cast<int>(clock.elapsed()));
    expectStudentGivenUp();
}

// The loss found while a box of the window is open (the right-answer notice): the box is closed
// first, then the user is told; the answer the box belonged to was stored before the loss.
TEST_F(StudentLostTest, ALossFoundUnderAnOpenBoxIsToldWhenItCloses)
{
    runWithOneAnswer();
    bool told = false;
    modal::queueAnswer(Answer::action(kRight, [&](QDialog& d) {
        otherWorkstationTakesHim();
        dbConnection().ping();  // as the keep-alive does meanwhile
        QTest::qWait(50);  // nothing is told while the box is open
        EXPECT_FALSE(told) << "told over the open box";
        d.done(IDOK);
    }));
    modal::queueAnswer(Answer::action(kLost, [&](QDialog& d) {
        told = true;
        d.done(IDOK);
    }));
    answer(key());
    EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 60000));
    expectStudentGivenUp(2);
}

// The student is lost while Завершить waits for the runs' table another workstation holds: once
// the table is free the result is not stored and no try again is offered; the user is told.
TEST_F(StudentLostTest, ALossWhileTheRunsEndWaitsForItsTableIsToldOnceTheWaitIsOver)
{
    runWithOneAnswer();
    frame->show();  // its status bar speaks only when it is seen
    answering::setStatusDelayForTests(100);
    bool taken = false;
    // as otherWorkstationTakesHim, with nothing asked of the program's link, lent to the store
    const unsigned long link = dbConnection().serverThreadId();
    const std::string take = "GET_LOCK(" + sqlQuoted(studentLockName(pupil)) + ", 20)";
    {
        HeldTable held("kontr_rec");
        QTimer look;
        look.setInterval(50);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (taken || frame->statusBar()->currentMessage() != loadLangString(3431))
                return;
            taken = true;
            // the other workstation already waits for him when the link ends: the program's own
            // reconnect, at once, comes too late
            b = TestServer::instance().secondConnection();
            long long got = -1;
            std::thread waiting([&] { got = onB(take); });
            auto watch = TestServer::instance().secondConnection();
            for (int i = 0; i < 500; ++i) {
                mysqlpp::StoreQueryResult r =
                    watch->query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT GET_LOCK%'")
                        .store();
                if (!r.empty() && r[0][0].conv<long long>(0) > 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            TestServer::instance().killThread(link);
            waiting.join();
            EXPECT_EQ(got, 1);
            held.release();
        });
        modal::queueAnswer(Answer::result(kLost, IDOK));
        look.start();
        QTest::mouseClick(button(CControlFormView::kFinish), Qt::LeftButton);
        look.stop();
    }
    answering::setStatusDelayForTests(-1);
    EXPECT_TRUE(taken) << "the windows stood still while the result waited";
    EXPECT_EQ(modal::queuedAnswers(), 0);
    QTest::qWait(50);  // the main window ends the session from its loop
    expectStudentGivenUp();
}

namespace {

// The program itself as the workstation that runs the student, frozen (SIGSTOP) during the run
// while the server ends its link, as it does for a link silent past the idle limit.
class FrozenWorkstationTest : public SecondWorkstationTest {
protected:
    long long holder()
    {
        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT IS_USED_LOCK(" + sqlQuoted(studentLockName(pupil)) + ")").store();
        return r.empty() || r[0][0].is_null() ? 0 : r[0][0].conv<long long>(0);
    }
};

}  // namespace

// The student's session ends in the database as soon as the loss is found: the box that tells it
// stays unanswered until the test has seen the row ended.
TEST_F(FrozenWorkstationTest, AResumedWorkstationThatLostItsStudentSaysSoAndEndsHisSession)
{
    const QString go = vez.path(QStringLiteral("go"));
    auto a = vez.start(QStringLiteral("menu 32771\n"
                                      "answer 130 button 1\n"
                                      "menu 32830\n"
                                      "window 168 select 0 click 1\n"
                                      "report running\n"
                                      "answer %1 await file %2 click 1\n"
                                      "await file %2\n"
                                      "report after\n"
                                      "menu 32879\n"
                                      "answer box button 6\n")
                           .arg(QStringLiteral("теперь"), go));
    QElapsedTimer clock;
    clock.start();
    while (!vez::test::readTextFile(vez.path(QStringLiteral("a.report"))).contains("running") && clock.elapsed() < 120000)
        QTest::qWait(100);
    const long long aLink = holder();
    ASSERT_NE(aLink, 0) << "the program does not hold the student";
    ASSERT_EQ(count("kontr_rec WHERE is_deleted = 0"), 1)
        << "no run began: " << vez::test::readTextFile(vez.path(QStringLiteral("a.report"))).toStdString();

    ::kill(static_cast<pid_t>(a->processId()), SIGSTOP);
    TestServer::instance().killThread(static_cast<unsigned long>(aLink));
    auto b = TestServer::instance().secondConnection();
    ASSERT_EQ(b->query("SELECT GET_LOCK(" + sqlQuoted(studentLockName(pupil)) + ", 0)").store()[0][0].conv<int>(-1), 1);
    ::kill(static_cast<pid_t>(a->processId()), SIGCONT);

    // the program finds out by itself and ends the student's session there, its box still open
    const auto told = [this] {
        return vez::test::readTextFile(vez.path(QStringLiteral("a.report"))).contains("awaiting file");
    };
    clock.restart();
    while ((count(kSessionEnded) == 0 || !told()) && clock.elapsed() < 60000)
        QTest::qWait(100);
    RecordProperty("endedMs", static_cast<int>(clock.elapsed()));
    EXPECT_TRUE(told()) << "the loss was not told";
    EXPECT_EQ(count(kSessionEnded), 1) << "the session waits for the box";
    ASSERT_TRUE(vez::test::writeTextFile(go, QStringLiteral("go")));
    vez::test::ScriptedProgram::waitForEnd(*a, 120000);
    const QStringList report = vez.report();
    EXPECT_EQ(a->exitCode(), 0) << report.join('|').toStdString();
    EXPECT_TRUE(report.contains("after")) << report.join('|').toStdString();
    EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0 AND otwetow = 0"), 1) << "the run's result was stored";
    EXPECT_EQ(b->query("SELECT IS_USED_LOCK(" + sqlQuoted(studentLockName(pupil)) + ") = CONNECTION_ID()")
                  .store()[0][0]
                  .conv<int>(0),
              1)
        << "the other workstation lost the student";
}
