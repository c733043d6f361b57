#include "shell/DbReconnect.h"

#include "ShellDbFixture.h"
#include "data/ConnectionLending.h"
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "platform/core/Globals.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/SettingsFile.h"

#include <mysql++.h>

#include <chrono>
#include <future>
#include <thread>

using modal::Answer;

namespace {

// The main frame's side as the check sees it, counting what it was asked to do.
struct FakeFrame {
    bool mainWindow = true;
    int lost = 0;
    int restored = 0;
    int closed = 0;

    ConnectionCheckHooks hooks()
    {
        ConnectionCheckHooks h;
        h.mainWindowExists = [this] { return mainWindow; };
        h.connectionLost = [this] { ++lost; };
        h.connectionRestored = [this] { ++restored; };
        h.closeProgram = [this] { ++closed; };
        return h;
    }
};

class DbReconnectTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        installConnectionCheck();
        installConnectionCheckHooks(frame.hooks());
    }
    void TearDown() override
    {
        dbAccountSettings() = DbAccountSettings();
        ShellDbTest::TearDown();
    }

    static void testAndConfirm(QDialog& d, const char* address)
    {
        auto& dlg = static_cast<CDBServerAdressDlg&>(d);
        dlg.addressControl()->setAddress(*parseDottedAddress(address));
        click(d, 1261);
        click(d, 1015);
    }

    FakeFrame frame;
};

int isFreeLock(int pupilId)
{
    auto other = vez::test::TestServer::instance().secondConnection();
    mysqlpp::Query q = other->query();
    q << "SELECT IS_FREE_LOCK(" << mysqlpp::quote << studentLockName(pupilId) << ")";
    return q.store()[0][0].conv<int>(-1);
}

// The server frees a killed link's locks as the link's thread ends, a moment after the kill.
int isFreeLockSoon(int pupilId)
{
    int free = isFreeLock(pupilId);
    for (int i = 0; free != 1 && i < 1200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        free = isFreeLock(pupilId);
    }
    return free;
}

}  // namespace

TEST_F(DbReconnectTest, StartUpParametersComeFromTheSettingsFile)
{
    DbAccountSettings& account = dbAccountSettings();
    account.user = "someone";
    account.password = "pw";
    account.port = 4242;
    appGlobals().dbServerAddress = "10.1.2.3";
    CDBServerRec rec;
    fillConnectionParams(rec);
    EXPECT_EQ(rec.database, "vezdm_db");
    EXPECT_EQ(rec.user, "someone");
    EXPECT_EQ(rec.password, "pw");
    EXPECT_EQ(rec.server, "10.1.2.3");
    EXPECT_EQ(rec.port, 4242);

    dbAccountSettings() = DbAccountSettings();
    fillConnectionParams(rec);
    EXPECT_EQ(rec.user, "rlpht");
    EXPECT_EQ(rec.password, "fendak");
    EXPECT_EQ(rec.port, 3170);
}

TEST_F(DbReconnectTest, ConnectsWithTheStartUpParametersAfreshAfterADisconnect)
{
    DbAccountSettings& account = dbAccountSettings();
    account.password = CDbSettings::getInstance().password;
    account.port = vez::test::TestServer::instance().port();

    // valid settings are kept: the address of the file does not replace them
    appGlobals().dbServerAddress = "127.0.0.2";
    EXPECT_EQ(connectDatabase(), 0);
    EXPECT_EQ(CDbSettings::getInstance().server, "127.0.0.1");

    disconnectDatabase();
    EXPECT_FALSE(dbConnection().ping());
    EXPECT_FALSE(CDbSettings::getInstance().valid);
    appGlobals().dbServerAddress = "127.0.0.1";
    EXPECT_EQ(connectDatabase(), 0);
    EXPECT_TRUE(dbConnection().ping());

    // no address at all is never tried (the client would take its local socket)
    disconnectDatabase();
    appGlobals().dbServerAddress = "";
    EXPECT_EQ(connectDatabase(), 60);
    EXPECT_EQ(dbConnection().isConnected(), 0);
}

