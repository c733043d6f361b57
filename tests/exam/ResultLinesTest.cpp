// The lines of the results browser and the training register.

#include "exam/ResultLines.h"

#include "data/Group.h"
#include "platform/core/Cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Text lookup handed to resultsBrowserLines: it returns "T" plus the id, so a cell shows which
// text id it was built from. For example, 427 gives "T427".
std::string resultText(int id)
{
    return "T" + std::to_string(id);
}

// Only the surname goes through utf8ToCp1251; the other strings are plain ASCII. Inn is "07" plus
// the student id, so student 9 gets "079" and student 5 gets "075", which the tests expect on a
// person's first line.
CUserResultRec row(int student, const char* surname, const char* name, int result, std::int64_t start, int regim = 0,
                   int mark = 0, float rating = 0.0f)
{
    CUserResultRec r;
    r.user.Pupil_ID = student;
    r.user.Surname = utf8ToCp1251(surname);
    r.user.Name = name;
    r.user.Patronymic = "P";
    r.user.speciality = "Spec";
    r.user.Cluster = "G";
    r.user.Inn = "07" + std::to_string(student);
    r.kontr.id = result;
    r.kontr.tknach = start;
    r.kontr.regim = regim;
    r.kontr.card_name = "Ticket " + std::to_string(result);
    r.kontr.detail.ocenka = mark;
    r.kontr.detail.rating = rating;
    return r;
}

// A student with three runs given out of order and two namesakes interleaved.
std::vector<CUserResultRec> sample()
{
    return {row(5, "Петров", "A", 53, 3000), row(9, "Иванов", "A", 91, 2000), row(5, "Петров", "A", 51, 1000),
            row(8, "Иванов", "A", 81, 5000), row(9, "Иванов", "A", 90, 1000), row(5, "Петров", "A", 52, 2000)};
}

} // namespace

class ResultLines : public ::testing::Test {
protected:
    void SetUp() override { setUnnamedGroupDisplayName("Unnamed"); }
};

TEST_F(ResultLines, PersonBlocksInStartOrder)
{
    auto rows = sample();
    // The expected order is Ivanov 8, then Ivanov 9 (runs 90 and 91), then Petrov (runs 51, 52,
    // 53). Each person's runs are ordered by start time, although they were handed over out of
    // order.
    sortResultRows(rows);
    std::vector<int> ids;
    for (const auto& r : rows)
        ids.push_back(r.kontr.id);
    EXPECT_EQ(ids, (std::vector<int>{81, 90, 91, 51, 52, 53}));
    // The number in cell 0 is written only on a person's first line, so six lines for three people
    // give "1", "2", "", "3", "", "". Cell 6 (Inn) follows the same rule, while resultId stays on
    // every line.
    const auto lines = resultsBrowserLines(rows, false, resultText);
    std::vector<std::string> numbers;
    for (const auto& l : lines)
        numbers.push_back(l.cells[0]);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "", "3", "", ""}));
    EXPECT_EQ(lines[1].cells[6], "079");
    EXPECT_EQ(lines[2].cells[6], "");
    EXPECT_EQ(lines[2].resultId, 91);
}

TEST_F(ResultLines, RemovingAFirstLineCarriesThePerson)
{
    auto rows = sample();
    sortResultRows(rows);
    auto browser = resultsBrowserLines(rows, false, resultText);
    // The last two arguments give the inclusive range of cells moved onto the next line when a
    // person's first line goes. Here cells 0 to 6 move from run 51 to run 52, so that line now
    // carries number "3", group "G" and Inn "075".
    removeResultLine(browser, 3, 0, 6);  // Petrov's first run
    ASSERT_EQ(browser.size(), 5u);
    EXPECT_EQ(browser[3].resultId, 52);
    EXPECT_EQ(browser[3].cells[0], "3");
    EXPECT_EQ(browser[3].cells[5], "G");
    EXPECT_EQ(browser[3].cells[6], "075");
    // Index 4 now holds run 53, which is not a first line, so only that line goes and run 52
    // becomes the last line.
    removeResultLine(browser, 4, 0, 6);  // a further line: nothing carried
    EXPECT_EQ(browser.back().resultId, 52);
    // An index past the end leaves the lines as they are, so there are still 4 lines.
    removeResultLine(browser, 9, 0, 6);  // beyond the end: nothing
    EXPECT_EQ(browser.size(), 4u);

    // Register cells are: 0 date, 1 surname, name and patronymic, 2 speciality, 3 Inn. Carrying
    // cells 1 to 3 moves the person's details onto run 52, while cell 0 keeps run 52's own date.
    auto reg = registerLines(rows);
    removeResultLine(reg, 3, 1, 3);
    EXPECT_EQ(reg[3].cells[1], utf8ToCp1251("Петров") + " A P");
    EXPECT_EQ(reg[3].cells[2], "Spec");
    EXPECT_EQ(reg[3].cells[3], "075");
    EXPECT_EQ(reg[3].cells[0], resultDate(2000)) << "the line keeps its own date";
}

