/*
 * Tests the log file that openErrorLog sends standard error into. Each case works in a fresh
 * temporary folder and reads the folder's vez.err whole, as bytes. TearDown closes the log before
 * it removes the folder, so a case that fails before its own closeErrorLog still gives standard
 * error back.
 */
#include "shell/ErrorLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vez_errlog_XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // std::string and its data() is passed; a null result means no folder was made.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        closeErrorLog();
        fs::remove_all(dir);
    }

    std::string log() const
    {
        std::ifstream in(dir / "vez.err", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir;
};

} // namespace

TEST_F(ErrorLogTest, StartTruncatesAndCatchesEveryStream)
{
    // A leftover line from an earlier run; the empty log right after opening shows that the
    // default mode truncates.
    std::ofstream(dir / "vez.err") << "last run\n";
    ASSERT_TRUE(openErrorLog(dir));
    EXPECT_EQ(log(), "");
    std::cerr << "Error: one" << std::endl;
    std::fprintf(stderr, "Error: two\n");
    closeErrorLog();
    std::cerr << "not in the log\n";
    EXPECT_EQ(log(), "Error: one\nError: two\n");
}

TEST_F(ErrorLogTest, SecondInstanceAppendsAndIsNotOverwritten)
{
    ASSERT_TRUE(openErrorLog(dir));
    std::cerr << "Error: first" << std::endl;
    // the second instance, another process, appends its line
    std::ofstream(dir / "vez.err", std::ios::app) << "Already exist\n";
    std::cerr << "Error: later" << std::endl;
    closeErrorLog();
    EXPECT_EQ(log(), "Error: first\nAlready exist\nError: later\n");

    // Append mode keeps all three earlier lines and adds the new one after them.
    ASSERT_TRUE(openErrorLog(dir, ErrorLogMode::Append));
    std::cerr << "Already exist" << std::endl;
    closeErrorLog();
    EXPECT_EQ(log(), "Error: first\nAlready exist\nError: later\nAlready exist\n");
}

TEST_F(ErrorLogTest, UnopenableLogLeavesStandardErrorAlone)
{
    // Opening fails for a folder that does not exist, and nothing is created there.
    EXPECT_FALSE(openErrorLog(dir / "missing"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}
