/*
 * Tests learning runs: rows in obuts_rec that a CLearning writes for a session, either directly or
 * through CSession's start, next and stop calls. The fixture starts a session for a new student at
 * a fixed server clock, and tests move that clock to set each run's length. A run opens with a
 * provisional end an hour after its start; its stop closes it at the current time, or deletes it
 * when it lasted ten seconds or less. storedRun reads the row straight from the table, so checks
 * do not depend on CLearning's own reads.
 */
#include "data/DataCall.h"
#include "data/Learning.h"
#include "data/Session.h"
#include "data/detail/SessionQuery.h"
#include "SessionFixture.h"

#include <mysql++.h>

#include <memory>
#include <string>
#include <vector>

using namespace sesstest;

namespace {

constexpr std::int64_t kLearningT0 = 1700000000;

// found stays false when no row has the id, e.g. after a short run is discarded.
struct StoredRun {
    bool found = false;
    std::int64_t tonach = 0;
    std::int64_t tokon = 0;
    std::int64_t session = 0;
    std::string razdel;
};

StoredRun storedRun(std::int32_t id)
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT * FROM obuts_rec WHERE id = " + std::to_string(id)).store();
    StoredRun run;
    if (r.num_rows() == 1) {
        run.found = true;
        run.tonach = static_cast<std::int64_t>(r[0]["tonach"]);
        run.tokon = static_cast<std::int64_t>(r[0]["tokon"]);
        run.session = static_cast<std::int64_t>(r[0]["id_time_rec"]);
        // Copied by data and length so every byte of the text is kept.
        run.razdel.assign(r[0]["razdel"].data(), r[0]["razdel"].length());
    }
    return run;
}

int runRows()
{
    return static_cast<int>(dbConnection().query("SELECT COUNT(*) FROM obuts_rec").store()[0][0]);
}

}  // namespace

class LearningTest : public SessionDbTest {
protected:
    // The clock is set before the session starts, so the session and the first run begin at
    // kLearningT0.
    void SetUp() override
    {
        SessionDbTest::SetUp();
        pupil = addStudent();
        setServerClock(kLearningT0);
        session = std::make_shared<CSession>();
        ASSERT_EQ(session->start(pupil), 0);
    }
    std::int32_t pupil = 0;
    // Runs get the raw pointer, so the session must outlive every CLearning made from it.
    std::shared_ptr<CSession> session;
};

TEST_F(LearningTest, ARunStoresItsTextAndAProvisionalHour)
{
    CLearning run(session.get());
    // "Тормоза" in Windows-1251, with an apostrophe.
    const std::string item = "\xD2\xEE\xF0\xEC\xEE\xE7\xE0 'A'";
    ASSERT_EQ(run.start({item, "doc.rtf"}), 0);
    ASSERT_GT(run.getId(), 0);
    const StoredRun stored = storedRun(run.getId());
    EXPECT_EQ(stored.razdel, item);
    EXPECT_EQ(stored.tonach, kLearningT0);
    // The provisional end is start plus 3600 seconds until stop rewrites it.
    EXPECT_EQ(stored.tokon, kLearningT0 + 3600);
    EXPECT_EQ(stored.session, session->getId());

    CObutsRec info;
    ASSERT_EQ(run.getInfo(info), 0);
    EXPECT_EQ(info.id, run.getId());
    EXPECT_EQ(info.id_time_rec, session->getId());
    EXPECT_EQ(info.razdel, item);
    EXPECT_EQ(info.tonach, kLearningT0);
}

