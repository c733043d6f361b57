#pragma once

// Text conversion between the single-byte Windows-1251 text the model keeps, UTF-16, UTF-8
// and DOS code page 866, and case folding of 1251 text. Our own tables: never the C locale.

#include <optional>
#include <string>
#include <string_view>

// Windows-1251 <-> UTF-16. Every byte maps (0x98, unassigned in 1251, maps to U+0098 and back),
// so any byte string survives the round trip. A character 1251 lacks becomes '?'.
std::u16string cp1251ToUtf16(std::string_view text);
std::string utf16ToCp1251(std::u16string_view text);
// The checking form: the 1251 text, or nullopt when text holds characters 1251 lacks; those go to
// lacking (each once, in the order met; a character beyond UTF-16's first plane as its pair).
std::optional<std::string> utf16ToCp1251Exact(std::u16string_view text, std::u16string* lacking = nullptr);

// Windows-1251 <-> UTF-8. Invalid UTF-8 decodes as U+FFFD, which 1251 lacks, so it becomes '?'.
std::string cp1251ToUtf8(std::string_view text);
std::string utf8ToCp1251(std::string_view text);
// UTF-8 -> 1251 for HTML: a character 1251 lacks becomes its numeric reference ("&#257;"), so
// every letter reaches a 1251 page whole.
std::string utf8ToCp1251Referenced(std::string_view text);

// UTF-16 <-> UTF-8. Surrogate pairs are joined; a lone surrogate or invalid UTF-8 gives U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

// DOS Cyrillic (866), the "OEM" code page of text files written for DOS tools.
// A character 866 lacks becomes '?'.
std::u16string cp866ToUtf16(std::string_view text);
std::string utf16ToCp866(std::u16string_view text);
std::string cp1251ToCp866(std::string_view text);

// Case of 1251 letters: Latin, Russian (with Ё/ё) and the other Cyrillic pairs 1251 holds.
// Other bytes are returned unchanged.
char cp1251Upper(char c);
char cp1251Lower(char c);
std::string cp1251ToUpper(std::string_view text);
std::string cp1251ToLower(std::string_view text);

// Case-blind comparison: both texts upper-cased, bytes compared as unsigned; a proper prefix
// orders first. Returns <0, 0 or >0.
int cp1251CompareNoCase(std::string_view a, std::string_view b);
bool cp1251EqualNoCase(std::string_view a, std::string_view b);

// Latin a-z / A-Z only; every other byte unchanged.
std::string asciiToUpper(std::string_view text);
std::string asciiToLower(std::string_view text);
