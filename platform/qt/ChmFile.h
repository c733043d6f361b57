#pragma once

// Read-only access to a compiled help file (.chm) over chmlib. Object paths are absolute
// within the file ("/page.html", "/images/pic.png"; a missing leading slash is added) and
// compare without regard to ASCII case, as chmlib looks them up. chmlib trusts the file: open
// checks first that what chmlib divides by and reads at holds together, and the program reads
// help files only through readHelpObject below, which runs this class in a child.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

struct chmFile;

class CChmFile {
public:
    CChmFile() = default;
    explicit CChmFile(const std::filesystem::path& file);
    ~CChmFile();
    CChmFile(const CChmFile&) = delete;
    CChmFile& operator=(const CChmFile&) = delete;
    CChmFile(CChmFile&& other) noexcept;
    CChmFile& operator=(CChmFile&& other) noexcept;

    // Closes any file open before; false when the file is missing or not a help file.
    bool open(const std::filesystem::path& file);
    void close();
    bool isOpen() const { return m_handle != nullptr; }

    bool contains(const QString& objectPath) const;
    // The object's bytes; nothing when it is absent, unreadable or larger than kMaxObjectSize.
    std::optional<QByteArray> read(const QString& objectPath) const;
    // Paths of every stored file (no folders, no internal system objects).
    QStringList objects() const;

    // A damaged file can claim any length; nothing this large belongs in a help page.
    static constexpr long long kMaxObjectSize = 64LL * 1024 * 1024;

private:
    chmFile* m_handle = nullptr;
};

// One object of a help file read in a short-lived child process: chmlib has crashed and read past
// its buffers on damaged files, so it never runs inside the program. The child opens the file,
// reads the object and sends its bytes back over a pipe; a child that dies, overruns the time
// limit or sends more than CChmFile::kMaxObjectSize makes the file count as damaged.
struct HelpObject {
    enum Status {
        Read,      // bytes hold the object
        NoFile,    // the file does not exist
        NoObject,  // the file opened but holds no such object
        Damaged,   // not a help file, or reading it failed, crashed or took too long
    };
    Status status = Damaged;
    QByteArray bytes;
};

inline constexpr int kHelpReadTimeLimitMs = 5000;
// The address space the child may map beyond what it was forked with: an object at the cap, its
// copy on the way out, and chmlib's buffers.
inline constexpr std::size_t kHelpReadMemoryLimit = std::size_t(4 * CChmFile::kMaxObjectSize);

HelpObject readHelpObject(const std::filesystem::path& file, const QString& objectPath,
                          int timeLimitMs = kHelpReadTimeLimitMs, std::size_t memoryLimit = kHelpReadMemoryLimit);

// What the reading child does, in the calling process: the file opened (its structure checked
// before chmlib is given it), the object looked up and read. chmlib may still fail on a file that
// passed the check, so the program calls this only through readHelpObject; the fuzz target calls it
// directly, so that a fault in it is the fuzzer's finding.
HelpObject readHelpObjectHere(const std::filesystem::path& file, const QString& objectPath);

// The child runs this program rather than a copy of the caller when it is set: a copy of a fuzzer
// would carry the fuzzer's hooks, and its out-of-memory and crash reports would count as findings.
// The program hands its arguments to runHelpReaderChild before anything else.
void setHelpReaderProgram(const std::string& program);
// In a program started as the reader: reads, sends and ends the process. False when the
// arguments do not ask for the reader.
bool runHelpReaderChild(int argc, char** argv);
