// The program's link to the server killed, or the server stopped, while a ticket's questions load:
// what the failed link did not read is read again on the new one and the run opens at its first
// question; a link that keeps failing is told to the student, and the run, never shown, costs him
// no attempt and leaves no row that reads as a run taken (once the server is back, if not before). A student taken by another workstation meanwhile is given up
// as soon as the load has ended, his session ended in the database before anything is shown.

#include "ExamFixture.h"

#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "shell/DbReconnect.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using namespace examtest;
using vez::test::TestServer;

namespace {

const QString kLinkFailedText = QStringLiteral("связь с сервером базы данных прервалась");
const QString kLostText = QStringLiteral("теперь работает на другом рабочем месте");
const std::string kRunSessionEnded = "time_rec WHERE tcon BETWEEN tnach AND UNIX_TIMESTAMP()";

class RunLoadLinkTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        installSessionDataHooks();
        // an attestation whose attempts are counted
        ASSERT_EQ(setKeyInt(1, "is_attest_lim"), 0);
        ASSERT_EQ(setKeyInt(3, "attest_attempts"), 0);
        loadKeyValues();
        rows = makeTicket(kQuestions, kQuestions);
    }
    void TearDown() override
    {
        dbConnection().setRoundTripObserver(nullptr);
        joinKiller();
        b.reset();
        CUserRec s;
        s.Pupil_ID = pupil;
        CStudentLock().unlock(s);
        VEZAdmin::getInstance().closeSession();
        ExamTest::TearDown();
    }

    // Kills the program's link while the load's nth item read runs (every one from the nth on
    // when `every`): the table held from another connection keeps the read waiting on the server
    // until the kill; then, when given, runs `also` there (the first time).
    void killAtRead(int nth, bool every, std::function<void()> also = {}, bool stopServer = false)
    {
        b = TestServer::instance().secondConnection();
        const std::thread::id windows = std::this_thread::get_id();
        dbConnection().setRoundTripObserver([this, nth, every, also, stopServer, windows](const char* statement) {
            if (std::this_thread::get_id() == windows)
                return;
            if (!statement) {
                // the worker's ping after the kill (its reconnection) waits for what `also` does
                for (int i = 0; i < 6000 && killed && !alsoDone; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
            // the item rows are read aside, on a stream (no text seen here) or naming their table
            if (*statement && !std::strstr(statement, "file_data"))
                return;
            const int n = ++reads;
            if (n < nth || (n > nth && !every))
                return;
            const unsigned long link = dbConnection().serverThreadId();
            joinKiller();
            killed = true;
            alsoDone = !also;
            b->query("LOCK TABLES file_info WRITE, file_data WRITE").execute();
            if (stopServer) {
                // the server itself stops under the waiting read
                killer = std::thread([this] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    TestServer::instance().stop();
                    alsoDone = true;
                });
                return;
            }
            killer = std::thread([this, link, also, first = n == nth] {
                try {
                    // the read has reached the server and waits for the table
                    auto watcher = TestServer::instance().secondConnection();
                    const std::string waits = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                              std::to_string(link) + " AND COMMAND = 'Query'";
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (watcher->query(waits).store()[0][0].conv<int>(0) == 0 &&
                           std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    TestServer::instance().killThread(link);
                } catch (const mysqlpp::Exception&) {
                    // a link that went already
                }
                if (also && first)
                    also();
                alsoDone = true;
                b->query("UNLOCK TABLES").execute();
            });
        });
    }

    void joinKiller()
    {
        if (killer.joinable())
            killer.join();
    }

    int attempts() { return CSession::getAttemptCount(rows.ticket, pupil); }

    static constexpr int kQuestions = 8;
    sesstest::TicketRows rows;
    std::atomic<int> reads{0};
    std::atomic<bool> killed{false};
    std::atomic<bool> alsoDone{false};
    std::unique_ptr<mysqlpp::Connection> b;
    std::thread killer;
};

}  // namespace

// Killed once, at the 3rd item read: the run opens at its first question with all its questions,
// and no question is called missing.
TEST_F(RunLoadLinkTest, AReadTheKilledLinkFailedIsReadAgainOnTheNewLink)
{
    killAtRead(3, false);
    ASSERT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
    dbConnection().setRoundTripObserver(nullptr);
    joinKiller();
    ASSERT_GE(reads.load(), 3);
    flush();
    ASSERT_FALSE(window.isNull()) << "the run was refused";
    EXPECT_EQ(form().getQuestionCount(), kQuestions);
    EXPECT_EQ(form().current, 0);
    EXPECT_EQ(key(), "1");
    EXPECT_EQ(attempts(), 1) << "a run that was shown is an attempt";
    EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0"), 1);
}

// The link fails every read from the 2nd on, the new one too: the student is told the link failed
// (not that a question is missing), the attempt is given back and no run reads as taken.
TEST_F(RunLoadLinkTest, ALinkThatKeepsFailingIsToldAndCostsNoAttempt)
{
    killAtRead(2, true);
    QString told;
    modal::queueAnswer(Answer::action(kLinkFailedText, [&](QDialog& d) {
        told = QStringLiteral("link");
        d.done(IDOK);
    }));
    open(kRunKindAttestation, rows.ticket);
    dbConnection().setRoundTripObserver(nullptr);
    joinKiller();
    flush();
    EXPECT_EQ(told, QStringLiteral("link"));
    EXPECT_TRUE(window.isNull()) << "a run opened without its questions";
    EXPECT_EQ(attempts(), 0) << "the server's failure cost the student an attempt";
    EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0"), 0) << "a run never shown reads as taken";
    EXPECT_TRUE(VEZAdmin::getInstance().hasSession()) << "the student may start the ticket again";
}

