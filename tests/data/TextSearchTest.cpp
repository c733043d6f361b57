#include "data/TextSearch.h"

#include "platform/core/Cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Test texts are written in UTF-8 here; the model holds 1251.
std::string w(const char* utf8)
{
    return utf8ToCp1251(utf8);
}

}  // namespace

TEST(StringSearcherTest, MatchesByModeAndCase)
{
    struct Case {
        bool wholeWord;
        bool caseSensitive;
        const char* pattern;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        // whole word without case
        {true, false, "тест", "Первый ТЕСТ, второй", true},
        {true, false, "тест", "первый,ТЕСТ", true},
        {true, false, "тест", "Тест-2", true},
        {true, false, "тест", "тестирование", false},
        {true, false, "тест", "ТЕСТ", true},
        {true, false, "тест", "", false},
        // substring without case finds all of them
        {false, false, "тест", "Первый ТЕСТ, второй", true},
        {false, false, "тест", "Тест-2", true},
        {false, false, "тест", "тестирование", true},
        {false, false, "тест", "проба", false},
        // every separator, and only those, splits words
        {true, false, "b", "a;b", true},
        {true, false, "b", "a:b", true},
        {true, false, "b", "a?b", true},
        {true, false, "b", "a!b", true},
        {true, false, "b", "a.b", true},
        {true, false, "b", "a,b", true},
        {true, false, "b", "a - b", true},
        {true, false, "b", "a/b", false},
        {true, false, "b", "a\tb", false},
        {true, false, "b", "a_b", false},
        // a text equal to the pattern matches even when it holds separators
        {true, false, "a, b", "A, B", true},
        {true, true, "a, b", "a, b", true},
        // case-sensitive
        {true, true, "Тест", "Тест-2", true},
        {true, true, "Тест", "ТЕСТ-2", false},
        {false, true, "Тест", "тестирование", false},
        {false, true, "тест", "тестирование", true},
        {false, true, "Hello", "say Hello", true},
        {false, true, "Hello", "say hello", false},
        {false, false, "Hello", "SAY HELLO", true},
        // ё and Ё fold into each other without case, not with it
        {true, false, "ёлка", "ЁЛКА!", true},
        {false, false, "Ё", "ёж", true},
        {true, true, "ёлка", "ЁЛКА", false},
        {false, true, "ё", "Ёж", false},
        // an empty pattern: every text in substring mode, only the empty text in whole-word mode
        {false, false, "", "anything", true},
        {false, true, "", "anything", true},
        {false, true, "", "", true},
        {true, false, "", "", true},
        {true, true, "", "", true},
        {true, false, "", "a b", false},
        {true, true, ",,", ",,", true},
        {true, false, "", ",,;", false},
    };
    for (const Case& c : cases) {
        CStringSearcher searcher(c.wholeWord, c.caseSensitive, w(c.pattern));
        EXPECT_EQ(searcher.match(w(c.text)), c.expected)
            << "whole word " << c.wholeWord << ", case " << c.caseSensitive << ", pattern \"" << c.pattern
            << "\", text \"" << c.text << '"';
    }
}

TEST(MakeUniqueNameTest, AppendsTheSmallestFreeNumber)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {"x", {"x", "x[1]", "x[3]"}, "x[2]"},
        {"x", {}, "x"},
        {"x", {"X", "x[1]"}, "x"},  // exact comparison
        {"x", {"x"}, "x[1]"},
        {"x", {"x[2]", "x", "x[1]"}, "x[3]"},
        {"a.swf", {"a.swf", "a.swf[1]"}, "a.swf[2]"},
        {"", {""}, "[1]"},
        {"y[1]", {"y[1]"}, "y[1][1]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeUniqueName(c.name, c.names), c.expected) << '"' << c.name << '"';
}
