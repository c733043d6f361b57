/*
 * Tests IniFile reading and writing against a file in a temporary folder. Reading is checked
 * against the rules the cases list: section and key names match in any case, including 1251
 * letters, and blanks and one pair of quotes are dropped. The first match wins, and a missing key
 * gives the default. Writes are checked by reading the raw file back: only the target line
 * changes, line endings are kept, and new keys go after the section's last line. A rewrite keeps
 * the mode and the symlink and leaves no extra files, while refused or failed writes leave the
 * file as it was.
 */
#include "platform/core/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vez_ini_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // Every test uses vez.ini in its own folder. The file exists only once write() or a set
        // call creates it.
        ini.setFileName(dir / "vez.ini");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode makes \r\n line ends and a missing final newline reach the file exactly as
    // given.
    void write(const std::string& text)
    {
        std::ofstream(dir / "vez.ini", std::ios::binary) << text;
    }
    std::string read() const
    {
        std::ifstream in(dir / "vez.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    unsigned mode() const
    {
        struct stat st {};
        EXPECT_EQ(::stat((dir / "vez.ini").c_str(), &st), 0);
        return st.st_mode & 0777;
    }
    // Counts every entry in the folder, so a temporary or backup file left by a rewrite would
    // raise the count.
    std::size_t fileCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path dir;
    IniFile ini;
};

struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* def;
    // nullopt means getString gives no value at all, not even the default.
    std::optional<std::string> expected;
};

// Cyrillic "Раздел" / "РАЗДЕЛ" and "ключ" / "КЛЮЧ" in 1251.
const char kSectionLower[] = "\xD0\xE0\xE7\xE4\xE5\xEB";
const char kSectionUpper[] = "\xD0\xC0\xC7\xC4\xC5\xCB";
const char kKeyLower[] = "\xEA\xEB\xFE\xF7";
const char kKeyUpper[] = "\xCA\xCB\xDE\xD7";

} // namespace

