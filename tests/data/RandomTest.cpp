/*
 * Tests the random source. Seeding repeats a sequence of 15-bit values, random_index joins two
 * drawn values into one index, and shuffleRandom permutes a range. ScopedRandomFeed supplies fixed
 * values in place of the generator so results can be traced by hand. TearDown calls
 * clearRandomFeed so a feed cannot carry into the next test.
 */
#include "data/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { clearRandomFeed(); }
};

TEST_F(RandomTest, ValuesStayInFifteenBitsAndASeedRepeatsTheSequence)
{
    seedRandom(12345);
    std::vector<int> first;
    for (int i = 0; i < 2000; ++i) {
        const int v = nextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandomMax);
        first.push_back(v);
    }
    seedRandom(12345);
    for (int v : first)
        ASSERT_EQ(nextRandom(), v);
    seedRandom(54321);
    std::vector<int> other;
    for (int i = 0; i < 20; ++i)
        other.push_back(nextRandom());
    // A different seed must diverge within its first 20 values.
    EXPECT_NE(other, std::vector<int>(first.begin(), first.begin() + 20));
}

TEST_F(RandomTest, IndexCombinesTwoValues)
{
    struct Case {
        std::vector<int> feed;
        int n;
        int index;
    };
    // From the cases: random_index cuts each value to 15 bits, takes first * 32768 + second, then
    // reduces modulo n; e.g. {1, 5} with n 7 gives 32773 % 7 = 6.
    const Case cases[] = {
        {{0, 7}, 10, 7},
        {{1, 0}, 1000000, 32768},
        {{1, 5}, 7, (32768 + 5) % 7},
        {{32767, 32767}, 1 << 30, (1 << 30) - 1},
        {{40000, 3}, 100000, ((40000 % 32768) * 32768 + 3) % 100000},  // the feed is cut to 15 bits
        {{-1, 0}, 1 << 30, 32767 * 32768},
    };
    for (const Case& c : cases) {
        ScopedRandomFeed feed(c.feed);
        EXPECT_EQ(random_index(c.n), c.index) << c.n;
    }
    ScopedRandomFeed feed({9, 9});
    EXPECT_EQ(random_index(0), 0);
    EXPECT_EQ(random_index(-4), 0);
    // A range of 0 or below returns 0 without consuming a value, so 9 is still next.
    EXPECT_EQ(nextRandom(), 9) << "no value is drawn for an empty range";
}

TEST_F(RandomTest, ShuffleSwapsEachPlaceWithAnIndexBelowIt)
{
    struct Case {
        std::vector<int> feed;
        std::string in;
        std::string out;
    };
    // From the cases: place k, from 1 upward, is swapped with random_index(k + 1), and a one-value
    // feed serves every draw; e.g. {0} puts each later element in front: "abcd" becomes "bacd",
    // "cabd", "dabc".
    const Case cases[] = {
        {{0}, "abcd", "dabc"},            // every place swapped with the first
        {{32767}, "abcd", "cbad"},        // r = 2^30-1: indexes 1, 0, 3
        {{0, 1, 0, 0}, "abc", "cba"},     // k=1: index 1 % 2, stays; k=2: index 0, "cba"
        {{5}, "", ""},
        {{5}, "x", "x"},
    };
    for (const Case& c : cases) {
        ScopedRandomFeed feed(c.feed);
        std::string s = c.in;
        shuffleRandom(s.begin(), s.end());
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST_F(RandomTest, ShuffleKeepsEveryElementAndReachesEveryPlace)
{
    seedRandom(7);
    std::vector<int> firstPlaceSeen(10, 0);
    for (int round = 0; round < 2000; ++round) {
        std::vector<int> v(10);
        std::iota(v.begin(), v.end(), 0);
        shuffleRandom(v);
        std::vector<int> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected(10);
        std::iota(expected.begin(), expected.end(), 0);
        ASSERT_EQ(sorted, expected);
        ++firstPlaceSeen[v[0]];
    }
    // Each of the 2000 shuffles must stay a permutation, and every value must come first more than
    // 100 times against an even share of 200.
    for (int count : firstPlaceSeen)
        EXPECT_GT(count, 100);
}

}  // namespace
