#pragma once

// The result predictor of control tickets: a Bayesian estimate of the student's knowledge over 20
// levels, fed one answer at a time. Pure computation; nothing is allocated after construction.

#include <array>

class CResultPredictor {
public:
    static constexpr int kAnswers = 30;
    static constexpr int kBins = 20;

    CResultPredictor();

    // Answer n (1 to 30) was right (1) or wrong (0); any other n or value is ignored.
    void setAnswer(int n, int value);
    // Does nothing: isResultFixed recomputes everything.
    void update(int n);
    // For n from 1 to 30: rebuilds every posterior from the prior with the current flags, sets
    // grade to the grade after n answers and tells whether it is at least the grade after 30
    // (answers not given yet count as right). False, grade unchanged, for other n.
    bool isResultFixed(int n);

    // The grade of the last isResultFixed (2 to 5); 0 before the first. The examination window
    // reads it and sets it to 2 when it gives that mark itself.
    int grade = 0;

private:
    void updatePosterior(int k);
    void recomputeFrom(int n);
    int levelAfter(int n) const;
    static int gradeOfLevel(int level);

    std::array<int, kAnswers + 1> flags_;                          // [1..30]
    std::array<std::array<double, kBins>, kAnswers + 1> dist_;     // [0] the prior
    std::array<double, kAnswers + 1> sums_;                        // [1..30]
    std::array<double, kBins> work_;
};