TEST_F(ResultLines, KindMarkAndRating)
{
    // Cell 7 holds the kind text: regim 1 gives text 427, regim 2 gives 419, and 0 or 7 give
    // nothing. Cell 9 holds the mark, then the rating in brackets when show is set; a zero mark
    // leaves only " (3.75)". Rating 4.1666665 prints as 4.16667. With mark 3, rating 5.5 gives
    // just "3", and rating -1 gives nothing.
    const struct {
        int regim, mark;
        float rating;
        bool show;
        const char* kind;
        const char* markText;
    } cases[] = {
        {0, 0, 3.75f, true, "", " (3.75)"},
        {1, 5, 5.0f, true, "T427", "5 (5)"},
        {2, 0, 0.0f, true, "T419", ""},
        {1, 4, 4.1666665f, true, "T427", "4 (4.16667)"},
        {1, 4, 4.1666665f, false, "T427", "4"},
        {1, 3, 5.5f, true, "T427", "3"},
        {7, 0, -1.0f, true, "", ""},
    };
    for (const auto& c : cases) {
        const auto lines = resultsBrowserLines({row(1, "A", "B", 1, 1000, c.regim, c.mark, c.rating)}, c.show, resultText);
        EXPECT_EQ(lines[0].cells[7], c.kind) << c.regim;
        EXPECT_EQ(lines[0].cells[9], c.markText) << c.mark << " " << c.rating;
    }
}

TEST_F(ResultLines, Period)
{
    // A zero start gives no period, and so does a start after the end. Equal ends still give "date
    // - date".
    EXPECT_EQ(resultPeriodText(0, 1000), "");
    EXPECT_EQ(resultPeriodText(2000, 1000), "");
    EXPECT_EQ(resultPeriodText(1000, 1000), resultDate(1000) + " - " + resultDate(1000));
}

TEST_F(ResultLines, RegisterResult)
{
    using A = RegisterAddition;
    // registerResult puts the mark, or the rating with two decimals, before the text with a space
    // between them. None gives the text alone. A zero mark writes nothing, so "passed" stays
    // "passed" and empty text stays empty.
    const struct {
        const char* text;
        A add;
        int mark;
        float rating;
        const char* result;
    } cases[] = {
        {"passed", A::None, 4, 4.5f, "passed"},
        {"passed", A::Mark, 4, 4.5f, "4 passed"},
        {"", A::Mark, 4, 4.5f, "4"},
        {"", A::None, 4, 4.5f, ""},
        {"passed", A::Rating, 4, 4.5f, "4.50 passed"},
        {"", A::Rating, 0, 3.0f, "3.00"},
        {"passed", A::Mark, 0, 0.0f, "passed"},  // no mark: none written, never "0"
        {"", A::Mark, 0, 0.0f, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registerResult(c.text, c.add, c.mark, c.rating), c.result) << c.text;
}

TEST_F(ResultLines, ManyRowsStayAPermutation)
{
    std::vector<CUserResultRec> rows;
    // The surname depends on i, not on the student: 977 and 3 share no factor, so every student id
    // appears under both "а" and "Б". Start times scatter, and ids run from 1 to 100000.
    for (int i = 0; i < 100000; ++i)
        rows.push_back(row(i % 977 + 1, (i % 3) ? "Б" : "а", "X", i + 1, (i * 7919) % 100000));
    sortResultRows(rows);
    // Index 0 is never used because ids start at 1. Counting 100000 set flags proves the sort
    // neither dropped nor duplicated a row.
    std::vector<bool> seen(100001, false);
    for (const auto& r : rows)
        seen[r.kontr.id] = true;
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 100000);
    const auto lines = resultsBrowserLines(rows, true, resultText);
    EXPECT_EQ(lines.size(), 100000u);
}