// "localhost" by hand in the settings file must still reach the configured port, never the
// client's default local socket (another server).
TEST_F(DbReconnectTest, LocalhostReachesTheConfiguredPort)
{
    DbAccountSettings& account = dbAccountSettings();
    account.password = CDbSettings::getInstance().password;
    account.port = vez::test::TestServer::instance().port();
    disconnectDatabase();
    appGlobals().dbServerAddress = "localhost";
    vez::test::CerrCapture err;
    ASSERT_EQ(connectDatabase(), 0) << err.text();
    EXPECT_EQ(dbConnection().query("SELECT @@port").store()[0][0].conv<int>(0), account.port);
}

TEST_F(DbReconnectTest, RefusesDatabasesOlderThanVersion4)
{
    struct Case {
        const char* value;  // nullptr: no row
        bool accepted;
    };
    const Case cases[] = {{nullptr, false}, {"3", false}, {"0", false}, {"4", true}, {"5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        execStatement("DELETE FROM keyvalue_rec WHERE key_name = 'db_version'");
        if (c.value) {
            ASSERT_EQ(setKeyString(c.value, "db_version"), 0);
        }
        if (!c.accepted)
            modal::queueAnswer(Answer::action("5.4 build 38", [](QDialog& d) { d.reject(); }));
        EXPECT_EQ(checkDbVersion(), c.accepted);
    }
    ASSERT_EQ(setKeyString("4", "db_version"), 0);
}

TEST_F(DbReconnectTest, QuietOrBeforeTheMainWindowNoDialog)
{
    EXPECT_TRUE(checkDbConnection(true));
    EXPECT_TRUE(checkDbConnection(false));
    loseConnection();
    EXPECT_FALSE(checkDbConnection(true));
    frame.mainWindow = false;
    EXPECT_TRUE(checkDbConnection(false));
    EXPECT_EQ(frame.lost, 0);
}

TEST_F(DbReconnectTest, ALostConnectionIsTakenUpAgainThroughTheDialog)
{
    CStudentLock lock;
    CUserRec student;
    student.Pupil_ID = 41;
    ASSERT_TRUE(lock.lock(student));
    loseConnection();
    EXPECT_EQ(isFreeLockSoon(41), 1);  // the lock went with the connection

    // a data function notices, the check shows the dialog, the user confirms the server
    modal::queueAnswer(Answer::action("390", [this](QDialog& d) {
        EXPECT_EQ(frame.lost, 1);  // the timer in slot 4 is stopped first
        testAndConfirm(d, "127.0.0.1");
    }));
    EXPECT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 0);
    EXPECT_EQ(frame.lost, 1);
    EXPECT_EQ(frame.restored, 1);
    EXPECT_EQ(frame.closed, 0);
    EXPECT_TRUE(dbConnection().ping());
    EXPECT_EQ(isFreeLock(41), 0);  // taken again on the new connection

    // the next loss goes through the same slot again
    loseConnection();
    modal::queueAnswer(Answer::action("390", [](QDialog& d) { testAndConfirm(d, "127.0.0.1"); }));
    EXPECT_TRUE(checkDbConnection(false));
    EXPECT_EQ(frame.lost, 2);
    EXPECT_EQ(frame.restored, 2);
    lock.unlock(student);
}

TEST_F(DbReconnectTest, CancelAndYesClosesTheProgram)
{
    loseConnection("127.0.0.2");
    modal::queueAnswer(Answer::action("390", [](QDialog& d) { click(d, IDCANCEL); }));
    modal::queueAnswer(Answer::button("Program will be closed", IDYES));
    EXPECT_FALSE(checkDbConnection(false));
    EXPECT_EQ(frame.closed, 1);
    EXPECT_EQ(frame.restored, 0);
}

TEST_F(DbReconnectTest, ACheckInsideTheDialogShowsNoSecondDialog)
{
    loseConnection("127.0.0.2");
    modal::queueAnswer(Answer::action("390", [](QDialog& d) {
        // a data function run while the dialog is up: its checks answer the ping only
        EXPECT_FALSE(checkDbConnection(false));
        vez::test::CerrCapture err;
        EXPECT_EQ(setKeyInt(1, "nested_probe"), 10);
        testAndConfirm(d, "127.0.0.1");
    }));
    EXPECT_TRUE(checkDbConnection(false));
    EXPECT_EQ(frame.lost, 1);
}

