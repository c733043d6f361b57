/*
 * Exercises the global database connection holder and the call wrappers around it against a live
 * test server, stopping and restarting that server to make failures happen. Every fixture derives
 * from DbTest, and tests that change the settings or break the link call connectGlobal at the end
 * so later tests find the holder connected again. The settings tests show setDbSettings takes
 * effect once between disconnects. The shape tests contrast checkedCall, which calls the
 * checkDbConnection hook and logs, with quickCall, which on a stopped server does neither.
 * Transaction tests show nested CDbTransaction scopes joining the outermost one, and
 * FailureKindTest sorts library exceptions into link, busy and refused kinds.
 */
#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "support/TcpProxy.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

namespace {

// Points the settings at a port where nothing listens.
CDBServerRec deadServer()
{
    // deadServer fills every field, so one setDbSettings call replaces the whole record;
    // WrongPasswordIsAnErrorNotACrash reuses it and only swaps in the real port and a wrong
    // password.
    CDBServerRec rec;
    rec.database = "vezdm_db";
    rec.user = "rlpht";
    rec.password = "fendak";
    rec.server = "127.0.0.1";
    rec.port = 1;  // privileged and unused: refused at once
    return rec;
}

// A failed call never sets n, so countRows returns -1; a broken read is then not mistaken for an
// empty table. The table name is pasted unquoted and must be a plain identifier.
int countRows(const std::string& table)
{
    int n = -1;
    checkedCall([&] {
        mysqlpp::StoreQueryResult r = dbConnection().query("SELECT COUNT(*) FROM " + table).store();
        // The single COUNT(*) field is converted to int through the library's field conversion.
        n = r[0][0];
        return 0;
    });
    return n;
}

}  // namespace

class ConnectionTest : public DbTest {};

TEST_F(ConnectionTest, SettingsAreReadOnlyOnceSetAndUntilDisconnect)
{
    // Settings are accepted only on a disconnected holder. After the disconnect, getDbSettings
    // returns 60 and leaves the record it was given as it was, as the next two checks show.
    disconnectDb(dbConnection());
    CDBServerRec untouched;
    untouched.server = "keep";
    EXPECT_EQ(getDbSettings(untouched), 60);
    EXPECT_EQ(untouched.server, "keep");

    // Two setDbSettings calls in a row: the second is ignored, so getDbSettings still reports
    // "first".
    CDBServerRec first = deadServer();
    first.server = "first";
    setDbSettings(first);
    CDBServerRec second = deadServer();
    second.server = "second";
    setDbSettings(second);
    CDBServerRec got;
    ASSERT_EQ(getDbSettings(got), 0);
    EXPECT_EQ(got.server, "first");

    // Another disconnect reopens the settings. The port of 1 coming back shows the whole record
    // was taken, not only the server name.
    disconnectDb(dbConnection());
    setDbSettings(second);
    ASSERT_EQ(getDbSettings(got), 0);
    EXPECT_EQ(got.server, "second");
    EXPECT_EQ(got.port, 1);

    // Reconnects the shared holder to the test server so the next test does not inherit the
    // settings left here.
    TestServer::instance().connectGlobal();
}

TEST_F(ConnectionTest, ConnectToNothingGivesAClearCodeAndOneErrorLine)
{
    disconnectDb(dbConnection());
    setDbSettings(deadServer());
    int rc;
    {
        CerrCapture err;
        rc = connectDb(dbConnection());
        // Only when connectDb returns 10 must exactly one error line be written; a result of 60 is
        // accepted without looking at the log.
        if (rc == 10) {
            EXPECT_EQ(err.errorLines(), 1) << err.text();
        }
    }
    EXPECT_TRUE(rc == 10 || rc == 60) << rc;
    // A failed connect leaves the holder closed: ping fails and isConnected reports 0.
    EXPECT_FALSE(dbConnection().ping());
    EXPECT_EQ(dbConnection().isConnected(), 0);

    // the server is back: the same holder connects
    setDbServer("127.0.0.1");
    // The port goes straight into the settings singleton after setDbServer. The same holder then
    // connects and marks the settings valid, so a failed attempt never spoils it.
    CDbSettings::getInstance().port = TestServer::instance().port();
    EXPECT_EQ(connectDb(dbConnection()), 0);
    EXPECT_TRUE(CDbSettings::getInstance().valid);
    EXPECT_TRUE(dbConnection().ping());
    EXPECT_EQ(isDbConnected(dbConnection()), 1);
}

