#include "data/ResultPredictor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Answer k (1-based) of a run: 1 right, 0 wrong.
using Pattern = int (*)(int k);
int allRight(int) { return 1; }
int allWrong(int) { return 0; }
int alternatingFromRight(int k) { return k % 2; }

struct RunCase {
    const char* name;
    Pattern answer;
    int answers;                   // fed one by one as the examination window does
    bool fixed;                    // isResultFixed after the last one
    int grade;                     // grade after the last one
    int firstFixed;                // first answer at which the grade was fixed; 0 for none
    std::vector<int> grades = {};  // grade after each answer, when given
};

// Feeds the answers as the examination window does: setAnswer, update, isResultFixed.
class PredictorRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(PredictorRun, GradeAndFixedAsTheWindowFeedsIt)
{
    const RunCase& c = GetParam();
    CResultPredictor p;
    EXPECT_EQ(p.grade, 0);
    bool fixed = false;
    int firstFixed = 0;
    std::vector<int> grades;
    for (int k = 1; k <= c.answers; ++k) {
        p.setAnswer(k, c.answer(k));
        p.update(k);
        fixed = p.isResultFixed(k);
        grades.push_back(p.grade);
        if (fixed && firstFixed == 0)
            firstFixed = k;
    }
    EXPECT_EQ(fixed, c.fixed);
    EXPECT_EQ(p.grade, c.grade);
    EXPECT_EQ(firstFixed, c.firstFixed);
    if (!c.grades.empty()) {
        EXPECT_EQ(grades, c.grades);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredictorRun,
    ::testing::Values(RunCase{"AllRight6", allRight, 6, false, 4, 0, {2, 3, 4, 4, 4, 4}},
                      RunCase{"AllRight7", allRight, 7, true, 5, 7, {2, 3, 4, 4, 4, 4, 5}},
                      RunCase{"AllRight30", allRight, 30, true, 5, 7},
                      RunCase{"AllWrong14", allWrong, 14, false, 2, 0},
                      RunCase{"AllWrong15", allWrong, 15, true, 2, 15},
                      RunCase{"AllWrong30", allWrong, 30, true, 2, 15},
                      RunCase{"TenWrong", allWrong, 10, false, 2, 0},
                      RunCase{"AlternatingFromRight", alternatingFromRight, 30, true, 2, 30}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

std::vector<std::pair<bool, int>> everyAnswer(CResultPredictor& p)
{
    std::vector<std::pair<bool, int>> out;
    for (int n = 1; n <= 30; ++n) {
        const bool fixed = p.isResultFixed(n);
        out.emplace_back(fixed, p.grade);
    }
    return out;
}

}  // namespace

TEST(ResultPredictor, AFreshPredictorHasTheGradeFixedAtThirty)
{
    CResultPredictor p;
    EXPECT_TRUE(p.isResultFixed(30));
    EXPECT_EQ(p.grade, 5);
}

TEST(ResultPredictor, OutOfRangeAnswersAndValuesChangeNothing)
{
    CResultPredictor plain;
    CResultPredictor probed;
    for (int k = 1; k <= 10; ++k) {
        plain.setAnswer(k, 0);
        probed.setAnswer(k, 0);
    }
    probed.setAnswer(31, 1);
    probed.setAnswer(5, 2);  // flag 5 stays 0
    probed.setAnswer(0, 0);
    probed.setAnswer(-1, 1);
    EXPECT_EQ(everyAnswer(probed), everyAnswer(plain));

    probed.isResultFixed(10);
    ASSERT_EQ(probed.grade, 2);
    probed.grade = 4;  // a value no out-of-range call may overwrite
    EXPECT_FALSE(probed.isResultFixed(0));
    EXPECT_FALSE(probed.isResultFixed(31));
    EXPECT_EQ(probed.grade, 4);
}

// The examination window numbers answers by tries and stops once a grade is fixed from the tenth on;
// whatever the answers, the thirtieth is fixed, so no run goes past it.
TEST(ResultPredictor, EveryRunIsFixedByItsThirtiethAnswer)
{
    std::uint32_t seed = 12345u;
    for (int run = 0; run < 200; ++run) {
        CResultPredictor p;
        int ended = 0;
        for (int n = 1; n <= 30 && ended == 0; ++n) {
            seed = seed * 1103515245u + 12345u;
            p.setAnswer(n, static_cast<int>((seed >> 16) % 3 != 0));  // about two right in three
            p.update(n);
            if (p.isResultFixed(n) && n >= 10)
                ended = n;
        }
        SCOPED_TRACE(run);
        EXPECT_GE(ended, 10);
        EXPECT_LE(ended, 30);
        EXPECT_GE(p.grade, 2);
        EXPECT_LE(p.grade, 5);
    }
}
