/*
 * Exercises CSession against the test server, each test starting from the fixture's emptied tables
 * with one student added. It checks start, getInfo and endSession on a time_rec row, and the
 * refusal of ids below one. It also checks the attempt-counter reset on the first start of a
 * server-clock day, and deletePupilSessions marking sessions together with their kontr_rec rows.
 * setServerClock pins time wherever exact values are needed, and the last test cuts the link
 * before every round trip of a start.
 */
#include "data/DataCall.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "SessionFixture.h"

#include <ctime>
#include <memory>
#include <string>

using namespace sesstest;

namespace {

constexpr std::int64_t kSessionT0 = 1699963200;  // noon UTC: an hour later is the same day in any usual zone

}  // namespace

class SessionTest : public SessionDbTest {
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        pupil = addStudent();
    }

    std::int32_t pupil = 0;
};

TEST_F(SessionTest, ANewSessionEndsProvisionallyAnHourLaterUntilItIsEnded)
{
    auto session = std::make_shared<CSession>();
    CTimeRec info;
    // Before start, getInfo answers 60 rather than 0.
    EXPECT_EQ(session->getInfo(info), 60);

    const std::int64_t before = std::time(nullptr);
    ASSERT_EQ(session->start(pupil), 0);
    ASSERT_GT(session->getId(), 0);
    const std::string row = " FROM time_rec WHERE id = " + std::to_string(session->getId());
    // tnach comes from the server, so it is only compared with local time to within five seconds.
    const long long tnach = number("SELECT tnach" + row);
    EXPECT_NEAR(static_cast<double>(tnach), static_cast<double>(before), 5.0);
    EXPECT_EQ(number("SELECT tcon" + row), tnach + 3600);
    EXPECT_EQ(number("SELECT man_id" + row), pupil);

    // The row's tcon is a provisional end an hour after tnach, while getInfo reports 0 until
    // endSession is called.
    ASSERT_EQ(session->getInfo(info), 0);
    EXPECT_EQ(info.id, session->getId());
    EXPECT_NEAR(static_cast<double>(info.tnach), static_cast<double>(tnach), 2.0);
    EXPECT_EQ(info.tcon, 0);

    // With the server clock pinned at tnach + 125, endSession must write exactly that value to
    // both the row and the object.
    setServerClock(tnach + 125);
    EXPECT_EQ(session->endSession(), 0);
    EXPECT_EQ(number("SELECT tcon" + row), tnach + 125);
    session->getInfo(info);
    EXPECT_EQ(info.tcon, tnach + 125);
}

TEST_F(SessionTest, AStudentIdBelowOneWritesNothing)
{
    // A day-old session and a clock a day later would make a valid start reset the counters. The
    // unchanged count and the single row therefore show that the id check precedes both the reset
    // and the insert.
    setServerClock(kSessionT0 + 86400);
    execStatement("INSERT INTO time_rec (man_id, tnach, tcon) VALUES (" + std::to_string(pupil) + ", " +
                  std::to_string(kSessionT0) + ", 0)");
    CSession::setAttemptCount(5, pupil, 2);
    for (int id : {0, -3}) {
        auto session = std::make_shared<CSession>();
        EXPECT_EQ(session->start(id), 50);
        EXPECT_EQ(session->getId(), 0);
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM time_rec"), 1);
    EXPECT_EQ(CSession::getAttemptCount(5, pupil), 2) << "the day's counters stay";
}

TEST_F(SessionTest, TheFirstStartOfADayResetsTheCountersBeforeItsRowIsWritten)
{
    setServerClock(kSessionT0);
    auto yesterday = std::make_shared<CSession>();
    ASSERT_EQ(yesterday->start(pupil), 0);
    CSession::setAttemptCount(5, pupil, 2);

    // An hour after noon is still the same day, so the count of 2 survives; 86400 seconds later it
    // drops to 0.
    setServerClock(kSessionT0 + 3600);  // the same day
    auto later = std::make_shared<CSession>();
    ASSERT_EQ(later->start(pupil), 0);
    EXPECT_EQ(CSession::getAttemptCount(5, pupil), 2);

    setServerClock(kSessionT0 + 86400);
    auto today = std::make_shared<CSession>();
    ASSERT_EQ(today->start(pupil), 0);
    EXPECT_EQ(CSession::getAttemptCount(5, pupil), 0);
}

TEST_F(SessionTest, DeletingAStudentsSessionsMarksEverySessionAndAssessment)
{
    const std::int32_t other = addStudent("Petrov");
    std::int32_t sessions[3] = {};
    for (std::int32_t& id : sessions) {
        auto session = std::make_shared<CSession>();
        ASSERT_EQ(session->start(pupil), 0);
        id = session->getId();
        for (int k = 0; k < 2; ++k)
            execStatement("INSERT INTO kontr_rec (id_time_rec) VALUES (" + std::to_string(id) + ")");
    }
    auto foreign = std::make_shared<CSession>();
    ASSERT_EQ(foreign->start(other), 0);
    execStatement("INSERT INTO kontr_rec (id_time_rec) VALUES (" + std::to_string(foreign->getId()) + ")");

    // Three sessions with two assessments each give 3 and 6 marked rows, while the other student's
    // session and assessment stay live; id 0 returns 50 and marks nothing.
    EXPECT_EQ(deletePupilSessions(0), 50);
    EXPECT_EQ(number("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 1"), 0);

    EXPECT_EQ(deletePupilSessions(pupil), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 1 AND man_id = " + std::to_string(pupil)), 3);
    EXPECT_EQ(number("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 1"), 6);
    EXPECT_EQ(number("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 0"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 0"), 1);
}

TEST_F(SessionTest, DeletingSessionsIsAllOrNothing)
{
    auto session = std::make_shared<CSession>();
    ASSERT_EQ(session->start(pupil), 0);
    execStatement("INSERT INTO kontr_rec (id_time_rec) VALUES (" + std::to_string(session->getId()) + ")");
    // Hiding kontr_rec makes the assessment update fail; the name is restored before any
    // expectation so later tests still find the table.
    execStatement("RENAME TABLE kontr_rec TO kontr_rec_away");
    int rc = 0;
    {
        vez::test::CerrCapture err;
        rc = deletePupilSessions(pupil);
    }
    execStatement("RENAME TABLE kontr_rec_away TO kontr_rec");
    EXPECT_EQ(rc, 10);
    EXPECT_EQ(number("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 1"), 0)
        << "sessions must not be deleted while their assessments stay live";
}

// The link lost before any one round trip of a start: the session row and its student, or no row.
TEST_F(SessionTest, AStartCutAnywhereLeavesNoPhantomSession)
{
    int failures = 0;
    // Each run cuts the link before one more round trip, and the last lambda clears time_rec
    // between runs. A result of 0 must leave exactly one row and any failure none; at least four
    // cut points and one failure are required.
    const int cuts = vez::test::runWithEveryCut(
        [&] { return std::make_shared<CSession>()->start(pupil); },
        [&](int cut, int rc) {
            SCOPED_TRACE(::testing::Message() << "cut before round trip " << cut << ", result " << rc);
            const long long rows = number("SELECT COUNT(*) FROM time_rec");
            if (rc == 0) {
                EXPECT_EQ(rows, 1);
            } else {
                ++failures;
                EXPECT_EQ(rows, 0);
            }
        },
        [] { execStatement("DELETE FROM time_rec"); });
    EXPECT_GE(cuts, 4);
    EXPECT_GT(failures, 0);
}