TEST_F(ConnectionTest, WrongPasswordIsAnErrorNotACrash)
{
    disconnectDb(dbConnection());
    CDBServerRec rec = deadServer();
    // The real server's port with a wrong password makes the failure come from the login, not from
    // an unreachable host.
    rec.port = TestServer::instance().port();
    rec.password = "not the password";
    setDbSettings(rec);
    CerrCapture err;
    int rc = connectDb(dbConnection());
    EXPECT_TRUE(rc == 10 || rc == 60) << rc;
    // The captured stderr must not contain the password text anywhere.
    EXPECT_EQ(err.text().find("not the password"), std::string::npos) << "a password never reaches the log";
    TestServer::instance().connectGlobal();
}

TEST_F(ConnectionTest, ClosedHolderReportsNothing)
{
    // A default-constructed holder has never connected: query throws mysqlpp::Exception instead of
    // returning an empty result.
    CDbConnection holder;
    EXPECT_FALSE(holder.ping());
    EXPECT_EQ(holder.isConnected(), 0);
    EXPECT_THROW(holder.query("SELECT 1"), mysqlpp::Exception);
    // close on the global holder makes both isConnected and isDbConnected report 0.
    dbConnection().close();
    EXPECT_FALSE(dbConnection().ping());
    EXPECT_EQ(dbConnection().isConnected(), 0);
    EXPECT_EQ(isDbConnected(dbConnection()), 0);
}

TEST_F(ConnectionTest, StoreDbServerHandsTheAddressToTheShell)
{
    std::string stored;
    DataHooks hooks;
    // The hook receives the address storeDbServer hands on, in place of the shell's own handler.
    hooks.setDbServerAddress = [&](const std::string& a) { stored = a; };
    installDataHooks(hooks);
    std::string before = CDbSettings::getInstance().server;
    setDbServer("10.1.2.3");
    storeDbServer();
    EXPECT_EQ(stored, "10.1.2.3");
    // Puts the server name back so later tests connect where they did before.
    setDbServer(before);
}

TEST_F(ConnectionTest, ListenersHearEveryReestablishment)
{
    int heard = 0;
    // The returned token is the only handle for removing the listener later.
    int token = dbConnection().addReconnectListener([&] { ++heard; });
    // connectDb on an already connected holder still counts as a reestablishment, so heard goes
    // from 0 to 1.
    EXPECT_EQ(connectDb(dbConnection()), 0);
    EXPECT_EQ(heard, 1);

    // the server restarts under an open link: the client's own reconnect on ping is announced too
    TestServer::instance().stop();
    // After the restart the link is stale; ping reconnects by itself and that reconnect is
    // announced as well, taking heard to 2.
    TestServer::instance().start();
    EXPECT_TRUE(dbConnection().ping());
    EXPECT_EQ(heard, 2);
    // Once the listener is removed, a further connectDb leaves heard at 2.
    dbConnection().removeReconnectListener(token);
    EXPECT_EQ(connectDb(dbConnection()), 0);
    EXPECT_EQ(heard, 2);
}

// The two shapes of a data function while the server is down.
class DataShapeTest : public DbTest {
protected:
    // Number of times the checkDbConnection hook was called during one test.
    int checks = 0;
    void SetUp() override
    {
        DbTest::SetUp();
        DataHooks hooks;
        // The hook fails the test if asked to be quiet, counts its call and returns false, so a
        // checked call that hits a broken link ends in its error result and goes no further.
        hooks.checkDbConnection = [this](bool quiet) {
            EXPECT_FALSE(quiet);
            ++checks;
            return false;
        };
        installDataHooks(hooks);
    }
    static int selectOne()
    {
        mysqlpp::StoreQueryResult r = dbConnection().query("SELECT 1").store();
        // A lost link surfaces from query or store as a mysqlpp exception, which the wrappers turn
        // into a result code; 30 is returned only when the row count is not 1.
        return r.num_rows() == 1 ? 0 : 30;
    }
};

