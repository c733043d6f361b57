#include "StudentFixture.h"

#include "data/PersonnelNumber.h"
#include "data/StudentLock.h"
#include "support/TcpProxy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace studtest;
using vez::test::CerrCapture;
using vez::test::TestServer;

// A is this program on the global connection; B, another workstation, is a plain connection.
class StudentLockDb : public StudentDbTest {
protected:
    void SetUp() override
    {
        StudentDbTest::SetUp();
        student = person(cp(u8"Иванов"), cp(u8"Иван"), cp(u8"Иванович"), kDriver);
        student.Pupil_ID = insert(student);
        b = TestServer::instance().secondConnection();
    }

    void TearDown() override
    {
        CStudentLock().unlock(student);
        b.reset();
        StudentDbTest::TearDown();
    }

    long long onB(const std::string& function, bool noWait = false)
    {
        mysqlpp::Query q = b->query();
        q << "SELECT " << function << "(" << mysqlpp::quote << studentLockName(student.Pupil_ID)
          << (noWait ? ", 0" : "") << ")";
        mysqlpp::StoreQueryResult r = q.store();
        return r[0][0].is_null() ? -1 : static_cast<long long>(r[0][0]);
    }

    bool freeOnB() { return onB("IS_FREE_LOCK") == 1; }

    long long connectionOf(mysqlpp::Connection& c)
    {
        return static_cast<long long>(c.query("SELECT CONNECTION_ID()").store()[0][0]);
    }

    CUserRec student;
    std::unique_ptr<mysqlpp::Connection> b;
};

TEST_F(StudentLockDb, TheNameCarriesDatabaseAndIdOnly)
{
    EXPECT_EQ(studentLockName(42), "vezdm_db:student:42");
}

TEST_F(StudentLockDb, OneWorkstationAtATime)
{
    CStudentLock a;
    EXPECT_FALSE(a.isLocked(student));
    EXPECT_TRUE(a.lock(student));
    EXPECT_TRUE(a.isLocked(student));  // not free, whoever holds it

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(onB("GET_LOCK", true), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(freeOnB());

    a.unlock(student);
    EXPECT_EQ(onB("GET_LOCK", true), 1);

    // now B holds it: A's lock answers false at once, and the list marks the student
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(a.lock(student));
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(1));
    EXPECT_TRUE(a.isLocked(student));
    a.unlock(student);  // releases nothing of B's
    EXPECT_FALSE(freeOnB());
    EXPECT_EQ(onB("RELEASE_LOCK"), 1);
}

TEST_F(StudentLockDb, OneUnlockFreesALockTakenTwice)
{
    CStudentLock first, second;
    EXPECT_TRUE(first.lock(student));
    EXPECT_TRUE(second.lock(student));
    first.unlock(student);
    EXPECT_TRUE(freeOnB());
}

TEST_F(StudentLockDb, ARenamedStudentStillReleases)
{
    CStudentLock a;
    EXPECT_TRUE(a.lock(student));
    CUserRec renamed = student;
    renamed.Name = cp(u8"Пётр");
    renamed.Patronymic = "O'Neil";
    ASSERT_EQ(updateStudent(renamed), 0);
    a.unlock(renamed);
    EXPECT_TRUE(freeOnB());
}

TEST_F(StudentLockDb, AReconnectionTakesTheLockAgain)
{
    CStudentLock a;
    ASSERT_TRUE(a.lock(student));
    const long long oldLink = connectionOf(*dbConnection().connection());
    killConnection(*b, oldLink);
    EXPECT_TRUE(freeOnB());  // the server dropped it with the link

    getPupilInn(student.Pupil_ID);  // any data call pings, and the client reconnects
    const long long newLink = connectionOf(*dbConnection().connection());
    ASSERT_NE(newLink, oldLink);
    EXPECT_EQ(onB("IS_USED_LOCK"), newLink);
    a.unlock(student);
    EXPECT_TRUE(freeOnB());
}

