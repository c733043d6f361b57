/*
 * Matches texts against one pattern, either as a substring or as whole words, and makes names that
 * clash with no name of a list. Case folding uses a 256-entry upper-case table that is built once.
 * The constructor folds the pattern a single time, so match() only has to fold the text's bytes as
 * it compares them in place.
 */
#include "data/TextSearch.h"

#include "platform/core/Cp1251.h"

#include <array>
#include <charconv>
#include <unordered_set>

namespace {

constexpr const char kWordSeparators[] = " ,.;:?!-";

// Upper case of every byte, made once: the search folds each byte of every text it looks at.
const std::array<char, 256>& upperTable()
{
    // The table is a function-local static, so it is built on the first call and then shared by
    // every searcher.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = cp1251Upper(static_cast<char>(i));
        return t;
    }();
    return table;
}

}  // namespace

CStringSearcher::CStringSearcher(bool wholeWord, bool caseSensitive, const std::string& pattern)
    : wholeWord_(wholeWord), caseSensitive_(caseSensitive),
      pattern_(caseSensitive ? pattern : cp1251ToUpper(pattern))
{
}

bool CStringSearcher::match(const std::string& text) const
{
    // compared in place, byte by byte in upper case: a search runs over every node of the bank
    const bool fold = !caseSensitive_;
    const std::array<char, 256>& upper = upperTable();
    // Only the text byte is folded: the pattern was already upper-cased in the constructor, so b
    // is compared as it is.
    auto same = [fold, &upper](char a, char b) { return (fold ? upper[static_cast<unsigned char>(a)] : a) == b; };
    auto equalAt = [&](std::size_t pos, std::size_t length) {
        // The length check lets one helper serve the whole text, each word and each substring
        // window; for example, the word "cats" never matches the pattern "CAT".
        if (length != pattern_.size())
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (!same(text[pos + i], pattern_[i]))
                return false;
        return true;
    };
    if (!wholeWord_) {
        if (pattern_.size() > text.size())
            return false;
        // An empty pattern matches at position 0 of any text, even an empty one.
        for (std::size_t pos = 0; pos + pattern_.size() <= text.size(); ++pos)
            if (equalAt(pos, pattern_.size()))
                return true;
        return false;
    }
    // The whole text is tried first, so a pattern that itself holds separators ("a-b") can still
    // match a text equal to it, which no single word could.
    if (equalAt(0, text.size()))
        return true;
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        // A run of separators is skipped at once, so "a,, b" gives only the words "a" and "b".
        pos = text.find_first_not_of(kWordSeparators, pos);
        if (pos == std::string::npos)
            break;
        std::string::size_type end = text.find_first_of(kWordSeparators, pos);
        if (end == std::string::npos)
            end = text.size();
        if (equalAt(pos, end - pos))
            return true;
        pos = end;
    }
    return false;
}

std::string makeUniqueName(const std::string& name, const std::vector<std::string>& names)
{
    const std::unordered_set<std::string> taken(names.begin(), names.end());
    if (!taken.count(name))
        return name;
    // For example, with names {"X", "X[1]"} and name "X", "X[1]" is taken and "X[2]" is returned.
    for (unsigned long long n = 1;; ++n) {
        char digits[24];
        // 24 bytes hold any unsigned long long in decimal, so the conversion cannot run out of
        // room.
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        std::string candidate = name + "[" + std::string(digits, end) + "]";
        if (!taken.count(candidate))
            return candidate;
    }
}
