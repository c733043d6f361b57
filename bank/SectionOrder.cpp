/*
 * Orders section names token by token after upper-casing both texts with cp1251ToUpper. Tokens are
 * the runs of text between spaces, periods, commas and colons. The first pair of tokens that
 * differ decides the order. If either token parses to a nonzero number (atoiSaturated), the
 * numbers decide, and a numbered token sorts before a plain one. Plain tokens are ordered by where
 * their first differing byte stands in kCollation; the position table is built from that string
 * once and shared by every comparison.
 */
#include "bank/SectionOrder.h"

#include "platform/core/Cp1251.h"
#include "platform/core/TextFormat.h"

#include <array>
#include <string>
#include <vector>

namespace {

// The 159 characters of the collation string, in order (1251 bytes).
const unsigned char kCollation[] = {
    0x2E, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2C, 0x2F, 0x3A, 0x3B, 0x3F, 0x40,
    0x5B, 0x5C, 0x5D, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E, 0x2B, 0x2D, 0x3C, 0x3D, 0x3E,
    // Latin: capital then small
    0x41, 0x61, 0x42, 0x62, 0x43, 0x63, 0x44, 0x64, 0x45, 0x65, 0x46, 0x66, 0x47, 0x67, 0x48, 0x68,
    0x49, 0x69, 0x4A, 0x6A, 0x4B, 0x6B, 0x4C, 0x6C, 0x4D, 0x6D, 0x4E, 0x6E, 0x4F, 0x6F, 0x50, 0x70,
    0x51, 0x71, 0x52, 0x72, 0x53, 0x73, 0x54, 0x74, 0x55, 0x75, 0x56, 0x76, 0x57, 0x77, 0x58, 0x78,
    0x59, 0x79, 0x5A, 0x7A,
    // Cyrillic: capital then small, Ё ё after Е е
    0xC0, 0xE0, 0xC1, 0xE1, 0xC2, 0xE2, 0xC3, 0xE3, 0xC4, 0xE4, 0xC5, 0xE5, 0xA8, 0xB8,
    0xC6, 0xE6, 0xC7, 0xE7, 0xC8, 0xE8, 0xC9, 0xE9, 0xCA, 0xEA, 0xCB, 0xEB, 0xCC, 0xEC, 0xCD, 0xED,
    0xCE, 0xEE, 0xCF, 0xEF, 0xD0, 0xF0, 0xD1, 0xF1, 0xD2, 0xF2, 0xD3, 0xF3, 0xD4, 0xF4, 0xD5, 0xF5,
    0xD6, 0xF6, 0xD7, 0xF7, 0xD8, 0xF8, 0xD9, 0xF9, 0xDA, 0xFA, 0xDB, 0xFB, 0xDC, 0xFC, 0xDD, 0xFD,
    0xDE, 0xFE, 0xDF, 0xFF,
};
static_assert(sizeof(kCollation) == 159, "the collation string holds 159 characters");

const std::array<int, 256>& positions()
{
    // Built on the first call only: a function-local static. Index i of kCollation becomes the
    // position of that byte, and every byte the string lacks keeps -1, so such a byte sorts before
    // all listed ones.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t;
        t.fill(-1);
        for (int i = 0; i < static_cast<int>(sizeof(kCollation)); ++i)
            t[kCollation[i]] = i;
        return t;
    }();
    return table;
}

// The end of a token stands after every character of the string.
constexpr int kEndOfToken = 1000;

bool isSeparator(char c)
{
    return c == ' ' || c == '.' || c == ',' || c == ':';
}

// Separators never produce tokens, so runs of them act as one break and empty tokens never appear:
// "2.10, A" gives "2", "10", "A".
std::vector<std::string_view> tokens(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The caller passes only tokens that differ, and every path here returns 1 or -1, never 0.
// Example: "10" against "9" gives 10 >= 9, so 1; "3" against "A" gives -1, and "A" against "3"
// gives 1.
int compareTokens(std::string_view a, std::string_view b)
{
    const int va = atoiSaturated(a);
    const int vb = atoiSaturated(b);
    if (va != 0)
        return (vb != 0 && va >= vb) ? 1 : -1;
    if (vb != 0)
        return 1;
    // Skips the common prefix, then weighs the first differing byte. A token that ran out counts
    // as kEndOfToken, so "AB" against "ABC" gives pa 1000 and pb the position of 'C'. Then pb <
    // pa, and the result is 1: the shorter token sorts after.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const int pa = i < a.size() ? sectionCollationPosition(static_cast<unsigned char>(a[i])) : kEndOfToken;
    const int pb = i < b.size() ? sectionCollationPosition(static_cast<unsigned char>(b[i])) : kEndOfToken;
    return pb < pa ? 1 : -1;
}

}  // namespace

int sectionCollationPosition(unsigned char c)
{
    return positions()[c];
}

// Identical texts return at once. Texts equal apart from case, or where one token list is a prefix
// of the other ("1.2" against "1.2.3"), fall through the loop and also give 0.
int compareSectionNames(std::string_view first, std::string_view second)
{
    if (first == second)
        return 0;
    const std::string a = cp1251ToUpper(first);
    const std::string b = cp1251ToUpper(second);
    const std::vector<std::string_view> ta = tokens(a);
    const std::vector<std::string_view> tb = tokens(b);
    for (std::size_t i = 0; i < ta.size() && i < tb.size(); ++i) {
        if (ta[i] == tb[i])
            continue;
        return compareTokens(ta[i], tb[i]);
    }
    return 0;
}