TEST_F(StudentLockDb, ALockTakenMeanwhileIsLostWithAnErrorLine)
{
    CStudentLock a;
    ASSERT_TRUE(a.lock(student));
    killConnection(*b, connectionOf(*dbConnection().connection()));
    ASSERT_EQ(onB("GET_LOCK", true), 1);
    {
        CerrCapture err;
        getPupilInn(student.Pupil_ID);
        EXPECT_EQ(err.errorLines(), 1) << err.text();
        EXPECT_NE(err.text().find("student " + std::to_string(student.Pupil_ID)), std::string::npos) << err.text();
    }
    a.unlock(student);
    EXPECT_EQ(onB("IS_USED_LOCK"), connectionOf(*b));
    // A no longer counts it as held: a new lock asks the server
    EXPECT_FALSE(a.lock(student));
    EXPECT_EQ(onB("RELEASE_LOCK"), 1);
}

TEST_F(StudentLockDb, NoStatementForIdZeroOrWithoutServer)
{
    CStudentLock a;
    CheckCounter counter;
    counter.install();
    CUserRec nobody = student;
    nobody.Pupil_ID = 0;
    {
        CerrCapture err;
        EXPECT_TRUE(a.isLocked(nobody));
        EXPECT_FALSE(a.lock(nobody));
        a.unlock(nobody);
        EXPECT_EQ(counter.calls, 0);
        EXPECT_EQ(err.errorLines(), 0);
    }

    b.reset();
    TestServer::instance().stop();
    {
        CerrCapture err;
        EXPECT_TRUE(a.isLocked(student));
        EXPECT_FALSE(a.lock(student));
        a.unlock(student);
        EXPECT_EQ(counter.calls, 3);  // one connection check each, then no statement
        EXPECT_EQ(err.errorLines(), 0) << err.text();
    }
    TestServer::instance().start();
    TestServer::instance().connectGlobal();
    b = TestServer::instance().secondConnection();
    EXPECT_TRUE(freeOnB());
}

// A closed link's thread may still hold the lock when the new link asks for it again: the lock
// must be taken again every time, and never be free for another workstation to take.
TEST_F(StudentLockDb, ManyCloseAndReconnectCyclesKeepTheLock)
{
    CStudentLock a;
    ASSERT_TRUE(a.lock(student));
    CerrCapture err;
    int lost = 0;
    for (int cycle = 0; cycle < 300 && lost == 0; ++cycle) {
        ASSERT_EQ(connectDb(dbConnection()), 0);
        const long long holder = onB("IS_USED_LOCK");
        if (holder != static_cast<long long>(dbConnection().serverThreadId()) || onB("GET_LOCK", true) != 0) {
            ADD_FAILURE() << "cycle " << cycle << ": held by " << holder;
            ++lost;
        }
    }
    EXPECT_EQ(err.errorLines(), 0) << err.text();
}

