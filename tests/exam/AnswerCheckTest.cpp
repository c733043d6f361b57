// The three answer rules as a table of key, answer and verdict.

#include "exam/AnswerCheck.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace answercheck;

namespace {

// One row of the rule table: the key as stored, the answer as typed, and whether isRightAnswer
// must accept it.
struct Case {
    const char* key;
    std::string answer;
    bool right;
};

// The key's form picks the rule: a single number, a comma list in order, or a plus list in any
// order. The last two rows pin the length limit: 254 spaces plus "3" is 255 characters and passes,
// while one more space fails.
const Case kCases[] = {
    // one number
    {"3", "3", true},
    {"3", "3.0", true},
    {"3", "03", true},
    {"3", "+3", true},
    {"3", " 3", true},
    {"3", "3 4", false},
    {"3", "3,4", false},
    {"3", "0x3", false},
    {"3", "4", false},
    {"3", "", false},
    {"0", "inf", true},
    {"0", "nan", true},
    {"1.5", "1.50", true},
    {"1.5", "1,5", false},
    {"-2", "-2", true},
    {"x", "y", true},  // neither is a number: both read 0
    // ordered
    {"2,4", "2 4", true},
    {"2,4", "2+4", true},
    {"2,4", "2,4", true},
    {"2,4", "4,2", false},
    {"2,4", "2,4,6", false},
    {"2,4", "2", false},
    {"1,2", "1, 2", true},
    {"1,2", "1 ,, 2", true},
    {",", "", false},  // an empty key list is never matched
    // unordered
    {"2+4", "4,2", true},
    {"2+4", "2+4", true},
    {"2+4", "2", false},
    {"2+4", "2+4+6", false},
    {"1+1+2", "1 2 2", true},
    {"1+1+2", "1 1 3", false},
    {"+", "", false},
    // limits
    {"3", std::string(255 - 1, ' ') + "3", true},
    {"3", std::string(256 - 1, ' ') + "3", false},
};

} // namespace

TEST(AnswerCheck, RulesByKey)
{
    for (const Case& c : kCases)
        EXPECT_EQ(isRightAnswer(c.key, c.answer), c.right) << "key '" << c.key << "' answer '" << c.answer << "'";
}

TEST(AnswerCheck, RulesByKeyUnderCommaLocale)
{
    // Copied into a string, because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
        GTEST_SKIP() << "ru_RU.UTF-8 is not generated";
    // The same table under a locale whose decimal mark is a comma, so the parsing must not follow
    // the process locale.
    for (const Case& c : kCases)
        EXPECT_EQ(isRightAnswer(c.key, c.answer), c.right) << "key '" << c.key << "' answer '" << c.answer << "'";
    std::setlocale(LC_ALL, old.c_str());
}

TEST(AnswerCheck, ParseNumbers)
{
    EXPECT_EQ(parseAnswerNumbers("1, 2"), (std::vector<int>{1, 2}));
    EXPECT_EQ(parseAnswerNumbers("a 3x +-4"), (std::vector<int>{0, 3, -4}));
    EXPECT_EQ(parseAnswerNumbers(""), (std::vector<int>{}));
    // A number beyond int range clamps to 2147483647 rather than wrapping.
    EXPECT_EQ(parseAnswerNumbers("99999999999"), (std::vector<int>{2147483647}));
    std::string fortyNine, fifty;
    for (int i = 0; i < 49; ++i)
        fortyNine += "1 ";
    fifty = fortyNine + "1";
    // 49 numbers are accepted but 50 give no result, as does a 256-character text even when it is
    // one number.
    EXPECT_EQ(parseAnswerNumbers(fortyNine)->size(), 49u);
    EXPECT_FALSE(parseAnswerNumbers(fifty));
    EXPECT_FALSE(parseAnswerNumbers(std::string(256, '1')));
}

TEST(AnswerCheck, LeadingDecimal)
{
    // Only a leading plain decimal counts: hex, inf and nan read 0, and "1,5" stops at the comma,
    // giving 1.0.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"3.25x", 3.25}, {"  -1e2", -100.0}, {".5", 0.5}, {"0x10", 0.0}, {"inf", 0.0}, {"-nan", 0.0},
        {"", 0.0}, {"+", 0.0}, {"--1", 0.0}, {"1,5", 1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(leadingDecimal(c.text), c.value) << c.text;
}
