// The program's link to the server killed, or the server restarted, at each statement of a
// ticket's start, from the ticket list's OK to the run's first question: what the failed link did
// not carry is done again on the new link and the run opens as ever, one attempt counted and one
// run stored; a link that keeps failing is told as such, costs no attempt and leaves no run that
// reads as taken, once the server is back if not before. No box blames the ticket for a read that
// failed.

#include "ExamFixture.h"

#include "bank/BiletListDlg.h"
#include "data/DbConnection.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "platform/qt/ListCtrl.h"
#include "shell/BiletCtrl.h"
#include "shell/MFrameClient.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <QAbstractButton>
#include <QMdiArea>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace examtest;
using vez::test::TestServer;

namespace {

// What a start through the list's OK left.
struct StartSeen {
    bool opened = false;
    int current = -1;
    int questions = 0;
    int attempts = -1;
    long long liveRuns = -1;
    bool listShown = false;
    bool session = false;
    QStringList boxes;
    std::vector<std::string> statements;  // sent aside, in order (the text, empty when streamed)
};

// The statements of a start up to the check of its questions' documents, the last before the
// items are read (their reads have tests of their own).
int startStatements(const std::vector<std::string>& statements)
{
    for (std::size_t i = 0; i < statements.size(); ++i)
        if (statements[i].find("is_flash") != std::string::npos)
            return static_cast<int>(i) + 1;
    return 0;
}

class TicketStartLinkTest : public ExamTest {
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
        // drawn at random from the section's subtree: the start reads the tree too
        execStatement("UPDATE bilet_razdel_rec SET vopr = '" + std::to_string(kQuestions) + "'");
        b = TestServer::instance().secondConnection();
        std::string tables;
        for (const mysqlpp::Row& row : b->query("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'").store())
            tables += std::string(tables.empty() ? "" : ", ") + row[0].c_str() + " WRITE";
        lockAll = "LOCK TABLES " + tables;
        frame->show();
    }
    void TearDown() override
    {
        dbConnection().setRoundTripObserver(nullptr);
        joinKiller();
        endStart();
        b.reset();
        ExamTest::TearDown();
    }

    // What happens to the link under the waiting statement.
    enum class Fault { Kill, Restart };

    // The student signs in, chooses the ticket in the attestation's list and presses OK.
    StartSeen start(int nth, bool every, Fault fault = Fault::Kill)
    {
        VEZAdmin& admin = VEZAdmin::getInstance();
        EXPECT_EQ(admin.openSession(pupil), 0);
        EXPECT_EQ(admin.startAssesment(kRunKindAttestation), 0);
        list.reset(CBiletListDlg::create(frame.get(), kRunKindAttestation));
        if (!list) {
            ADD_FAILURE() << "no ticket list";
            return {};
        }
        return pressOk(nth, every, fault);
    }

