/*
 * Builds the statistics list's texts one cell at a time from an answer row, and gives each column
 * its heading text number and its pixel width; durations and dates share one format in every row.
 */
#include "exam/StatisticsLines.h"

#include <cstdio>
#include <ctime>

std::string statisticsDuration(std::int64_t seconds)
{
    // A negative duration shows as 00:00:00, never with a minus sign.
    if (seconds < 0)
        seconds = 0;
    char buf[48];
    // Hours are the whole quotient, not taken modulo 24: 3725 seconds gives 01:02:05 and 90000
    // gives 25:00:00.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

std::string statisticsDate(std::int64_t unixTime)
{
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm {};
    // The date is taken in local time; tm_mon counts from 0 and tm_year from 1900, hence the +1
    // and the 1900 - 2000.
    localtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900 - 2000);
    return buf;
}

std::string statisticsCell(const CAnswerStatRow& row, std::size_t index, int column)
{
    switch (column) {
    case 0:
        // The row number is shown exactly as passed, with no one added.
        return std::to_string(index);
    case 1:
        return static_cast<const std::string&>(row.student);
    case 2:
        return static_cast<const std::string&>(row.group);
    case 3:
        return static_cast<const std::string&>(row.speciality);
    case 4:
        return std::to_string(row.bilet_id);
    case 5:
        return statisticsDuration(row.controlTime);
    case 6:
        return statisticsDate(row.answerStart);
    case 7:
        return static_cast<const std::string&>(row.question);
    case 8:
        return statisticsDuration(row.answerTime);
    case 9:
        // Flags show as 1 or 0.
        return row.true_error ? "1" : "0";
    case 10:
        return std::to_string(row.complexity);
    case 11:
        return row.is_critical ? "1" : "0";
    default:
        return std::string();
    }
}

int statisticsHeadingText(int column)
{
    return 103 + column;
}

int statisticsColumnWidth(int column, int n)
{
    static const int add[kStatisticsColumns] = {15, 0, 10, 10, 10, -10, 30, 0, -10, 0, 15, 15};
    if (column < 0 || column >= kStatisticsColumns)
        return 0;
    // Column 0 takes 10 pixels a character and the others 7, plus the column's adjustment: a
    // 4-character heading gives 55 in column 0 and 18 in column 5.
    return (column == 0 ? 10 * n : 7 * n) + add[column];
}
