#pragma once

// Judging a student's answer against a question's key. Pure functions without windows or locale:
// the answer box and the key are 1251 texts, numbers are decimal.
//
// The key chooses the rule: a key with "," wants the same numbers in the same order; otherwise a key
// with "+" wants as many numbers as the key has, each of the key's numbers somewhere in the answer;
// otherwise the answer must be one number equal to the key's. The answer's own separators do not
// matter.

#include <optional>
#include <string_view>
#include <vector>

namespace answercheck {

// Longest answer text and most numbers an answer may hold; beyond either it is wrong.
constexpr std::size_t kMaxAnswerText = 255;
constexpr std::size_t kMaxAnswerNumbers = 49;

// The numbers of a text split at blanks, "+" and ","; empty tokens are skipped; each token reads as
// its leading integer (0 when it does not begin with one). Nothing when the text is longer than
// kMaxAnswerText or holds more than kMaxAnswerNumbers numbers.
std::optional<std::vector<int>> parseAnswerNumbers(std::string_view text);

// A decimal number read from the start of a text (blanks, a sign, digits, a fraction, an exponent);
// 0 when the text does not begin with one. Hexadecimal, "inf" and "nan" read 0.
double leadingDecimal(std::string_view text);

bool matchOrdered(std::string_view key, std::string_view answer);
bool matchUnordered(std::string_view key, std::string_view answer);
bool matchNumber(std::string_view key, std::string_view answer);

// Whether every number of the answer names one of the question's variants, 1 to variantCount. A
// question without variants (count 0) takes any number; an answer that cannot be read is left to
// the judging, which finds it wrong.
bool namesOnlyVariants(std::string_view answer, int variantCount);

// The rule the key chooses, applied.
bool isRightAnswer(std::string_view key, std::string_view answer);

} // namespace answercheck
