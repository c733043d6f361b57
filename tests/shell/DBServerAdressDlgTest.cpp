/*
 * Tests the dialog that picks the database server address, along with the dotted-address parser
 * and formatter and the four-field address control it uses. Each dialog test queues a scripted
 * answer for the modal dialog "390" before calling DoModal, and DoModal returns once that script
 * closes the dialog. The script types into the fields, clicks buttons by id and checks the status,
 * the status text and whether Confirm is enabled. Afterwards the test checks what ended up in the
 * globals and the DB settings, and whether the shared connection still answers a ping. Some tests
 * hold a student's named lock and use a second server connection to see which connection holds it
 * after the dialog reconnects.
 */
#include "shell/DBServerAdressDlg.h"

#include "DialogFrame.h"
#include "ShellDbFixture.h"
#include "data/DataCall.h"
#include "data/StudentLock.h"
#include "platform/core/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QValidator>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "support_qt/TypedText.h"

using modal::Answer;

namespace {

// Ids of the Test and Confirm buttons; statusText reads the label with id 1262.
constexpr int kTest = 1261;
constexpr int kConfirm = 1015;

class DBServerAdressDlgTest : public ShellDbTest {
protected:
    // The queued script receives a plain QDialog, so this cast is valid only for the dialog under
    // test.
    static CDBServerAdressDlg& dlg(QDialog& d) { return static_cast<CDBServerAdressDlg&>(d); }
    static QString statusText(QDialog& d) { return dlg(d).control<QLabel>(1262)->text(); }
    static bool confirmEnabled(QDialog& d) { return dlg(d).control(kConfirm)->isEnabled(); }
    // Splits at the dots and types one piece into each of the four fields; QStringList::value
    // gives an empty string past the end, so "1.2" types "1", "2", "" and "".
    static void type(QDialog& d, const char* address)
    {
        const QStringList octets = QString::fromLatin1(address).split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i)
            vez::test::typeInto(*dlg(d).addressControl()->field(i), octets.value(i));
    }
};

}  // namespace

