/*
 * Checks the conversions between Windows-1251, CP866, UTF-8 and UTF-16, and also the 1251 case
 * tables and case-insensitive comparison. Most tests send single bytes or short strings one way
 * and back, and compare them with tables of known characters. A wrong entry in either direction's
 * table then shows up as a named byte through SCOPED_TRACE. Byte results are compared through
 * hex(), so a failure prints byte codes instead of raw 1251 text. The lossy conversions turn
 * anything outside the target page, invalid UTF-8 and lone surrogates into '?'. The referenced and
 * checking forms report those characters instead.
 */
#include "platform/core/Cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the 256 bytes 0x00..0xFF in order, so byte i sits at index i. The zero byte is included;
// std::string holds it without ending the string.
std::string allCp1251Bytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

// Writes each byte as two uppercase hex digits and a space. For example, the bytes 0xC0 0x41
// become "C0 41 ", so a failed comparison shows byte values and not unreadable text.
std::string hex(std::string_view s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        // The cast to unsigned char comes first because plain char may be signed, and shifting a
        // negative value would index outside digits.
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

} // namespace

TEST(Cp1251Conversion, EveryByteRoundTrips)
{
    const std::string bytes = allCp1251Bytes();
    const std::u16string wide = cp1251ToUtf16(bytes);
    // 256 bytes must give exactly 256 UTF-16 units, one BMP character per byte. Because of that, a
    // byte's value is also its position in wide, which the last check relies on.
    ASSERT_EQ(wide.size(), 256u);
    // Both round trips must give back the original bytes, so no two bytes may map to the same
    // character.
    EXPECT_EQ(hex(utf16ToCp1251(wide)), hex(bytes));
    EXPECT_EQ(hex(utf8ToCp1251(cp1251ToUtf8(bytes))), hex(bytes));
    // The direct path to UTF-16 and the path through UTF-8 must agree.
    EXPECT_EQ(utf8ToUtf16(cp1251ToUtf8(bytes)), wide);
    // 1251 assigns no character to 0x98. The table keeps it as the control U+0098 instead of
    // dropping it, which lets this byte round-trip too.
    EXPECT_EQ(wide[0x98], u'\u0098');
}

TEST(Cp1251Conversion, KnownCharacters)
{
    struct Case {
        unsigned char byte;
        char16_t unit;
        const char* utf8;
    };
    // Each row is checked in four directions: byte to UTF-16, UTF-16 to byte, byte to UTF-8 and
    // UTF-8 to byte. The UTF-8 column is written as explicit bytes, so it does not depend on how
    // the source file is encoded.
    const Case cases[] = {
        {0x41, u'A', "A"},
        {0xC0, u'\u0410', "\xD0\x90"},     // А
        {0xDF, u'\u042F', "\xD0\xAF"},     // Я
        {0xE0, u'\u0430', "\xD0\xB0"},     // а
        {0xFF, u'\u044F', "\xD1\x8F"},     // я
        {0xA8, u'\u0401', "\xD0\x81"},     // Ё
        {0xB8, u'\u0451', "\xD1\x91"},     // ё
        {0xB9, u'\u2116', "\xE2\x84\x96"}, // №
        {0x88, u'\u20AC', "\xE2\x82\xAC"}, // €
        {0x98, u'\u0098', "\xC2\x98"},     // unassigned, kept
        {0x80, u'\u0402', "\xD0\x82"},     // Ђ
        {0xA5, u'\u0490', "\xD2\x90"},     // Ґ
        {0xB4, u'\u0491', "\xD2\x91"},     // ґ
        {0xAB, u'\u00AB', "\xC2\xAB"},     // «
        {0xA0, u'\u00A0', "\xC2\xA0"},     // no-break space
        {0x96, u'\u2013', "\xE2\x80\x93"}, // en dash
        {0x99, u'\u2122', "\xE2\x84\xA2"}, // ™
    };
    for (const Case& c : cases) {
        // Names the failing byte in hex, for example "byte 0xc0", because the row itself is not
        // printed.
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(cp1251ToUtf16(byte), std::u16string(1, c.unit));
        EXPECT_EQ(hex(utf16ToCp1251(std::u16string(1, c.unit))), hex(byte));
        EXPECT_EQ(hex(cp1251ToUtf8(byte)), hex(c.utf8));
        EXPECT_EQ(hex(utf8ToCp1251(c.utf8)), hex(byte));
    }
    // a whole word, against the compiler's own UTF-16 and UTF-8
    const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xEB\xEA\xE0!";
    EXPECT_EQ(cp1251ToUtf16(privet), u"Привет, ёлка!");
    EXPECT_EQ(cp1251ToUtf8(privet), std::string(u8"Привет, ёлка!"));
    EXPECT_EQ(hex(utf16ToCp1251(u"Привет, ёлка!")), hex(privet));
}

