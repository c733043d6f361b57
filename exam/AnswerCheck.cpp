/*
 * Parses and compares test answers given as text. parseAnswerNumbers cuts text into number tokens
 * at spaces, plus signs and commas, and the match functions compare those lists. isRightAnswer
 * picks the comparison from the key's form, and namesOnlyVariants checks an answer against a
 * variant count.
 */
#include "exam/AnswerCheck.h"

#include "platform/core/TextFormat.h"

#include <algorithm>
#include <charconv>

namespace answercheck {

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '+' || c == ',';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Runs of separators are skipped, so "1,,2" gives {1, 2} and empty text gives an empty list. Text
// longer than kMaxAnswerText, or more than kMaxAnswerNumbers tokens, gives nullopt.
std::optional<std::vector<int>> parseAnswerNumbers(std::string_view text)
{
    if (text.size() > kMaxAnswerText)
        return std::nullopt;
    std::vector<int> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        if (numbers.size() == kMaxAnswerNumbers)
            return std::nullopt;
        numbers.push_back(atoiSaturated(text.substr(i, end - i)));
        i = end;
    }
    return numbers;
}

double leadingDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // only digits or a point may start the number: no "inf", "nan" or a second sign
    if (i >= text.size() || !(isDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1]))))
        return 0.0;
    double value = 0.0;
    const char* first = text.data() + i;
    const auto result = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    // out of the double range (a key never is) reads as no number
    if (result.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

bool matchOrdered(std::string_view key, std::string_view answer)
{
    const auto keys = parseAnswerNumbers(key);
    const auto given = parseAnswerNumbers(answer);
    return keys && given && !keys->empty() && *keys == *given;
}

bool matchUnordered(std::string_view key, std::string_view answer)
{
    const auto keys = parseAnswerNumbers(key);
    const auto given = parseAnswerNumbers(answer);
    // Only the sizes and membership are checked, so key "3+1" accepts answer "1 3".
    if (!keys || !given || keys->empty() || keys->size() != given->size())
        return false;
    return std::all_of(keys->begin(), keys->end(),
        [&](int k) { return std::find(given->begin(), given->end(), k) != given->end(); });
}

bool matchNumber(std::string_view key, std::string_view answer)
{
    const auto given = parseAnswerNumbers(answer);
    // The answer must be one token, so "2 5" fails, while key "2.5" and answer "2.50" both read
    // 2.5 and match.
    if (!given || given->size() != 1)
        return false;
    return leadingDecimal(key) == leadingDecimal(answer);
}

bool namesOnlyVariants(std::string_view answer, int variantCount)
{
    const auto given = parseAnswerNumbers(answer);
    // Unparseable text or a nonpositive count passes. With count 4, "2+5" fails on 5.
    if (variantCount <= 0 || !given)
        return true;
    return std::all_of(given->begin(), given->end(), [&](int n) { return n >= 1 && n <= variantCount; });
}

bool isRightAnswer(std::string_view key, std::string_view answer)
{
    // A comma wins over a plus: key "1,2+3" is matched in order.
    if (key.find(',') != std::string_view::npos)
        return matchOrdered(key, answer);
    if (key.find('+') != std::string_view::npos)
        return matchUnordered(key, answer);
    return matchNumber(key, answer);
}

} // namespace answercheck
