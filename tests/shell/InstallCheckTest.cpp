/*
 * Tests the install check on a throwaway program folder that SetUp builds under a new temporary
 * root: files at several depths, a folder link to a sibling folder outside it, and a link looping
 * back into it. checkFileInTree matches names, tail paths and wildcard patterns in that tree.
 * checkInstalledFiles reads files.txt and reports the first missing line, or the list's own path.
 * checkFilesPresent checks names under the folder. Reports come back through a callback, and app
 * globals are reset around each test because the list check records its folder there.
 */
#include "shell/InstallCheck.h"

#include "platform/core/Globals.h"
#include "platform/qt/ModalSeam.h"
#include "shell/LangLibrary.h"
#include "shell/TcxMsgBox.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class InstallCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vez_install_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        // The program folder is one level under the root, so "../outside" below makes a sibling
        // folder that TearDown still removes with the root.
        dir = root / "vez";
        // The program folder: files at several depths, one file only behind a folder link.
        touch("vez");
        touch("vez.ini");
        touch("Languages/vezrus.lng");
        touch("Languages/vezeng.lng");
        touch("MySQL_Server/bin/deep/er/mariadbd");
        touch("../outside/only-outside.dll");
        // root/outside can be reached from the program folder only through this link; the *.dll
        // and only-outside.dll cases expect it to stay unsearched.
        fs::create_directory_symlink(root / "outside", dir / "linked");
        // Languages/loop points back at the program folder; the missing case walks the whole tree
        // and must still return.
        fs::create_directory_symlink(dir, dir / "Languages" / "loop");
        // Reset before as well as after, since installCheckFolder is expected empty until a list
        // has been read.
        resetAppGlobals();
    }
    void TearDown() override
    {
        fs::remove_all(root);
        resetAppGlobals();
    }

    void touch(const std::string& name)
    {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << "x";
    }
    // Binary mode writes the case text byte for byte, keeping the CR characters of the CRLF case.
    void list(const std::string& text) { std::ofstream(dir / "files.txt", std::ios::binary) << text; }

    bool check()
    {
        reported.clear();
        return checkInstalledFiles(dir, [this](const std::string& name) { reported.push_back(name); });
    }

    fs::path root;
    fs::path dir;
    std::vector<std::string> reported;
};

} // namespace

// A name without a slash matches at any depth, while one with slashes must match the tail of a
// path. So deep/er/mariadbd is found but bin/er/mariadbd is not, because er is not directly under
// bin. Matching is case-sensitive and whole-name, so VEZ.INI and vez.in both fail.
TEST_F(InstallCheckTest, NamesAndPatterns)
{
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"vez", true},
        {"mariadbd", true},  // four levels down
        {"deep/er/mariadbd", true},
        {"MySQL_Server/bin/deep/er/mariadbd", true},
        {"bin/er/mariadbd", false},
        {"*.lng", true},
        {"Languages/vez???.lng", true},
        {"Languages/*", true},
        {"v?z.ini", true},
        {"vez*", true},
        {"*.dll", false},  // only behind a folder link
        {"only-outside.dll", false},
        {"VEZ.INI", false},
        {"vez.in", false},
        {"*.lngx", false},
        {"Languages/", false},
        {"missing", false},  // also walks the link loop and ends
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkFileInTree(dir, c.name), c.found) << c.name;
}

TEST_F(InstallCheckTest, ListOutcomes)
{
    const struct {
        const char* name;
        const char* list;
        bool passes;
        std::vector<std::string> reported;
    } cases[] = {
        {"every line found", "vez\nLanguages/vezrus.lng\nmariadbd\n", true, {}},
        {"CRLF and backslashes", "vez\r\nLanguages\\vezeng.lng\r\n\r\n", true, {}},
        {"no line break at the end", "vez.ini", true, {}},
        {"only empty lines", "\n\r\n\n", true, {}},
        {"first missing line reported, then stop", "vez\nvezres.dll\nvezrtm.dll\n", false, {"vezres.dll"}},
        {"line reported as written", "Languages\\vezlat.lng\n", false, {"Languages\\vezlat.lng"}},
        {"empty list ends silently", "", false, {}},
    };
    // The cases share one fixture: list() overwrites files.txt and check() clears the reports.
    // Reading stops at the first missing line, so vezrtm.dll is never reported.
    for (const auto& c : cases) {
        list(c.list);
        EXPECT_EQ(check(), c.passes) << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
    }
    // Once a list has been read, the folder is kept in the globals with a trailing slash.
    EXPECT_EQ(appGlobals().installCheckFolder, dir.string() + "/");
}

TEST_F(InstallCheckTest, MissingListIsReportedWithItsPath)
{
    EXPECT_FALSE(check());
    EXPECT_EQ(reported, std::vector<std::string>{dir.string() + "/files.txt"});
    EXPECT_EQ(appGlobals().installCheckFolder, "");

    // A folder standing where the list should be counts as a missing list too.
    fs::create_directory(dir / "files.txt");
    EXPECT_FALSE(check());
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(InstallCheckTest, FilesPresent)
{
    std::vector<std::string> missing;
    const auto report = [&missing](const std::string& name) { missing.push_back(name); };
    EXPECT_TRUE(checkFilesPresent(dir, {"vez", "Languages/vezrus.lng"}, report));
    EXPECT_TRUE(checkFilesPresent(dir, {}, report));
    // Checking stops at the first missing name: 7zz is reported and none is not. A folder such as
    // Languages counts as missing, and each report is the full path.
    EXPECT_FALSE(checkFilesPresent(dir, {"vez", "7zz", "none", "vez.ini"}, report));
    EXPECT_FALSE(checkFilesPresent(dir, {"Languages"}, report));
    EXPECT_EQ(missing, (std::vector<std::string>{dir.string() + "/7zz", dir.string() + "/Languages"}));
}

// As the start-up wires it: the missing-components box, before any language library, names the
// list's full path or the line; an empty list shows nothing.
TEST_F(InstallCheckTest, TheStartUpsBoxNamesWhatIsMissing)
{
    const auto viaBox = [](const std::string& name) { reportMissingComponents(QString::fromStdString(name)); };
    const QString listPath = QString::fromStdString(dir.string() + "/files.txt");
    modal::queueAnswer(modal::Answer::action(listPath, [listPath](QDialog& d) {
        auto& box = static_cast<CTcxMsgBox&>(d);
        EXPECT_EQ(box.text(), missingComponentsMessage(listPath));
        EXPECT_EQ(box.windowTitle(), "VEZ");
        ASSERT_TRUE(box.button(IDOK));
        EXPECT_EQ(box.button(IDOK)->text(), "OK");
        box.button(IDOK)->click();
    }));
    EXPECT_FALSE(checkInstalledFiles(dir, viaBox));
    EXPECT_EQ(modal::queuedAnswers(), 0);

    list("vez\nLanguages\\vezlat.lng\n");
    // The box puts a period after the line, with the backslash kept, and the answer matches that
    // text.
    modal::queueAnswer(modal::Answer::button("Languages\\vezlat.lng.", IDOK));
    EXPECT_FALSE(checkInstalledFiles(dir, viaBox));
    EXPECT_EQ(modal::queuedAnswers(), 0);

    list("");
    EXPECT_FALSE(checkInstalledFiles(dir, viaBox));  // a box here would fail the test
}
