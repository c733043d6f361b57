/*
 * Runs external programs and waits for them, measures free space and folder sizes, and reads 7z
 * archive listings. run spawns the child in its own process group, polls hasEnded without reaping
 * so the owner hears of progress after each slice, then reaps under the owner's lock; terminate
 * signals that same group. list7zArchive runs the archiver through run into a listing file,
 * parse7zListing turns it into entries, and get7zArchiveSize adds up their sizes.
 */
#include "platform/core/ProcessRunner.h"

#include "platform/core/ProgramFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);

// Whether the child has ended, leaving it unreaped.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    // WNOWAIT leaves the child waitable so run's waitpid still reaps it and gets its status;
    // si_pid stays zero while the child runs, since info starts zeroed.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;  // not our child any more: nothing to wait for
    return info.si_pid == pid;
}

class Actions {
public:
    Actions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~Actions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

class Attributes {
public:
    Attributes() { ::posix_spawnattr_init(&m_attr); }
    ~Attributes() { ::posix_spawnattr_destroy(&m_attr); }
    posix_spawnattr_t* get() { return &m_attr; }

private:
    posix_spawnattr_t m_attr;
};

}  // namespace

int ProcessRunner::run(const std::string& program, const std::vector<std::string>& args,
                       unsigned long waitSliceMs, const std::string& outputFile, const std::string& workingFolder)
{
    int out = -1;
    if (!outputFile.empty()) {
        // a link planted under the name is refused rather than followed; a device such as
        // /dev/null is written as it is, a plain file from its start
        out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        struct stat st {};
        if (out >= 0 && ::fstat(out, &st) == 0 && S_ISREG(st.st_mode))
            ::ftruncate(out, 0);
        // O_NONBLOCK only keeps the open from blocking on a FIFO with no reader; it is cleared so
        // the child's writes block normally.
        if (out >= 0)
            ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
    }

    // Standard input always comes from /dev/null, so the child cannot wait on the terminal.
    Actions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (!outputFile.empty()) {
        // When the output file cannot be opened, both streams are discarded rather than inherited;
        // with no output file they stay this process's own.
        if (out >= 0) {
            ::posix_spawn_file_actions_adddup2(actions.get(), out, 1);
            ::posix_spawn_file_actions_adddup2(actions.get(), out, 2);
        } else {
            ::posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
            ::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
        }
    }
    if (!workingFolder.empty())
        ::posix_spawn_file_actions_addchdir_np(actions.get(), workingFolder.c_str());
    // only the three standard descriptors reach the child (never the database socket)
    ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);

    // Group 0 makes the child lead a new group whose id is its pid, which terminate signals as a
    // whole; the empty mask drops signals blocked here, and SIGTERM, SIGINT and SIGPIPE start at
    // their default action even if ignored here.
    Attributes attributes;
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF);
    ::posix_spawnattr_setpgroup(attributes.get(), 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(attributes.get(), &none);
    ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    // The child holds its own copies on descriptors 1 and 2, so the parent's is closed either way.
    if (out >= 0)
        ::close(out);
    if (spawned != 0)
        return -1;

    // A zero slice becomes 1 ms. With waitSliceMs 100 the child is checked about every 10 ms and
    // onProgress runs about every 100 ms until it ends.
    const auto slice = std::chrono::milliseconds(waitSliceMs == 0 ? 1 : waitSliceMs);
    auto sliceEnd = std::chrono::steady_clock::now() + slice;
    while (!hasEnded(pid)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= sliceEnd) {
            if (m_owner)
                m_owner->onProgress(pid);
            sliceEnd = now + slice;
            continue;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollStep, sliceEnd - now));
    }

    // Empty unless the owner gives a mutex, which is then held while reaping and through
    // onProcessEnd and released on return.
    std::unique_lock<std::mutex> lock;
    if (m_owner && m_owner->processLock())
        lock = std::unique_lock<std::mutex>(*m_owner->processLock());
    int status = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(pid, &status, 0);
    while (reaped < 0 && errno == EINTR);
    if (m_owner)
        m_owner->onProcessEnd(pid);
    if (reaped != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Death by a signal reads as a shell reports it: SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void ProcessRunner::terminate(int processId, int graceMs)
{
    // Zero or negative ids are refused, since kill would take them as whole groups, this process's
    // own among them.
    if (processId <= 0)
        return;
    const pid_t pid = processId;
    // The group is signalled first; when no such group exists, the single process is.
    auto signal = [pid](int sig) {
        if (::kill(-pid, sig) != 0)
            ::kill(pid, sig);
    };
    signal(SIGTERM);
    const auto graceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (!hasEnded(pid) && std::chrono::steady_clock::now() < graceEnd)
        std::this_thread::sleep_for(kPollStep);
    if (hasEnded(pid)) {
        // what it started in its group may still run
        ::kill(-pid, SIGKILL);
        return;
    }
    // After the grace time the group is killed, and the wait that follows has no limit.
    signal(SIGKILL);
    while (!hasEnded(pid))
        std::this_thread::sleep_for(kPollStep);
}

std::uint64_t getDiskFreeSpace(const std::string& path)
{
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0)
        return 0;
    // Blocks available to an unprivileged user times the fragment size; 0 on failure, the same as
    // a full disk.
    return static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize);
}

