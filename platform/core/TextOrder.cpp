/*
 * Orders texts naturally: TextTokensKey upper-cases a text once and records its tokens as offsets,
 * and textTokensLess walks paired tokens, ranking whole numbers numerically and before other
 * tokens, then tokens by leading number, then case-blind bytes, falling back to the whole texts
 * when every paired token matches. splitBlank is a separate helper that splits at blanks only.
 */
#include "platform/core/TextOrder.h"

#include "platform/core/Cp1251.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

bool isSeparator(char c)
{
    switch (c) {
    case ' ': case ',': case '.': case '(': case ')': case '_': case ':': case '-':
        return true;
    default:
        return false;
    }
}

// Every separator ends a token, so a text with n separators has n + 1 tokens; an empty text none.
std::vector<std::string_view> tokens(std::string_view text)
{
    std::vector<std::string_view> out;
    if (text.empty())
        return out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            // Adjacent separators give empty tokens: "a..b" gives "a", "", "b", and "a." ends with
            // an empty token.
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(text.substr(start));
    return out;
}

// The token as a whole 32-bit number: optional sign, then only digits, within range.
std::optional<std::int32_t> wholeNumber(std::string_view t)
{
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping at INT32_MAX + 1 keeps a long digit run from overflowing and still admits
        // "-2147483648"; an unsigned "2147483648" is then rejected by the range check.
        if (value > std::int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading decimal value as the C run time reads it: blanks skipped, a sign, digits up to the
// first other character; 0 without digits. Out-of-range values saturate.
std::int64_t leadingValue(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && isCSpace(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        // Digits stop counting once the value reaches 2^40, so very long numbers compare by their
        // first 13 or 14 digits only.
        if (value < (std::int64_t(1) << 40))
            value = value * 10 + (t[i] - '0');
    }
    return negative ? -value : value;
}

// Case-blind order: 1251 upper case, bytes compared signed, a proper prefix first.
bool caseBlindLess(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Signed comparison puts bytes 0x80 and above before every ASCII character.
        const auto x = static_cast<signed char>(cp1251Upper(a[i]));
        const auto y = static_cast<signed char>(cp1251Upper(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

TextTokensKey::TextTokensKey(std::string_view text) : upper_(asciiToUpper(text))
{
    for (std::string_view t : tokens(upper_))
        tokens_.emplace_back(static_cast<std::size_t>(t.data() - upper_.data()), t.size());
}

bool textTokensLess(const TextTokensKey& first, const TextTokensKey& second)
{
    const std::string& a = first.upper_;
    const std::string& b = second.upper_;
    for (std::size_t i = 0; i < first.tokens_.size() && i < second.tokens_.size(); ++i) {
        const std::string_view x(a.data() + first.tokens_[i].first, first.tokens_[i].second);
        const std::string_view y(b.data() + second.tokens_[i].first, second.tokens_[i].second);
        if (x == y)
            continue;
        const std::optional<std::int32_t> nx = wholeNumber(x);
        const std::optional<std::int32_t> ny = wholeNumber(y);
        if (nx && ny)
            return *nx < *ny;
        if (nx)
            return true;
        if (ny)
            return false;
        const std::int64_t p = leadingValue(x);
        const std::int64_t q = leadingValue(y);
        // A token with a nonzero leading number orders before one without, whatever its letters:
        // "12a" precedes "abc".
        if (p != 0 && q == 0)
            return true;
        if (p == 0 && q != 0)
            return false;
        // Equal leading numbers return false both ways without looking at the rest, so "12a" and
        // "12b" tie.
        if (p != 0)
            return p < q;
        return caseBlindLess(x, y);
    }
    // Reached when one text has fewer tokens and all paired tokens matched: "A" orders before "A
    // B" as a proper prefix.
    return caseBlindLess(a, b);
}

bool textTokensLess(std::string_view first, std::string_view second)
{
    return textTokensLess(TextTokensKey(first), TextTokensKey(second));
}

void splitBlank(const std::string& text, std::vector<std::string>& words)
{
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
}