TEST(DottedAddress, ParsesFourNumbersUpTo255Only)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // Leading zeros read as decimal, so "010" gives 0x0A (10). An empty part, a trailing space,
    // three or five parts, or any part over 255 gives nullopt.
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"0.0.0.0", 0u},
        {"010.1.1.1", 0x0A010101u},
        {"NOT_SET", std::nullopt},
        {"", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..2.3", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"localhost", std::nullopt},
        {"1000.1.1.1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDottedAddress(c.text), c.value) << c.text;
    EXPECT_EQ(formatDottedAddress(0x7F000001u), "127.0.0.1");
}

TEST(IPAddressCtrl, EmptyFieldsReadZeroAndAllEmptyIsBlank)
{
    CIPAddressCtrl ctrl;
    EXPECT_TRUE(ctrl.isBlank());
    EXPECT_EQ(ctrl.text(), "0.0.0.0");
    ctrl.field(0)->setText("10");
    ctrl.field(3)->setText("7");
    EXPECT_FALSE(ctrl.isBlank());
    EXPECT_EQ(ctrl.text(), "10.0.0.7");
    // The bytes C0, A8, 01 and 02 become 192, 168, 1 and 2.
    ctrl.setAddress(0xC0A80102u);
    EXPECT_EQ(ctrl.text(), "192.168.1.2");
    ctrl.clearAddress();
    EXPECT_TRUE(ctrl.isBlank());
    // a field takes no number above 255
    int pos = 0;
    // validate takes a non-const string and position by reference, hence the named locals.
    QString big = "256";
    EXPECT_EQ(ctrl.field(1)->validator()->validate(big, pos), QValidator::Invalid);
}

TEST_F(DBServerAdressDlgTest, OpensConnectedAndConfirmsOnlyAfterAGoodTest)
{
    // The saved address is the test server's, so the dialog opens Connected, yet Confirm stays off
    // until a Test succeeds.
    appGlobals().dbServerAddress = "127.0.0.1";
    CDBServerAdressDlg dialog(nullptr, false);
    ASSERT_TRUE(dialog.isLoaded());
    modal::queueAnswer(Answer::action("390", [](QDialog& d) {
        expectFixedFrame(d, "390");
        EXPECT_EQ(dlg(d).addressControl()->text(), "127.0.0.1");
        EXPECT_EQ(dlg(d).status(), CDBServerAdressDlg::Connected);
        EXPECT_EQ(statusText(d), loadLangString(556));
        EXPECT_FALSE(confirmEnabled(d));
        EXPECT_EQ(dlg(d).savedParams().server, "127.0.0.1");

        // After a good test Confirm becomes the default button, so Enter confirms instead of
        // testing again.
        click(d, kTest);
        EXPECT_EQ(dlg(d).status(), CDBServerAdressDlg::Connected);
        EXPECT_TRUE(confirmEnabled(d));
        EXPECT_TRUE(dlg(d).control<QPushButton>(kConfirm)->isDefault());
        EXPECT_FALSE(dlg(d).control<QPushButton>(kTest)->isDefault());

        // another, untested address cannot be confirmed; the tested one again can
        type(d, "127.0.0.2");
        EXPECT_FALSE(confirmEnabled(d));
        type(d, "127.0.0.1");
        EXPECT_TRUE(confirmEnabled(d));
        click(d, kConfirm);
    }));
    // The confirmed address is written back to the globals and the connection stays up.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(appGlobals().dbServerAddress, "127.0.0.1");
    EXPECT_TRUE(dbConnection().ping());
}

TEST_F(DBServerAdressDlgTest, AFailedTestSaysNotConnectedAndCancelGoesBackWithoutAsking)
{
    appGlobals().dbServerAddress = "NOT_SET";
    CDBServerAdressDlg dialog(nullptr, false);
    modal::queueAnswer(Answer::action("390", [](QDialog& d) {
        EXPECT_EQ(dlg(d).addressControl()->text(), "255.255.255.255");  // not an address
        // With the control blank, Test does nothing: the status and the live connection are left
        // as they were.
        dlg(d).addressControl()->clearAddress();
        click(d, kTest);  // blank: nothing happens
        EXPECT_EQ(dlg(d).status(), CDBServerAdressDlg::Connected);
        EXPECT_TRUE(dbConnection().ping());

        type(d, "127.0.0.2");  // nobody listens there
        click(d, kTest);
        // A failed test also drops the live connection, as the failing ping shows.
        EXPECT_EQ(dlg(d).status(), CDBServerAdressDlg::NotConnected);
        EXPECT_EQ(statusText(d), loadLangString(555));
        EXPECT_FALSE(confirmEnabled(d));
        EXPECT_FALSE(dbConnection().ping());
        expectFixedFrame(d, "390");  // the new status text fits too
        click(d, IDCANCEL);  // no question from the menu's dialog
    }));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel reconnects to the saved server, yet writes nothing to the globals.
    EXPECT_EQ(CDbSettings::getInstance().server, "127.0.0.1");
    EXPECT_TRUE(dbConnection().ping());
    EXPECT_EQ(appGlobals().dbServerAddress, "NOT_SET");  // nothing stored
}

TEST_F(DBServerAdressDlgTest, CancelLeavesALiveConnectionToTheSavedServerAlone)
{
    // Student 77's lock is held before the dialog opens; with true as the second argument, Cancel
    // asks "Program will be closed", and the queued answers are used in order: No first, then Yes.
    CStudentLock lock;
    CUserRec student;
    student.Pupil_ID = 77;
    ASSERT_TRUE(lock.lock(student));
    const auto generation = dbConnection().generation();
    CDBServerAdressDlg dialog(nullptr, true);
    modal::queueAnswer(Answer::action("390", [](QDialog& d) {
        click(d, IDCANCEL);  // No: the dialog stays
        EXPECT_TRUE(d.isVisible());
        click(d, IDCANCEL);  // Yes
    }));
    modal::queueAnswer(Answer::button("Program will be closed", IDNO));
    modal::queueAnswer(Answer::button("Program will be closed", IDYES));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The same generation means Cancel did not reconnect, and the second connection sees the lock
    // still taken.
    EXPECT_EQ(dbConnection().generation(), generation);
    auto other = vez::test::TestServer::instance().secondConnection();
    EXPECT_EQ(other->query("SELECT IS_FREE_LOCK(" + sqlQuoted(studentLockName(77)) + ")").store()[0][0].conv<int>(-1), 0);
    lock.unlock(student);
}

TEST_F(DBServerAdressDlgTest, ConfirmingAnotherAddressLogsTheInstructorOut)
{
    struct Case {
        const char* saved;
        bool stillLoggedIn;
    };
    for (const Case c : {Case{"127.0.0.1", true}, Case{"127.0.0.2", false}}) {
        SCOPED_TRACE(c.saved);
        logInInstructor();
        loseConnection(c.saved);
        CDBServerAdressDlg dialog(nullptr, false);
        modal::queueAnswer(Answer::action("390", [](QDialog& d) {
            // After loseConnection the dialog opens NotConnected.
            EXPECT_EQ(dlg(d).status(), CDBServerAdressDlg::NotConnected);
            type(d, "127.0.0.1");
            click(d, kTest);
            click(d, kConfirm);
        }));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(VEZAdmin::getInstance().isInstructorLoggedIn(), c.stillLoggedIn);
        EXPECT_EQ(CDbSettings::getInstance().server, "127.0.0.1");
        EXPECT_EQ(appGlobals().dbServerAddress, "127.0.0.1");
        // Logging out each time lets the next case start again from logInInstructor.
        VEZAdmin::getInstance().logoutInstructor();
    }
}

TEST_F(DBServerAdressDlgTest, TheFrameworksOkClosesWithOkAndNothingElse)
{
    loseConnection("127.0.0.2");
    CDBServerAdressDlg dialog(nullptr, true);
    // the framework's OK (id 1): no button of the layout, but Enter without a default button
    modal::queueAnswer(Answer::action("390", [](QDialog& d) { d.accept(); }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(CDbSettings::getInstance().server, "127.0.0.2");
    EXPECT_FALSE(dbConnection().ping());
}

// A new connection drops the named locks of the old one; every way the dialog reconnects must end
// with the signed-in student's lock held on the connection in use.
TEST_F(DBServerAdressDlgTest, EveryReconnectTakesTheStudentsLockAgain)
{
    // lostFirst breaks the connection before the dialog opens; act is the script, and result is
    // the value DoModal must return.
    struct Case {
        const char* what;
        bool lostFirst;
        std::function<void(QDialog&)> act;
        int result;
    };
    const Case cases[] = {
        {"a good test, then confirm", false,
         [](QDialog& d) {
             type(d, "127.0.0.1");
             click(d, kTest);
             click(d, kConfirm);
         },
         IDOK},
        {"a failed test, then cancel", false,
         [](QDialog& d) {
             type(d, "127.0.0.2");
             click(d, kTest);
             click(d, IDCANCEL);
         },
         IDCANCEL},
        {"lost, then cancel", true, [](QDialog& d) { click(d, IDCANCEL); }, IDCANCEL},
        {"lost, a good test, then confirm", true,
         [](QDialog& d) {
             type(d, "127.0.0.1");
             click(d, kTest);
             click(d, kConfirm);
         },
         IDOK},
    };
    appGlobals().dbServerAddress = "127.0.0.1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStudentLock lock;
        CUserRec student;
        student.Pupil_ID = 78;
        ASSERT_TRUE(lock.lock(student));
        // Taken before the dialog, the generation must differ afterwards, so every case
        // reconnects, the cancelling ones included.
        const auto generation = dbConnection().generation();
        if (c.lostFirst)
            loseConnection();
        CDBServerAdressDlg dialog(nullptr, false);
        modal::queueAnswer(Answer::action("390", c.act));
        EXPECT_EQ(dialog.DoModal(), c.result);
        ASSERT_TRUE(dbConnection().ping());
        EXPECT_NE(dbConnection().generation(), generation) << "reconnected";
        auto other = vez::test::TestServer::instance().secondConnection();
        // IS_USED_LOCK yields the thread id of the connection holding the lock, or NULL when it is
        // free; that id must be this connection's.
        const mysqlpp::String holder =
            other->query("SELECT IS_USED_LOCK(" + sqlQuoted(studentLockName(78)) + ")").store()[0][0];
        if (holder.is_null())
            ADD_FAILURE() << "the student's lock is free after the reconnection";
        else
            EXPECT_EQ(holder.conv<long long>(-1), static_cast<long long>(dbConnection().serverThreadId()));
        // Unlocking lets the next case take the lock afresh.
        lock.unlock(student);
    }
}

namespace {

// A local port that takes connections into its queue but never accepts them: a server that
// does not answer.
class SilentPort {
public:
    SilentPort()
    {
        // Binding to loopback with port 0 lets the kernel choose a free port, listen with backlog
        // 0 queues connections that are never accepted, and getsockname reads back the chosen
        // port. Any failure leaves port_ at 0, which the test asserts against.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 0) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct PaintCounter : QObject {
    explicit PaintCounter(int& n) : count(n) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The bool adds 1 for each paint event; returning false lets every event through.
        count += e->type() == QEvent::Paint;
        return false;
    }
    int& count;
};

}  // namespace

// The test of a server that does not answer runs while the dialog goes on painting and running
// its timers; it ends by the connect time-out with the not-connected text.
TEST_F(DBServerAdressDlgTest, ATestOfASilentServerKeepsTheDialogRunning)
{
    SilentPort silent;
    ASSERT_GT(silent.port(), 0);
    // The real port goes back inside the script so the second Test reaches the good server, and
    // again after DoModal for later tests.
    const int realPort = CDbSettings::getInstance().port;
    CDbSettings::getInstance().port = silent.port();

    CDBServerAdressDlg dialog(nullptr, false);
    modal::queueAnswer(Answer::action("390", [&](QDialog& d) {
        int ticks = 0;
        int paints = 0;
        bool disabledWhilePending = true;
        QString pendingText;
        QTimer timer;
        // Ticks every 50 ms and acts only while the status is Testing: it records the pending
        // text, checks that Test, Cancel and the address are disabled, asks for a repaint and
        // tries to close the dialog.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (dlg(d).status() != CDBServerAdressDlg::Testing)
                return;
            pendingText = statusText(d);
            disabledWhilePending = disabledWhilePending && !dlg(d).control(kTest)->isEnabled() &&
                                   !dlg(d).control(IDCANCEL)->isEnabled() && !dlg(d).addressControl()->isEnabled();
            d.update();
            d.reject();  // Esc while pending: ignored
        });
        PaintCounter counter(paints);
        d.installEventFilter(&counter);
        timer.start(50);
        type(d, "127.0.0.1");
        QElapsedTimer clock;
        clock.start();
        click(d, kTest);
        // click returns only when the test has ended, so this is the whole connect attempt.
        const qint64 took = clock.elapsed();
        timer.stop();
        d.removeEventFilter(&counter);
        EXPECT_GE(took, 1000) << "the silent server answered";
        // bounded by the connect timeout, not hung (a loaded machine adds seconds)
        EXPECT_LT(took, (kDbConnectTimeoutSeconds + 60) * 1000);
        // At least 3 ticks of 50 ms show that the event loop kept running while the test was
        // pending.
        EXPECT_GE(ticks, 3) << "timer events ran while pending";
        EXPECT_GT(paints, 0);
        EXPECT_TRUE(disabledWhilePending);
        EXPECT_EQ(pendingText, loadLangString(557));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(dlg(d).status(), CDBServerAdressDlg::NotConnected);
        EXPECT_EQ(statusText(d), loadLangString(555));
        EXPECT_TRUE(dlg(d).control(kTest)->isEnabled());
        EXPECT_FALSE(confirmEnabled(d));
        CDbSettings::getInstance().port = realPort;
        // With the port restored, the same address now tests Connected.
        type(d, "127.0.0.1");
        click(d, kTest);
        EXPECT_EQ(dlg(d).status(), CDBServerAdressDlg::Connected) << "the good server after it";
        click(d, IDCANCEL);
    }));
    vez::test::CerrCapture err;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    CDbSettings::getInstance().port = realPort;
}
