/*
 * Tests small platform helpers: the trace log, the program folder, CLocalFile lookup and file
 * access, locale-free decimal texts, GUID texts, code-page conversion, and saturating
 * text-to-integer reads. Helper classes provide a temporary folder, a temporary current folder,
 * and, where the system has one, a locale with a decimal comma. Each of these is undone in its
 * destructor. The trace log fixture points the log into its temporary folder in SetUp and resets
 * the path in TearDown, so no test writes the default log.
 */
#include "platform/core/ProgramFolder.h"
#include "platform/core/TextFormat.h"
#include "platform/core/TraceLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh folder removed with everything in it at the end of the test.
class UtilityTempFolder {
public:
    UtilityTempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vez-util-XXXXXX").string();
        // mkdtemp replaces the trailing X's in place, which is why pattern is a mutable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~UtilityTempFolder()
    {
        std::error_code ec;
        // The error-code overload keeps a failed cleanup silent instead of throwing from a
        // destructor.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeUtilityFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string readUtilityFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file in binary mode; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs in the current folder given, going back after.
class CurrentFolder {
public:
    // The old folder is captured in the initializer, before the switch, so the destructor can
    // return to it.
    explicit CurrentFolder(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
    ~CurrentFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// A comma locale for the test's lifetime, when the system has one.
class CommaLocale {
public:
    // setlocale with nullptr returns the current locale name. It is copied before the second call
    // because that call may overwrite the returned string. ok_ records whether ru_RU.UTF-8 exists
    // on this system.
    CommaLocale() : old_(std::setlocale(LC_ALL, nullptr)) { ok_ = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr; }
    ~CommaLocale() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

// All 256 byte values in order, zero included, for the round-trip checks.
std::string allBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

}  // namespace

// ---- trace log ----

class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override { setTraceLogPath(dir_.path() / "tracelog.txt"); }
    // An empty path sends logging back to the default file, as the first trace test shows.
    void TearDown() override { setTraceLogPath({}); }
    std::string log() const { return readUtilityFile(dir_.path() / "tracelog.txt"); }
    bool logExists() const { return fs::exists(dir_.path() / "tracelog.txt"); }

    UtilityTempFolder dir_;
};

TEST_F(TraceLogTest, DefaultFileLiesInTheProgramFolder)
{
    setTraceLogPath({});
    // getExeFolder ends in a slash, so the file name is appended directly.
    EXPECT_EQ(traceLogPath(), fs::path(getExeFolder() + "tracelog.txt"));
}

TEST_F(TraceLogTest, LinesAreHeadedAndAppended)
{
    // Each line is "file,line -(function): ", then the printf-formatted text and a newline,
    // appended after earlier lines. Non-ASCII bytes pass through unchanged.
    traceLog("Card.cpp", 42, "build", "%d questions, %s", 30, "\xD2\xE5\xF1\xF2");
    traceLog("a.cpp", 1, "f", "plain");
    EXPECT_EQ(log(), "Card.cpp,42 -(build): 30 questions, \xD2\xE5\xF1\xF2\na.cpp,1 -(f): plain\n");
}

TEST_F(TraceLogTest, LongLinesAreCutTo1023BytesAndLongHeadersWriteNothing)
{
    struct Case {
        std::size_t fileNameLength;  // the header is this plus 10 bytes: ",7 -(f): "
        std::size_t textLength;
        std::size_t expectedLineLength;  // 0: nothing written
    };
    // headerExtra is 9 bytes, so a 20-byte name makes a 29-byte header, and 994 bytes of text then
    // fill the line to exactly 1023.
    const std::size_t headerExtra = std::string(",7 -(f): ").size();
    // The cap is 1023 bytes before the newline. A 1022-byte header leaves room for one byte of
    // text, while a 1023-byte header (a 1014-byte name) leaves none and nothing is written.
    const Case cases[] = {
        {20, 5000, 1023},                   // text cut
        {20, 1023 - 20 - headerExtra, 1023},  // fits exactly
        {1022 - headerExtra, 50, 1023},     // 1022-byte header keeps one byte of text
        {1023 - headerExtra, 50, 0},        // 1023-byte header: nothing
        {4000, 0, 0},
    };
    for (const Case& c : cases) {
        // The log is removed each round, so it holds only the current case's line.
        fs::remove(dir_.path() / "tracelog.txt");
        const std::string file(c.fileNameLength, 'f');
        const std::string text(c.textLength, 't');
        traceLog(file.c_str(), 7, "f", "%s", text.c_str());
        SCOPED_TRACE(c.fileNameLength);
        if (c.expectedLineLength == 0) {
            EXPECT_FALSE(logExists());
            continue;
        }
        const std::string line = log();
        // The extra byte is the newline after the cut text.
        ASSERT_EQ(line.size(), c.expectedLineLength + 1);
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.compare(0, file.size() + headerExtra, file + ",7 -(f): "), 0);
    }
}

TEST_F(TraceLogTest, AFileThatCannotBeOpenedIsSkippedQuietly)
{
    setTraceLogPath(dir_.path() / "missing-folder" / "tracelog.txt");
    traceLog("a.cpp", 1, "f", "text");
    // The log does not create the missing folder, and the call returns without failing the test.
    EXPECT_FALSE(fs::exists(dir_.path() / "missing-folder"));
}

// ---- program folder and files ----

TEST(ProgramFolderTest, ExeFolderIsTheExecutablesFolderWhereverWeRun)
{
    UtilityTempFolder dir;
    // getExeFolder must return the canonical form of the binary folder with a trailing slash, and
    // changing the current folder must not alter it.
    const std::string expected = fs::canonical(VEZ_BIN_DIR).string() + "/";
    EXPECT_EQ(getExeFolder(), expected);
    CurrentFolder cd(dir.path());
    EXPECT_EQ(getExeFolder(), expected);
}

TEST(ProgramFolderTest, PathInFolderOfTakesTheFolderOfOneAndTheNameOfTheOther)
{
    struct Case {
        const char* reference;
        const char* path;
        const char* expected;
    };
    // The folder comes from the reference and the file name from the path. A reference ending in a
    // slash is itself the folder, and one with no folder part yields the bare file name.
    const Case cases[] = {
        {"/opt/vez/vez", "/tmp/other/help.chm", "/opt/vez/help.chm"},
        {"/opt/vez/", "help.chm", "/opt/vez/help.chm"},
        {"/opt/vez/vez", "sub/x.tar.gz", "/opt/vez/x.tar.gz"},
        {"vez", "/a/b.txt", "b.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathInFolderOf(c.reference, c.path), fs::path(c.expected)) << c.reference << " " << c.path;
}

TEST(LocalFileTest, FoundAsNamedOrRelocatedBesideTheReference)
{
    UtilityTempFolder dir;
    fs::create_directories(dir.path() / "prog");
    fs::create_directories(dir.path() / "work");
    writeUtilityFile(dir.path() / "prog" / "book.chm", "0123456789");
    writeUtilityFile(dir.path() / "work" / "here.txt", "abc");
    const fs::path reference = dir.path() / "prog" / "vez";
    // The lookups below run from work, so relative names resolve there.
    CurrentFolder cd(dir.path() / "work");

    CLocalFile absolute(dir.path() / "prog" / "book.chm", reference);
    EXPECT_TRUE(absolute.found());
    EXPECT_EQ(absolute.path(), dir.path() / "prog" / "book.chm");

    CLocalFile relative("here.txt", reference);  // found in the current folder
    EXPECT_TRUE(relative.found());
    EXPECT_EQ(relative.path(), dir.path() / "work" / "here.txt");

    // The named path does not exist, so the file is found by its name in the reference's folder.
    CLocalFile moved("/nowhere/at/all/book.chm", reference);  // relocated beside the reference
    EXPECT_TRUE(moved.found());
    EXPECT_EQ(moved.path(), dir.path() / "prog" / "book.chm");
    EXPECT_EQ(moved.size(), 10);
    // size leaves the file open after measuring it.
    EXPECT_TRUE(moved.isOpen());

    // The relative reference resolves against the current folder, work. The missing file still
    // reports the path where it was looked for, with size 0 and a failing open.
    CLocalFile missing("gone.dat", "prog/vez");  // relative reference made absolute
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(missing.path(), dir.path() / "work" / "prog" / "gone.dat");
    EXPECT_EQ(missing.size(), 0);
    EXPECT_FALSE(missing.open());
}

TEST(LocalFileTest, PathsLongerThan260CharactersWork)
{
    UtilityTempFolder dir;
    const fs::path deep = dir.path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
    fs::create_directories(deep);
    writeUtilityFile(deep / "book.chm", "12345");
    // Over 300 bytes, well past the 260 characters named in the test.
    ASSERT_GT((deep / "book.chm").string().size(), 300u);

    CLocalFile named(deep / "book.chm", dir.path() / "vez");
    EXPECT_TRUE(named.found());
    EXPECT_EQ(named.size(), 5);
    CLocalFile relocated("/nowhere/book.chm", deep / "vez");
    EXPECT_TRUE(relocated.found());
    EXPECT_EQ(relocated.path(), deep / "book.chm");
}

TEST(LocalFileTest, WriteClosesAndSizeReopens)
{
    UtilityTempFolder dir;
    CLocalFile file(dir.path() / "out.dat", dir.path() / "vez");
    EXPECT_FALSE(file.found());
    // The mode is "rb" before any explicit open.
    EXPECT_EQ(file.mode(), "rb");
    ASSERT_TRUE(file.open("wb"));
    // write returns the byte count and closes the file, so the data is on disk before it is read
    // back.
    EXPECT_EQ(file.write("hello", 5), 5u);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readUtilityFile(dir.path() / "out.dat"), "hello");
    ASSERT_TRUE(file.open("rb"));
    EXPECT_EQ(file.size(), 5);
    file.close();
    EXPECT_FALSE(file.isOpen());
}

// ---- decimal texts, GUID texts, OEM text ----

TEST(TextFormatTest, DecimalTextsIgnoreTheLocale)
{
    // ok is never checked, so the cases run in whatever locale ends up active.
    CommaLocale comma;  // where the system has one; the cases run either way
    EXPECT_EQ(intToText(0), "0");
    EXPECT_EQ(intToText(-1234567), "-1234567");
    EXPECT_EQ(intToText(INT_MIN), "-2147483648");
    EXPECT_EQ(decimalText(INT_MAX), "2147483647");
    // ULONG_MAX's width depends on the platform, so the expected text comes from std::to_string.
    EXPECT_EQ(unsignedDecimalText(ULONG_MAX), std::to_string(ULONG_MAX));
    EXPECT_EQ(unsignedDecimalText(1000000), "1000000");
}

TEST(TextFormatTest, GuidTextDropsLeadingZerosOfEveryPart)
{
    std::array<std::uint8_t, 16> zero{};
    // The sixteen bytes form one 4-byte part, two 2-byte parts and eight 1-byte parts, each
    // printed in lowercase hex without leading zeros. All zeros give one "0" per part, 11
    // characters; all 0xFF give 8+4+4+16 = 32.
    EXPECT_EQ(guidText(zero), "00000000000");
    std::array<std::uint8_t, 16> ones;
    ones.fill(0xFF);
    EXPECT_EQ(guidText(ones), std::string(32, 'f'));
    const std::array<std::uint8_t, 16> mixed = {0x00, 0x0A, 0xBC, 0xDE, 0x00, 0x01, 0x10, 0x00,
                                                0x0F, 0xA0, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
    // Traced: 000abcde becomes abcde and 0001 becomes 1, while 1000 is kept. The bytes 0f, a0, 00,
    // 01 to 05 then print as f, a0, 0, 1 to 5.
    EXPECT_EQ(guidText(mixed), "abcde" "1" "1000" "f" "a0" "0" "1" "2" "3" "4" "5");

    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string g = newGuidString();
        // The 11 to 32 range follows from that part layout.
        EXPECT_GE(g.size(), 11u);
        EXPECT_LE(g.size(), 32u);
        EXPECT_EQ(g.find_first_not_of("0123456789abcdef"), std::string::npos) << g;
        seen.insert(g);
    }
    // Fifty calls must give fifty distinct strings.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(TextFormatTest, OemTextIsCodePage866CutAt64999)
{
    // "Привет" in 1251, then in 866
    EXPECT_EQ(toOemText("\xCF\xF0\xE8\xE2\xE5\xF2 1"), "\x8F\xE0\xA8\xA2\xA5\xE2 1");
    EXPECT_EQ(toOemText(""), "");
    const std::string longText(70000, '\xE0');  // "а"
    const std::string oem = toOemText(longText);
    // 70000 input bytes come back cut to 64999, each converted.
    ASSERT_EQ(oem.size(), 64999u);
    EXPECT_EQ(oem, std::string(64999, '\xA0'));
}

// ---- code pages ----

TEST(CodePageTest, EveryByteRoundTripsThroughWideAndUtf8)
{
    const std::string bytes = allBytes();
    // Each conversion pair must be lossless for all 256 bytes in code pages 1251 and 866.
    EXPECT_EQ(wideToAnsi(ansiToWide(bytes)), bytes);
    EXPECT_EQ(toNarrowText(toWideText(bytes, 1251), 1251), bytes);
    EXPECT_EQ(wideToAnsi(utf8ToWide(codePageToUtf8(bytes, 1251))), bytes);
    EXPECT_EQ(wideToAnsi(utf8ToWide(wideToUtf8(ansiToWide(bytes)))), bytes);
    EXPECT_EQ(toNarrowText(toWideText(bytes, 866), 866), bytes);
    // One wide unit per input byte, the zero byte included.
    EXPECT_EQ(ansiToWide(bytes).size(), 256u);
}

TEST(CodePageTest, KnownAndUnknownCodePagesAndLostCharacters)
{
    EXPECT_EQ(ansiToWide("\xC0\xFF"), u"\u0410\u044F");  // А я
    EXPECT_EQ(wideToUtf8(u"\u0410"), "\xD0\x90");
    EXPECT_EQ(toWideText("\x80", 866), u"\u0410");
    // Code pages 1252, 437 and 0 are not handled and give empty results rather than a fallback.
    EXPECT_EQ(toWideText("abc", 1252), u"");
    EXPECT_EQ(toNarrowText(u"abc", 437), "");
    EXPECT_EQ(codePageToUtf8("abc", 0), "");
    // A character missing from 1251 becomes '?', and invalid UTF-8 becomes U+FFFD, so neither
    // conversion fails.
    EXPECT_EQ(wideToAnsi(u"a\u4E2Db"), "a?b");           // 1251 lacks it
    EXPECT_EQ(utf8ToWide("a\xFF" "b"), u"a\uFFFDb");    // invalid UTF-8
    EXPECT_EQ(toWideText("", 1251), u"");
    EXPECT_EQ(toNarrowText(u"", 65001), "");
}

TEST(CodePageTest, AnsiToUtf8StopsAtTheFirstZeroAndCopiesAreFreeable)
{
    // The input is four bytes with a zero third; conversion ends at the zero, so the c is dropped.
    EXPECT_EQ(ansiToUtf8(std::string("\xC0" "b\0c", 4)), "\xD0\x90" "b");
    char* copy = ansiToUtf8Copy("\xDF");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "\xD0\xAF");
    // The caller owns each copy and releases it with std::free.
    std::free(copy);
    copy = wideToUtf8Copy(u"\u0451");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "\xD1\x91");
    std::free(copy);
}

TEST(AtoiSaturated, ReadsAsAtoiAndSaturatesInsteadOfOverflowing)
{
    // As with atoi, leading whitespace and one sign are accepted and reading stops at the first
    // non-digit, while a sign followed by a blank reads 0. Values beyond int clamp to INT_MAX or
    // INT_MIN instead of overflowing.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"12abc", 12},          {" \t\n7", 7},           {"+5", 5},
        {"-42x", -42},          {"x", 0},                {"", 0},
        {"- 3", 0},             {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999999999999999", INT_MIN}, {"99999999999999999999999", INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atoiSaturated(c.text), c.expected) << '"' << c.text << '"';
    // The long long variant clamps the same way at its own limits.
    EXPECT_EQ(atollSaturated("-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(atollSaturated("9223372036854775808"), LLONG_MAX);
    EXPECT_EQ(atollSaturated("1700000000"), 1700000000LL);
}
