#include "bank/SectionOrder.h"

#include "platform/core/Cp1251.h"
#include "platform/core/TextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct OrderCase {
    const char* first;  // UTF-8 here, compared as 1251
    const char* second;
    int expected;
};

class SectionOrderTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SectionOrderTable, ComparesAsTheNaturalOrderSays)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(compareSectionNames(utf8ToCp1251(c.first), utf8ToCp1251(c.second)), c.expected)
        << c.first << " vs " << c.second;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionOrderTable,
    ::testing::Values(
        // numbers by value, a number before a word
        OrderCase{"Глава 2", "Глава 10", -1}, OrderCase{"Глава 10", "Глава 2", 1},
        OrderCase{"2.1", "2.10", -1}, OrderCase{"10.1", "9.9", 1}, OrderCase{"3", "Глава", -1},
        OrderCase{"Глава", "3", 1},
        // the same leading number written differently: 1 both ways
        OrderCase{"5a", "5b", 1}, OrderCase{"5b", "5a", 1},
        // case does not count; Ё right after Е
        OrderCase{"глава", "ГЛАВА", 0}, OrderCase{"Ёж", "Еще", 1}, OrderCase{"Ёж", "Жук", -1},
        OrderCase{"ёлка", "Ель", 1}, OrderCase{"Ёлка", "жук", -1},
        // Latin before Cyrillic; "0" is no number and its digit stands before letters
        OrderCase{"Zeta", "Альфа", -1}, OrderCase{"Альфа", "Zeta", 1}, OrderCase{"0", "Б", -1},
        OrderCase{"0A", "Б", -1},
        // running out of tokens counts as equal; within a token the shorter sorts after
        OrderCase{"Глава", "Глава 3", 0}, OrderCase{"Глава 3", "Глава", 0}, OrderCase{"AB", "ABC", 1},
        OrderCase{"ABC", "AB", -1},
        // separators make no empty tokens
        OrderCase{"  1..2 ,", "1 : 2", 0},
        // characters without a position stand first; two of them give -1 both ways
        OrderCase{"A'", "AB", -1}, OrderCase{"A'", "A^", -1}, OrderCase{"A^", "A'", -1},
        // identical texts
        OrderCase{"", "", 0}, OrderCase{"Раздел 1", "Раздел 1", 0}));

TEST(SectionOrder, SortingRandomNamesKeepsEveryName)
{
    // the order is not a strict weak order: the sort must still keep every element
    const std::string alphabet = utf8ToCp1251("01 9.,:aAzZЁёЕеЖ'^-");
    std::mt19937 random(22);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> names(1 + random() % 40);
        for (std::string& name : names)
            for (int n = random() % 8; n > 0; --n)
                name.push_back(alphabet[random() % alphabet.size()]);
        std::vector<std::string> sorted = names;
        stableMergeSort(sorted, [](const std::string& a, const std::string& b) {
            return compareSectionNames(a, b) < 0;
        });
        std::sort(names.begin(), names.end());
        std::vector<std::string> again = sorted;
        std::sort(again.begin(), again.end());
        ASSERT_EQ(again, names);
    }
}

}  // namespace