// A network cut: the client's side of the link is gone while the server thread lives on with the
// lock. The new link ends that thread and holds the lock at once; only another workstation that
// was already waiting for the lock wins it, and then the student is dropped here.
TEST_F(StudentLockDb, ANetworkCutKeepsTheLockAtThisWorkstation)
{
    for (const bool otherWaits : {false, true}) {
        SCOPED_TRACE(otherWaits ? "another workstation waits for the lock" : "nobody else waits");
        vez::test::TcpProxy proxy(TestServer::instance().port());
        TestServer::instance().connectGlobal(proxy.port());
        CStudentLock a;
        ASSERT_TRUE(a.lock(student));
        const long long oldLink = static_cast<long long>(dbConnection().serverThreadId());

        auto c = TestServer::instance().secondConnection();
        const long long cLink = connectionOf(*c);
        std::thread waiter;
        long long waited = -1;
        if (otherWaits) {
            waiter = std::thread([&] {
                mysqlpp::Query q = c->query();
                q << "SELECT GET_LOCK(" << mysqlpp::quote << studentLockName(student.Pupil_ID) << ", 20)";
                waited = static_cast<long long>(q.store()[0][0]);
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (number("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(cLink) +
                          " AND INFO LIKE 'SELECT GET_LOCK%'") != 1 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }

        proxy.cutClients();
        CerrCapture err;
        const auto start = std::chrono::steady_clock::now();
        getPupilInn(student.Pupil_ID);  // the ping finds the link gone and the client reconnects
        const long long newLink = static_cast<long long>(dbConnection().serverThreadId());
        ASSERT_NE(newLink, oldLink);
        if (!otherWaits) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
            EXPECT_EQ(err.errorLines(), 0) << err.text();
            EXPECT_EQ(onB("IS_USED_LOCK"), newLink);
            EXPECT_EQ(onB("GET_LOCK", true), 0);
            a.unlock(student);
            EXPECT_TRUE(freeOnB());
        } else {
            waiter.join();
            EXPECT_EQ(waited, 1);
            EXPECT_EQ(err.errorLines(), 1) << err.text();
            EXPECT_EQ(onB("IS_USED_LOCK"), cLink);
            EXPECT_FALSE(a.lock(student));  // dropped here: a new lock asks the server
            a.unlock(student);
            EXPECT_EQ(onB("IS_USED_LOCK"), cLink);
        }
    }
    TestServer::instance().connectGlobal();
}

// Another workstation asks for the lock without waiting, again and again, while the link of this
// one is cut over and over: the lock passes from the killed thread to the new link directly and is
// never free for the other to take.
TEST_F(StudentLockDb, AWorkstationTryingContinuouslyNeverTakesTheStudentAcrossCuts)
{
    vez::test::TcpProxy proxy(TestServer::instance().port());
    TestServer::instance().connectGlobal(proxy.port());
    CStudentLock a;
    ASSERT_TRUE(a.lock(student));

    auto c = TestServer::instance().secondConnection();
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::atomic<int> tries{0};
    std::thread contender([&] {
        while (!stop && taken == 0) {
            mysqlpp::Query q = c->query();
            q << "SELECT GET_LOCK(" << mysqlpp::quote << studentLockName(student.Pupil_ID) << ", 0)";
            if (static_cast<long long>(q.store()[0][0]) == 1)
                ++taken;
            ++tries;
        }
    });
    CerrCapture err;
    int cuts = 0;
    for (; cuts < 40 && taken == 0; ++cuts) {
        const long long oldLink = static_cast<long long>(dbConnection().serverThreadId());
        proxy.cutClients();
        getPupilInn(student.Pupil_ID);  // the ping finds the link gone and the client reconnects
        ASSERT_NE(static_cast<long long>(dbConnection().serverThreadId()), oldLink);
    }
    stop = true;
    contender.join();
    EXPECT_EQ(taken, 0) << "taken by the other workstation after " << cuts << " cuts";
    EXPECT_GT(tries, cuts) << "the other workstation kept asking";
    EXPECT_EQ(onB("IS_USED_LOCK"), static_cast<long long>(dbConnection().serverThreadId()));
    EXPECT_EQ(err.errorLines(), 0) << err.text();
    c.reset();
    a.unlock(student);
    TestServer::instance().connectGlobal();
}

// Thread ids start again at every server start, so the first link after a restart may get the id
// its workstation had before: that new link must take the held lock again all the same.
TEST_F(StudentLockDb, ANewLinkWithTheOldThreadIdTakesTheLockAgain)
{
    TestServer& server = TestServer::instance();
    // a fresh server run in which this program's link is the first one
    b.reset();
    dbConnection().close();
    server.stop();
    server.start();
    server.connectGlobal();
    const unsigned long first = dbConnection().serverThreadId();
    int heard = 0;
    const int token = dbConnection().addReconnectListener([&] { ++heard; });

    CStudentLock a;
    ASSERT_TRUE(a.lock(student));
    b = server.secondConnection();
    ASSERT_EQ(onB("IS_USED_LOCK"), static_cast<long long>(first));
    b.reset();

    server.stop();
    server.start();
    CerrCapture err;
    getPupilInn(student.Pupil_ID);  // the data call's ping finds the link gone and the client reconnects
    ASSERT_EQ(dbConnection().serverThreadId(), first) << "the new link did not get the old id";
    EXPECT_EQ(heard, 1) << "the new link was not announced";
    b = server.secondConnection();
    EXPECT_EQ(onB("IS_USED_LOCK"), static_cast<long long>(first)) << "the student's lock is free";
    EXPECT_EQ(onB("GET_LOCK", true), 0);
    EXPECT_EQ(err.errorLines(), 0) << err.text();
    // the next pings of the same link announce nothing more
    EXPECT_TRUE(dbConnection().ping());
    EXPECT_TRUE(dbConnection().ping());
    EXPECT_EQ(heard, 1);
    dbConnection().removeReconnectListener(token);
}