TEST_F(IniFileTest, ReadsByPrivateProfileRules)
{
    const std::string cyrillic = std::string("[") + kSectionLower + "]\n" + kKeyLower + "=\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\n";
    // A value that is empty or only blanks gives nullopt, not the default. A missing key gives the
    // default, or nullopt when the default is empty. The CRLF case reads the last key, so a \r
    // left on a name or value would make it fail.
    const ReadCase cases[] = {
        {"section and key in any case", "[paths]\nlearn=x\n", "PATHS", "Learn", "d", "x"},
        {"1251 case", cyrillic.c_str(), kSectionUpper, kKeyUpper, "d", "\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5"},
        {"blanks dropped", "  [ Paths ]  \n\t Learn \t=  a b  \n", "Paths", "Learn", "d", "a b"},
        {"double quotes dropped", "[S]\nK=\" a \"\n", "S", "K", "d", " a "},
        {"single quotes dropped", "[S]\nK='x'\n", "S", "K", "d", "x"},
        {"one pair only", "[S]\nK=\"\"x\"\"\n", "S", "K", "d", "\"x\""},
        {"unmatched quote kept", "[S]\nK=\"x'\n", "S", "K", "d", "\"x'"},
        {"comment is no key", "[S]\n;K=c\nK=v\n", "S", "K", "d", "v"},
        {"semicolon inside a value stays", "[S]\nK=a ; b\n", "S", "K", "d", "a ; b"},
        {"line without = is no key", "[S]\nK\n", "S", "K", "d", "d"},
        {"first key wins", "[S]\nK=1\nK=2\n", "S", "K", "d", "1"},
        {"first of repeated sections wins", "[S]\nA=0\n[T]\nK=t\n[s]\nK=2\n[S]\nK=3\n", "S", "K", "d", "2"},
        {"key before any section ignored", "K=0\n[S]\n", "S", "K", "d", "d"},
        {"key of another section ignored", "[S]\n[T]\nK=t\n", "S", "K", "d", "d"},
        {"equals sign in a value", "[S]\nK=a=b\n", "S", "K", "d", "a=b"},
        {"CRLF lines", "[S]\r\nK=v\r\nL=w\r\n", "S", "L", "d", "w"},
        {"no line break at the end", "[S]\nK=v", "S", "K", "d", "v"},
        {"header text after ]", "[S] junk\nK=v\n", "S", "K", "d", "v"},
        {"missing key gives the default", "[S]\n", "S", "K", "def", "def"},
        {"missing key, empty default", "[S]\n", "S", "K", "", std::nullopt},
        {"empty value gives none", "[S]\nK=\n", "S", "K", "def", std::nullopt},
        {"blank value gives none", "[S]\nK=   \n", "S", "K", "def", std::nullopt},
        {"empty file", "", "S", "K", "def", "def"},
    };
    // Each case rewrites the file just before reading, so every call must see the file's current
    // contents.
    for (const ReadCase& c : cases) {
        write(c.file);
        EXPECT_EQ(ini.getString(c.section, c.key, c.def), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, MissingFileReadsDefaults)
{
    EXPECT_EQ(ini.getString("S", "K", "d"), "d");
    EXPECT_EQ(ini.getInt("S", "K", "7"), 7);
    EXPECT_TRUE(ini.getBool("S", "K", "TRUE"));
    // Reading never creates the file.
    EXPECT_FALSE(fs::exists(dir / "vez.ini"));
}

TEST_F(IniFileTest, ReadsNumbersLikeAtoi)
{
    // Values parse like atoi with clamping: leading blanks and a sign are allowed, parsing stops
    // at the first non-digit, and overflow clamps to INT_MAX or INT_MIN. An empty value falls back
    // to the default, which is parsed the same way, so "x" gives 0.
    const struct {
        const char* value;
        const char* def;
        int expected;
    } cases[] = {
        {"12abc", "0", 12}, {" 7", "0", 7},      {"-3", "0", -3},   {"+5", "0", 5},
        {"x", "9", 0},      {"", "400", 400},    {"", "x", 0},      {"3.7", "0", 3},
        {"99999999999", "0", INT_MAX},           {"-99999999999", "0", INT_MIN},
        {"-2147483648", "0", INT_MIN},           {"2147483647", "0", INT_MAX},
    };
    for (const auto& c : cases) {
        write(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(ini.getInt("S", "K", c.def), c.expected) << '"' << c.value << '"';
    }
    write("[S]\n");
    // A missing key also takes the default.
    EXPECT_EQ(ini.getInt("S", "K", "200"), 200);
}

TEST_F(IniFileTest, ReadsFlags)
{
    // After quotes are dropped, only "true" in any case and "1" read as true, so "yes" and "truex"
    // read false. An empty value reads false even with a true default. A missing key reads the
    // default, where "true" in any case is true but "1" is false.
    const struct {
        const char* file;
        const char* def;
        bool expected;
    } cases[] = {
        {"[S]\nK=TRUE\n", "0", true},  {"[S]\nK=true\n", "0", true},  {"[S]\nK=1\n", "0", true},
        {"[S]\nK=yes\n", "1", false},  {"[S]\nK=0\n", "true", false}, {"[S]\nK=\n", "true", false},
        {"[S]\nK=truex\n", "0", false}, {"[S]\nK=\"True\"\n", "0", true},
        {"[S]\n", "True", true},       {"[S]\n", "false", false},     {"[S]\n", "1", false},
    };
    for (const auto& c : cases) {
        write(c.file);
        EXPECT_EQ(ini.getBool("S", "K", c.def), c.expected) << c.file << " default " << c.def;
    }
}

TEST_F(IniFileTest, CreatesAFileForItsOwnerAlone)
{
    // The first write creates the file with mode 0600.
    ASSERT_TRUE(ini.setString("DBServer", "Address", "10.0.0.1"));
    EXPECT_EQ(read(), "[DBServer]\nAddress=10.0.0.1\n");
    EXPECT_EQ(mode(), 0600u);
    ASSERT_TRUE(ini.setInt("DBServer", "Port", -3170));
    ASSERT_TRUE(ini.setBool("Splash", "PlayCycle", true));
    ASSERT_TRUE(ini.setBool("Splash", "Other", false));
    // Integers are written in decimal and flags as true or false. A new section is added at the
    // end.
    EXPECT_EQ(read(), "[DBServer]\nAddress=10.0.0.1\nPort=-3170\n[Splash]\nPlayCycle=true\nOther=false\n");
    // No backup or temporary file is left beside it.
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(IniFileTest, WriteChangesOnlyItsKey)
{
    // A replaced value loses its quotes, while the line's indentation, the spaces around '=' and
    // the trailing blank stay. A new key goes after the section's last non-blank line, even when
    // that is a comment, and into the first of repeated sections.
    const struct {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"value replaced in place", "; settings\n[DBServer]\n  address = \"1.2.3.4\" \nUser=u\n\n[Paths]\nLearn=x\n",
         "dbserver", "ADDRESS", "5.6.7.8",
         "; settings\n[DBServer]\n  address = 5.6.7.8 \nUser=u\n\n[Paths]\nLearn=x\n"},
        {"empty value filled", "[S]\nK=\nL=1\n", "S", "K", "v", "[S]\nK=v\nL=1\n"},
        {"CRLF kept", "[S]\r\nK=1\r\n[T]\r\nM=2\r\n", "S", "K", "9", "[S]\r\nK=9\r\n[T]\r\nM=2\r\n"},
        {"new key after the section's last line", "[S]\nA=1\n; c\n\n[T]\nB=2\n", "S", "K", "v",
         "[S]\nA=1\n; c\nK=v\n\n[T]\nB=2\n"},
        {"new key in the first of repeated sections", "[S]\nA=1\n[S]\nB=2\n", "S", "K", "v",
         "[S]\nA=1\nK=v\n[S]\nB=2\n"},
        {"new key, CRLF file", "[S]\r\nA=1\r\n", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
        {"new key after a last line without break", "[S]\nA=1", "S", "K", "v", "[S]\nA=1\nK=v\n"},
        {"new section at the end", "[S]\nA=1", "T", "K", "v", "[S]\nA=1\n[T]\nK=v\n"},
        {"bare line with the key's name left alone", "[S]\nK\n", "S", "K", "v", "[S]\nK\nK=v\n"},
    };
    for (const auto& c : cases) {
        write(c.before);
        ASSERT_TRUE(ini.setString(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(read(), c.after) << c.name;
        // Each written value must read back as set, through the same name matching in any case.
        EXPECT_EQ(ini.getString(c.section, c.key, "d"), c.value) << c.name;
    }
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(IniFileTest, ValuesRoundTrip)
{
    // Each of these values would be changed by the read rules if written bare, yet each must read
    // back unchanged.
    for (const char* value : {" lead", "trail ", "\"quoted\"", "'q'", "a=b", "; not a comment",
                              "\xCF\xE0\xF0\xEE\xEB\xFC"}) {
        ASSERT_TRUE(ini.setString("S", "K", value));
        EXPECT_EQ(ini.getString("S", "K", "d"), value) << value;
    }
    ASSERT_TRUE(ini.setString("S", "K", ""));
    // An empty value reads back as no value, the same as an empty value written by hand.
    EXPECT_EQ(ini.getString("S", "K", "d"), std::nullopt);
}

TEST_F(IniFileTest, RewriteKeepsModeAndLink)
{
    write("[S]\nK=1\n");
    ASSERT_EQ(::chmod((dir / "vez.ini").c_str(), 0640), 0);
    // A rewrite keeps an existing file's 0640 mode instead of applying 0600.
    ASSERT_TRUE(ini.setString("S", "K", "2"));
    EXPECT_EQ(mode(), 0640u);

    fs::create_symlink(dir / "vez.ini", dir / "link.ini");
    IniFile viaLink(dir / "link.ini");
    // Writing through the symlink changes the target and leaves the link in place.
    ASSERT_TRUE(viaLink.setString("S", "K", "3"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(read(), "[S]\nK=3\n");
    EXPECT_EQ(mode(), 0640u);
    // Two entries: the file and the link, with nothing else left behind.
    EXPECT_EQ(fileCount(), 2u);
}

// Whatever key is written, a file that then holds the database password is its owner's alone.
TEST_F(IniFileTest, AFileHoldingThePasswordBecomesTheOwnersAlone)
{
    // The file ends at 0600 when its DBServer section, matched in any case, then holds a non-empty
    // Password. Otherwise it keeps the 0644 set before the write.
    const struct {
        const char* name;
        const char* before;
        const char* key;
        const char* value;
        unsigned after;
    } cases[] = {
        {"password written", "[DBServer]\nAddress=1.2.3.4\n", "Password", "s3cret", 0600},
        {"address written beside a password", "[dbserver]\nPassword = s3cret\n", "Address", "5.6.7.8", 0600},
        {"no password", "[DBServer]\nAddress=1.2.3.4\n", "Address", "5.6.7.8", 0644},
        {"empty password", "[DBServer]\nPassword=\n", "Address", "5.6.7.8", 0644},
        {"a password key of another section", "[Other]\nPassword=x\n", "Address", "5.6.7.8", 0644},
    };
    for (const auto& c : cases) {
        write(c.before);
        ASSERT_EQ(::chmod((dir / "vez.ini").c_str(), 0644), 0);
        ASSERT_TRUE(ini.setString("DBServer", c.key, c.value)) << c.name;
        EXPECT_EQ(mode(), c.after) << c.name;
        EXPECT_EQ(ini.getString("DBServer", c.key, ""), c.value) << c.name;
    }
}

TEST_F(IniFileTest, RefusesTextThatWouldBreakTheFile)
{
    write("[DBServer]\nAddress=1\n");
    // Refused: a line break in any part, ']' in a section, '=' or a leading '[' or ';' in a key,
    // an empty section, and a key that is only blank.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"DBServer", "Address", "1.2.3.4\n[DBServer]\nPassword=x"},
        {"DBServer", "Address", "1\r2"},
        {"DB]Server", "Address", "x"},
        {"DBServer\n", "Address", "x"},
        {"DBServer", "Add=ress", "x"},
        {"DBServer", "[Address", "x"},
        {"DBServer", ";Address", "x"},
        {"", "Address", "x"},
        {"DBServer", " ", "x"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ini.setString(c.section, c.key, c.value)) << c.section << '/' << c.key;
    // Every refused write returned false and left the file byte for byte as it was.
    EXPECT_EQ(read(), "[DBServer]\nAddress=1\n");
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(IniFileTest, FailedWriteLeavesNothingBehind)
{
    IniFile inMissingFolder(dir / "none" / "vez.ini");
    // A write into a missing folder fails without creating that folder.
    EXPECT_FALSE(inMissingFolder.setString("S", "K", "1"));
    EXPECT_FALSE(fs::exists(dir / "none"));

    fs::create_directory(dir / "vez.ini");  // cannot be replaced by a file
    // When the path is a directory, reading gives the default.
    EXPECT_EQ(ini.getString("S", "K", "d"), "d");
    EXPECT_FALSE(ini.setString("S", "K", "1"));
    // The directory survives the failed write, and no temporary file is left beside it.
    EXPECT_TRUE(fs::is_directory(dir / "vez.ini"));
    EXPECT_EQ(fileCount(), 1u);
}
