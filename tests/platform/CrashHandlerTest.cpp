/*
 * Checks the crash handler. It checks the dump file name format, and checks in child processes run
 * by EXPECT_EXIT that a fatal signal leaves one report file. The handler must also print its path
 * to stderr and still let the same signal kill the process. Each crash test installs the handler
 * in the child and then crashes. The parent then checks the report in a temporary folder that the
 * fixture creates and removes. Report names carry local time, so the parent tries each second
 * around the crash, and takeCrashNotice must return the report once and then nothing.
 */
#include "platform/core/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(CrashDumpName, FormatsLocalTimeAndCounter)
{
    const struct {
        std::int64_t localSeconds;
        int counter;
        const char* folder;
        const char* expected;
    } cases[] = {
        {1706745599, 1, "/opt/vez/", "/opt/vez/vez_5.4.38_240131_235959_1.dmp"},
        {951868800, 12, "/opt/vez", "/opt/vez/vez_5.4.38_000301_000000_12.dmp"},
        {1709210096, 3, "d/", "d/vez_5.4.38_240229_123456_3.dmp"},
        {4291747199, 100, "/", "/vez_5.4.38_051231_235959_100.dmp"},
        {-1, 1, "/", "/vez_5.4.38_691231_235959_1.dmp"},
    };
    // Each name is made of the folder, the program name, a fixed text, the local date and time as
    // yymmdd_hhmmss, and the counter. A folder with or without a trailing slash gets exactly one
    // separator, and -1 seconds, before the epoch, still formats.
    for (const auto& c : cases)
        EXPECT_EQ(makeDumpFileName(c.folder, "vez", c.localSeconds, c.counter), c.expected);

    char small[16];
    // A 16-byte buffer cannot hold the name. The formatter then returns 0 and leaves an empty
    // string instead of a cut-off name.
    EXPECT_EQ(formatDumpFileName(small, sizeof small, "/opt/vez/", "vez", 0, 1), 0u);
    EXPECT_STREQ(small, "");
}

// Keeps the stack frames from being folded into a loop.
__attribute__((noinline)) int recurse(volatile int depth)
{
    // The volatile 1 KiB array keeps each frame large, so the stack runs out after a limited
    // depth.
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth < 0)
        return 0;
    // Adding pad[0] after the call means the call cannot simply be a tail call, so every level
    // keeps its frame.
    return recurse(depth + 1) + pad[0];
}

// The dying child leaves no core file behind.
void noCoreFiles()
{
    // A value-initialised rlimit sets both the soft and hard core-size limits to zero.
    rlimit none{};
    ::setrlimit(RLIMIT_CORE, &none);
}

void crashByNullWrite()
{
    // The pointer and its target are both volatile, so the compiler must actually perform the null
    // write.
    volatile int* volatile target = nullptr;
    *target = 1;
}

void crashByAbort()
{
    std::abort();
}

void crashByStackOverflow()
{
    recurse(0);
}

// The other fatal signals, as the kernel would deliver them.
void crashByBus()
{
    std::raise(SIGBUS);
}

void crashByFpe()
{
    std::raise(SIGFPE);
}

void crashByIll()
{
    std::raise(SIGILL);
}

// One row per fatal signal: how to crash, the signal the parent must see, and the signal name the
// report must contain.
struct CrashCase {
    const char* name;
    void (*crash)();
    int signal;
    const char* signalName;
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override
    {
        // mkdtemp creates the folder and fills in the XXXXXX in place, so each test gets its own
        // empty folder.
        std::string tmpl = (fs::temp_directory_path() / "vez_crash_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Only .dmp files count, so other files in the folder are not taken for reports.
    std::vector<fs::path> reports() const
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".dmp")
                found.push_back(e.path());
        return found;
    }

    fs::path dir;
};

// Turns a time into local seconds by adding the zone offset, the same form that makeDumpFileName
// takes.
std::int64_t localSecondsAt(std::time_t t)
{
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return static_cast<std::int64_t>(t) + tm.tm_gmtoff;
}

} // namespace