    // OK in the list with the ticket chosen. At the nth statement the start sends aside (0: none)
    // the fault comes while the statement waits for the tables another workstation holds; every:
    // at each statement from the nth on that shows its text.
    StartSeen pressOk(int nth, bool every, Fault fault)
    {
        StartSeen seen;
        VEZAdmin& admin = VEZAdmin::getInstance();
        list->ticketList()->selectRow(0);
        for (int i = 0; i < 4; ++i)
            modal::queueAnswer(Answer::action(QStringLiteral("*"), [&seen](QDialog& d) {
                seen.boxes << modal::identityText(d);
                d.done(IDOK);
            }));
        std::mutex statementsLock;
        const std::thread::id windows = std::this_thread::get_id();
        dbConnection().setRoundTripObserver([&, nth, every, windows](const char* statement) {
            if (!statement || std::this_thread::get_id() == windows)
                return;
            int n = 0;
            {
                std::lock_guard<std::mutex> hold(statementsLock);
                seen.statements.emplace_back(statement);
                n = static_cast<int>(seen.statements.size());
            }
            if (nth == 0 || n < nth)
                return;
            if (n > nth && !every)
                return;
            // the student's lock is left alone (he stays this workstation's); a streamed statement
            // shows no text
            if (every && (!*statement || std::strstr(statement, "LOCK")))
                return;
            const unsigned long link = dbConnection().serverThreadId();
            joinKiller();
            b->query(lockAll).execute();
            if (fault == Fault::Restart) {
                killer = std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    TestServer::instance().stop();
                    TestServer::instance().start();
                });
                return;
            }
            killer = std::thread([this, link] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                try {
                    TestServer::instance().killThread(link);
                } catch (const mysqlpp::Exception&) {
                    // a link that went already
                }
                b->query("UNLOCK TABLES").execute();
            });
        });
        QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
        dbConnection().setRoundTripObserver(nullptr);
        joinKiller();
        if (fault == Fault::Restart)
            b = TestServer::instance().secondConnection();
        modal::takeUnusedAnswers();
        flush();
        window = qobject_cast<CControlFrame*>(frame->client()->currentSubWindow());
        seen.opened = !window.isNull();
        if (seen.opened) {
            seen.current = form().current;
            seen.questions = form().getQuestionCount();
        }
        seen.attempts = CSession::getAttemptCount(rows.ticket, pupil);
        seen.liveRuns = count("kontr_rec WHERE is_deleted = 0");
        seen.listShown = list->isVisible();
        seen.session = admin.hasSession();
        return seen;
    }

    // The statements a start with no fault sends, up to the check of its documents; the start
    // opened and counted once, and is ended.
    std::vector<std::string> cleanStatements()
    {
        const StartSeen clean = start(0, false);
        EXPECT_TRUE(clean.opened);
        EXPECT_EQ(clean.attempts, 1);
        endStart();
        std::vector<std::string> statements = clean.statements;
        statements.resize(clean.opened ? startStatements(clean.statements) : 0);
        return statements;
    }

    // Whatever the start opened is closed, and the next start begins as the first did.
    void endStart()
    {
        if (!window.isNull()) {
            for (int i = 0; i < 3; ++i)
                modal::queueAnswer(Answer::result(QStringLiteral("*"), IDOK));
            form().OnFinish();
            modal::takeUnusedAnswers();
            flush();
        }
        list.reset();
        VEZAdmin::getInstance().closeSession();
        CUserRec who;
        who.Pupil_ID = pupil;
        CStudentLock().unlock(who);
        execStatement("DELETE FROM wopr_rec");
        execStatement("DELETE FROM kontr_rec");
        CSession::setAttemptCount(rows.ticket, pupil, 0);
    }

    void joinKiller()
    {
        if (killer.joinable())
            killer.join();
    }

    // The boxes that would blame the ticket, or the choice, for what the link did.
    static QStringList ticketBlamed(const QStringList& boxes)
    {
        QStringList blamed;
        for (const QString& box : boxes)
            for (int text : {2102, 2961, 2962, 2963, 115})
                if (box.contains(loadLangString(text).left(24)))
                    blamed << box;
        return blamed;
    }

    static constexpr int kQuestions = 4;
    sesstest::TicketRows rows;
    std::unique_ptr<mysqlpp::Connection> b;
    std::string lockAll;
    std::unique_ptr<CBiletListDlg> list;
    std::thread killer;
};

}  // namespace

// Killed once at each statement of the start: the run opens at its first question with all its
// questions, one attempt counted, one run stored, and nothing said.
TEST_F(TicketStartLinkTest, AStatementTheLinkFailedIsDoneAgainOnTheNewLink)
{
    const std::vector<std::string> statements = cleanStatements();
    ASSERT_GE(statements.size(), 10u) << "the start's statements were not seen";
    for (int nth = 1; nth <= static_cast<int>(statements.size()); ++nth) {
        SCOPED_TRACE("killed at statement " + std::to_string(nth) + ": " + statements[nth - 1].substr(0, 80));
        const StartSeen seen = start(nth, false);
        EXPECT_GE(static_cast<int>(seen.statements.size()), nth);
        EXPECT_TRUE(seen.boxes.isEmpty()) << seen.boxes.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(seen.opened) << "the run did not open";
        EXPECT_EQ(seen.current, 0);
        EXPECT_EQ(seen.questions, kQuestions);
        EXPECT_EQ(seen.attempts, 1) << "a run that was shown is one attempt";
        EXPECT_EQ(seen.liveRuns, 1) << "one run shown, one run stored";
        endStart();
    }
}

