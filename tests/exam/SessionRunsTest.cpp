/*
 * Tests the data functions behind the session runs list. sessionRuns merges control records and
 * learning records into one list of runs, asking a callback once per control record whether its
 * ticket is a control ticket. sessionRunCells turns one run into seven display strings through a
 * text-lookup function. sessionSortKey and sortSessionRuns order the runs by column. Times are
 * built with mktime in local time, so the date and time cells are expected in local time.
 */
#include "exam/SessionRuns.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Renders a text id as "t" plus the number, so a cell shows which id was chosen: 443 gives "t443".
std::string runsText(int id)
{
    return "t" + std::to_string(id);
}

// A local time.
std::int64_t at(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // With -1, mktime works out daylight saving itself, so the wall-clock time given converts back
    // unchanged.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

CKontrRec control(std::int32_t id, std::int64_t start, std::int64_t end, std::int32_t kind, std::int32_t mark,
                  float rating, std::int32_t bilet, const char* remark = "")
{
    CKontrRec k;
    k.id = id;
    k.tknach = start;
    k.tkkon = end;
    k.regim = kind;
    k.bilet_id = bilet;
    // The name is derived from the ticket id alone, so only the callback decides whether it is a
    // control ticket.
    k.card_name = "ticket " + std::to_string(bilet);
    k.detail.ocenka = mark;
    k.detail.rating = rating;
    k.detail.prepod_remark = remark;
    return k;
}

CObutsRec learning(std::int64_t start, std::int64_t end, const char* section)
{
    CObutsRec l;
    l.tonach = start;
    l.tokon = end;
    l.razdel = section;
    return l;
}

std::vector<std::int32_t> ids(const std::vector<CSessionRun>& runs)
{
    std::vector<std::int32_t> out;
    for (const CSessionRun& r : runs)
        out.push_back(r.resultId);
    return out;
}

}  // namespace

TEST(SessionRuns, LearningRunsUpToADayJoinAndControlTicketsComeFromTheTicket)
{
    const std::int64_t t0 = at(2024, 3, 5, 9, 0, 0);
    // ticket 7 is a control ticket though its name says nothing; ticket 8's name carries no weight either
    const std::vector<CKontrRec> controls = {control(1, t0, t0 + 60, 0, 4, 3.5f, 7), control(2, t0, t0 + 60, 1, 0, 0.0f, 8)};
    const std::vector<CObutsRec> learn = {
        learning(t0, t0 + 86400, "one day"), learning(t0, t0 + 86401, "a second longer"), learning(t0, 0, "no end")};
    std::vector<std::int32_t> asked;
    const auto runs = sessionRuns(controls, learn, [&](std::int32_t bilet) {
        asked.push_back(bilet);
        return bilet == 7;
    });
    ASSERT_EQ(runs.size(), 3u);
    // The callback is asked once per control record, in input order; learning records never ask
    // it.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{7, 8}));
    EXPECT_TRUE(runs[0].controlTicket);
    EXPECT_FALSE(runs[1].controlTicket);
    // Of the three learning records only the one lasting exactly 86400 s is kept. The one a second
    // longer and the one with no end (0) are dropped.
    EXPECT_EQ(runs[2].kind, kSessionRunLearning);
    EXPECT_EQ(runs[2].resultId, 0);
    EXPECT_EQ(runs[2].remark, "one day");

    const auto control7 = sessionRunCells(runs[0], runsText);
    const auto ordinary = sessionRunCells(runs[1], runsText);
    const auto oneDay = sessionRunCells(runs[2], runsText);
    // 60 s reads "00:01:00". The control ticket shows t443 and mark 4 with a blank rating. The
    // other shows t427 with a blank mark (0) and rating "0.00".
    EXPECT_EQ(control7, (std::array<std::string, 7>{"05.03.2024", "09:00:00", "00:01:00", "t443", "4", "", ""}));
    EXPECT_EQ(ordinary, (std::array<std::string, 7>{"05.03.2024", "09:00:00", "00:01:00", "t427", "", "0.00", ""}));
    // Durations are not wrapped at a day: 86400 s reads "24:00:00". The section name lands in the
    // remark cell.
    EXPECT_EQ(oneDay, (std::array<std::string, 7>{"05.03.2024", "09:00:00", "24:00:00", "t136", "", "0.00", "one day"}));
}

TEST(SessionRuns, CellsOfEdgeValues)
{
    const std::int64_t t0 = at(2009, 12, 31, 23, 59, 58);
    struct Case {
        CKontrRec run;
        std::array<std::string, 7> cells;
    };
    // End 0 and an end before the start both give a blank duration. 90061 s is 25 h 1 min 1 s,
    // shown as "25:01:01", and 4.166 rounds to "4.17". Kind 9 gives a blank kind, and mark -1 and
    // rating -0.5 give blank cells.
    const Case cases[] = {
        {control(1, t0, 0, 2, 5, 5.0f, 1, "r"), {"31.12.2009", "23:59:58", "", "t419", "5", "5.00", "r"}},
        {control(1, t0, t0 - 1, 0, 0, 5.01f, 1), {"31.12.2009", "23:59:58", "", "t443", "", "", ""}},
        {control(1, t0, t0 + 90061, 1, 3, 4.166f, 1), {"31.12.2009", "23:59:58", "25:01:01", "t427", "3", "4.17", ""}},
        {control(1, t0, t0, 9, -1, -0.5f, 1), {"31.12.2009", "23:59:58", "00:00:00", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // A null callback is passed here; the test still expects exactly one run back.
        const auto runs = sessionRuns({c.run}, {}, nullptr);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(sessionRunCells(runs[0], runsText), c.cells) << c.cells[6] << ' ' << c.run.tkkon - c.run.tknach;
    }
}

TEST(SessionRuns, SortKeysByColumnAreStableBothWays)
{
    // Column 0 maps to key 18 and column n to 18+n.
    EXPECT_EQ(sessionSortKey(0), 18);
    for (int column = 1; column <= 6; ++column)
        EXPECT_EQ(sessionSortKey(column), 18 + column);

    // ids name the runs; equal keys must keep their input order in both directions
    const std::vector<CSessionRun> runs = {
        {300, 400, 1, 4, 2.0f, "", "b", 1, false},
        {100, 0, 0, 5, 4.0f, "", "a", 2, false},
        {200, 250, 1, 4, 1.0f, "", "\xC0", 3, false},  // a Cyrillic letter orders after Latin ones
        {100, 110, 3, 0, 0.0f, "", "a", 4, false},
    };
    struct Case {
        int key;
        bool descending;
        std::vector<std::int32_t> order;
    };
    // Each order is traced from the rows. Descending by start reads 300, 200, then the two runs
    // starting at 100 in input order, 2 before 4. Ascending by kind reads 0, then the two 1s in
    // input order (1, 3), then 3.
    const Case cases[] = {
        {18, false, {2, 4, 3, 1}},
        {kSortByStart, true, {1, 3, 2, 4}},
        {kSortByDuration, false, {2, 4, 3, 1}},  // no end sorts first
        {kSortByKind, false, {2, 1, 3, 4}},
        {kSortByKind, true, {4, 1, 3, 2}},
        {kSortByMark, true, {2, 1, 3, 4}},
        {kSortByRating, false, {4, 3, 1, 2}},
        {kSortByRemark, false, {2, 4, 1, 3}},
        {kSortByRemark, true, {3, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        std::vector<CSessionRun> sorted = runs;
        sortSessionRuns(sorted, c.key, c.descending);
        EXPECT_EQ(ids(sorted), c.order) << c.key << ' ' << c.descending;
    }
}
