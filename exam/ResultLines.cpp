/*
 * Orders student results and turns them into cell texts for the results browser and the register.
 * resultRowsOrder sorts by full-name bytes, then student id, start time and input position, and
 * sortResultRows applies that order to the rows. resultsBrowserLines numbers each new student and
 * leaves the person cells empty on his later rows, taking the rows in the order given.
 * registerLines writes the person cells only where the student changes. Dates use the local zone
 * as dd.mm.yy, and markAndRating and registerResult join a mark or rating with other text.
 */
#include "exam/ResultLines.h"

#include "data/Group.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace {

constexpr int kTextAttestation = 427;
constexpr int kTextSimulator = 419;  // as the filter names the runs

std::string fullNameKey(const CUserRec& u)
{
    return u.Surname + u.Name + u.Patronymic;
}

} // namespace

std::vector<std::size_t> resultRowsOrder(const std::vector<CUserResultRec>& rows)
{
    // each row's key made once
    struct Key {
        std::string name;
        std::int32_t student;
        std::int64_t start;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.push_back({fullNameKey(rows[i].user), rows[i].user.Pupil_ID, rows[i].kontr.tknach, i});
    // std::string compares bytes as unsigned, as the C library's string comparison does
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (const int c = a.name.compare(b.name))
            return c < 0;
        // The input position as the last key makes every key distinct, so the order is fixed and
        // rows with equal name, student and start keep their input order; two students with one
        // full name sort by Pupil_ID.
        return std::tie(a.student, a.start, a.at) < std::tie(b.student, b.start, b.at);
    });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(k.at);
    return order;
}

void sortResultRows(std::vector<CUserResultRec>& rows)
{
    const std::vector<std::size_t> order = resultRowsOrder(rows);
    std::vector<CUserResultRec> sorted;
    sorted.reserve(rows.size());
    // order is a permutation of the indices, so each row is moved out exactly once before rows is
    // replaced.
    for (std::size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

std::string resultDate(std::int64_t unixTime)
{
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
    return buf;
}

std::string resultPeriodText(std::int64_t start, std::int64_t end)
{
    // A start of 0 or below, or an end before the start, gives an empty period.
    if (start <= 0 || end < start)
        return std::string();
    return resultDate(start) + " - " + resultDate(end);
}

std::string markAndRating(std::int32_t mark, float rating, bool showRating)
{
    std::string out = mark > 0 ? std::to_string(mark) : std::string();
    // A rating of 0 or outside 0..5 is not shown. general with 6 digits writes 4.5 as "4.5", so
    // mark 5 gives "5 (4.5)", and mark 0 gives " (4.5)".
    if (showRating && rating > 0.0f && rating <= 5.0f) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(rating), std::chars_format::general, 6);
        out += " (" + std::string(buf, end.ptr) + ")";
    }
    return out;
}

std::vector<std::int32_t> resultsBrowserPersons(const std::vector<CUserResultRec>& rows,
                                                const std::vector<std::size_t>& order)
{
    // Only the first row of each new student gets the next number, and later rows of that student
    // get 0. Because lastStudent starts at 0, a first row with Pupil_ID 0 gets no number.
    std::vector<std::int32_t> persons(order.size(), 0);
    std::int32_t person = 1;
    std::int32_t lastStudent = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (const std::int32_t student = rows[order[i]].user.Pupil_ID; student != lastStudent) {
            lastStudent = student;
            persons[i] = person++;
        }
    return persons;
}

int resultsBrowserKindTextId(const CUserResultRec& r)
{
    return r.kontr.regim == 1 ? kTextAttestation : r.kontr.regim == 2 ? kTextSimulator : 0;
}

std::string resultsBrowserCell(const CUserResultRec& r, std::int32_t person, int column, bool showRating,
                               const ResultText& text)
{
    // Person 0 blanks the number and person columns 0 to 6, so a student's details show only on
    // his first row.
    if (column <= 6 && person == 0)
        return std::string();
    switch (column) {
    case 0: return std::to_string(person);
    case 1: return r.user.Surname;
    case 2: return r.user.Name;
    case 3: return r.user.Patronymic;
    case 4: return r.user.speciality;
    case 5: return toDisplayGroupName(r.user.Cluster);
    case 6: return r.user.Inn;
    case 7: {
        const int kind = resultsBrowserKindTextId(r);
        return kind ? text(kind) : std::string();
    }
    case 8: return r.kontr.card_name;
    case 9: return markAndRating(r.kontr.detail.ocenka, r.kontr.detail.rating, showRating);
    case 10: return resultDate(r.kontr.tknach);
    case 11: return r.kontr.detail.prepod_remark;
    default: return std::string();
    }
}

std::vector<CResultsLine> resultsBrowserLines(const std::vector<CUserResultRec>& rows, bool showRating,
                                              const ResultText& text)
{
    std::vector<CResultsLine> lines;
    lines.reserve(rows.size());
    // The identity order numbers the rows as given, so one student's rows share one number only
    // when they arrive next to each other.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::vector<std::int32_t> persons = resultsBrowserPersons(rows, order);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CResultsLine line;
        line.resultId = rows[i].kontr.id;
        for (std::size_t c = 0; c < line.cells.size(); ++c)
            line.cells[c] = resultsBrowserCell(rows[i], persons[i], static_cast<int>(c), showRating, text);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<CRegisterLine> registerLines(const std::vector<CUserResultRec>& rows)
{
    std::vector<CRegisterLine> lines;
    lines.reserve(rows.size());
    std::int32_t previous = 0;
    for (const CUserResultRec& r : rows) {
        CRegisterLine line;
        line.resultId = r.kontr.id;
        line.cells[0] = resultDate(r.kontr.tknach);
        // The name, speciality and number appear only when the student differs from the previous
        // row; cells 4 to 7 are always left empty here.
        if (r.user.Pupil_ID != previous) {
            line.cells[1] = r.user.Surname + " " + r.user.Name + " " + r.user.Patronymic;
            line.cells[2] = r.user.speciality;
            line.cells[3] = r.user.Inn;
        }
        previous = r.user.Pupil_ID;
        line.cells[8] = r.kontr.card_name;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string registerResult(const std::string& resultText, RegisterAddition add, std::int32_t mark, float rating)
{
    std::string prefix;
    if (add == RegisterAddition::Mark) {
        // a run without a mark shows none, as every other list shows it (never "0")
        if (mark <= 0)
            return resultText;
        prefix = std::to_string(mark);
    } else if (add == RegisterAddition::Rating) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(rating), std::chars_format::fixed, 2);
        prefix.assign(buf, end.ptr);
    } else {
        return resultText;
    }
    // An empty result text gives the prefix alone: mark 4 with "passed" gives "4 passed", and a
    // rating of 3.5 with no text gives "3.50".
    return resultText.empty() ? prefix : prefix + " " + resultText;
}