TEST_F(DataShapeTest, UpServerRunsTheBodyWithoutChecks)
{
    EXPECT_EQ(checkedCall(selectOne), 0);
    EXPECT_EQ(quickCall(selectOne), 0);
    // On a live server neither wrapper calls the hook.
    EXPECT_EQ(checks, 0);
}

// The failed ping and the failing statement of one call: one check, not two.
TEST_F(DataShapeTest, CheckedShapeChecksOnceAndGives10)
{
    TestServer::instance().stop();
    CerrCapture err;
    // The failed ping and the failing statement of one checked call lead to one hook call, one
    // error line and 10.
    EXPECT_EQ(checkedCall(selectOne), 10);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(err.errorLines(), 1);
    TestServer::instance().start();
}

TEST_F(DataShapeTest, QuickShapeGives20WithoutCheck)
{
    TestServer::instance().stop();
    CerrCapture err;
    // The quick wrapper on a stopped server returns 20 without calling the hook and writes nothing
    // to stderr.
    EXPECT_EQ(quickCall(selectOne), 20);
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(err.errorLines(), 0);
    TestServer::instance().start();
}

TEST_F(DataShapeTest, BadStatementIsLoggedAndGives10)
{
    CerrCapture err;
    // A bad statement on a live link: the checked run calls the hook once and returns 10, the
    // quick run returns 10 without a further call, and each run logs one line.
    EXPECT_EQ(checkedCall([] { return int(execStatement("SELECT * FROM no_such_table")); }), 10);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(quickCall([] { return int(execStatement("SELECT * FROM no_such_table")); }), 10);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(err.errorLines(), 2);
}

class SqlTextTest : public DbTest {};

TEST_F(SqlTextTest, QuotedTextRoundTripsWhateverItHolds)
{
    // Cases cover a single quote, a backslash, text shaped like an injected statement, high bytes
    // and an embedded NUL; the last string is built with an explicit length of 8 so the NUL is
    // kept.
    const std::string cases[] = {"plain", "O'Brien", "back\\slash", "'; DROP TABLE keyvalue_rec; --",
                                 "\xC8\xE2\xE0\xED\xEE\xE2 \xB8\xA8 \xB9", std::string("nul\0byte", 8)};
    for (const std::string& text : cases) {
        std::string got;
        ASSERT_EQ(checkedCall([&] {
                      mysqlpp::StoreQueryResult r = dbConnection().query("SELECT " + sqlQuoted(text)).store();
                      // data() and length() read the field by its length, so an embedded NUL does
                      // not cut the text short.
                      got = std::string(r[0][0].data(), r[0][0].length());
                      return 0;
                  }),
                  0);
        EXPECT_EQ(got, text);
    }
    // keyvalue_rec still holds its one row, so the DROP TABLE case was returned as text and never
    // run.
    EXPECT_EQ(countRows("keyvalue_rec"), 1);
}

TEST_F(SqlTextTest, LikeWildcardsInUserTextMatchThemselves)
{
    // matches builds subject LIKE '%escaped%' and is true only when the server returns 1; a failed
    // call leaves n at -1, which reads as no match.
    auto matches = [](const std::string& subject, const std::string& userText) {
        int n = -1;
        checkedCall([&] {
            std::string pattern = sqlQuoted("%" + sqlLikeEscaped(userText) + "%");
            mysqlpp::StoreQueryResult r =
                dbConnection().query("SELECT " + sqlQuoted(subject) + " LIKE " + pattern).store();
            n = r[0][0];
            return 0;
        });
        return n == 1;
    };
    // "0%" must match a literal percent sign: "100% sure" matches and "100 sure" does not, so the
    // percent in user text is no wildcard.
    EXPECT_TRUE(matches("100% sure", "0%"));
    EXPECT_FALSE(matches("100 sure", "0%"));
    // The underscore is likewise literal: "a_b" matches itself but not "axb".
    EXPECT_TRUE(matches("a_b", "a_b"));
    EXPECT_FALSE(matches("axb", "a_b"));
    // A backslash in user text matches a backslash in the subject, so the escaping does not
    // swallow it.
    EXPECT_TRUE(matches("c:\\dir", "c:\\d"));
}

