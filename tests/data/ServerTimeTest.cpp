/*
 * Checks that getServerTime returns the database server's clock even when the local clock is fixed
 * elsewhere. Without a connection, or with its server stopped, it must fall back to the local
 * clock, write exactly one error line and not throw.
 */
#include "data/DataCall.h"
#include "data/ServerTime.h"
#include "support/TestServer.h"

#include <ctime>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

class ServerTimeTest : public DbTest {
protected:
    // The order matters: the server must run before reconnecting, and the timestamp reset needs a
    // live connection.
    void TearDown() override
    {
        setLocalClock({});
        TestServer& s = TestServer::instance();
        if (!s.running())
            s.start();
        if (!dbConnection().ping())
            s.connectGlobal();
        execStatement("SET timestamp = DEFAULT");
        DbTest::TearDown();
    }
};

TEST_F(ServerTimeTest, ReadsTheServersClock)
{
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = getServerTime();
    const std::int64_t after = std::time(nullptr);
    EXPECT_GE(now, before - 2);
    EXPECT_LE(now, after + 2);

    execStatement("SET timestamp = 1893456000");  // the server's clock, not ours
    // Because the local clock reads 5, a result equal to the server timestamp shows that the
    // server was asked.
    setLocalClock([] { return std::int64_t(5); });
    CerrCapture err;
    EXPECT_EQ(getServerTime(), 1893456000);
    EXPECT_EQ(err.errorLines(), 0);
}

TEST_F(ServerTimeTest, FallsBackToTheLocalClockWithOneErrorLine)
{
    setLocalClock([] { return std::int64_t(1234567); });
    {
        dbConnection().close();  // no connection object at all
        CerrCapture err;
        EXPECT_EQ(getServerTime(), 1234567);
        EXPECT_EQ(err.errorLines(), 1) << err.text();
    }
    TestServer::instance().connectGlobal();
    TestServer::instance().stop();  // a connection whose server is gone
    {
        CerrCapture err;
        std::int64_t t = 0;
        EXPECT_NO_THROW(t = getServerTime());
        EXPECT_EQ(t, 1234567);
        EXPECT_EQ(err.errorLines(), 1) << err.text();
    }
}