TEST_P(CrashReportTest, LeavesOneReportAndDiesByTheSignal)
{
    const CrashCase& c = GetParam();
    const std::string folder = dir.string();
    // before and after bracket the child's run, so the time in the name must be one of the seconds
    // between them.
    const std::time_t before = std::time(nullptr);
    // The child must print "SystemError !" and then the report path on stderr, and the pattern
    // pins counter 1 and the name format.
    EXPECT_EXIT(
        {
            noCoreFiles();
            installCrashHandler(folder, "vez");
            c.crash();
        },
        ::testing::KilledBySignal(c.signal), "SystemError !\n.*/vez_5\\.4\\.38_[0-9]{6}_[0-9]{6}_1\\.dmp");
    const std::time_t after = std::time(nullptr);

    const std::vector<fs::path> found = reports();
    ASSERT_EQ(found.size(), 1u);
    const fs::path report = found.front();
    bool nameMatchesTime = false;
    // Trying each second lets a crash that crosses a second boundary still match.
    for (std::time_t t = before; t <= after && !nameMatchesTime; ++t)
        nameMatchesTime = report.string() == makeDumpFileName(folder, "vez", localSecondsAt(t), 1);
    EXPECT_TRUE(nameMatchesTime) << report;

    struct stat st {};
    ASSERT_EQ(::stat(report.c_str(), &st), 0);
    // Only the owner may read and write the report.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(std::string("(") + c.signalName + ")"), std::string::npos) << text.substr(0, 200);
    const std::size_t trace = text.find("\nbacktrace:\n");
    const std::size_t maps = text.find("\nmaps:\n");
    ASSERT_NE(trace, std::string::npos);
    ASSERT_NE(maps, std::string::npos);
    // The frames lie between the backtrace and maps headings, and at least one must show a
    // bracketed hex address.
    const std::string frames = text.substr(trace, maps - trace);
    EXPECT_TRUE(std::regex_search(frames, std::regex("\\[0x[0-9a-f]+\\]"))) << frames;
    // The search starts at the maps heading, so the binary's name must appear in the memory map
    // and not only in the frames.
    EXPECT_NE(text.find("vez_platform_tests", maps), std::string::npos);

    // The next start learns of it once.
    EXPECT_EQ(takeCrashNotice(folder), report.string());
    EXPECT_EQ(takeCrashNotice(folder), std::nullopt);
}

// Each case's name field becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Crashes, CrashReportTest,
                         ::testing::Values(CrashCase{"NullWrite", crashByNullWrite, SIGSEGV, "SIGSEGV"},
                                           CrashCase{"Abort", crashByAbort, SIGABRT, "SIGABRT"},
                                           CrashCase{"StackOverflow", crashByStackOverflow, SIGSEGV, "SIGSEGV"},
                                           CrashCase{"Bus", crashByBus, SIGBUS, "SIGBUS"},
                                           CrashCase{"Fpe", crashByFpe, SIGFPE, "SIGFPE"},
                                           CrashCase{"Ill", crashByIll, SIGILL, "SIGILL"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stack overflow on a thread the program started still leaves its report.
TEST_F(CrashReportTest, AStackOverflowOnAnotherThreadIsReported)
{
    const std::string folder = dir.string();
    // The overflow happens on a worker thread whose body goes through withAltStack, and the
    // process must still die by SIGSEGV with one report.
    EXPECT_EXIT(
        {
            noCoreFiles();
            installCrashHandler(folder, "vez");
            std::thread worker(withAltStack([] { recurse(0); }));
            worker.join();
        },
        ::testing::KilledBySignal(SIGSEGV), "SystemError !\n.*\\.dmp");
    EXPECT_EQ(reports().size(), 1u);
}

TEST(CrashHandler, InstallsOnce)
{
    // Only the first install reports success. The exit code carries the result out of the child.
    EXPECT_EXIT(
        {
            const bool first = installCrashHandler("/nonexistent", "vez");
            const bool second = installCrashHandler("/nonexistent", "vez");
            std::_Exit(first && !second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CrashHandler, NoNoticeWithoutACrash)
{
    EXPECT_EQ(takeCrashNotice("/nonexistent"), std::nullopt);
}

TEST(CrashHandler, UnwritableFolderStillDiesByTheSignal)
{
    // With the folder missing, no report is written, stderr says so, and the process still dies by
    // SIGSEGV.
    EXPECT_EXIT(
        {
            noCoreFiles();
            installCrashHandler("/nonexistent/folder", "vez");
            crashByNullWrite();
        },
        ::testing::KilledBySignal(SIGSEGV), "SystemError !\n\\(no crash report written\\)");
}

// The action installed before ours is kept and put back: after the report it takes the signal, and a
// fault it causes itself writes no second report.
void previousAction(int)
{
    static const char text[] = "previous action\n";
    // write() is used because it may be called inside a signal handler. The empty if only consumes
    // the result.
    if (::write(STDERR_FILENO, text, sizeof text - 1) < 0) {
    }
    // The previous action faults again, and the test expects that SIGSEGV to end the child with no
    // second report.
    crashByNullWrite();
}

TEST_F(CrashReportTest, ThePreviousActionsArePutBack)
{
    const std::string folder = dir.string();
    // The pattern requires stderr to end with the report path followed by the previous action's
    // line, so the report comes first and then the signal is passed on.
    EXPECT_EXIT(
        {
            noCoreFiles();
            struct sigaction before {};
            before.sa_handler = previousAction;
            sigemptyset(&before.sa_mask);
            ::sigaction(SIGABRT, &before, nullptr);
            installCrashHandler(folder, "vez");
            std::abort();
        },
        ::testing::KilledBySignal(SIGSEGV), "SystemError !\n[^\n]*_1\\.dmp\nprevious action\n$");
    ASSERT_EQ(reports().size(), 1u);
    std::ifstream in(reports().front());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The one report names SIGABRT, the signal that started the crash, not the later SIGSEGV.
    EXPECT_NE(text.find("(SIGABRT)"), std::string::npos);
}