TEST_F(SqlTextTest, ServerClockFragmentIsRaw)
{
    long long t = 0;
    checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        // kSqlServerNow is streamed into the query without quoting, so the server evaluates it; a
        // quoted string would not read back as a number this large.
        q << "SELECT " << kSqlServerNow;
        t = q.store()[0][0];
        return 0;
    });
    EXPECT_GT(t, 1600000000);
}

class TransactionTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Clears keys beginning with "t_"; the backslash makes the underscore literal in LIKE, so
        // a key such as "tx" is not deleted.
        execStatement("DELETE FROM keyvalue_rec WHERE `key_name` LIKE 't\\_%'");
    }
    static void put(const std::string& key)
    {
        // A second put of the same key fails as a duplicate key, which the rollback tests use to
        // make a transaction fail.
        execStatement("INSERT INTO keyvalue_rec (`key_name`, `value`) VALUES (" + sqlQuoted(key) + ", '1')");
    }
    static bool has(const std::string& key)
    {
        // has is true only when exactly one row holds the key.
        return dbConnection().query("SELECT 1 FROM keyvalue_rec WHERE `key_name` = " + sqlQuoted(key)).store().num_rows() == 1;
    }
};

TEST_F(TransactionTest, CommitKeepsAndFailureRollsBack)
{
    ASSERT_EQ(checkedCall([] {
                  CDbTransaction t;
                  put("t_kept");
                  t.commit();
                  return 0;
              }),
              0);
    EXPECT_TRUE(has("t_kept"));

    CerrCapture err;
    // The duplicate put throws before commit, so the scope is left without commit, checkedCall
    // returns 10 and the first t_lost insert is undone.
    EXPECT_EQ(checkedCall([] {
                  CDbTransaction t;
                  put("t_lost");
                  put("t_lost");  // duplicate key
                  t.commit();
                  return 0;
              }),
              10);
    EXPECT_FALSE(has("t_lost"));
    // depth of 0 shows the failed scope left no transaction level counted.
    EXPECT_EQ(CDbTransaction::depth(), 0);
}

TEST_F(TransactionTest, InnerScopeJoinsAndOnlyOutermostCommits)
{
    ASSERT_EQ(checkedCall([] {
                  CDbTransaction outer;
                  {
                      CDbTransaction inner;
                      put("t_inner");
                      // The inner commit only closes the inner scope; nothing is written until the
                      // outer scope commits.
                      inner.commit();
                  }
                  // still inside the outer transaction: another link does not see it yet
                  auto other = TestServer::instance().secondConnection();
                  // A second connection sees no t_inner row while the outer transaction is still
                  // open.
                  EXPECT_EQ(other->query("SELECT 1 FROM keyvalue_rec WHERE `key_name` = 't_inner'").store().num_rows(), 0u);
                  outer.commit();
                  return 0;
              }),
              0);
    EXPECT_TRUE(has("t_inner"));

    // an inner scope left without commit undoes the whole
    CerrCapture err;
    EXPECT_EQ(checkedCall([] {
                  CDbTransaction outer;
                  put("t_outer");
                  { CDbTransaction inner; }
                  outer.commit();
                  return 0;
              }),
              10);
    EXPECT_FALSE(has("t_outer"));
}

TEST_F(TransactionTest, ReconnectInsideFailsInsteadOfGoingOn)
{
    CerrCapture err;
    int rc = checkedCall([] {
        CDbTransaction t;
        put("t_before");
        TestServer::instance().stop();
        TestServer::instance().start();
        // The restart drops the server session and its open transaction; ping brings up a new
        // session with no transaction.
        dbConnection().ping();  // the link comes back, without the open transaction
        put("t_after");
        t.commit();
        return 0;
    });
    // The call fails with 10 instead of writing t_after outside the transaction it was meant to be
    // in.
    EXPECT_EQ(rc, 10);
    // Reconnects only if the failure left the link down, so the has checks below can run.
    if (!dbConnection().ping())
        TestServer::instance().connectGlobal();
    // Neither row is stored: t_before went with the restarted session and t_after was not kept.
    EXPECT_FALSE(has("t_before"));
    EXPECT_FALSE(has("t_after"));
}

