#include "data/ConnectionLending.h"
#include "data/DataCall.h"
#include "data/SettingsStore.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <future>
#include <stdexcept>
#include <thread>

using vez::test::DbTest;

namespace {

long long sessionQuestions()
{
    mysqlpp::StoreQueryResult r = dbConnection().query("SHOW SESSION STATUS LIKE 'Questions'").store();
    return std::stoll(std::string(r[0][1].data(), r[0][1].length()));
}

}  // namespace

class ConnectionLendingTest : public DbTest {};

// While a worker holds the connection, calls on this thread fail at once: no statement, no ping,
// no connection check; the worker's link sees nothing of them.
TEST_F(ConnectionLendingTest, OtherThreadsFailWithoutTouchingTheConnection)
{
    int checks = 0;
    DataHooks hooks;
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return true;
    };
    installDataHooks(hooks);
    ASSERT_EQ(setKeyInt(7, "lending_marker"), 0);

    std::promise<long long> before;
    std::promise<void> callsDone;
    std::promise<long long> after;
    int bodies = 0;
    {
        CConnectionLending lending;
        std::thread worker([&] {
            CConnectionLending::Borrower borrow(lending);
            before.set_value(sessionQuestions());
            callsDone.get_future().wait();
            after.set_value(sessionQuestions());
        });
        const long long q1 = before.get_future().get();
        EXPECT_TRUE(connectionLentAway());
        EXPECT_EQ(checkedCall([&] { return ++bodies, 0; }), RC_NO_CONNECTION);
        EXPECT_EQ(quickCall([&] { return ++bodies, 0; }), RC_NO_CONNECTION);
        EXPECT_EQ(storeCall([&] { return ++bodies, 0; }), RC_NO_CONNECTION);
        EXPECT_EQ(getKeyInt("lending_marker"), 0);
        EXPECT_EQ(setKeyInt(9, "lending_marker"), RC_NO_CONNECTION);
        EXPECT_FALSE(dbConnection().ping());
        EXPECT_THROW(dbConnection().query("SELECT 1"), mysqlpp::ConnectionFailed);
        callsDone.set_value();
        const long long q2 = after.get_future().get();
        worker.join();
        EXPECT_EQ(q2, q1 + 1) << "only the worker's own statement reached the server";
    }
    EXPECT_EQ(bodies, 0);
    EXPECT_EQ(checks, 0);

    // given back: this thread works again and nothing was written meanwhile
    EXPECT_FALSE(connectionLent());
    EXPECT_EQ(getKeyInt("lending_marker"), 7);
}

// Between the lending and the borrower's arrival nobody may use it; one lending at a time.
TEST_F(ConnectionLendingTest, LentBeforeTheBorrowerArrivesAndOnlyOnce)
{
    CConnectionLending lending;
    EXPECT_TRUE(connectionLentAway());
    EXPECT_EQ(quickCall([] { return 0; }), RC_NO_CONNECTION);
    EXPECT_THROW(CConnectionLending second, std::logic_error);
    std::thread worker([&] {
        CConnectionLending::Borrower borrow(lending);
        EXPECT_FALSE(connectionLentAway());
        EXPECT_TRUE(dbConnection().ping());
    });
    worker.join();
    EXPECT_TRUE(connectionLentAway()) << "still lent until the lending ends";
}
