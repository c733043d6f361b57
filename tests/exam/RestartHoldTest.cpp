// A restart of the database server frees no student whose workstation is alive: in the server's
// first minute another workstation cannot sign him in, and his own workstation takes his lock back
// within seconds of the server's return. Two programs against one real server: this test's
// program signs the student in, the server restarts, and the program itself (a second process)
// tries to sign him in before the first is back.

#include "SecondWorkstationFixture.h"

#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "shell/DbReconnect.h"
#include "shell/MainMenu.h"
#include "support_qt/MenuChoice.h"

#include <mysql++.h>

#include <QElapsedTimer>
#include <QTest>

using namespace examtest;
using vez::test::TestServer;

namespace {

class RestartHoldTest : public SecondWorkstationTest {
protected:
    void SetUp() override
    {
        SecondWorkstationTest::SetUp();
        installSessionDataHooks();
        startConnectionKeepAlive();
    }
    void TearDown() override
    {
        CUserRec s;
        s.Pupil_ID = pupil;
        CStudentLock().unlock(s);
        VEZAdmin::getInstance().closeSession();
        ExamTest::TearDown();
    }

    // The server thread holding the student's lock, seen from another link; 0 when free.
    long long holder()
    {
        auto other = TestServer::instance().secondConnection();
        mysqlpp::StoreQueryResult r =
            other->query("SELECT IS_USED_LOCK(" + sqlQuoted(studentLockName(pupil)) + ")").store();
        return r.empty() || r[0][0].is_null() ? 0 : r[0][0].conv<long long>(0);
    }
};

}  // namespace

TEST_F(RestartHoldTest, AnotherWorkstationCannotSignInTheStudentRightAfterARestart)
{
    // this workstation signs him in from its menu
    modal::queueAnswer(Answer::button(QStringLiteral("130"), IDOK));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
    ASSERT_TRUE(VEZAdmin::getInstance().hasSession());
    ASSERT_EQ(holder(), static_cast<long long>(dbConnection().serverThreadId()));

    TestServer::instance().stop();
    TestServer::instance().start();
    EXPECT_EQ(holder(), 0) << "the lock survived the restart";

    // The other program starts and tries while this one is held up (its loop does not run): the
    // lock is free, the open session keeps the student. Then it leaves.
    auto other = vez.start(QStringLiteral("menu 32771\n"
                                          "answer 130 click 1 click 2\n"
                                          "answer %1 button 1\n"
                                          "report refused\n"
                                          "menu 32879\n"
                                          "answer box button 6\n")
                               .arg(QStringLiteral("Повторите")));
    vez::test::ScriptedProgram::waitForEnd(*other, 180000);
    const QStringList report = vez.report();
    EXPECT_TRUE(report.contains("refused")) << report.join('|').toStdString();
    EXPECT_EQ(count("time_rec WHERE man_id = " + std::to_string(pupil)), 1) << "the other program opened a session";

    // this workstation takes the lock back by itself within seconds
    QElapsedTimer clock;
    clock.start();
    // (waited for, not timed: a loaded machine takes longer)
    while (holder() == 0 && clock.elapsed() < 120000)
        QTest::qWait(100);
    RecordProperty("takenBackMs", static_cast<int>(clock.elapsed()));
    EXPECT_EQ(holder(), static_cast<long long>(dbConnection().serverThreadId()));
    EXPECT_TRUE(VEZAdmin::getInstance().hasSession());
    EXPECT_FALSE(VEZAdmin::getInstance().studentLost());

    // held again, the lock refuses the other workstation as before
    auto b = TestServer::instance().secondConnection();
    EXPECT_EQ(b->query("SELECT GET_LOCK(" + sqlQuoted(studentLockName(pupil)) + ", 0)").store()[0][0].conv<int>(-1), 0);
}
