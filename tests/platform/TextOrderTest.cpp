/*
 * Tests the token-wise text order textTokensLess, the stable merge sort and the blank splitter.
 * Each pair in kPairs is checked both ways: Less demands a before b and not b before a, and Tie
 * demands that neither holds. The sort tests use random inputs to check that every element
 * survives exactly once, that equal texts keep their order, and that the result matches
 * std::stable_sort. They also check that comparisons which are no valid ordering still leave a
 * permutation.
 */
#include "platform/core/TextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Tie means neither text orders before the other, not that the texts are identical.
enum class Order { Less, Greater, Tie };

struct PairCase {
    const char* a;
    const char* b;
    Order order;
};

// Cyrillic in 1251: "бв" and "Б".
const char kCyrLower[] = "\xE1\xE2";
const char kCyrUpper[] = "\xC1";

// Number tokens compare by value, so "2" comes before "10" and "02" ties "2". Letter case is
// ignored, and the cases place digits before the Cyrillic texts and those before Latin ones.
const PairCase kPairs[] = {
    {"Ticket 2", "Ticket 10", Order::Less},
    {"2", "b", Order::Less},
    {"Ticket 2a", "Ticket 10a", Order::Less},
    {"12a", "12b", Order::Tie},
    {"02", "2", Order::Tie},
    {"abc", "abc 2", Order::Less},
    {"a b", "a-b", Order::Less},  // equal tokens: the blank orders before the hyphen
    {kCyrLower, "ab", Order::Less},
    {kCyrUpper, "z", Order::Less},
    {"7", kCyrLower, Order::Less},
    {"7", "a", Order::Less},
    {"9", "10", Order::Less},
    {"-5", "-3", Order::Greater},  // the hyphen splits: empty, then 5 against 3
    {"abc", "ABC", Order::Tie},
    {"Abc", "abd", Order::Less},
    {"", "a", Order::Less},
    {"", "", Order::Tie},
    {"x", "x ", Order::Less},
    {"3000000000", "5", Order::Greater},  // beyond 32 bits: not a number token
    {"3000000000", "4000000000", Order::Less},  // then by leading value
    {"+4", "5", Order::Less},
    {"a.b", "a_c", Order::Less},
};

class TextTokensLessTest : public ::testing::TestWithParam<PairCase> {};

}  // namespace

TEST_P(TextTokensLessTest, OrdersThePair)
{
    const PairCase& c = GetParam();
    // Both directions are evaluated because a strict order must never answer true both ways.
    const bool ab = textTokensLess(c.a, c.b);
    const bool ba = textTokensLess(c.b, c.a);
    switch (c.order) {
    case Order::Less:
        EXPECT_TRUE(ab);
        EXPECT_FALSE(ba);
        break;
    case Order::Greater:
        EXPECT_FALSE(ab);
        EXPECT_TRUE(ba);
        break;
    case Order::Tie:
        EXPECT_FALSE(ab);
        EXPECT_FALSE(ba);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, TextTokensLessTest, ::testing::ValuesIn(kPairs));

namespace {

struct Item {
    std::string text;
    // Position in the generated list. It is used to prove that each element appears once and that
    // identical texts keep their input order.
    int index;
};

// The pool holds texts that differ yet compare equal ("02" and "2", "a" and "A"), along with
// blanks, hyphens and unbalanced brackets. The stability check below only compares byte-identical
// texts.
const std::vector<std::string> kPool = {
    "02", "2", "12a", "12b", "", " ", "a", "A", "b 2", "b 10", "b-2", "x..y", "Ticket 2",
    "Ticket 10", "\xE1\xE2", "\xC1", "-1", "2a", "10", "a(1)", "a(1", "_",
};

}  // namespace

TEST(StableMergeSortTest, RandomTextListsKeepEveryElementAndTheOrderOfEqualTexts)
{
    // A fixed seed makes every run generate the same lists.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 300; ++round) {
        std::vector<Item> items;
        // n runs from 0 to 59, so empty and one-element lists occur too.
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i)
            items.push_back({kPool[rng() % kPool.size()], i});
        std::vector<Item> sorted = items;
        stableMergeSort(sorted, [](const Item& x, const Item& y) { return textTokensLess(x.text, y.text); });

        ASSERT_EQ(sorted.size(), items.size());
        std::vector<int> seen;
        for (const Item& it : sorted) {
            ASSERT_GE(it.index, 0);
            ASSERT_LT(it.index, n);
            EXPECT_EQ(it.text, items[it.index].text);
            seen.push_back(it.index);
        }
        // Once sorted, the indices must be exactly 0 to n-1; a lost or doubled element would leave
        // a gap or a repeat.
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(seen[i], i) << "an element was lost or doubled";
        // identical texts keep their input order
        for (std::size_t i = 0; i < sorted.size(); ++i)
            for (std::size_t j = i + 1; j < sorted.size(); ++j)
                if (sorted[i].text == sorted[j].text) {
                    EXPECT_LT(sorted[i].index, sorted[j].index) << sorted[i].text;
                }
    }
}

TEST(StableMergeSortTest, AgreesWithTheStandardStableSortOnAProperOrder)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 100; ++round) {
        std::vector<std::pair<int, int>> v;
        const int n = static_cast<int>(rng() % 100);
        for (int i = 0; i < n; ++i)
            v.push_back({static_cast<int>(rng() % 10), i});
        auto byKey = [](const auto& x, const auto& y) { return x.first < y.first; };
        auto ours = v;
        stableMergeSort(ours.begin(), ours.end(), byKey);
        std::stable_sort(v.begin(), v.end(), byKey);
        ASSERT_EQ(ours, v);
    }
}

TEST(StableMergeSortTest, StaysInBoundsWhateverTheComparisonAnswers)
{
    std::mt19937 rng(99);
    // coin answers at random, always says true even for equal elements, and never always says
    // false. None of these is a valid strict order, so only the permutation is checked.
    auto coin = [&rng](int, int) { return (rng() & 1) != 0; };
    auto always = [](int, int) { return true; };
    auto never = [](int, int) { return false; };
    for (int n : {0, 1, 2, 3, 17, 64, 257}) {
        std::vector<int> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = i;
        for (int pass = 0; pass < 3; ++pass) {
            std::vector<int> w = v;
            if (pass == 0)
                stableMergeSort(w, coin);
            else if (pass == 1)
                stableMergeSort(w, always);
            else
                stableMergeSort(w, never);
            std::vector<int> check = w;
            std::sort(check.begin(), check.end());
            EXPECT_EQ(check, v) << "n=" << n << " pass=" << pass;
            if (pass == 2) {
                EXPECT_EQ(w, v) << "nothing moves when nothing is less";
            }
        }
    }
}

TEST(SplitBlankTest, AppendsTheWordsBetweenRunsOfBlanks)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Only the space character separates: a tab stays inside its word, and empty or all-blank text
    // adds nothing.
    const Case cases[] = {
        {"  ab  cd  ", {"ab", "cd"}},
        {"", {}},
        {"   ", {}},
        {"one", {"one"}},
        {"a\tb c", {"a\tb", "c"}},  // only the blank separates
        {"\xC2 \xC1", {"\xC2", "\xC1"}},
    };
    for (const Case& c : cases) {
        // Starts with "kept" to show that splitBlank appends to what the vector already holds.
        std::vector<std::string> words{"kept"};
        splitBlank(c.text, words);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(words, expected) << '"' << c.text << '"';
    }
}
