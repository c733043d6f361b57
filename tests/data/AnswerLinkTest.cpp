// Answers filed while the link to the server fails: the server stopped, the program's own server
// thread killed during the insert, the client's side of the link cut while the thread lives on;
// and answers the server refuses, which must not hold back the run.

#include "data/Answer.h"
#include "data/Assesment.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/Rating.h"
#include "data/Section.h"
#include "data/Session.h"
#include "SessionFixture.h"
#include "support/TcpProxy.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace sesstest;
using vez::test::CerrCapture;
using vez::test::TestServer;

namespace {

using Stored = std::vector<std::pair<int, int>>;  // question number, try, by row id

}  // namespace

// A begun run on a ticket of four questions; a wrong try costs half a point.
class AnswerLinkTest : public SessionDbTest {
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        ASSERT_EQ(CRating().setCoefficients({0.5, 1.0, 1.0, 1.0, 1.0}), 0);
        pupil = addStudent();
        rows = addTicket(specOf(pupil), 4, 4);
        session = std::make_shared<CSession>();
        ASSERT_EQ(session->start(pupil), 0);
        newRun();
    }

    void newRun()
    {
        ASSERT_EQ(session->startAssesment(0), 0);
        run = session->getAssesment();
        ASSERT_EQ(run->beginCard(rows.ticket), 0);
        list.clear();
        ASSERT_EQ(run->getCard()->loadQuestionTexts(list), 0);
        ASSERT_EQ(list.size(), 4u);
    }

    void TearDown() override
    {
        TestServer::instance().adminSql(
            "USE vezdm_db;\nDROP TRIGGER IF EXISTS slow_answer;\nDROP TRIGGER IF EXISTS refuse_answer;\n");
        TestServer::instance().start();
        TestServer::instance().connectGlobal();
        SessionDbTest::TearDown();
    }

    CQuestResultRow row(int index, std::uint32_t tries, bool right) const
    {
        CQuestResultRow r;
        r.sectionId = list[index].sectionId;
        r.questNum = list[index].questNum;
        r.answer.isRight = right;
        r.answer.tries = tries;
        return r;
    }

    Stored stored() const
    {
        Stored out;
        for (const mysqlpp::Row& r :
             dbConnection()
                 .query("SELECT wopros, count_otvet FROM wopr_rec WHERE id_kontr_rec = " +
                        std::to_string(run->getId()) + " ORDER BY id")
                 .store())
            out.emplace_back(int(r[0]), int(r[1]));
        return out;
    }

    std::pair<int, int> numbered(int index, int tries) const { return {list[index].questNum, tries}; }

    float rating() const
    {
        float out = -1;
        run->computeRating(out);
        return out;
    }

    // The protocol: question number, try and whether the row is stored.
    std::vector<std::tuple<int, int, bool>> protocol() const
    {
        std::vector<CQuestResultRow> rows;
        run->getCard()->collectAnswers(rows);
        std::vector<std::tuple<int, int, bool>> out;
        for (const CQuestResultRow& r : rows)
            out.emplace_back(r.questNum, int(r.answer.tries), r.answerId != 0);
        return out;
    }

    // The server refuses every try filed with this count from now on.
    static void refuseTries(std::uint32_t tries)
    {
        TestServer::instance().adminSql(
            "USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER refuse_answer BEFORE INSERT ON wopr_rec FOR EACH ROW IF "
            "NEW.count_otvet = " +
            std::to_string(tries) + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF//\nDELIMITER ;\n");
    }

    CKontrDetailRec result() const
    {
        CKontrDetailRec r;
        r.otwetow = 3;
        r.oshibok = 1;
        return r;
    }

    std::int32_t pupil = 0;
    TicketRows rows;
    std::shared_ptr<CSession> session;
    std::shared_ptr<CAssesment> run;
    std::vector<CQuestionRec> list;
};

TEST_F(AnswerLinkTest, AnswersWhileTheServerIsDownWaitAndGoFirstInOrder)
{
    ASSERT_EQ(run->submitAnswer(row(0, 1, true)), 0);
    TestServer::instance().stop();
    {
        CerrCapture err;
        EXPECT_EQ(run->submitAnswer(row(1, 1, false)), 10);
        EXPECT_EQ(run->submitAnswer(row(1, 2, true)), 10);
    }
    EXPECT_EQ(run->pendingAnswers(), 2u);
    // the run already shows and rates what waits: question 2 right at its second try
    const float waiting = rating();
    EXPECT_FLOAT_EQ(waiting, (1.0f + 0.5f) * 5 / 4);
    EXPECT_EQ(protocol(), (std::vector<std::tuple<int, int, bool>>{{list[0].questNum, 1, true},
                                                                    {list[1].questNum, 2, false}}));
    // the stored state of question 2 is not its waiting try
    EXPECT_EQ(run->getCard()->getQuestions()[1]->getAnswer()->getId(), 0);

    TestServer::instance().start();
    ASSERT_EQ(run->submitAnswer(row(2, 1, true)), 0);
    EXPECT_EQ(run->pendingAnswers(), 0u);
    EXPECT_EQ(stored(), (Stored{numbered(0, 1), numbered(1, 1), numbered(1, 2), numbered(2, 1)}));
    ASSERT_EQ(session->saveAssesment(result()), 0);
    EXPECT_EQ(stored().size(), 4u);
    const float stored3 = (1.0f + 0.5f + 1.0f) * 5 / 4;
    EXPECT_FLOAT_EQ(rating(), stored3);
    CKontrRec saved;
    ASSERT_EQ(CAssesment::loadInfo(run->getId(), saved), 0);
    EXPECT_FLOAT_EQ(saved.detail.rating, stored3);
    for (const auto& [number, tries, isStored] : protocol())
        EXPECT_TRUE(isStored) << number << " " << tries;
}