TEST_F(DbReconnectTest, OffTheUserInterfaceThreadTheCheckIsQuiet)
{
    loseConnection();
    bool answer = true;
    std::thread worker([&] { answer = checkDbConnection(false); });
    worker.join();
    EXPECT_FALSE(answer);
    EXPECT_EQ(frame.lost, 0);
}

namespace {

// The test server stopped for one test and running again afterwards, whatever the test did.
struct ServerStopped {
    ServerStopped() { vez::test::TestServer::instance().stop(); }
    ~ServerStopped() { restart(); }
    static void restart()
    {
        auto& server = vez::test::TestServer::instance();
        if (!server.running()) {
            server.start();
            CDbSettings::getInstance().port = server.port();
        }
    }
};

}  // namespace

// The server killed under a data function: Cancel and Yes ask once, the program is given up at
// once, and no later check of the same or another call asks again.
TEST_F(DbReconnectTest, GivingUpTheServerAsksOnceAndStaysQuiet)
{
    logInInstructor();
    ServerStopped stopped;
    modal::queueAnswer(Answer::action("390", [](QDialog& d) { click(d, IDCANCEL); }));
    modal::queueAnswer(Answer::button("Program will be closed", IDYES));
    vez::test::CerrCapture err;
    // the ping fails (first check), then the statement fails too: no second dialog
    EXPECT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 10);
    EXPECT_EQ(frame.closed, 1);
    EXPECT_TRUE(serverGivenUp());
    // the close is only scheduled and the frame still says it exists: later calls stay quiet
    EXPECT_TRUE(frame.mainWindow);
    EXPECT_EQ(setKeyInt(1, "after_giving_up"), 10);
    EXPECT_TRUE(checkDbConnection(false));
    EXPECT_EQ(frame.lost, 1);
}

// Cancel, No, then a working server tested and confirmed: the data function goes on with the
// one dialog it had.
TEST_F(DbReconnectTest, CancelNoThenAConfirmedServerLetsTheCallGoOn)
{
    ServerStopped stopped;
    modal::queueAnswer(Answer::action("390", [](QDialog& d) {
        click(d, IDCANCEL);
        EXPECT_TRUE(d.isVisible()) << "No keeps the dialog open";
        ServerStopped::restart();
        testAndConfirm(d, "127.0.0.1");
    }));
    modal::queueAnswer(Answer::button("Program will be closed", IDNO));
    EXPECT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 0);
    EXPECT_TRUE(VEZAdmin::getInstance().isInstructorLoggedIn());
    EXPECT_FALSE(serverGivenUp());
    EXPECT_EQ(frame.closed, 0);
    EXPECT_EQ(frame.restored, 1);
}

// A call whose ping answers but whose statement fails checks once, and nested calls of one
// outer call share that one check.
TEST_F(DbReconnectTest, OneDataCallChecksAtMostOnce)
{
    int checks = 0;
    DataHooks h = dataHooks();
    h.checkDbConnection = [&](bool) {
        ++checks;
        return true;
    };
    installDataHooks(h);
    vez::test::CerrCapture err;
    EXPECT_EQ(checkedCall([] {
                  EXPECT_EQ(checkedCall([] { return int(execStatement("SELECT * FROM no_such_table")); }), 10);
                  return int(execStatement("SELECT * FROM no_such_table_either"));
              }),
              10);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(checkedCall([] { return int(execStatement("SELECT * FROM no_such_table")); }), 10);
    EXPECT_EQ(checks, 2) << "the next call checks again";
}

// While a worker holds the connection, a data function on this thread fails at once and the
// check neither pings nor opens the dialog (the frame's timer keeps running).
TEST_F(DbReconnectTest, WhileTheConnectionIsLentTheCheckStaysQuiet)
{
    CConnectionLending lending;
    std::promise<void> borrowed;
    std::promise<void> done;
    std::thread worker([&] {
        CConnectionLending::Borrower borrow(lending);
        borrowed.set_value();
        done.get_future().wait();
    });
    borrowed.get_future().wait();
    EXPECT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), RC_NO_CONNECTION);
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
    EXPECT_FALSE(checkDbConnection(false));
    EXPECT_EQ(frame.lost, 0);
    done.set_value();
    worker.join();
}