TEST_F(TransactionTest, ALinkGoneBeforeTheTransactionBeginsIsFoundAnew)
{
    // the server restarted while the program's link was idle; nothing pinged since (a store sends
    // its transaction without a ping of its own)
    TestServer::instance().stop();
    TestServer::instance().start();
    int heard = 0;
    const int token = dbConnection().addReconnectListener([&] { ++heard; });
    CerrCapture err;
    // Nothing pinged after the restart, so the transaction begins on a stale link; guardedChecked
    // finds the link anew once, the listener hears it once and the row is stored.
    const int rc = guardedChecked([] {
        CDbTransaction t;
        put("t_back");
        t.commit();
        return 0;
    });
    dbConnection().removeReconnectListener(token);
    EXPECT_EQ(rc, 0) << err.text();
    EXPECT_EQ(heard, 1) << "the new link is announced";
    EXPECT_TRUE(has("t_back"));
    EXPECT_EQ(CDbTransaction::depth(), 0);

    // with the server still down the transaction does not begin, and nothing is left open
    TestServer::instance().stop();
    // With the server down the transaction cannot begin: the call returns 10 and depth stays 0.
    EXPECT_EQ(guardedChecked([] {
                  CDbTransaction t;
                  put("t_down");
                  t.commit();
                  return 0;
              }),
              10);
    EXPECT_EQ(CDbTransaction::depth(), 0);
    TestServer::instance().start();
    // Reconnects before has, which queries the global holder.
    TestServer::instance().connectGlobal();
    EXPECT_FALSE(has("t_down"));
}

// Failures met on the real server, told apart: a broken link or a busy server may pass when the
// statement is sent again, a refusal never does.
class FailureKindTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Clears keys beginning with "f_", with the underscore escaped so it matches literally.
        execStatement("DELETE FROM keyvalue_rec WHERE `key_name` LIKE 'f\\_%'");
    }
    void TearDown() override
    {
        // Drops the trigger in case the trigger case failed before its own cleanup, restarts a
        // server a case left stopped, then reconnects.
        TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS kind_refuse;\n");
        if (!TestServer::instance().running())
            TestServer::instance().start();
        TestServer::instance().connectGlobal();
        DbTest::TearDown();
    }

    // The statement as sent with no ping before it, so that a broken link shows.
    static void send(const std::string& statement) { dbConnection().query(statement).execute(); }

    // Runs during a statement that sleeps on the server, once its thread sleeps.
    static std::thread whileSleeping(unsigned long thread, std::function<void()> act)
    {
        // The watcher polls on its own second connection every 5 ms until the given server thread
        // is in 'User sleep', or 60 seconds pass, then runs act; the kill or cut thus lands during
        // the statement, not before it is sent.
        return std::thread([thread, act = std::move(act)] {
            auto watcher = TestServer::instance().secondConnection();
            const std::string sleeping = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                         std::to_string(thread) + " AND STATE = 'User sleep'";
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (static_cast<long long>(watcher->query(sleeping).store()[0][0]) == 0 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            act();
        });
    }
};

