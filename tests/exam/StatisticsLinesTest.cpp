/*
 * Checks the text statisticsCell gives for each column of a row, the duration format, and the
 * heading text ids and column widths, using hand-made rows and dates in the local time zone.
 */
#include "exam/StatisticsLines.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Returns noon local time of a date as a time_t. tm_isdst = -1 lets mktime decide on daylight
// saving, and noon stays on the same calendar day whatever offset it applies.
std::int64_t localNoon(int year, int month, int day)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Collects the kStatisticsColumns cells of one row in column order, so a whole row is compared at
// once.
std::vector<std::string> cells(const CAnswerStatRow& row, std::size_t index)
{
    std::vector<std::string> out;
    for (int c = 0; c < kStatisticsColumns; ++c)
        out.push_back(statisticsCell(row, index, c));
    return out;
}

}  // namespace

TEST(StatisticsLines, TheTwelveColumnsOfARow)
{
    CAnswerStatRow row;
    row.student = "\xC8\xE2\xE0\xED\xEE\xE2 I I";
    row.group = "$$unnamed";  // the stored form, never the shown one
    row.speciality = "%s";
    row.bilet_id = 42;
    row.controlTime = 25 * 3600;
    row.answerStart = localNoon(2009, 3, 7);
    row.question = "12 : 3";
    row.answerTime = 61;
    row.true_error = 1;
    row.complexity = 3;
    row.is_critical = 1;
    EXPECT_EQ(cells(row, 0), (std::vector<std::string>{"0", "\xC8\xE2\xE0\xED\xEE\xE2 I I", "$$unnamed", "%s", "42",
                                                        "25:00:00", "07.03.09", "12 : 3", "00:01:01", "1", "3", "1"}));

    CAnswerStatRow plain;  // a run without an end, a wrong answer, no attributes
    plain.answerStart = localNoon(2026, 12, 31);
    plain.complexity = 1;
    // The first cell shows the index passed in, so 99999 appears as is.
    EXPECT_EQ(cells(plain, 99999),
              (std::vector<std::string>{"99999", "", "", "", "0", "00:00:00", "31.12.26", "", "00:00:00", "0", "1", "0"}));
    // Column 12 lies past the last of the twelve columns and gives an empty cell.
    EXPECT_EQ(statisticsCell(plain, 0, 12), "");
}

TEST(StatisticsLines, DurationsAndWidths)
{
    // Hours do not wrap at 24, so 360000 s gives 100:00:00, and a negative time shows as zero.
    const std::pair<std::int64_t, const char*> durations[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {3599, "00:59:59"}, {86400, "24:00:00"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
    for (const auto& [seconds, shown] : durations)
        EXPECT_EQ(statisticsDuration(seconds), shown) << seconds;

    EXPECT_EQ(statisticsHeadingText(0), 103);
    EXPECT_EQ(statisticsHeadingText(11), 114);
    // A column past the last gets width 0.
    EXPECT_EQ(statisticsColumnWidth(0, 2), 35);
    EXPECT_EQ(statisticsColumnWidth(1, 10), 70);
    EXPECT_EQ(statisticsColumnWidth(5, 10), 60);
    EXPECT_EQ(statisticsColumnWidth(6, 4), 58);
    EXPECT_EQ(statisticsColumnWidth(12, 4), 0);
}
