#pragma once

// Runs outside programs (the server controller, the archiver) and measures disks, folders and
// archives before database export and import start.
//
// A program runs with an argument list, never through a shell, so paths reach it unchanged. The
// child gets /dev/null as its input and, with an output file, that file as its output and error;
// without one it shares the caller's output and error. No other descriptor reaches it. It runs in
// a process group of its own, so terminating it also ends what it started.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// The owner of a running program: told the process id at the end of every wait slice in which the
// program still runs.
//
// A process id may be signalled only while its process is not reaped. The runner reaps under the
// owner's processLock() and calls onProcessEnd() there, so an owner that records the id in
// onProgress, clears it in onProcessEnd and signals only under the same lock never signals an id
// that the system may have given to another process.
class ConcCallable {
public:
    virtual void onProgress(const int& processId) = 0;
    virtual void onProcessEnd(const int& processId) {}
    virtual std::mutex* processLock() { return nullptr; }

protected:
    ~ConcCallable() = default;
};

class ProcessRunner {
public:
    // Progress reports go to owner (null: none).
    void attach(ConcCallable* owner) { m_owner = owner; }

    // Runs program (a path, or a name found on PATH) with args and waits for its end in slices of
    // waitSliceMs, reporting to the owner after each slice in which it still runs. outputFile, when
    // not empty, receives the output and the errors from its start (a link there is not followed).
    // workingFolder, when not empty, is the child's current folder (else the caller's).
    // Returns the exit code, 128 + n when signal n ended it, -1 when it could not be started.
    int run(const std::string& program, const std::vector<std::string>& args, unsigned long waitSliceMs,
            const std::string& outputFile = std::string(), const std::string& workingFolder = std::string());

    // Ends a started, not yet reaped process and its group: SIGTERM, then after graceMs SIGKILL;
    // returns once it has ended (it stays unreaped for its runner). The caller holds the owner's
    // processLock(), which keeps the runner from reaping meanwhile.
    static void terminate(int processId, int graceMs = 3000);

private:
    ConcCallable* m_owner = nullptr;
};

// Bytes of the file system holding path that the user may still write; 0 when it cannot be read.
std::uint64_t getDiskFreeSpace(const std::string& path);

// Adds the size of every file below folder to total; links are neither followed nor counted. A
// missing folder adds nothing; an entry that cannot be read is skipped with a line on the output.
void walkDirectory(const std::string& folder, std::uint64_t& total);

// One entry of an archive's technical listing.
struct ArchiveEntry {
    enum class Kind { File, Folder, Link, Other };
    std::string path;
    std::uint64_t size = 0;
    Kind kind = Kind::File;
};

// The entries of a technical listing ("7zz l -slt"): the block before the "----------" line is
// the archive's own and is skipped. False when the text is not such a listing (no separator, or
// a line of an entry that is not "Key = value").
bool parse7zListing(const std::string& text, std::vector<ArchiveEntry>& entries);

// Lists archive with the archiver into listingFile (created anew; left in place) and parses it.
// False when the archiver fails or the listing cannot be read or parsed.
bool list7zArchive(const std::string& archiver, const std::string& archive,
                   const std::filesystem::path& listingFile, std::vector<ArchiveEntry>& entries);

// The sum of the unpacked sizes of the archive's entries, listed by "7zz" into "arch_info.txt" in
// the program folder; 0 when the listing fails.
std::uint64_t get7zArchiveSize(const std::string& archive);
std::uint64_t get7zArchiveSize(const std::string& archive, const std::string& archiver,
                               const std::filesystem::path& programFolder);
