#pragma once

// Decimal texts, GUID texts and code-page conversion between 8-bit text and wide (UTF-16) text.
// Locale-free: a comma locale changes nothing here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A number as atoi reads it (C blanks, one sign, the leading digits; no digits read 0), except
// that a number outside the int range reads as the nearest int instead of overflowing.
int atoiSaturated(std::string_view text);
// The same over the long long range.
long long atollSaturated(std::string_view text);

std::string intToText(int value);
std::string decimalText(int value);
std::string unsignedDecimalText(unsigned long value);

// The text form of a GUID: lower-case hexadecimal of Data1, Data2, Data3 and the eight bytes of
// Data4, each without leading zeros and without separators (11 to 32 characters). Different GUIDs
// can give the same text; the form stays because identities travel to other installations.
std::string newGuidString();
// The same text for given GUID bytes (Data1 to Data3 big-endian, then Data4).
std::string guidText(const std::array<std::uint8_t, 16>& bytes);

// Windows-1251 text in the DOS code page 866, cut to 64999 characters.
std::string toOemText(std::string_view text);

// Code pages this program knows; any other converts to empty text.
inline constexpr unsigned kCodePageAnsi = 1251;  // the Windows code page, always 1251 here
inline constexpr unsigned kCodePageOem = 866;
inline constexpr unsigned kCodePageUtf8 = 65001;

// A character the target lacks becomes '?'; invalid UTF-8 decodes as U+FFFD.
std::u16string toWideText(std::string_view text, unsigned codePage);
std::string toNarrowText(std::u16string_view text, unsigned codePage);
std::u16string utf8ToWide(std::string_view text);
std::string wideToUtf8(std::u16string_view text);
std::u16string ansiToWide(std::string_view text);
std::string wideToAnsi(std::u16string_view text);
// Stops at the first zero character.
std::string ansiToUtf8(std::string_view text);
std::string codePageToUtf8(std::string_view text, unsigned codePage);
// Newly allocated C strings (malloc); the caller frees them with free().
char* ansiToUtf8Copy(std::string_view text);
char* wideToUtf8Copy(std::u16string_view text);