TEST(Cp1251Conversion, CharacterOutside1251BecomesQuestionMark)
{
    // é, Greek, CJK, a C1 control other than U+0098, U+FFFD itself
    EXPECT_EQ(utf16ToCp1251(u"caf\u00E9 \u03A9 \u65E5 \u0081 \uFFFD"), "caf? ? ? ? ?");
    // The UTF-8 path decodes first, so the two-byte é gives one '?', not one per byte.
    EXPECT_EQ(utf8ToCp1251("caf\xC3\xA9 \xE6\x97\xA5"), "caf? ?");
    // a character beyond the BMP is one character, so one '?'
    EXPECT_EQ(utf16ToCp1251(u"a\U0001F600b"), "a?b");
    EXPECT_EQ(utf8ToCp1251("a\xF0\x9F\x98\x80" "b"), "a?b");
    // lone surrogates
    EXPECT_EQ(utf16ToCp1251(std::u16string{u'a', char16_t(0xD83D), u'b', char16_t(0xDE00)}), "a?b?");
}

// For a 1251 page a lacking character becomes its numeric reference; what 1251 holds (a "?" too)
// stays a byte.
TEST(Cp1251Conversion, TheReferencedFormKeepsEveryLetterForAPage)
{
    // A lacking character becomes &#N; where N is its code point in decimal, so U+0101 gives
    // &#257;. Ж stays a single byte, and the literal '?' stays a plain byte.
    EXPECT_EQ(utf8ToCp1251Referenced(u8"Zināšanu Ж ?"), "Zin&#257;&#353;anu \xC6 ?");
    // The reference carries the full code point 0x1F600 = 128512, not the two surrogate halves.
    EXPECT_EQ(utf8ToCp1251Referenced("a\xF0\x9F\x98\x80" "b"), "a&#128512;b");
    // Invalid UTF-8 is first turned into U+FFFD, which 1251 lacks, so it comes out as the
    // reference &#65533;.
    EXPECT_EQ(utf8ToCp1251Referenced("a\xFF"), "a&#65533;") << "invalid UTF-8 as the replacement character";
    EXPECT_EQ(utf8ToCp1251Referenced(""), "");
}

// The checking conversion stores nothing in place of a character: it names each lacking one once.
TEST(Cp1251Conversion, TheCheckingFormNamesWhat1251Lacks)
{
    // Each case gives the expected bytes, or nullopt if anything is lacking. It also gives the
    // lacking characters in order of first appearance, each named once: ā occurs twice in the
    // second case but is listed once. The emoji stays a surrogate pair, and a lone surrogate is
    // listed as itself.
    const struct {
        std::u16string text;
        std::optional<std::string> bytes;
        std::u16string lacking;
    } cases[] = {
        {u"\u0418\u043B\u044C\u0438\u0447 \u20AC \u2116 ?", std::string("\xC8\xEB\xFC\xE8\xF7 \x88 \xB9 ?"), u""},
        {u"J\u0101nis B\u0113rzi\u0146\u0161 \u0101", std::nullopt, u"\u0101\u0113\u0146\u0161"},
        {u"\u2265\u00B2a\U0001F600", std::nullopt, u"\u2265\u00B2\U0001F600"},
        {std::u16string{u'a', char16_t(0xD83D), u'b'}, std::nullopt, std::u16string{char16_t(0xD83D)}},
        {u"", std::string(), u""},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so nothing reported by an earlier case can affect this
        // comparison.
        std::u16string lacking;
        EXPECT_EQ(utf16ToCp1251Exact(c.text, &lacking), c.bytes);
        EXPECT_EQ(lacking, c.lacking);
        // When the exact conversion succeeds, its bytes must equal the lossy form's, so both forms
        // follow one table.
        if (c.bytes)
            EXPECT_EQ(*c.bytes, utf16ToCp1251(c.text)) << "the same bytes as the lossy form";
    }
}

