#pragma once

// Text helpers of the windows' search and naming. Texts are Windows-1251.

#include "platform/core/TextOrder.h"  // splitBlank

#include <string>
#include <vector>

// A substring or whole-word search for one pattern, with or without regard to case.
class CStringSearcher {
public:
    CStringSearcher(bool wholeWord, bool caseSensitive, const std::string& pattern);
    virtual ~CStringSearcher() = default;

    // Substring mode: the pattern occurs in text (an empty pattern occurs everywhere).
    // Whole-word mode: text equals the pattern, or one of its words does; words are separated by
    // runs of " ,.;:?!-".
    bool match(const std::string& text) const;

private:
    bool wholeWord_;
    bool caseSensitive_;
    std::string pattern_;  // upper-cased unless the search is case-sensitive
};

// name when names does not hold it; otherwise name + "[n]" with the smallest n from 1 up that
// names does not hold. Exact comparison.
std::string makeUniqueName(const std::string& name, const std::vector<std::string>& names);
