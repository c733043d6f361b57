/*
 * Converts text between Windows-1251, code page 866, UTF-16 and UTF-8, and folds the case of 1251
 * bytes, all from fixed tables. Each single-byte page has a 128-entry table for its upper half,
 * which is read directly to decode; for encoding, that table is turned once into a sorted (code
 * unit, byte) list and searched by binary search. Multi-byte input is walked one code point at a
 * time by nextUtf8 or nextUtf16, which turn bad sequences into U+FFFD, and is written by
 * appendUtf8 or appendUtf16. Case folding uses two 256-byte maps built at compile time.
 */
#include "platform/core/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// Stands for any input that cannot be decoded; neither table holds it, so encoding it always gives
// '?'.
constexpr char32_t kReplacement = 0xFFFD;

// Upper half (0x80-0xFF) of each code page; the lower half is ASCII in both.
constexpr std::array<char16_t, 128> kCp1251High = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    // 0x90 (0x98 is unassigned: kept as U+0098 so the byte survives a round trip)
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0 А..П
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    // 0xD0 Р..Я
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xE0 а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xF0 р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr std::array<char16_t, 128> kCp866High = {
    // 0x80 А..П
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    // 0x90 Р..Я
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0 а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0 shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0 р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Reverse lookup for the upper half: (code unit, byte) sorted by code unit.
using ReverseTable = std::array<std::pair<char16_t, unsigned char>, 128>;

// Entry i pairs the table's code unit with byte 0x80 + i; sorting by code unit readies the list
// for lower_bound.
ReverseTable makeReverse(const std::array<char16_t, 128>& high)
{
    ReverseTable r{};
    for (std::size_t i = 0; i < high.size(); ++i)
        r[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(r.begin(), r.end());
    return r;
}

const ReverseTable& cp1251Reverse()
{
    // Built on first use and kept for the whole process; a function-local static is initialized
    // once, even with several threads.
    static const ReverseTable table = makeReverse(kCp1251High);
    return table;
}

const ReverseTable& cp866Reverse()
{
    static const ReverseTable table = makeReverse(kCp866High);
    return table;
}

char encodeSingleByte(char32_t cp, const ReverseTable& reverse)
{
    // Below 0x80 both pages are ASCII, so the byte equals the code point.
    if (cp < 0x80)
        return static_cast<char>(cp);
    // The tables hold only 16-bit units, so a larger code point must not be narrowed into a false
    // match.
    if (cp > 0xFFFF)
        return '?';
    const auto it = std::lower_bound(reverse.begin(), reverse.end(), static_cast<char16_t>(cp),
                                     [](const auto& entry, char16_t c) { return entry.first < c; });
    // lower_bound finds the first entry not less than cp; if that entry differs from cp, the page
    // lacks the character.
    if (it == reverse.end() || it->first != cp)
        return '?';
    return static_cast<char>(it->second);
}

char16_t decodeSingleByte(char c, const std::array<char16_t, 128>& high)
{
    const auto b = static_cast<unsigned char>(c);
    // The unsigned cast keeps bytes 0x80-0xFF from turning negative before they index the table.
    return b < 0x80 ? char16_t(b) : high[b - 0x80];
}

// Next code point of UTF-8 text at i. An invalid sequence gives one U+FFFD per maximal
// ill-formed prefix: truncated, overlong, surrogate and beyond-U+10FFFF forms are all rejected.
char32_t nextUtf8(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    int need;
    // lo..hi is the allowed range for the first continuation byte only: it narrows to reject
    // overlong, surrogate and too-large forms, then resets to 80..BF for the later bytes.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong below U+0800
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // overlong below U+10000
        else if (b0 == 0xF4)
            hi = 0x8F; // beyond U+10FFFF
    } else {
        return kReplacement; // continuation byte, C0/C1, F5..FF
    }
    // Example: E0 80 sets lo to A0, so the 0x80 fails and U+FFFD is returned with i still on the
    // 0x80, which the next call turns into a second U+FFFD.
    for (int k = 0; k < need; ++k) {
        if (i >= s.size())
            return kReplacement;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < lo || b > hi)
            return kReplacement; // the offending byte starts the next character
        // Example: D0 B0 starts cp at 0x10, then (0x10 << 6) | 0x30 gives 0x430.
        cp = (cp << 6) | (b & 0x3F);
        ++i;
        lo = 0x80;
        hi = 0xBF;
    }
    return cp;
}

