/*
 * Runs real child processes through ProcessRunner and checks the helpers declared beside it, using
 * temporary folders and fixed listing texts. Each run call takes a program, its arguments and a
 * slice length in milliseconds, and may also take an output file and a working folder. It returns
 * the exit code, 128 plus the signal number, or -1 when the program cannot start. An attached
 * Recorder gets progress calls carrying the process id while the child runs, and an end call; the
 * terminate tests use that id to end the child. The last tests cover the folder walk, free space,
 * the 7-Zip listing parser, archive sizing and the fuzz seed corpus.
 */
#include "platform/core/ProcessRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Makes a unique folder from a name ending in six X's, which mkdtemp replaces. The destructor
// removes the folder with everything in it, using the error-code overload so a failed cleanup does
// not throw from the destructor.
class TempFolder {
public:
    explicit TempFolder(const std::string& name = "vez-run-XXXXXX")
    {
        std::string pattern = (fs::temp_directory_path() / name).string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// Counts progress calls, keeps the latest reported id and the id given at the end, and hands out
// its own mutex through processLock. The counters are atomic because the cancelling threads read
// them while run is still calling back on the test thread.
struct Recorder : ConcCallable {
    std::atomic<int> reports{0};
    std::atomic<int> lastId{0};
    std::atomic<int> ended{0};
    std::mutex lock;
    void onProgress(const int& id) override
    {
        ++reports;
        lastId = id;
    }
    void onProcessEnd(const int& id) override { ended = id; }
    std::mutex* processLock() override { return &lock; }
};

}  // namespace

TEST(ProcessRunnerTest, ExitCodesAndStartFailures)
{
    ProcessRunner runner;
    EXPECT_EQ(runner.run("sh", {"-c", "exit 3"}, 100), 3);
    EXPECT_EQ(runner.run("true", {}, 100), 0);
    // A missing absolute path and a name not found on the search path both count as a start
    // failure, reported as -1 rather than as an exit code.
    EXPECT_EQ(runner.run("/nonexistent/program", {}, 100), -1);
    EXPECT_EQ(runner.run("no-such-program-on-the-path", {}, 100), -1);
    // ended by a signal: 128 + n
    EXPECT_EQ(runner.run("sh", {"-c", "kill -KILL $$"}, 100), 137);
}

TEST(ProcessRunnerTest, ReportsOncePerFullSliceWithTheProcessId)
{
    ProcessRunner runner;
    Recorder owner;
    runner.attach(&owner);
    EXPECT_EQ(runner.run("true", {}, 500), 0);
    // No progress call arrives, yet the end call still records a nonzero id.
    EXPECT_EQ(owner.reports, 0) << "ended within the first slice";
    EXPECT_NE(owner.ended, 0);

    // three slices: reports after the first and the second, more under load, never more than
    // the full slices it ran
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run("sleep", {"0.25"}, 100), 0);
    // Dividing the elapsed time by one slice truncates to whole slices. About 250 ms of sleep over
    // 100 ms slices gives 2, so the count is exactly 2 unless the machine ran slow and more full
    // slices passed.
    const auto fullSlices = (std::chrono::steady_clock::now() - began) / std::chrono::milliseconds(100);
    EXPECT_GE(owner.reports, 2);
    EXPECT_LE(owner.reports, fullSlices);
    EXPECT_EQ(owner.lastId.load(), owner.ended.load()) << "the reported id is the process's";

    // no owner: waits silently
    ProcessRunner silent;
    // Without attach there is no one to call back, and a 150 ms child over 50 ms slices still
    // returns its exit code.
    EXPECT_EQ(silent.run("sleep", {"0.15"}, 50), 0);
}