TEST(Utf8Decoding, InvalidSequencesBecomeReplacementCharacters)
{
    struct Case {
        const char* name;
        std::string input;
        std::u16string expected;
    };
    // A truncated sequence becomes a single U+FFFD. An overlong sequence, an encoded surrogate, a
    // value past U+10FFFF or a bad lead byte gives one U+FFFD per byte. For example, in E0 80 AF
    // the byte 80 may not follow E0, so E0 is replaced alone and 80 and AF are then lone
    // continuation bytes.
    const Case cases[] = {
        {"lone continuation byte", "a\x80" "b", u"a\uFFFDb"},
        {"byte FF", "\xFF", u"\uFFFD"},
        {"truncated 2-byte at end", "a\xD0", u"a\uFFFD"},
        {"truncated 2-byte before ASCII", "\xD0" "A", u"\uFFFDA"},
        {"truncated 3-byte", "\xE2\x82" "x", u"\uFFFDx"},
        {"truncated 4-byte at end", "\xF0\x9F\x98", u"\uFFFD"},
        {"truncated then valid", "\xE2\x82\xD0\x90", u"\uFFFD\u0410"},
        {"overlong slash C0 AF", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong C1", "\xC1\x81", u"\uFFFD\uFFFD"},
        {"overlong 3-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong 4-byte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 lead byte", "\xF5\x80", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string wide = utf8ToUtf16(c.input);
        EXPECT_EQ(wide, c.expected);
        // each U+FFFD is a '?' in 1251
        EXPECT_EQ(utf8ToCp1251(c.input), utf16ToCp1251(c.expected));
        // Re-encoding to UTF-8 gives no '?'. U+FFFD stays U+FFFD in UTF-8 and only becomes '?' on
        // the way to 1251.
        EXPECT_EQ(utf16ToUtf8(wide).find('?'), std::string::npos);
    }
    // Five bytes give five '?'. C0 AF gives two. Each of the last three bytes is a lead byte not
    // followed by a continuation byte, so each gives its own '?'.
    EXPECT_EQ(utf8ToCp1251("\xC0\xAF\xCF\xF0\xE8"), "?????");
}

TEST(Utf8Decoding, EdgesOfValidRangesDecode)
{
    // Each input is the smallest or largest code point for its sequence length, or a limit next to
    // the surrogate range, and must decode without replacement.
    EXPECT_EQ(utf8ToUtf16("\xC2\x80"), u"\u0080");
    EXPECT_EQ(utf8ToUtf16("\xDF\xBF"), u"\u07FF");
    EXPECT_EQ(utf8ToUtf16("\xE0\xA0\x80"), u"\u0800");
    EXPECT_EQ(utf8ToUtf16("\xED\x9F\xBF"), u"\uD7FF");
    EXPECT_EQ(utf8ToUtf16("\xEE\x80\x80"), u"\uE000");
    EXPECT_EQ(utf8ToUtf16("\xEF\xBF\xBF"), u"\uFFFF");
    EXPECT_EQ(utf8ToUtf16("\xF0\x90\x80\x80"), u"\U00010000");
    EXPECT_EQ(utf8ToUtf16("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
    // A zero byte decodes to U+0000 and does not end the input. The explicit lengths stop the
    // literals from being cut at the zero.
    EXPECT_EQ(utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Utf16Utf8, SurrogatePairs)
{
    struct Case {
        std::u16string wide;
        std::string utf8;
    };
    const Case cases[] = {
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U00010000", "\xF0\x90\x80\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"x\U0001D11Ey", "x\xF0\x9D\x84\x9Ey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.utf8));
        EXPECT_EQ(hex(utf16ToUtf8(c.wide)), hex(c.utf8));
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.wide);
    }
    const std::string fffd = "\xEF\xBF\xBD";
    const char16_t high = 0xD83D, low = 0xDE00;
    EXPECT_EQ(utf16ToUtf8(std::u16string{high}), fffd);                     // high at end
    EXPECT_EQ(utf16ToUtf8(std::u16string{low, high}), fffd + fffd);          // reversed pair
    EXPECT_EQ(utf16ToUtf8(std::u16string{high, u'a'}), fffd + "a");          // high before non-low
    // The first high surrogate is followed by another high one, so it becomes U+FFFD alone. The
    // second high pairs with the low and gives the full four-byte character.
    EXPECT_EQ(utf16ToUtf8(std::u16string{high, high, low}), fffd + "\xF0\x9F\x98\x80");
}

TEST(Cp866Conversion, KnownCharactersAndRoundTrip)
{
    const std::string bytes = allCp1251Bytes();
    // Every byte value round-trips through 866 as well. The helper's name refers to 1251, but it
    // simply holds all 256 bytes.
    EXPECT_EQ(hex(utf16ToCp866(cp866ToUtf16(bytes))), hex(bytes));

    struct Case {
        unsigned char byte;
        char16_t unit;
    };
    const Case cases[] = {
        {0x80, u'А'}, {0x9F, u'Я'}, {0xA0, u'а'}, {0xAF, u'п'}, {0xE0, u'р'}, {0xEF, u'я'},
        {0xF0, u'Ё'}, {0xF1, u'ё'}, {0xF2, u'Є'}, {0xF7, u'ў'}, {0xFC, u'№'}, {0xFF, u'\u00A0'},
        {0xB0, u'░'}, {0xC4, u'─'}, {0xC9, u'╔'}, {0xDB, u'█'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
        const std::string byte(1, static_cast<char>(c.byte));
        // Each row is checked both ways: letters, the extra Cyrillic from 0xF0 up, the no-break
        // space at 0xFF and box-drawing characters.
        EXPECT_EQ(cp866ToUtf16(byte), std::u16string(1, c.unit));
        EXPECT_EQ(hex(utf16ToCp866(std::u16string(1, c.unit))), hex(byte));
    }
}

TEST(Cp866Conversion, From1251)
{
    // "Привет, ёлка! №1" in 1251 and in 866
    const std::string win = "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xEB\xEA\xE0! \xB9" "1";
    const std::string dos = "\x8F\xE0\xA8\xA2\xA5\xE2, \xF1\xAB\xAA\xA0! \xFC" "1";
    // Both page strings are given as bytes, so this compares the two tables with no text decoding
    // in between.
    EXPECT_EQ(hex(cp1251ToCp866(win)), hex(dos));
    // every 1251 letter of А-я lands where 866 has it
    for (int i = 0xC0; i <= 0xFF; ++i) {
        const std::string b(1, static_cast<char>(i));
        // Going to 866 and then decoding must give the same character as decoding the 1251 byte
        // directly.
        EXPECT_EQ(cp866ToUtf16(cp1251ToCp866(b)), cp1251ToUtf16(b)) << std::hex << i;
    }
    // 1251 characters 866 lacks: €, «, Ґ, the unassigned 0x98
    EXPECT_EQ(cp1251ToCp866("\x88\xAB\xA5\x98"), "????");
    // Empty input gives empty output.
    EXPECT_EQ(cp1251ToCp866(""), "");
}

TEST(Cp1251Case, LetterPairs)
{
    struct Pair {
        unsigned char upper, lower;
        const char* name;
    };
    // Each row is an uppercase byte and its lowercase partner. The Cyrillic pairs outside А-я are
    // scattered, for example Ѓ 0x81 with 0x83 and Ј 0xA3 with 0xBC, so no fixed offset maps one to
    // the other.
    const Pair pairs[] = {
        {'A', 'a', "A"},  {'Z', 'z', "Z"},  {0xC0, 0xE0, "А"}, {0xC6, 0xE6, "Ж"}, {0xDF, 0xFF, "Я"},
        {0xA8, 0xB8, "Ё"}, {0x80, 0x90, "Ђ"}, {0x81, 0x83, "Ѓ"}, {0x8A, 0x9A, "Љ"}, {0x8C, 0x9C, "Њ"},
        {0x8D, 0x9D, "Ќ"}, {0x8E, 0x9E, "Ћ"}, {0x8F, 0x9F, "Џ"}, {0xA1, 0xA2, "Ў"}, {0xA3, 0xBC, "Ј"},
        {0xA5, 0xB4, "Ґ"}, {0xAA, 0xBA, "Є"}, {0xAF, 0xBF, "Ї"}, {0xB2, 0xB3, "І"}, {0xBD, 0xBE, "Ѕ"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        const char up = static_cast<char>(p.upper), low = static_cast<char>(p.lower);
        // Each mapping sends a byte that is already in its target case to itself.
        EXPECT_EQ(cp1251Upper(low), up);
        EXPECT_EQ(cp1251Upper(up), up);
        EXPECT_EQ(cp1251Lower(up), low);
        EXPECT_EQ(cp1251Lower(low), low);
    }
    // not letters, or letters without a partner in 1251: µ, №, digits, punctuation, 0x98
    for (int b : {0xB5, 0xB9, 0x98, 0x88, 0xAB, 0xA0, int('0'), int('@'), int('['), int('`'), int('{'), 0}) {
        // The zero byte is in the list so the tables are also checked to leave it alone.
        EXPECT_EQ(cp1251Upper(char(b)), char(b)) << std::hex << int(b);
        EXPECT_EQ(cp1251Lower(char(b)), char(b)) << std::hex << int(b);
    }
}

TEST(Cp1251Case, TablesAreConsistentOverAllBytes)
{
    int letters = 0;
    // Covers every byte, not a sample. Each mapping must be stable after one step, and every byte
    // that changes must map back, so the two tables undo each other on letters.
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const char up = cp1251Upper(c), low = cp1251Lower(c);
        EXPECT_EQ(cp1251Upper(up), up) << std::hex << i;
        EXPECT_EQ(cp1251Lower(low), low) << std::hex << i;
        if (up != c) {
            EXPECT_EQ(cp1251Lower(up), c) << std::hex << i;
        }
        if (low != c) {
            EXPECT_EQ(cp1251Upper(low), c) << std::hex << i;
            // Counts only the bytes that have an uppercase partner, that is the lowercase letters,
            // so each pair is counted once.
            ++letters;
        }
    }
    // 26 + 32 + 15 = 73 lowercase letters. An entry added to or missing from either table changes
    // this total.
    EXPECT_EQ(letters, 26 + 32 + 15); // Latin, Russian А-Я, the other Cyrillic pairs
}

TEST(Cp1251Case, WholeTexts)
{
    // "Ёлка Їжак ґАНОК Ab1"
    const std::string mixed = "\xA8\xEB\xEA\xE0 \xAF\xE6\xE0\xEA \xB4\xC0\xCD\xCE\xCA Ab1";
    // Byte-by-byte table mapping of the whole string, with the digit and space unchanged.
    EXPECT_EQ(hex(cp1251ToUpper(mixed)), hex("\xA8\xCB\xCA\xC0 \xAF\xC6\xC0\xCA \xA5\xC0\xCD\xCE\xCA AB1"));
    EXPECT_EQ(hex(cp1251ToLower(mixed)), hex("\xB8\xEB\xEA\xE0 \xBF\xE6\xE0\xEA \xB4\xE0\xED\xEE\xEA ab1"));
    // The ASCII forms change only a-z and A-Z, and leave every byte above 0x7F as it was.
    EXPECT_EQ(asciiToUpper(mixed), "\xA8\xEB\xEA\xE0 \xAF\xE6\xE0\xEA \xB4\xC0\xCD\xCE\xCA AB1");
    EXPECT_EQ(asciiToLower(mixed), "\xA8\xEB\xEA\xE0 \xAF\xE6\xE0\xEA \xB4\xC0\xCD\xCE\xCA ab1");
    // The characters next to the letter ranges must not move, so these check the exact limits of
    // a-z.
    EXPECT_EQ(asciiToUpper("a-z{}`@"), "A-Z{}`@");
    EXPECT_EQ(cp1251ToUpper(""), "");
}

TEST(Cp1251Case, CompareNoCase)
{
    struct Case {
        const char* name;
        std::string a, b;
        int sign;
    };
    // sign is the expected sign of comparing a with b. Each case is checked both ways round and
    // against cp1251EqualNoCase.
    const Case cases[] = {
        {"same", "abc", "abc", 0},
        {"Latin case", "Hello", "hELLO", 0},
        {"Cyrillic case", "\xC8\xE2\xE0\xED\xEE\xE2", "\xE8\xC2\xC0\xCD\xCE\xC2", 0}, // Иванов
        {"yo case", "\xB8\xEB\xEA\xE0", "\xA8\xCB\xCA\xC0", 0},                      // ёлка / ЁЛКА
        {"Ukrainian case", "\xB3\xBF\xBA\xB4", "\xB2\xAF\xAA\xA5", 0},               // іїєґ / ІЇЄҐ
        {"both empty", "", "", 0},
        {"Latin order", "apple", "Banana", -1},
        {"prefix first", "abc", "ABCD", -1},
        {"empty first", "", "a", -1},
        {"Cyrillic order", "\xE0", "\xC1", -1}, // а < Б
        // unsigned bytes: every ASCII character before every Cyrillic letter
        {"ASCII before Cyrillic", "z", "\xE0", -1},
        {"tilde before Cyrillic", "~", "\xC0", -1},
        // byte order, not alphabet: Ё (0xA8) sorts before А (0xC0)
        {"yo by byte value", "\xB8", "\xE0", -1},
        {"zero byte inside", std::string("a\0b", 3), std::string("A\0c", 3), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int ab = cp1251CompareNoCase(c.a, c.b), ba = cp1251CompareNoCase(c.b, c.a);
        // (x > 0) - (x < 0) reduces any result to -1, 0 or 1, so only the sign is checked, not the
        // size.
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign);
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign);
        EXPECT_EQ(cp1251EqualNoCase(c.a, c.b), c.sign == 0);
        EXPECT_EQ(cp1251EqualNoCase(c.b, c.a), c.sign == 0);
    }
}