TEST_F(FailureKindTest, LinkBusyAndRefusalAreToldApart)
{
    // proxy and holder live outside the cases so objects made by a case outlast its throw; the
    // loop resets them after each case.
    std::unique_ptr<vez::test::TcpProxy> proxy;
    std::unique_ptr<mysqlpp::Connection> holder;
    struct Case {
        const char* name;
        std::function<void()> fail;  // throws the library's exception
        DbFailure kind;
    };
    const Case cases[] = {
        {"server stopped",
         [] {
             TestServer::instance().stop();
             send("SELECT 1");
         },
         DbFailure::Link},
        {"own thread killed during the statement",
         [] {
             // The thread id is read before the statement is sent; the killer then kills the
             // holder's own server thread while SLEEP(20) runs.
             std::thread killer = whileSleeping(dbConnection().serverThreadId(), [] {
                 TestServer::instance().killThread(dbConnection().serverThreadId());
             });
             // Join joins the killer in its destructor, so the thread is joined also when send
             // throws.
             struct Join {
                 std::thread& t;
                 ~Join() { t.join(); }
             } join{killer};
             send("SELECT SLEEP(20)");
         },
         DbFailure::Link},
        {"link cut during the statement",
         [&] {
             // The global holder goes through the proxy so cutClients can drop the TCP link in the
             // middle of SLEEP(3).
             proxy = std::make_unique<vez::test::TcpProxy>(TestServer::instance().port());
             TestServer::instance().connectGlobal(proxy->port());
             std::thread cutter = whileSleeping(dbConnection().serverThreadId(), [&] { proxy->cutClients(); });
             struct Join {
                 std::thread& t;
                 ~Join() { t.join(); }
             } join{cutter};
             send("SELECT SLEEP(3)");
         },
         DbFailure::Link},
        {"link changed inside a transaction",
         [] {
             // With the link pinned, connectGlobal changes it; the next statement must fail as
             // Link. Unpin releases the pin even when send throws.
             dbConnection().pinLink();
             TestServer::instance().connectGlobal();
             struct Unpin {
                 ~Unpin() { dbConnection().unpinLink(); }
             } unpin;
             send("SELECT 1");
         },
         DbFailure::Link},
        {"row locked by another workstation",
         [&] {
             // The second connection holds the new row's lock in an open transaction; a lock wait
             // timeout of 1 second makes the competing insert fail quickly and be classed Busy.
             holder = TestServer::instance().secondConnection();
             holder->query("START TRANSACTION").execute();
             holder->query("INSERT INTO keyvalue_rec (`key_name`, `value`) VALUES ('f_locked', '1')").execute();
             send("SET SESSION innodb_lock_wait_timeout = 1");
             send("INSERT INTO keyvalue_rec (`key_name`, `value`) VALUES ('f_locked', '2')");
         },
         DbFailure::Busy},
        {"duplicate key",
         [] {
             send("INSERT INTO keyvalue_rec (`key_name`, `value`) VALUES ('f_twice', '1')");
             send("INSERT INTO keyvalue_rec (`key_name`, `value`) VALUES ('f_twice', '1')");
         },
         DbFailure::Refused},
        {"text longer than its column",
         [] { send("INSERT INTO wopr_rec (error_otvet) VALUES ('" + std::string(70000, 'x') + "')"); },
         DbFailure::Refused},
        {"number out of its column's range",
         [] { send("INSERT INTO wopr_rec (count_otvet) VALUES (70000)"); }, DbFailure::Refused},
        {"trigger's signal",
         [] {
             // The trigger signals SQLSTATE 45000 on each insert into wopr_rec.
             TestServer::instance().adminSql(
                 "USE vezdm_db;\nCREATE TRIGGER kind_refuse BEFORE INSERT ON wopr_rec FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
             send("INSERT INTO wopr_rec (wopros) VALUES (1)");
         },
         DbFailure::Refused},
        {"unknown table", [] { send("SELECT * FROM no_such_table"); }, DbFailure::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool thrown = false;
        try {
            // Every case must throw; classifyDbFailure must give its kind and isServerRefusal must
            // be true only for Refused.
            c.fail();
        } catch (const mysqlpp::Exception& e) {
            thrown = true;
            EXPECT_EQ(classifyDbFailure(e), c.kind) << e.what();
            EXPECT_EQ(isServerRefusal(e), c.kind == DbFailure::Refused);
        }
        EXPECT_TRUE(thrown);
        // The holder is dropped first to end its transaction and lock, then the server is
        // restarted if stopped and the global link remade, and only then is the proxy dropped.
        holder.reset();
        if (!TestServer::instance().running())
            TestServer::instance().start();
        TestServer::instance().connectGlobal();
        proxy.reset();
    }
    // nothing of the failed statements was stored
    EXPECT_EQ(countRows("wopr_rec"), 0);
}