// The link killed during the load and the student taken by another workstation meanwhile: his
// session is ended in the database before the word is shown (the load over), and the run ends
// cleanly: no window, no session, nothing stored for him.
TEST_F(RunLoadLinkTest, AStudentTakenDuringTheLoadIsGivenUpAsSoonAsTheLoadEnds)
{
    CUserRec s;
    s.Pupil_ID = pupil;
    ASSERT_TRUE(CStudentLock().lock(s));
    const std::string lockName = sqlQuoted(studentLockName(pupil));
    killAtRead(3, false, [this, lockName] { b->query("SELECT GET_LOCK(" + lockName + ", 60)").store(); });
    long long endedWhenTold = -1;
    modal::queueAnswer(Answer::action(kLostText, [&](QDialog& d) {
        endedWhenTold = count(kRunSessionEnded);
        d.done(IDOK);
    }));
    // the error log while the run starts
    std::ostringstream said;
    std::streambuf* errorLog = std::cerr.rdbuf(said.rdbuf());
    open(kRunKindControl, rows.ticket);
    dbConnection().setRoundTripObserver(nullptr);
    joinKiller();
    std::cerr.rdbuf(errorLog);
    EXPECT_EQ(said.str().find("in use by another thread"), std::string::npos)
        << "the session's end was tried on the lent connection:\n" << said.str();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return endedWhenTold != -1 && window.isNull() && !VEZAdmin::getInstance().hasSession(); }, 60000))
        << "the loss was not told and the run not ended";
    flush();
    EXPECT_EQ(endedWhenTold, 1) << "the session was not ended in the database when the load ended";
    EXPECT_TRUE(window.isNull()) << "the run's window stays open";
    EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
    EXPECT_EQ(count(kRunSessionEnded), 1);
    EXPECT_EQ(count("wopr_rec"), 0);
    EXPECT_EQ(b->query("SELECT IS_USED_LOCK(" + lockName + ") = CONNECTION_ID()").store()[0][0].conv<int>(0), 1)
        << "the other workstation lost the student";
}

// The same loss during an attestation's load: no question was ever shown, so the run is not his
// and neither is the attempt; nothing reads as a run taken.
TEST_F(RunLoadLinkTest, AStudentTakenDuringTheLoadKeepsHisAttemptAndLeavesNoRun)
{
    CUserRec s;
    s.Pupil_ID = pupil;
    ASSERT_TRUE(CStudentLock().lock(s));
    const std::string lockName = sqlQuoted(studentLockName(pupil));
    killAtRead(3, false, [this, lockName] { b->query("SELECT GET_LOCK(" + lockName + ", 5)").store(); });
    modal::queueAnswer(Answer::result(kLostText, IDOK));
    open(kRunKindAttestation, rows.ticket);
    dbConnection().setRoundTripObserver(nullptr);
    joinKiller();
    QTest::qWait(100);
    flush();
    EXPECT_TRUE(window.isNull()) << "the run's window stays open";
    EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
    EXPECT_EQ(count(kRunSessionEnded), 1);
    EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0"), 0) << "a run never shown reads as taken";
    EXPECT_EQ(attempts(), 0) << "a run never shown cost the student an attempt";
}

// The server itself stopped under the load's reads and started again only once the student was
// told the link failed: then nothing of the run is his, neither the attempt nor a run that reads
// as taken, whether he starts the ticket again or ends his session.
TEST_F(RunLoadLinkTest, AServerStoppedDuringTheLoadCostsNothingOnceItIsBack)
{
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "the ticket started again" : "the session ended");
        reads = 0;
        killed = false;
        killAtRead(2, false, {}, true);
        bool told = false;
        modal::queueAnswer(Answer::action(kLinkFailedText, [&](QDialog& d) {
            told = true;
            TestServer::instance().start();
            d.done(IDOK);
        }));
        open(kRunKindAttestation, rows.ticket);
        dbConnection().setRoundTripObserver(nullptr);
        joinKiller();
        modal::takeUnusedAnswers();
        flush();
        TestServer::instance().start();
        b = TestServer::instance().secondConnection();
        ASSERT_TRUE(told);
        ASSERT_TRUE(window.isNull()) << "a run opened without its questions";
        if (again) {
            // the attestation chosen again in the same session
            VEZAdmin& a = VEZAdmin::getInstance();
            ASSERT_EQ(a.startAssesment(kRunKindAttestation), 0);
            ASSERT_EQ(a.beginCard(rows.ticket), 0);
            window = qobject_cast<CControlFrame*>(getDocTemplate(doctemplate::Examination)->openDocumentFile());
            ASSERT_FALSE(window.isNull());
            flush();
            EXPECT_EQ(attempts(), 1) << "the failed load's attempt counts too";
            EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0"), 1) << "the failed load's run reads as taken";
            for (int i = 0; i < 3; ++i)
                modal::queueAnswer(Answer::result(QStringLiteral("*"), IDOK));
            form().OnFinish();
            modal::takeUnusedAnswers();
            flush();
        } else {
            VEZAdmin::getInstance().closeSession();
            EXPECT_EQ(attempts(), 0) << "the failed load cost the student an attempt";
            EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0"), 0) << "the failed load's run reads as taken";
        }
        VEZAdmin::getInstance().closeSession();
        execStatement("DELETE FROM kontr_rec");
        CSession::setAttemptCount(rows.ticket, pupil, 0);
    }
}
