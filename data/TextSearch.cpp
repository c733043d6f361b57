#include "data/TextSearch.h"

#include "platform/core/Cp1251.h"

#include <charconv>
#include <unordered_set>

namespace {

constexpr const char kWordSeparators[] = " ,.;:?!-";

}  // namespace

CStringSearcher::CStringSearcher(bool wholeWord, bool caseSensitive, const std::string& pattern)
    : wholeWord_(wholeWord), caseSensitive_(caseSensitive),
      pattern_(caseSensitive ? pattern : cp1251ToUpper(pattern))
{
}

bool CStringSearcher::match(const std::string& text) const
{
    const std::string subject = caseSensitive_ ? text : cp1251ToUpper(text);
    if (!wholeWord_)
        return subject.find(pattern_) != std::string::npos;
    if (subject == pattern_)
        return true;
    std::string::size_type pos = 0;
    while (pos < subject.size()) {
        pos = subject.find_first_not_of(kWordSeparators, pos);
        if (pos == std::string::npos)
            break;
        std::string::size_type end = subject.find_first_of(kWordSeparators, pos);
        if (end == std::string::npos)
            end = subject.size();
        if (subject.compare(pos, end - pos, pattern_) == 0)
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
    for (unsigned long long n = 1;; ++n) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        std::string candidate = name + "[" + std::string(digits, end) + "]";
        if (!taken.count(candidate))
            return candidate;
    }
}