// The link fails from a statement on, on the new link too: the student is told the link failed
// (never that the ticket is wrong), the attempt is given back, no run reads as taken, and the list
// is there to choose again.
TEST_F(TicketStartLinkTest, ALinkThatKeepsFailingIsToldAndCostsNothing)
{
    const std::vector<std::string> statements = cleanStatements();
    ASSERT_GE(statements.size(), 10u);
    const QString linkFailed = loadLangString(3271);
    for (int nth = 1; nth <= static_cast<int>(statements.size()); ++nth) {
        if (statements[nth - 1].empty() || statements[nth - 1].find("LOCK") != std::string::npos)
            continue;
        SCOPED_TRACE("killed from statement " + std::to_string(nth) + ": " + statements[nth - 1].substr(0, 80));
        const StartSeen seen = start(nth, true);
        EXPECT_EQ(ticketBlamed(seen.boxes), QStringList());
        EXPECT_EQ(seen.boxes, QStringList(linkFailed));
        EXPECT_FALSE(seen.opened) << "a run opened without its start";
        EXPECT_EQ(seen.attempts, 0) << "the server's failure cost the student an attempt";
        EXPECT_EQ(seen.liveRuns, 0) << "a run never shown reads as taken";
        EXPECT_TRUE(seen.listShown) << "the student cannot choose again";
        EXPECT_TRUE(seen.session);
        endStart();
    }
}

// The server itself stopped under each statement of the start and started again: the run opens
// whole, or the student is told the link failed and the start truly cost nothing, however long the
// server took: OK once more opens the ticket with one attempt counted, and the list's Cancel leaves
// no attempt and no run.
TEST_F(TicketStartLinkTest, AServerRestartedUnderAStatementCostsTheStudentNothing)
{
    const std::vector<std::string> statements = cleanStatements();
    ASSERT_GE(statements.size(), 10u);
    const QString linkFailed = loadLangString(3271);
    for (int nth = 1; nth <= static_cast<int>(statements.size()); ++nth) {
        SCOPED_TRACE("restarted at statement " + std::to_string(nth) + ": " + statements[nth - 1].substr(0, 80));
        const StartSeen seen = start(nth, false, Fault::Restart);
        EXPECT_EQ(ticketBlamed(seen.boxes), QStringList());
        if (seen.opened) {
            EXPECT_TRUE(seen.boxes.isEmpty()) << seen.boxes.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(seen.questions, kQuestions);
            EXPECT_EQ(seen.attempts, 1);
            EXPECT_EQ(seen.liveRuns, 1);
        } else if (nth % 2 == 1) {
            EXPECT_EQ(seen.boxes, QStringList(linkFailed));
            ASSERT_TRUE(seen.listShown);
            const StartSeen again = pressOk(0, false, Fault::Kill);
            EXPECT_TRUE(again.boxes.isEmpty()) << again.boxes.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(again.opened) << "the start told as not counted did not open again";
            EXPECT_EQ(again.attempts, 1) << "the failed start's attempt was counted";
            EXPECT_EQ(again.liveRuns, 1) << "the failed start's run reads as taken";
        } else {
            EXPECT_EQ(seen.boxes, QStringList(linkFailed));
            ASSERT_TRUE(seen.listShown);
            QTest::mouseClick(list->control<QAbstractButton>(IDCANCEL), Qt::LeftButton);
            flush();
            EXPECT_EQ(CSession::getAttemptCount(rows.ticket, pupil), 0) << "the failed start's attempt was counted";
            EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0"), 0) << "the failed start's run reads as taken";
        }
        endStart();
    }
}