TEST_F(AnswerLinkTest, NoResultWhileAnAnswerWaits)
{
    ASSERT_EQ(run->submitAnswer(row(0, 1, true)), 0);
    ASSERT_EQ(run->submitAnswer(row(1, 1, true)), 0);
    TestServer::instance().stop();
    {
        CerrCapture err;
        EXPECT_EQ(run->submitAnswer(row(2, 1, false)), 10);
        EXPECT_NE(session->saveAssesment(result()), 0);
    }
    EXPECT_EQ(run->pendingAnswers(), 1u);
    EXPECT_EQ(session->getAssesment(), run) << "the run stays current";
    TestServer::instance().start();
    EXPECT_EQ(number("SELECT otwetow FROM kontr_rec WHERE id = " + std::to_string(run->getId())), 0);
    ASSERT_EQ(session->saveAssesment(result()), 0);
    EXPECT_EQ(stored(), (Stored{numbered(0, 1), numbered(1, 1), numbered(2, 1)}));
    EXPECT_EQ(number("SELECT otwetow FROM kontr_rec WHERE id = " + std::to_string(run->getId())), 3);
}

// The link breaks while the server holds the insert (a sleeping trigger): killed, the row never
// arrives; cut off, the thread finishes it later, or is ended by the next call before it does.
// Either way the next call leaves the try stored exactly once. The trigger runs as the program's
// account, so that its thread stays visible and killable to it.
TEST_F(AnswerLinkTest, AnInsertCutOffIsStoredExactlyOnce)
{
    enum How { kKilled, kCutAndArrived, kCutWhileRunning };
    for (const How how : {kKilled, kCutAndArrived, kCutWhileRunning}) {
        SCOPED_TRACE(how);
        newRun();
        ASSERT_EQ(run->submitAnswer(row(0, 1, true)), 0);
        auto proxy = std::make_unique<vez::test::TcpProxy>(TestServer::instance().port());
        TestServer::instance().connectGlobal(proxy->port());
        const unsigned long thread = dbConnection().serverThreadId();
        TestServer::instance().adminSql(
            "USE vezdm_db;\nDROP TRIGGER IF EXISTS slow_answer;\nDELIMITER //\nCREATE DEFINER = 'rlpht'@'%' TRIGGER slow_answer AFTER INSERT ON wopr_rec "
            "FOR EACH ROW IF CONNECTION_ID() = " + std::to_string(thread) + " THEN DO SLEEP(" +
            (how == kCutWhileRunning ? "20" : "1") + "); END IF//\nDELIMITER ;\n");

        // the trigger holds the next insert while the link breaks
        std::thread breaker([&] {
            auto watcher = TestServer::instance().secondConnection();
            const std::string inTrigger = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                         std::to_string(thread) + " AND STATE = 'User sleep'";
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (static_cast<long long>(watcher->query(inTrigger).store()[0][0]) == 0 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (how == kKilled)
                TestServer::instance().killThread(thread);
            else
                proxy->cutClients();
        });
        {
            CerrCapture err;
            EXPECT_EQ(run->submitAnswer(row(1, 1, false)), 10);
        }
        breaker.join();
        if (how == kCutAndArrived) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            auto watcher = TestServer::instance().secondConnection();
            const std::string rowsOfRun =
                "SELECT COUNT(*) FROM wopr_rec WHERE id_kontr_rec = " + std::to_string(run->getId());
            while (static_cast<long long>(watcher->query(rowsOfRun).store()[0][0]) < 2 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(run->pendingAnswers(), 1u);
        ASSERT_EQ(run->submitAnswer(row(1, 2, true)), 0);
        EXPECT_EQ(run->pendingAnswers(), 0u);
        EXPECT_EQ(stored(), (Stored{numbered(0, 1), numbered(1, 1), numbered(1, 2)}));
        CQuestResultRow last;
        ASSERT_EQ(run->getCard()->getQuestions()[1]->getAnswer()->getInfo(last), 0);
        EXPECT_EQ(last.answer.tries, 2u);
        EXPECT_EQ(last.answerId, number("SELECT MAX(id) FROM wopr_rec"));
        EXPECT_EQ(session->saveAssesment(result()), 0);
        // the link that carried the cut insert has ended, and nothing more arrives from it
        {
            auto watcher = TestServer::instance().secondConnection();
            const std::string alive =
                "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(thread);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (static_cast<long long>(watcher->query(alive).store()[0][0]) != 0 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(stored(), (Stored{numbered(0, 1), numbered(1, 1), numbered(1, 2)}));
        TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS slow_answer;\n");
        TestServer::instance().connectGlobal();
        proxy.reset();
    }
}

// A try the server refuses is reported like any failed store and dropped: the next answers and the
// result are stored as if it had never been filed, and the question shows its last stored try.
TEST_F(AnswerLinkTest, ARefusedTryIsReportedAndHoldsNothingBack)
{
    struct Case {
        const char* name;
        std::function<void(CQuestResultRow&)> spoil;
    };
    const Case cases[] = {
        {"a trigger's signal", [](CQuestResultRow& r) { r.answer.tries = 7; }},
        {"an answer text longer than its column", [](CQuestResultRow& r) { r.answer.givenAnswer.assign(70000, '1'); }},
        {"a try count out of its column's range", [](CQuestResultRow& r) { r.answer.tries = 70000; }},
    };
    refuseTries(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newRun();
        ASSERT_EQ(run->submitAnswer(row(0, 1, false)), 0);
        for (const int question : {0, 1}) {  // a later try of an answered question, a first try
            CQuestResultRow refused = row(question, 2, true);
            c.spoil(refused);
            CerrCapture err;
            EXPECT_EQ(run->submitAnswer(refused), 10);
            EXPECT_EQ(err.errorLines(), 1) << err.text();
            EXPECT_EQ(run->pendingAnswers(), 0u);
        }
        EXPECT_EQ(protocol(), (std::vector<std::tuple<int, int, bool>>{{list[0].questNum, 1, true}}));
        EXPECT_EQ(run->getCard()->getQuestions()[1]->getAnswer()->getId(), 0);

        ASSERT_EQ(run->submitAnswer(row(1, 1, true)), 0);
        ASSERT_EQ(session->saveAssesment(result()), 0);
        EXPECT_EQ(stored(), (Stored{numbered(0, 1), numbered(1, 1)}));
        const float twoStored = (0.5f + 1.0f) * 5 / 4;
        CKontrRec saved;
        ASSERT_EQ(CAssesment::loadInfo(run->getId(), saved), 0);
        EXPECT_FLOAT_EQ(saved.detail.rating, twoStored);
        EXPECT_EQ(saved.detail.otwetow, 3u);
    }
}

// Tries that waited for the link and are refused once it is back: each refusal ends the call that
// met it, like any failed store, and drops only that try; the tries after it keep their order and
// go with the next call. A try waiting for the link still waits while the server stays down.
TEST_F(AnswerLinkTest, AWaitingTryRefusedOnceTheLinkIsBackIsDroppedAlone)
{
    ASSERT_EQ(run->submitAnswer(row(0, 1, true)), 0);
    TestServer::instance().stop();
    {
        CerrCapture err;
        EXPECT_EQ(run->submitAnswer(row(1, 7, false)), 10);
        EXPECT_EQ(run->submitAnswer(row(2, 1, true)), 10);
        EXPECT_EQ(run->submitAnswer(row(3, 7, true)), 10);
        EXPECT_NE(session->saveAssesment(result()), 0);
    }
    EXPECT_EQ(run->pendingAnswers(), 3u);
    TestServer::instance().start();
    refuseTries(7);
    {
        CerrCapture err;
        EXPECT_EQ(session->saveAssesment(result()), 10);
        EXPECT_NE(err.text().find("refused"), std::string::npos) << err.text();
        EXPECT_EQ(run->pendingAnswers(), 2u);
        EXPECT_EQ(session->getAssesment(), run) << "the run stays current";
        EXPECT_EQ(session->saveAssesment(result()), 10);
        EXPECT_EQ(run->pendingAnswers(), 0u);
    }
    EXPECT_EQ(stored(), (Stored{numbered(0, 1), numbered(2, 1)}));
    EXPECT_EQ(number("SELECT otwetow FROM kontr_rec WHERE id = " + std::to_string(run->getId())), 0);
    ASSERT_EQ(session->saveAssesment(result()), 0);
    EXPECT_EQ(session->getAssesment(), nullptr);
    EXPECT_EQ(stored(), (Stored{numbered(0, 1), numbered(2, 1)}));
    EXPECT_EQ(number("SELECT otwetow FROM kontr_rec WHERE id = " + std::to_string(run->getId())), 3);
    EXPECT_EQ(protocol(), (std::vector<std::tuple<int, int, bool>>{{list[0].questNum, 1, true},
                                                                    {list[2].questNum, 1, true}}));
}