// Adds to total, without resetting it, the sizes of the regular files below folder. symlink_status
// keeps links from being followed, so linked folders are neither entered nor counted; errors are
// printed and the walk goes on.
void walkDirectory(const std::string& folder, std::uint64_t& total)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(folder, ec);
    if (ec || !fs::is_directory(st))
        return;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        std::cout << ec.message() << ": " << folder << std::endl;
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& p = it->path();
        std::error_code entryError;
        const fs::file_status es = fs::symlink_status(p, entryError);
        if (entryError) {
            std::cout << entryError.message() << ": " << p.string() << std::endl;
            continue;
        }
        if (fs::is_directory(es)) {
            walkDirectory(p.string(), total);
        } else if (fs::is_regular_file(es)) {
            const std::uintmax_t size = fs::file_size(p, entryError);
            if (entryError)
                std::cout << entryError.message() << ": " << p.string() << std::endl;
            else
                total += size;
        }
    }
    if (ec)
        std::cout << ec.message() << ": " << folder << std::endl;
}

namespace {

// The mode's first character decides when present; otherwise a 'D' in the first word means folder,
// so "D" alone gives Folder and "A" gives File.
ArchiveEntry::Kind kindOfAttributes(const std::string& attributes)
{
    // "<system attributes> <mode>": "D drwxr-xr-x", "A -rw-r--r--", "A lrwxrwxrwx"; a listing
    // without the mode part has only the first word
    const std::size_t blank = attributes.find(' ');
    const std::string system = attributes.substr(0, blank);
    if (blank != std::string::npos && blank + 1 < attributes.size()) {
        switch (attributes[blank + 1]) {
        case '-': return ArchiveEntry::Kind::File;
        case 'd': return ArchiveEntry::Kind::Folder;
        case 'l': return ArchiveEntry::Kind::Link;
        default: return ArchiveEntry::Kind::Other;
        }
    }
    return system.find('D') != std::string::npos ? ArchiveEntry::Kind::Folder : ArchiveEntry::Kind::File;
}

// Overflow is caught by undoing the multiply: 1844674407370955161 followed by 6 wraps to 0, and 0
// / 10 is not the old value, so the text fails.
bool parseSize(const std::string& text, std::uint64_t& out)
{
    if (text.empty())
        return true;  // a folder's size may be empty
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const std::uint64_t next = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (next / 10 != v)
            return false;
        v = next;
    }
    out = v;
    return true;
}

}  // namespace

// Header lines before "----------" are skipped; after it each "Path = " line opens an entry, later
// keys fill it, and a blank line closes it. A key outside an entry, or a line not in "key = value"
// or "key =" form, fails the whole listing and leaves the entries read so far.
bool parse7zListing(const std::string& text, std::vector<ArchiveEntry>& entries)
{
    entries.clear();
    std::istringstream in(text);
    std::string line;
    bool inEntries = false;
    bool open = false;  // an entry is being read
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inEntries) {
            if (line == "----------")
                inEntries = true;
            continue;
        }
        if (line.empty()) {
            open = false;
            continue;
        }
        const std::size_t eq = line.find(" = ");
        std::string key, value;
        if (eq != std::string::npos) {
            key = line.substr(0, eq);
            value = line.substr(eq + 3);
        } else if (line.size() >= 2 && line.compare(line.size() - 2, 2, " =") == 0) {
            key = line.substr(0, line.size() - 2);
        } else {
            return false;  // not a line of the listing: a name holding a line break, or garbage
        }
        if (key == "Path") {
            entries.push_back(ArchiveEntry{value, 0, ArchiveEntry::Kind::File});
            open = true;
            continue;
        }
        if (!open)
            return false;
        if (key == "Size") {
            if (!parseSize(value, entries.back().size))
                return false;
        } else if (key == "Attributes") {
            entries.back().kind = kindOfAttributes(value);
        } else if (key == "Folder" && value == "+") {
            entries.back().kind = ArchiveEntry::Kind::Folder;
        }
    }
    // True with no entries when the separator came but no Path followed; false when it never came.
    return inEntries;
}

bool list7zArchive(const std::string& archiver, const std::string& archive, const fs::path& listingFile,
                   std::vector<ArchiveEntry>& entries)
{
    entries.clear();
    // made anew by each listing: what an earlier one left is never read
    std::error_code ec;
    fs::remove(listingFile, ec);
    ProcessRunner runner;
    // "--" keeps an archive name starting with '-' from reading as an option; no owner is set, so
    // no progress is reported.
    const int rc = runner.run(archiver, {"l", "-slt", "--", archive}, 100, listingFile.string());
    if (rc != 0)
        return false;
    std::ifstream in(listingFile, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    return parse7zListing(text.str(), entries);
}

// The sum of the listed entry sizes, not the archive file's own size; 0 both on failure and for an
// empty archive.
std::uint64_t get7zArchiveSize(const std::string& archive, const std::string& archiver, const fs::path& programFolder)
{
    std::vector<ArchiveEntry> entries;
    if (!list7zArchive(archiver, archive, programFolder / "arch_info.txt", entries))
        return 0;
    std::uint64_t sum = 0;
    for (const ArchiveEntry& e : entries)
        sum += e.size;
    return sum;
}

std::uint64_t get7zArchiveSize(const std::string& archive)
{
    return get7zArchiveSize(archive, "7zz", fs::path(getExeFolder()));
}
