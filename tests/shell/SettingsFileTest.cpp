/*
 * Tests readIniSettings and setDbServerAddress against a vez.ini file in a fresh temporary
 * directory for each test. SetUp and TearDown reset the shared AppGlobals and database account
 * settings, so each test starts from the built-in initial values and leaves none behind. Each test
 * writes the file's raw bytes with write, calls the function under test, and then checks the
 * file's bytes with read, its permission bits with stat, and the resulting globals.
 */
#include "shell/SettingsFile.h"

#include "platform/core/Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vez_settings_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates a directory with a unique name; it
        // returns nullptr on failure.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // With the trailing slash, each expected full path is this text followed by a file name.
        folder = dir.string() + "/";
        resetAppGlobals();
        dbAccountSettings() = DbAccountSettings();
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        resetAppGlobals();
        dbAccountSettings() = DbAccountSettings();
    }

    // Binary mode writes "\n" and "\r\n" exactly as given.
    void write(const std::string& text) { std::ofstream(dir / "vez.ini", std::ios::binary) << text; }
    std::string read() const
    {
        std::ifstream in(dir / "vez.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir;
    std::string folder;
};

} // namespace

TEST_F(SettingsFileTest, FirstStartCreatesTheFileWithFullPaths)
{
    // With no file present, one is written holding every key, with paths made absolute under the
    // folder.
    readIniSettings(dir);

    EXPECT_EQ(read(), "[Paths]\n"
                      "Learn=" + folder + "Learn\n"
                      "LearnTreeFile=" + folder + "study.tre\n"
                      "HelpFile=" + folder + "help/vezhelp.chm\n"
                      "Studybook=" + folder + "help/NOT_SET\n"
                      "[SplashWindow]\n"
                      "FlashFile=" + folder + "splash.swf\n"
                      "Width=400\n"
                      "Height=200\n"
                      "PlayCycle=false\n"
                      "[DBServer]\n"
                      "Address=NOT_SET\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "vez.ini").c_str(), &st), 0);
    // Only the owner may read or write the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const AppGlobals& g = appGlobals();
    EXPECT_EQ(g.learnFolder, folder + "Learn/");
    EXPECT_EQ(g.learnTreeFile, folder + "study.tre");
    EXPECT_EQ(g.helpFile, folder + "help/vezhelp.chm");
    EXPECT_EQ(g.studybookFile, folder + "help/NOT_SET");
    EXPECT_EQ(g.splashFlashFile, folder + "splash.swf");
    EXPECT_EQ(g.splashWidth, 400);
    EXPECT_EQ(g.splashHeight, 200);
    EXPECT_FALSE(g.splashPlayCycle);
    EXPECT_EQ(g.dbServerAddress, "NOT_SET");
    EXPECT_EQ(g.mainSpecialities, "NOT_SET");
    // The account user, password and port 3170 come from built-in defaults, because the written
    // file holds no such keys.
    EXPECT_EQ(dbAccountSettings().user, "rlpht");
    EXPECT_EQ(dbAccountSettings().password, "fendak");
    EXPECT_EQ(dbAccountSettings().port, 3170);
}

TEST_F(SettingsFileTest, HandWrittenFileWithoutKeysGivesBareNames)
{
    // Sections without keys: the file is left as it is, and each value keeps its bare default with
    // no folder in front.
    write("[Paths]\n[SplashWindow]\n");
    readIniSettings(dir);
    EXPECT_EQ(read(), "[Paths]\n[SplashWindow]\n");
    const AppGlobals& g = appGlobals();
    EXPECT_EQ(g.learnFolder, "Learn/");
    EXPECT_EQ(g.learnTreeFile, "study.tre");
    EXPECT_EQ(g.helpFile, "vezhelp.chm");
    EXPECT_EQ(g.studybookFile, "NOT_SET");
    EXPECT_EQ(g.splashFlashFile, "splash.swf");
    EXPECT_EQ(g.splashWidth, 400);
    EXPECT_EQ(g.splashHeight, 200);
    EXPECT_FALSE(g.splashPlayCycle);
    EXPECT_EQ(g.dbServerAddress, "NOT_SET");
    EXPECT_EQ(g.mainSpecialities, "NOT_SET");
}

TEST_F(SettingsFileTest, ReadsEachKey)
{
    // A lower-case section name and spaces around "=" are accepted. An empty HelpFile stays empty,
    // while an empty Height falls back to 200 and "640px" reads as 640. The quotes around Password
    // are removed, and its spaces and semicolon are kept.
    write("[paths]\n"
          "learn = /srv/study/learn\n"
          "LearnTreeFile=tree.tre\n"
          "HelpFile=\n"
          "Studybook=/srv/book.chm\n"
          "[SplashWindow]\n"
          "FlashFile=intro.swf\n"
          "Width=640px\n"
          "Height=\n"
          "PlayCycle=TRUE\n"
          "[DBServer]\n"
          "Address=192.168.1.20\n"
          "User=exam\n"
          "Password=\"s e;cret\"\n"
          "Port=3306\n"
          "[MainSpecialities]\n"
          "SpecCode=B A\n");
    readIniSettings(dir);
    const AppGlobals& g = appGlobals();
    EXPECT_EQ(g.learnFolder, "/srv/study/learn/");
    EXPECT_EQ(g.learnTreeFile, "tree.tre");
    EXPECT_EQ(g.helpFile, "");
    EXPECT_EQ(g.studybookFile, "/srv/book.chm");
    EXPECT_EQ(g.splashFlashFile, "intro.swf");
    EXPECT_EQ(g.splashWidth, 640);
    EXPECT_EQ(g.splashHeight, 200);
    EXPECT_TRUE(g.splashPlayCycle);
    EXPECT_EQ(g.dbServerAddress, "192.168.1.20");
    EXPECT_EQ(g.mainSpecialities, "B A");
    EXPECT_EQ(dbAccountSettings().user, "exam");
    EXPECT_EQ(dbAccountSettings().password, "s e;cret");
    EXPECT_EQ(dbAccountSettings().port, 3306);
}

TEST_F(SettingsFileTest, LearnFolderPlayCycleAndPortTables)
{
    const struct {
        const char* value;
        const char* learn;
    } learnCases[] = {{"learn", "learn/"}, {"Learn/", "Learn/"}, {"", ""}, {"/a/B", "/a/B/"}};
    for (const auto& c : learnCases) {
        resetAppGlobals();
        write(std::string("[Paths]\nLearn=") + c.value + "\n");
        readIniSettings(dir);
        EXPECT_EQ(appGlobals().learnFolder, c.learn) << c.value;
    }

    const struct {
        const char* value;
        bool playCycle;
    } playCases[] = {{"TRUE", true}, {"True", true}, {"1", true}, {"yes", false}, {"0", false}, {"", false}};
    for (const auto& c : playCases) {
        write(std::string("[SplashWindow]\nPlayCycle=") + c.value + "\n");
        readIniSettings(dir);
        EXPECT_EQ(appGlobals().splashPlayCycle, c.playCycle) << c.value;
    }

    const struct {
        const char* value;
        int port;
    } portCases[] = {{"3306", 3306}, {"", 3170}, {"x", 3170}, {"0", 3170}, {"70000", 3170}, {"-1", 3170}};
    for (const auto& c : portCases) {
        write(std::string("[DBServer]\nPort=") + c.value + "\n");
        readIniSettings(dir);
        EXPECT_EQ(dbAccountSettings().port, c.port) << c.value;
    }
}

TEST_F(SettingsFileTest, UncreatableFileKeepsInitialValues)
{
    // The directory does not exist: nothing is created, and the globals keep their initial values.
    readIniSettings(dir / "missing");
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(appGlobals().learnFolder, "Learn/");
    EXPECT_EQ(appGlobals().helpFile, "vezhelp.chm");
    EXPECT_EQ(appGlobals().dbServerAddress, "NOT_SET");
}

TEST_F(SettingsFileTest, ServerAddressChangesOnlyItsKey)
{
    // The comment line, CRLF line ends and spaces around "=" are kept byte for byte; only the
    // Address value changes.
    const std::string before = "; local\r\n[DBServer]\r\nAddress = NOT_SET\r\nPassword=p\r\n[Paths]\r\nLearn=x\r\n";
    write(before);
    ASSERT_EQ(::chmod((dir / "vez.ini").c_str(), 0640), 0);
    setDbServerAddress("10.1.2.3", dir);
    EXPECT_EQ(appGlobals().dbServerAddress, "10.1.2.3");
    EXPECT_EQ(read(), "; local\r\n[DBServer]\r\nAddress = 10.1.2.3\r\nPassword=p\r\n[Paths]\r\nLearn=x\r\n");

    // the mode after a rewrite: the owner's alone once the file holds the password
    const struct {
        const char* text;
        unsigned before;
        unsigned after;
    } modes[] = {
        {"[DBServer]\nAddress=a\nPassword=p\n", 0644, 0600},
        {"[DBServer]\nAddress=a\nPassword=p\n", 0640, 0600},
        {"[DBServer]\nAddress=a\nPassword=p\n", 0600, 0600},
        {"[DBServer]\nAddress=a\n[Other]\nPassword=p\n", 0644, 0644},
        {"[DBServer]\nAddress=a\n", 0644, 0644},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(std::string(m.text) + " " + std::to_string(m.before));
        write(m.text);
        ASSERT_EQ(::chmod((dir / "vez.ini").c_str(), m.before), 0);
        setDbServerAddress("10.1.2.4", dir);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "vez.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, m.after);
    }

    fs::remove(dir / "vez.ini");
    // With no file present, the address still changes in memory, but no file is created.
    setDbServerAddress("10.9.9.9", dir);
    EXPECT_EQ(appGlobals().dbServerAddress, "10.9.9.9");
    EXPECT_FALSE(fs::exists(dir / "vez.ini"));
}
