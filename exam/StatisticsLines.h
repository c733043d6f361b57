#pragma once

// The statistics report's columns as a pure function of one answer row: made when a cell is shown,
// so hundreds of thousands of rows cost no texts until they are looked at. Texts are 1251.

#include "data/Report.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kStatisticsColumns = 12;

// "%02d:%02d:%02d" of seconds; hours are not wrapped at a day (25 h shows 25:00:00).
std::string statisticsDuration(std::int64_t seconds);
// A local date as "%02d.%02d.%02d": day, month, year minus 2000.
std::string statisticsDate(std::int64_t unixTime);
// Column `column` of row number `index` (from 0); empty for a column out of range.
std::string statisticsCell(const CAnswerStatRow& row, std::size_t index, int column);
// The column headings' text numbers, in column order.
int statisticsHeadingText(int column);
// The column's width in pixels from the length of its heading in characters.
int statisticsColumnWidth(int column, int headingLength);
