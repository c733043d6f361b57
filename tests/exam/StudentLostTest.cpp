// A workstation that lost its student to another one says so and stops his run: the run's window
// learns it at once (the program's own keep-alive) or at its next store at the latest, tells the
// user, stores nothing more (what was stored stays), and the session ends.

#include "ExamFixture.h"

#include "data/StudentLock.h"
#include "shell/DbReconnect.h"

#include <mysql++.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

using namespace examtest;
using vez::test::TestServer;

namespace {

const QString kLost = QStringLiteral("теперь работает на другом рабочем месте");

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
        flush();
        EXPECT_TRUE(window.isNull()) << "the run's window stays open";
        EXPECT_EQ(count("wopr_rec"), stored) << "an answer was stored after the loss";
        EXPECT_EQ(count("kontr_rec WHERE otwetow = 0 AND is_deleted = 0"), 1) << "the run's result was stored";
        EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
        EXPECT_EQ(count("time_rec WHERE tcon <> tnach + 3600"), 1) << "the session row was not ended";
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
    QTest::qWait(50);  // the main window ends the session from its loop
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
    while (!told && clock.elapsed() < 10000)
        QTest::qWait(50);
    ASSERT_TRUE(told) << "nothing told after " << clock.elapsed() << " ms";
    EXPECT_LT(clock.elapsed(), 5000);
    QTest::qWait(50);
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
        QTest::qWait(50);
        EXPECT_FALSE(told) << "told over the open box";
        d.done(IDOK);
    }));
    modal::queueAnswer(Answer::action(kLost, [&](QDialog& d) {
        told = true;
        d.done(IDOK);
    }));
    answer(key());
    QTest::qWait(100);
    EXPECT_TRUE(told);
    expectStudentGivenUp(2);
}