TEST(ProcessRunnerTest, ArgumentsArriveVerbatimAndOutputIsCaptured)
{
    TempFolder dir;
    const fs::path out = dir.path() / "out.txt";
    // Each argument holds something a shell would split, quote, expand or glob, plus a non-ASCII
    // word and an empty string. printf prints each on its own line, so the output matches only if
    // every argument reaches the program unchanged as one argv entry.
    const std::vector<std::string> args = {"a b",  "it's \"q\"", "$(touch pwned)", "-rf",
                                           "Проверка", "*",       "",               "x;y|z"};
    std::vector<std::string> printfArgs = {"%s\\n"};
    printfArgs.insert(printfArgs.end(), args.begin(), args.end());
    ProcessRunner runner;
    ASSERT_EQ(runner.run("printf", printfArgs, 100, out.string()), 0);
    std::string expected;
    for (const std::string& a : args)
        expected += a + "\n";
    EXPECT_EQ(readFile(out), expected);
    // The check looks in the current folder, where "touch pwned" would have run had any shell
    // expanded the argument.
    EXPECT_FALSE(fs::exists("pwned"));

    // standard error goes to the same file; the file is made anew
    ASSERT_EQ(runner.run("sh", {"-c", "echo err >&2"}, 100, out.string()), 0);
    EXPECT_EQ(readFile(out), "err\n");

    // a link planted under the output name is not followed
    const fs::path victim = dir.path() / "victim";
    writeFile(victim, "keep");
    fs::remove(out);
    // The symlink stands in the output's place, so the next run would write into victim if the
    // output open followed links. The exit code is left unchecked because refusing the link may
    // fail the run.
    fs::create_symlink(victim, out);
    runner.run("echo", {"overwritten"}, 100, out.string());
    EXPECT_EQ(readFile(victim), "keep");

    // a device named as the output stays the device
    ASSERT_EQ(runner.run("echo", {"discarded"}, 100, "/dev/null"), 0);
    // Naming /dev/null as output must not replace it with a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ProcessRunnerTest, ChildSeesOnlyTheStandardDescriptors)
{
    TempFolder dir;
    // Opened without O_CLOEXEC, so exec passes it to the child unless the runner closes extra
    // descriptors itself.
    int leaked = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
    ASSERT_GE(leaked, 3);
    const fs::path out = dir.path() / "fds.txt";
    ProcessRunner runner;
    // $$ is the shell's own pid, so ls lists the shell's descriptors, and any entry beyond 0, 1
    // and 2 was inherited from this process.
    ASSERT_EQ(runner.run("sh", {"-c", "ls /proc/$$/fd"}, 100, out.string()), 0);
    ::close(leaked);
    EXPECT_EQ(readFile(out), "0\n1\n2\n");
}

TEST(ProcessRunnerTest, TerminateEndsTheProcessAndWhatItStarted)
{
    ProcessRunner runner;
    Recorder owner;
    runner.attach(&owner);
    // Waits for the first progress call so that lastId holds the child's id. It then ends the
    // child while holding the recorder's lock, the same mutex the recorder returns from
    // processLock.
    std::thread cancel([&] {
        while (owner.reports == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> hold(owner.lock);
        ProcessRunner::terminate(owner.lastId);
    });
    // 143 is 128 + 15, the child ending on signal 15 long before its 30-second sleep is over.
    EXPECT_EQ(runner.run("sleep", {"30"}, 50), 143);
    cancel.join();

    // a shell waiting on its child: the whole group ends, at once
    TempFolder dir;
    Recorder second;
    runner.attach(&second);
    const auto start = std::chrono::steady_clock::now();
    std::thread cancel2([&] {
        while (second.reports == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> hold(second.lock);
        ProcessRunner::terminate(second.lastId);
    });
    const fs::path marker = dir.path() / "after";
    // In sh -c the first argument after the script becomes $0, so the marker path reaches touch
    // without being pasted into the script text. The marker appears only if the script outlives
    // its two-second sleep.
    const int rc = runner.run("sh", {"-c", "sleep 2; touch \"$0\"", marker.string()}, 50);
    cancel2.join();
    EXPECT_NE(rc, 0);
    // Sleeps until 2.5 s after start, half a second past the moment the script would have touched
    // the marker.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500) -
                                (std::chrono::steady_clock::now() - start));
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ProcessRunnerTest, WalkDirectory)
{
    TempFolder dir;
    std::uint64_t total = 7;
    // A missing folder and an empty folder leave the running total at 7. This shows that
    // walkDirectory adds to total rather than resetting it.
    walkDirectory((dir.path() / "missing").string(), total);
    EXPECT_EQ(total, 7u);
    fs::create_directory(dir.path() / "empty");
    walkDirectory((dir.path() / "empty").string(), total);
    EXPECT_EQ(total, 7u);

    fs::create_directories(dir.path() / "tree" / "sub");
    writeFile(dir.path() / "tree" / "a", std::string(10, 'x'));
    writeFile(dir.path() / "tree" / "sub" / "b", std::string(5, 'x'));
    // a loop of links and a link to a large file count nothing
    fs::create_directory_symlink(dir.path() / "tree", dir.path() / "tree" / "sub" / "loop");
    fs::create_symlink(dir.path() / "tree" / "l2", dir.path() / "tree" / "l1");
    fs::create_symlink(dir.path() / "tree" / "l1", dir.path() / "tree" / "l2");
    fs::create_symlink(dir.path() / "tree" / "a", dir.path() / "tree" / "toA");
    // Only regular files count: 10 bytes in a plus 5 in sub/b gives 15. The directory loop, the
    // two links pointing at each other and the link to a add nothing.
    total = 0;
    walkDirectory((dir.path() / "tree").string(), total);
    EXPECT_EQ(total, 15u);
}

TEST(ProcessRunnerTest, DiskFreeSpace)
{
    EXPECT_GT(getDiskFreeSpace(fs::temp_directory_path().string()), 0u);
    // A path that does not exist gives 0 rather than an error.
    EXPECT_EQ(getDiskFreeSpace("/nonexistent/folder"), 0u);
}

TEST(ProcessRunnerTest, ParsesTheTechnicalListing)
{
    // Only blocks after the line of dashes are entries. The archive's own Path = x.7z block is
    // therefore skipped, leaving four entries.
    const std::string listing =
        "7-Zip header\n\nListing archive: x.7z\n\n--\nPath = x.7z\nType = 7z\nPhysical Size = 209\n\n"
        "----------\n"
        "Path = MySQL_Server\nSize = 0\nPacked Size = 0\nAttributes = D drwxr-xr-x\nCRC = \n\n"
        "Path = MySQL_Server/data/ibdata1\nSize = 12345678901\nPacked Size = 11\nAttributes = A -rw-r--r--\n\n"
        "Path = MySQL_Server/lnk\nSize = 4\nPacked Size = \nAttributes = A lrwxrwxrwx\n\n"
        "Path = win\\file.txt\nSize = 3\nAttributes = A\n\n";
    std::vector<ArchiveEntry> e;
    ASSERT_TRUE(parse7zListing(listing, e));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].path, "MySQL_Server");
    EXPECT_EQ(e[0].kind, ArchiveEntry::Kind::Folder);
    // 12345678901 lies above the 32-bit range, so the parser must keep sizes wider than that.
    EXPECT_EQ(e[1].size, 12345678901u);
    EXPECT_EQ(e[1].kind, ArchiveEntry::Kind::File);
    EXPECT_EQ(e[2].kind, ArchiveEntry::Kind::Link);
    // The backslash stays part of the name rather than acting as a separator.
    EXPECT_EQ(e[3].path, "win\\file.txt");
    EXPECT_EQ(e[3].kind, ArchiveEntry::Kind::File);

    // not a listing, or a name that carries a line of its own
    EXPECT_FALSE(parse7zListing("Path = a\nSize = 1\n", e));
    EXPECT_FALSE(parse7zListing("----------\nPath = MySQL_Server/a\n/../../etc/passwd\nSize = 1\n", e));
    EXPECT_FALSE(parse7zListing("----------\nPath = a\nSize = -1\n", e));
}