// Next code point of UTF-16 text at i; a lone surrogate gives U+FFFD.
char32_t nextUtf16(std::u16string_view s, std::size_t& i)
{
    const char16_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    // Only a high surrogate followed by a low one forms a pair; a low surrogate first, or a high
    // one at the end, gives U+FFFD and consumes one unit.
    if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        const char16_t low = s[i++];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
    }
    return kReplacement;
}

// Every caller passes a code point from nextUtf8, nextUtf16 or decodeSingleByte, so cp is never a
// surrogate and never above 0x10FFFF.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // Example: U+1F600 less 0x10000 is 0xF600, which gives the units D83D and DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Upper/lower case pairs of 1251 outside the regular А-Я / а-я and A-Z / a-z runs.
constexpr std::pair<unsigned char, unsigned char> kExtraCasePairs[] = {
    {0x80, 0x90}, // Ђ ђ
    {0x81, 0x83}, // Ѓ ѓ
    {0x8A, 0x9A}, // Љ љ
    {0x8C, 0x9C}, // Њ њ
    {0x8D, 0x9D}, // Ќ ќ
    {0x8E, 0x9E}, // Ћ ћ
    {0x8F, 0x9F}, // Џ џ
    {0xA1, 0xA2}, // Ў ў
    {0xA3, 0xBC}, // Ј ј
    {0xA5, 0xB4}, // Ґ ґ
    {0xA8, 0xB8}, // Ё ё
    {0xAA, 0xBA}, // Є є
    {0xAF, 0xBF}, // Ї ї
    {0xB2, 0xB3}, // І і
    {0xBD, 0xBE}, // Ѕ ѕ
};

// Two 256-entry maps indexed by the unsigned byte; a byte without a case partner maps to itself.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

constexpr CaseTables makeCaseTables()
{
    CaseTables t;
    for (int i = 0; i < 256; ++i) {
        t.upper[i] = static_cast<unsigned char>(i);
        t.lower[i] = static_cast<unsigned char>(i);
    }
    // pair(up, low) sets both directions at once: upper[low] = up and lower[up] = low, so
    // upper['a'] is 'A' and lower['A'] is 'a'.
    auto pair = [&t](int up, int low) {
        t.upper[low] = static_cast<unsigned char>(up);
        t.lower[up] = static_cast<unsigned char>(low);
    };
    for (int i = 0; i < 26; ++i)
        pair('A' + i, 'a' + i);
    // The 32 bytes 0xC0-0xDF pair with 0xE0-0xFF, the regular Cyrillic run.
    for (int i = 0; i < 32; ++i)
        pair(0xC0 + i, 0xE0 + i);
    for (const auto& p : kExtraCasePairs)
        pair(p.first, p.second);
    return t;
}

// Computed at compile time, so the maps need no start-up work and no locking.
constexpr CaseTables kCase = makeCaseTables();

template <typename F>
std::string mapBytes(std::string_view text, F f)
{
    // Copies the text and then maps each byte in place, so the output is as long as the input.
    std::string out(text);
    for (char& c : out)
        c = f(c);
    return out;
}

} // namespace

std::u16string cp1251ToUtf16(std::string_view text)
{
    std::u16string out;
    // One UTF-16 unit per byte, so this reservation is exact.
    out.reserve(text.size());
    for (char c : text)
        out += decodeSingleByte(c, kCp1251High);
    return out;
}

