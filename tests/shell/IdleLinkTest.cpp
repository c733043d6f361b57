// A student's lock lives with the link that took it: a workstation that stops answering loses it
// within the links' idle limit, a living one keeps it however long its user is idle.

#include "ShellDbFixture.h"

#include "data/DataCall.h"
#include "data/StudentLock.h"

#include <mysql++.h>

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned kShortLimit = 2;
constexpr int kPupil = 900001;

class IdleLinkTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        setDbIdleLimitSeconds(kShortLimit);
        vez::test::TestServer::instance().connectGlobal();
        startConnectionKeepAlive();
    }
    void TearDown() override
    {
        CUserRec r;
        r.Pupil_ID = kPupil;
        CStudentLock().unlock(r);
        setDbIdleLimitSeconds(0);
        vez::test::TestServer::instance().connectGlobal();
        startConnectionKeepAlive();
        ShellDbTest::TearDown();
    }

    // The server thread holding the lock, 0 when it is free.
    static long long holder()
    {
        auto other = vez::test::TestServer::instance().secondConnection();
        mysqlpp::Query q = other->query();
        q << "SELECT IS_USED_LOCK(" << mysqlpp::quote << studentLockName(kPupil) << ")";
        const mysqlpp::StoreQueryResult r = q.store();
        return r.empty() || r[0][0].is_null() ? 0 : r[0][0].conv<long long>(0);
    }
};

}  // namespace

TEST_F(IdleLinkTest, AFrozenWorkstationLosesTheLockWithinTheLimit)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // a workstation of its own: its link as the program makes it, the lock taken, then idle
        CDbConnection link;
        bool held = false;
        try {
            held = connectDb(link) == 0 &&
                   link.query("SELECT GET_LOCK(" + sqlQuoted(studentLockName(kPupil)) + ", 0)").store()[0][0].conv<int>(0) == 1;
        } catch (const mysqlpp::Exception&) {
        }
        const char answer = held ? '1' : '0';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char answer = 0;
    const bool told = ::poll(&p, 1, 10000) > 0 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGSTOP);  // frozen as by a hung program or a pulled cable: its socket stays open
    QElapsedTimer clock;
    clock.start();
    if (told && answer == '1') {
        EXPECT_NE(holder(), 0);
        // (a loaded machine's server ends the link late)
        while (holder() != 0 && clock.elapsed() < (kShortLimit + 60) * 1000)
            QTest::qWait(100);
        EXPECT_EQ(holder(), 0) << "the frozen workstation still holds the lock after " << clock.elapsed() << " ms";
    } else {
        ADD_FAILURE() << "the workstation could not take the lock";
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // once free, this workstation may take it
    CUserRec r;
    r.Pupil_ID = kPupil;
    EXPECT_TRUE(CStudentLock().lock(r));
}

TEST_F(IdleLinkTest, ALivingIdleWorkstationKeepsTheLockPastTheLimit)
{
    CUserRec r;
    r.Pupil_ID = kPupil;
    ASSERT_TRUE(CStudentLock().lock(r));
    const unsigned long thread = dbConnection().serverThreadId();
    // the user only reads: nothing but the program's own loop runs, past the limit, and nothing
    // ends the link
    QTest::qWait(static_cast<int>(kShortLimit * 2500));
    EXPECT_EQ(holder(), static_cast<long long>(thread));
    EXPECT_EQ(dbConnection().serverThreadId(), thread) << "the link was ended and made again";
}
