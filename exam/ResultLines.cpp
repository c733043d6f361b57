#include "exam/ResultLines.h"

#include "data/Group.h"
#include "platform/core/TextOrder.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace {

constexpr int kTextAttestation = 427;
constexpr int kTextSimulator = 428;

std::string fullNameKey(const CUserRec& u)
{
    return u.Surname + u.Name + u.Patronymic;
}

} // namespace

void sortResultRows(std::vector<CUserResultRec>& rows)
{
    stableMergeSort(rows, [](const CUserResultRec& a, const CUserResultRec& b) {
        // std::string compares bytes as unsigned, as the C library's string comparison does
        const std::string ka = fullNameKey(a.user);
        const std::string kb = fullNameKey(b.user);
        if (ka != kb)
            return ka < kb;
        return std::tie(a.user.Pupil_ID, a.kontr.tknach) < std::tie(b.user.Pupil_ID, b.kontr.tknach);
    });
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
    if (start <= 0 || end < start)
        return std::string();
    return resultDate(start) + " - " + resultDate(end);
}

std::string markAndRating(std::int32_t mark, float rating, bool showRating)
{
    std::string out = mark > 0 ? std::to_string(mark) : std::string();
    if (showRating && rating > 0.0f && rating <= 5.0f) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(rating), std::chars_format::general, 6);
        out += " (" + std::string(buf, end.ptr) + ")";
    }
    return out;
}

std::vector<CResultsLine> resultsBrowserLines(const std::vector<CUserResultRec>& rows, bool showRating,
                                              const ResultText& text)
{
    std::vector<CResultsLine> lines;
    lines.reserve(rows.size());
    int person = 1;
    std::int32_t lastStudent = 0;
    for (const CUserResultRec& r : rows) {
        CResultsLine line;
        line.resultId = r.kontr.id;
        if (r.user.Pupil_ID != lastStudent) {
            lastStudent = r.user.Pupil_ID;
            line.cells[0] = std::to_string(person++);
            line.cells[1] = r.user.Surname;
            line.cells[2] = r.user.Name;
            line.cells[3] = r.user.Patronymic;
            line.cells[4] = r.user.speciality;
            line.cells[5] = toDisplayGroupName(r.user.Cluster);
            line.cells[6] = r.user.Inn;
        }
        line.cells[7] = r.kontr.regim == 1 ? text(kTextAttestation) : r.kontr.regim == 2 ? text(kTextSimulator) : "";
        line.cells[8] = r.kontr.card_name;
        line.cells[9] = markAndRating(r.kontr.detail.ocenka, r.kontr.detail.rating, showRating);
        line.cells[10] = resultDate(r.kontr.tknach);
        line.cells[11] = r.kontr.detail.prepod_remark;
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
        prefix = std::to_string(mark);
    } else if (add == RegisterAddition::Rating) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(rating), std::chars_format::fixed, 2);
        prefix.assign(buf, end.ptr);
    } else {
        return resultText;
    }
    return resultText.empty() ? prefix : prefix + " " + resultText;
}