TEST_F(LearningTest, StopByDuration)
{
    struct Case {
        std::int64_t seconds;
        int stop;
        bool kept;  // the row stays, closed at the stop
    };
    // 10 seconds is still discarded with 60; 11 seconds is kept with 0.
    const Case cases[] = {{5, 60, false}, {10, 60, false}, {11, 0, true}, {600, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Reset for each case, since the previous case moved the clock on.
        setServerClock(kLearningT0);
        CLearning run(session.get());
        ASSERT_EQ(run.start({"item", ""}), 0);
        setServerClock(kLearningT0 + c.seconds);
        EXPECT_EQ(run.stop(), c.stop);
        const StoredRun stored = storedRun(run.getId());
        EXPECT_EQ(stored.found, c.kept) << "a discarded run leaves no row for the reports";
        if (c.kept) {
            EXPECT_EQ(stored.tokon, kLearningT0 + c.seconds);
        }
    }
}

TEST_F(LearningTest, RunsWithoutSessionRowOrStartAreRefused)
{
    CLearning orphan(nullptr);
    EXPECT_EQ(orphan.start({"item", ""}), 60);
    CObutsRec info;
    EXPECT_EQ(orphan.getInfo(info), 60);
    CLearning never(session.get());
    EXPECT_EQ(never.stop(), 60);
    // None of the refused calls wrote a row.
    EXPECT_EQ(runRows(), 0);
}

TEST_F(LearningTest, OpeningItemsFiveAndElevenSecondsApart)
{
    std::vector<CObutsRec> list;
    EXPECT_EQ(session->getLearnings(list), 61);
    EXPECT_EQ(session->stopLearning(), 60);
    // Before any run, listing gives 61 and stop and next give 60.
    EXPECT_EQ(session->nextLearning({"b", ""}), 60);

    ASSERT_EQ(session->startLearning({"a", ""}), 0);
    setServerClock(kLearningT0 + 5);
    // a lasted 5 seconds, so it is deleted.
    ASSERT_EQ(session->nextLearning({"b", ""}), 0);  // a is discarded
    EXPECT_EQ(session->getLearnings(list), 61);
    setServerClock(kLearningT0 + 16);
    // b ran from +5 to +16, 11 seconds, so it is kept.
    ASSERT_EQ(session->nextLearning({"c", ""}), 0);  // b is kept
    setServerClock(kLearningT0 + 18);
    // c lasts 2 seconds and its stop returns 60, yet the session's stop returns 0.
    EXPECT_EQ(session->stopLearning(), 0) << "c's stop failed, the session's stop does not";

    ASSERT_EQ(session->getLearnings(list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].razdel, "b");
    EXPECT_EQ(list[0].tonach, kLearningT0 + 5);
    EXPECT_EQ(list[0].tokon, kLearningT0 + 16);
    EXPECT_EQ(list[0].id_time_rec, session->getId());
    EXPECT_EQ(runRows(), 1);
    // With no current run left, a second stop returns 60.
    EXPECT_EQ(session->stopLearning(), 60);
}

TEST_F(LearningTest, StartingARunStopsTheCurrentOne)
{
    ASSERT_EQ(session->startLearning({"a", ""}), 0);
    setServerClock(kLearningT0 + 20);
    ASSERT_EQ(session->startLearning({"b", ""}), 0);
    setServerClock(kLearningT0 + 40);
    ASSERT_EQ(session->stopLearning(), 0);
    std::vector<CObutsRec> list;
    ASSERT_EQ(session->getLearnings(list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].razdel, "a");
    // Starting b closed a at b's start, +20.
    EXPECT_EQ(list[0].tokon, kLearningT0 + 20);
    EXPECT_EQ(list[1].razdel, "b");
    EXPECT_EQ(list[1].tokon, kLearningT0 + 40);
}

TEST_F(LearningTest, AFailedStartStaysCurrentAfterNextAndIsDiscardedByTheStop)
{
    ASSERT_EQ(session->startLearning({"a", ""}), 0);
    setServerClock(kLearningT0 + 30);
    // Every statement on obuts_rec fails while the table is renamed.
    execStatement("RENAME TABLE obuts_rec TO obuts_rec_away");
    int next = 0;
    {
        vez::test::CerrCapture err;
        next = session->nextLearning({"b", ""});
        EXPECT_EQ(err.errorLines(), 2) << "the failed stop of a and the failed insert of b";
    }
    execStatement("RENAME TABLE obuts_rec_away TO obuts_rec");
    // next returns 10 when its insert fails.
    EXPECT_EQ(next, 10);
    EXPECT_EQ(session->stopLearning(), 0);
    std::vector<CObutsRec> list;
    // Neither a nor b has a row after the stop.
    EXPECT_EQ(session->getLearnings(list), 61);

    EXPECT_EQ(session->startLearning({"c", ""}), 0) << "no current run is left behind";
}

TEST_F(LearningTest, ReportRowsAreAppended)
{
    ASSERT_EQ(session->startLearning({"a", ""}), 0);
    setServerClock(kLearningT0 + 30);
    ASSERT_EQ(session->stopLearning(), 0);
    // One row is already present to show the reader appends.
    std::vector<CObutsRec> list(1);
    list[0].razdel = "kept";
    EXPECT_EQ(loadLearningRows("SELECT DISTINCT * FROM OBUTS_REC, TIME_REC WHERE OBUTS_REC.id_time_rec = "
                               "TIME_REC.id  AND TIME_REC.man_id = " + std::to_string(pupil),
                               list),
              0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].razdel, "kept");
    EXPECT_EQ(list[1].razdel, "a");
    EXPECT_EQ(list[1].tonach, kLearningT0);
    EXPECT_EQ(list[1].tokon, kLearningT0 + 30);
    EXPECT_EQ(list[1].id, 0);
    // This reader leaves id and id_time_rec at 0 in the rows it appends.
    EXPECT_EQ(list[1].id_time_rec, 0);
}
