/*
 * Handles personnel numbers, which are two road-code digits followed by eight more, and the
 * users.Inn column. A fixed table of sixteen road names, converted to 1251 and numbered 1 to 16,
 * links codes to names in both directions. The format check, the code and name lookups and
 * splitInn are pure text work. Reading, writing and checking uniqueness of a student's number go
 * through checkedCall.
 */
#include "data/PersonnelNumber.h"

#include "data/DataCall.h"
#include "platform/core/Cp1251.h"

#include <boost/xpressive/xpressive_static.hpp>

#include <cstdio>

const std::vector<CRoadRec>& roadTable()
{
    // The table is built once, on the first call, and then shared by every lookup.
    static const std::vector<CRoadRec> table = [] {
        const char* const names[] = {
            u8"Октябрьская ж.д.",       u8"Калининградская ж.д.",  u8"Московская ж.д.",
            u8"Горьковская ж.д.",       u8"Северная ж.д.",         u8"Северо-Кавказская ж.д.",
            u8"Юго-Восточная ж.д.",     u8"Приволжская ж.д.",      u8"Куйбышевская ж.д.",
            u8"Свердловская ж.д.",      u8"Южно-Уральская ж.д.",   u8"Западно-Сибирская ж.д.",
            u8"Красноярская ж.д.",      u8"Восточно-Сибирская ж.д.", u8"Забайкальская ж.д.",
            u8"Дальневосточная ж.д.",
        };
        std::vector<CRoadRec> rows;
        // The codes follow the order of the array, starting at 1, so inserting a name shifts the
        // code of every road after it.
        int code = 1;
        for (const char* n : names)
            rows.push_back({utf8ToCp1251(n), code++});
        return rows;
    }();
    return table;
}

bool isValidInn(const std::string& text)
{
    using namespace boost::xpressive;
    // [0-9], not \d: digits of other scripts must not pass
    static const sregex tenDigits = repeat<10, 10>(range('0', '9'));
    // The size check rejects wrong lengths before the regex runs.
    return text.size() == 10 && regex_match(text, tenDigits);
}

std::string roadCodeFromName(const std::string& roadName)
{
    for (const CRoadRec& road : roadTable()) {
        if (road.name == roadName) {
            char buf[16];
            // A code below 10 gets a leading zero, so code 3 gives "03".
            std::snprintf(buf, sizeof buf, "%02d", road.code);
            return buf;
        }
    }
    return std::string();
}

namespace {

// The integer at the start of the text as atoi reads it, without its undefined overflow: the
// value saturates, which no road code comes near.
long long leadingInteger(const std::string& text)
{
    size_t i = 0;
    // Skips the blanks that isspace accepts in the C locale: space and tab through carriage
    // return.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value reaches 10^12, further digits are ignored, so the value stops growing
        // instead of overflowing.
        if (value < 1000000000000LL)
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string roadNameFromCode(const std::string& codeText)
{
    // For example, "07abc" reads as 7, and " -3" reads as -3, which matches no road.
    const long long code = leadingInteger(codeText);
    for (const CRoadRec& road : roadTable())
        if (road.code == code)
            return road.name;
    return std::string();
}

void splitInn(std::vector<std::string>& out, const std::string& number)
{
    // For a number shorter than two characters, substr takes what is there, and an empty number
    // gives code 0, which matches no road.
    out.push_back(roadNameFromCode(number.substr(0, 2)));
    out.push_back(number.size() > 2 ? number.substr(2) : std::string());
}

std::string getPupilInn(int id)
{
    if (id < 1)
        return std::string();
    std::string inn;
    checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        q << "SELECT Inn FROM users WHERE users.Pupil_ID = " << id;
        mysqlpp::StoreQueryResult r = q.store();
        if (!r.empty())
            inn.assign(r[0][0].data(), r[0][0].length());
        return RC_OK;
    });
    return inn;
}

bool setPupilInn(int id, const std::string& number)
{
    const int rc = checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        // The quote manipulator escapes the number and wraps it in quotes before it is sent to the
        // server.
        q << "UPDATE users SET Inn = " << mysqlpp::quote << number << " WHERE Pupil_ID = " << id;
        q.execute();
        return RC_OK;
    });
    return rc == RC_OK;
}

bool isInnUnique(const std::string& number)
{
    if (number.empty())
        return false;
    bool unique = false;
    // unique starts false, so a failed query reports the number as taken.
    checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        q << "SELECT users.Pupil_ID FROM users WHERE users.is_deleted = 0 AND users.Inn = "
          << mysqlpp::quote << number;
        unique = q.store().empty();
        return RC_OK;
    });
    return unique;
}
