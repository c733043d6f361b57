#pragma once

// The lines of the results browser and of the training register (customer report) as pure functions
// of the report's rows: the person's block order, the texts of each column, the carrying of a
// person's columns when his first line is removed, the composed result of a register line.
// Texts come through a look-up by text number; every text is 1251.

#include "data/Records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using ResultText = std::function<std::string(int textId)>;

// The text number of a result's kind in the results browser (attestation, simulator); 0 for none.
int resultsBrowserKindTextId(const CUserResultRec& r);

// Orders the rows by surname + name + patronymic (bytes, ascending); one person's runs, and namesakes,
// by student id and then start time, so a person's block stays together and in order.
void sortResultRows(std::vector<CUserResultRec>& rows);
// That order without moving the rows: the rows' indexes in it (each row's key made once).
std::vector<std::size_t> resultRowsOrder(const std::vector<CUserResultRec>& rows);

// "%d.%m.%y - %d.%m.%y" of the period in local time; empty unless start > 0 and end >= start.
std::string resultPeriodText(std::int64_t start, std::int64_t end);
// A local date as "%d.%m.%y".
std::string resultDate(std::int64_t unixTime);

// One line of the results browser: the result id and the twelve column texts.
struct CResultsLine {
    std::int32_t resultId = 0;
    std::array<std::string, 12> cells;
};

// The results browser's lines of the sorted rows: columns 0 to 6 (running number of the person,
// surname, name, patronymic, speciality, group as shown, personnel number) on a person's first line
// only; the run kind, the ticket, mark and rating (with showRating, a rating in (0, 5] in up to six
// significant digits, in parentheses), the start date and the remark.
std::vector<CResultsLine> resultsBrowserLines(const std::vector<CUserResultRec>& sortedRows, bool showRating,
                                              const ResultText& text);
// Per place of order (the rows' indexes in their order): the running number of the person whose
// first line it is, 0 on his further lines.
std::vector<std::int32_t> resultsBrowserPersons(const std::vector<CUserResultRec>& rows,
                                                const std::vector<std::size_t>& order);
// One cell of those lines: column of a row with its person number (0: the person columns empty).
std::string resultsBrowserCell(const CUserResultRec& row, std::int32_t person, int column, bool showRating,
                               const ResultText& text);
// The mark column: the mark when above 0, then " (rating)" when asked and 0 < rating <= 5.
std::string markAndRating(std::int32_t mark, float rating, bool showRating);

// One line of the training register: the result id and the ten column texts.
struct CRegisterLine {
    std::int32_t resultId = 0;
    std::array<std::string, 10> cells;
};

// The register's lines of the sorted rows: date, employee, position and personnel number (on an
// employee's first line only), empty signature and leader columns, the ticket as the theme.
std::vector<CRegisterLine> registerLines(const std::vector<CUserResultRec>& sortedRows);

// What is added to a register line's result.
enum class RegisterAddition { None, Mark, Rating };
// The result column: the text alone; the mark, a blank and the text; or the rating ("%.2f"), a blank
// and the text. An empty text with an addition gives the mark or rating alone (the clear command).
std::string registerResult(const std::string& resultText, RegisterAddition add, std::int32_t mark, float rating);

// Removes line index of a list whose column 1 marks a person's first line: when that line is a
// person's first and the next line is the same person's, the columns first..last move down to it.
template <class Line>
void removeResultLine(std::vector<Line>& lines, std::size_t index, std::size_t first, std::size_t last)
{
    if (index >= lines.size())
        return;
    if (!lines[index].cells[1].empty() && index + 1 < lines.size() && lines[index + 1].cells[1].empty())
        for (std::size_t c = first; c <= last; ++c)
            lines[index + 1].cells[c] = lines[index].cells[c];
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
}
