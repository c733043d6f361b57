/*
 * Keeps a discrete posterior over twenty knowledge bins for each answer count: dist_[k] comes from
 * dist_[k-1] and answer k's flag, and dist_[0] is a uniform prior. isResultFixed rebuilds the
 * whole chain, turns the posteriors after n and after 30 answers into levels and grades, and
 * compares them.
 */
#include "data/ResultPredictor.h"

namespace {

// Probability of a right answer at each knowledge level: the bin midpoints 0.025 .. 0.975.
constexpr std::array<double, CResultPredictor::kBins> kMidpoints = {
    0.025, 0.075, 0.125, 0.175, 0.225, 0.275, 0.325, 0.375, 0.425, 0.475,
    0.525, 0.575, 0.625, 0.675, 0.725, 0.775, 0.825, 0.875, 0.925, 0.975,
};

}  // namespace

CResultPredictor::CResultPredictor()
{
    flags_.fill(1);
    for (auto& d : dist_)
        d.fill(0.0);
    // Twenty bins of 0.05 make the uniform prior sum to 1.
    dist_[0].fill(0.05);
    sums_.fill(0.0);
    work_.fill(0.0);
}

void CResultPredictor::setAnswer(int n, int value)
{
    if (n < 1 || n > kAnswers || (value != 0 && value != 1))
        return;
    flags_[n] = value;
}

void CResultPredictor::update(int /*n*/)
{
}

void CResultPredictor::updatePosterior(int k)
{
    if (k < 1 || k > kAnswers)
        return;
    const double right = flags_[k];
    double sum = 0.0;
    for (int i = 0; i < kBins; ++i) {
        const double m = kMidpoints[i];
        // A right answer weighs each bin by m, a wrong one by 1 − m. From the uniform prior, a
        // right first answer leaves bin i at m/10, so the top bin holds 0.0975.
        const double likelihood = (1.0 - right) * (1.0 - m) + right * m;
        work_[i] = likelihood * dist_[k - 1][i];
        sum += work_[i];
    }
    sums_[k] = sum;
    for (int i = 0; i < kBins; ++i)
        dist_[k][i] = work_[i] / sum;
}

void CResultPredictor::recomputeFrom(int n)
{
    if (n < 1 || n > kAnswers)
        return;
    for (int k = n; k <= kAnswers; ++k)
        updatePosterior(k);
}

int CResultPredictor::levelAfter(int n) const
{
    if (n < 1 || n > kAnswers)
        return 0;
    double sum = 0.0;
    // Adds bins from the top down until their total reaches 0.8. If the top bin alone reaches it,
    // the level is 21, so levels run from 2 to 21.
    for (int i = kBins - 1; i >= 0; --i) {
        sum += dist_[n][i];
        if (sum >= 0.8)
            return i + 2;
    }
    return 0;
}

int CResultPredictor::gradeOfLevel(int level)
{
    if (level <= 10)
        return 2;
    if (level <= 13)
        return 3;
    if (level <= 17)
        return 4;
    return 5;
}

bool CResultPredictor::isResultFixed(int n)
{
    if (n < 1 || n > kAnswers)
        return false;
    // The chain is rebuilt from the first answer because setAnswer may have changed any earlier
    // flag.
    recomputeFrom(1);
    const int gradeN = gradeOfLevel(levelAfter(n));
    const int grade30 = gradeOfLevel(levelAfter(kAnswers));
    grade = gradeN;
    return gradeN >= grade30;
}
