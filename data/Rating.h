#pragma once

// The rating coefficients, the automatic mark of attestations and the instructor's mark.
//
// Numbers go to and from text without the process locale: coefficients through the settings
// store, ratings in kontr_rec statements through floatText.

#include "data/Records.h"

#include <cstdint>
#include <string>

// Settings keys.
inline constexpr char kKeyErr[] = "k_err";
inline constexpr char kKeyHelp[] = "k_help";
inline constexpr char kKeyText[] = "k_text";
inline constexpr char kKeyCod[] = "k_cod";
inline constexpr char kKeyBook[] = "k_book";
inline constexpr char kKeyAutoMark[] = "is_auto_mark";
inline constexpr char kKeyBound2[] = "bound_2";
inline constexpr char kKeyBound3[] = "bound_3";
inline constexpr char kKeyBound4[] = "bound_4";

// The five coefficients of the rating formula (an absent key reads 0).
struct CRatingCoefficients {
    double k_err = 0.0;   // penalty per wrong attempt
    double k_help = 0.0;  // factor of a question answered with the hint
    double k_text = 0.0;  // ... with the text answer
    double k_cod = 0.0;   // ... with the answer code
    double k_book = 0.0;  // ... with the study book
};

class CRating {
public:
    CRating() = default;
    virtual ~CRating();

    // Reloads the five coefficients from the settings store and copies them out; 0.
    int getCoefficients(CRatingCoefficients& out);
    // Stores each as "%f" would in the C locale ("0.250000"); 0, or the first write's error.
    int setCoefficients(const CRatingCoefficients& in);

private:
    CRatingCoefficients k_;
};

// The four settings of the automatic mark; isAutoMark 0 or 1. 0.
int loadAutoMarkSettings(int& bound2, int& bound3, int& bound4, int& isAutoMark);
// is_auto_mark as "true" or "false", the bounds as integers; 0, or the first write's error.
int saveAutoMarkSettings(int bound2, int bound3, int bound4, int isAutoMark);
// 0 when automatic marks are off; else 2 to 5 by the percentage of right answers against the
// bounds. No answers, or more wrong answers than answers, give 2.
int calcAutoMark(int answers, int wrong);

// Sets mark and remark of a live assessment; 30 when no live kontr_rec row has the id.
int updateControlMark(const CKontrMark& mark);
// The stored mark and remark of an assessment, deleted or not; the result of
// CAssesment::loadInfo. On failure rec holds the id, mark 0 and an empty remark.
int loadMark(std::int32_t resultId, CKontrMark& rec);

// A rating as SQL text: the shortest decimal form that reads back as the same float, with a
// point whatever the locale.
std::string floatText(float value);