TEST(ProcessRunnerTest, ArchiveSizeInAFolderWithABlankAndAQuote)
{
    // The template puts a blank and single quotes in the folder name, so every path below carries
    // them.
    TempFolder dir("vez run 'q' XXXXXX");
    const fs::path program = dir.path() / "prog dir";
    fs::create_directories(program / "MySQL_Server" / "data");
    writeFile(program / "MySQL_Server" / "data" / "ibdata1", std::string(1000, 'a'));
    writeFile(program / "MySQL_Server" / "x", std::string(24, 'b'));
    const fs::path archive = dir.path() / "it's a \"copy\".7z";
    ProcessRunner runner;
    // The fifth argument is the working folder, so 7zz stores MySQL_Server by its relative name;
    // the log file takes the archiver's output.
    ASSERT_EQ(runner.run("7zz", {"a", "-t7z", "--", archive.string(), "MySQL_Server"}, 100,
                         (dir.path() / "log").string(), program.string()),
              0);
    // 1024 is the 1000 bytes of ibdata1 plus the 24 bytes of x.
    EXPECT_EQ(get7zArchiveSize(archive.string(), "7zz", program), 1024u);
    EXPECT_TRUE(fs::exists(program / "arch_info.txt"));

    // a failed listing gives 0, whatever an old listing file holds
    EXPECT_EQ(get7zArchiveSize((dir.path() / "missing.7z").string(), "7zz", program), 0u);
    // A stale listing reporting Size = 99 must not be read back when the new listing fails.
    writeFile(program / "arch_info.txt", "----------\nPath = a\nSize = 99\n");
    EXPECT_EQ(get7zArchiveSize((dir.path() / "missing.7z").string(), "7zz", program), 0u);

    // the listing file is made anew, never written through a link left in its place
    const fs::path victim = dir.path() / "victim";
    writeFile(victim, "keep");
    fs::remove(program / "arch_info.txt");
    fs::create_symlink(victim, program / "arch_info.txt");
    EXPECT_EQ(get7zArchiveSize(archive.string(), "7zz", program), 1024u);
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(program / "arch_info.txt"));
    // An archiver that cannot be started also gives 0.
    EXPECT_EQ(get7zArchiveSize(archive.string(), "no-such-archiver", program), 0u);
}

TEST(ProcessRunnerTest, ListingSeedCorpusReplays)
{
    // The corpus must hold exactly three seeds. Only listing_with_link.txt is a valid listing,
    // with a link as its fourth entry; the others must be rejected.
    const fs::path corpus = fs::path(VEZ_SOURCE_DIR) / "tests/fuzz/fuzz_7z_listing";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        std::vector<ArchiveEntry> entries;
        const bool parsed = parse7zListing(readFile(entry.path()), entries);
        if (name == "listing_with_link.txt") {
            ASSERT_TRUE(parsed);
            ASSERT_EQ(entries.size(), 4u);
            EXPECT_EQ(entries[3].path, "MySQL_Server/l");
            EXPECT_EQ(entries[3].kind, ArchiveEntry::Kind::Link);
        } else {
            EXPECT_FALSE(parsed) << name;
        }
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}