std::string utf16ToCp1251(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out += encodeSingleByte(nextUtf16(text, i), cp1251Reverse());
    return out;
}

std::optional<std::string> utf16ToCp1251Exact(std::u16string_view text, std::u16string* lacking)
{
    std::string out;
    out.reserve(text.size());
    bool exact = true;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = nextUtf16(text, i);
        const char b = encodeSingleByte(cp, cp1251Reverse());
        // A '?' that came from an actual '?' is not a loss; only other code points that encode to
        // '?' make the text inexact.
        if (b == '?' && cp != U'?') {
            exact = false;
            // ch covers the units the code point used: two for a surrogate pair and one otherwise,
            // a lone surrogate included.
            const std::u16string_view ch = text.substr(start, i - start);
            // lacking is searched before each append, so every missing character is listed once,
            // in the order it was first met.
            if (lacking && lacking->find(ch) == std::u16string::npos)
                lacking->append(ch);
        }
        // The output is still built in full, even though on a loss it is thrown away and nullopt
        // is returned.
        out += b;
    }
    if (!exact)
        return std::nullopt;
    return out;
}

std::string cp1251ToUtf8(std::string_view text)
{
    std::string out;
    // Each 1251 byte yields at most three UTF-8 bytes; twice the input size is a starting guess,
    // not a bound.
    out.reserve(text.size() * 2);
    for (char c : text)
        appendUtf8(out, decodeSingleByte(c, kCp1251High));
    return out;
}

std::string utf8ToCp1251(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out += encodeSingleByte(nextUtf8(text, i), cp1251Reverse());
    return out;
}

std::string utf8ToCp1251Referenced(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextUtf8(text, i);
        const char b = encodeSingleByte(cp, cp1251Reverse());
        // Example: U+0101 becomes "&#257;" and invalid UTF-8 becomes "&#65533;", while a literal
        // '?' stays as it is.
        if (b == '?' && cp != U'?') {
            out += "&#";
            out += std::to_string(static_cast<std::uint32_t>(cp));
            out += ';';
        } else {
            out += b;
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();)
        appendUtf8(out, nextUtf16(text, i));
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf16(out, nextUtf8(text, i));
    return out;
}

std::u16string cp866ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out += decodeSingleByte(c, kCp866High);
    return out;
}

std::string utf16ToCp866(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out += encodeSingleByte(nextUtf16(text, i), cp866Reverse());
    return out;
}

std::string cp1251ToCp866(std::string_view text)
{
    // Goes through the code point, so a 1251 byte with no 866 counterpart becomes '?'.
    return mapBytes(text, [](char c) {
        return encodeSingleByte(decodeSingleByte(c, kCp1251High), cp866Reverse());
    });
}

char cp1251Upper(char c)
{
    return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]);
}

char cp1251Lower(char c)
{
    return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]);
}

std::string cp1251ToUpper(std::string_view text)
{
    return mapBytes(text, cp1251Upper);
}

std::string cp1251ToLower(std::string_view text)
{
    return mapBytes(text, cp1251Lower);
}

int cp1251CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Both bytes are upper-cased and compared as unsigned values 0-255, so bytes above 0x7F
        // order after ASCII.
        const int x = kCase.upper[static_cast<unsigned char>(a[i])];
        const int y = kCase.upper[static_cast<unsigned char>(b[i])];
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter orders first; "ab" against "ABc" gives
    // -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool cp1251EqualNoCase(std::string_view a, std::string_view b)
{
    // The size test comes first, so texts of different lengths skip the byte loop.
    return a.size() == b.size() && cp1251CompareNoCase(a, b) == 0;
}

std::string asciiToUpper(std::string_view text)
{
    // Only a-z change; 1251 Cyrillic bytes pass through unchanged, unlike in cp1251ToUpper.
    return mapBytes(text, [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
}

std::string asciiToLower(std::string_view text)
{
    return mapBytes(text, [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
}
