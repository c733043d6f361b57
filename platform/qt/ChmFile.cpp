#include "platform/qt/ChmFile.h"

#include <chm_lib.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray normalisedPath(const QString& objectPath)
{
    QString p = objectPath;
    while (p.startsWith(u'/'))
        p.remove(0, 1);
    return ('/' + p).toUtf8();
}

int collectObject(chmFile*, chmUnitInfo* ui, void* context)
{
    const std::size_t n = ::strnlen(ui->path, CHM_MAX_PATHLEN);
    static_cast<QStringList*>(context)->append(QString::fromUtf8(ui->path, qsizetype(n)));
    return CHM_ENUMERATOR_CONTINUE;
}

bool resolve(chmFile* h, const QString& objectPath, chmUnitInfo& ui)
{
    return h && chm_resolve_object(h, normalisedPath(objectPath).constData(), &ui) == CHM_RESOLVE_SUCCESS;
}

// ---- the structure chmlib trusts ----

// Little-endian numbers of the file's headers.
quint64 le(const uchar* p, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// [offset, offset + length) inside [0, size)?
bool within(quint64 size, quint64 offset, quint64 length)
{
    return offset <= size && length <= size - offset;
}

struct FileBytes {
    int fd = -1;
    quint64 size = 0;
    ~FileBytes()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool read(quint64 offset, void* to, std::size_t length) const
    {
        if (!within(size, offset, length))
            return false;
        auto* out = static_cast<char*>(to);
        while (length > 0) {
            const ssize_t n = ::pread(fd, out, length, off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out += n;
            offset += quint64(n);
            length -= std::size_t(n);
        }
        return true;
    }
};

// A number of the directory: seven bits a byte, the high bit on all but the last.
bool encint(const uchar*& p, const uchar* end, quint64& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end)
            return false;
        const uchar b = *p++;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The entries of a directory block after its header of headerSize bytes: up to its free space.
bool blockEntries(const uchar* data, quint64 blockLength, quint64 headerSize, const uchar*& at, const uchar*& end)
{
    const quint64 freeSpace = le(data + 4, 4);
    if (freeSpace > blockLength - headerSize)
        return false;
    at = data + headerSize;
    end = data + (blockLength - freeSpace);
    return true;
}

// An entry's name: its length, then its bytes.
bool entryName(const uchar*& at, const uchar* end, QByteArray& name)
{
    quint64 length = 0;
    if (!encint(at, end, length) || length > quint64(end - at))
        return false;
    name = QByteArray(reinterpret_cast<const char*>(at), qsizetype(length));
    at += length;
    return true;
}

struct DirEntry {
    quint64 section = 0, offset = 0, length = 0;
    bool found = false;
};

constexpr char kControlData[] = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr char kResetTable[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
constexpr char kContent[] = "::DataSpace/Storage/MSCompressed/Content";

// The compression's settings as chmlib takes them: it divides by the window and the blocks per
// reset, and its decoder knows windows of 2^15 to 2^21 bytes only.
bool soundControlData(const FileBytes& f, quint64 at, quint64 length)
{
    uchar c[0x18];
    if (length < sizeof c || !f.read(at, c, sizeof c) || std::memcmp(c + 4, "LZXC", 4) != 0)
        return false;
    quint32 reset = quint32(le(c + 0x0C, 4));
    quint32 window = quint32(le(c + 0x10, 4));
    const quint32 perReset = quint32(le(c + 0x14, 4));
    if (le(c + 0x08, 4) == 2) {
        reset *= 0x8000;
        window *= 0x8000;
    }
    if (window < (1u << 15) || window > (1u << 21) || (window & (window - 1)) != 0 || reset == 0 || perReset == 0)
        return false;
    return reset % (window / 2) == 0 && quint32(reset / (window / 2) * perReset) != 0;
}

// The reset table: where each compressed block starts. chmlib decodes blocks of one LZX frame into
// buffers of the block length (plus a margin for the compressed bytes) and reads a block from its
// start to the next one's: the starts must rise within the content, no block may be longer than
// that buffer, and the blocks cover every object.
bool soundResetTable(const FileBytes& f, quint64 at, quint64 length, quint64 contentLength, quint64 objectsEnd)
{
    uchar t[0x28];
    if (length < sizeof t || !f.read(at, t, sizeof t))
        return false;
    const quint64 count = le(t + 0x04, 4);
    const quint64 tableOffset = le(t + 0x0C, 4);
    const quint64 uncompressed = le(t + 0x10, 8);
    const quint64 compressed = le(t + 0x18, 8);
    const quint64 blockLength = le(t + 0x20, 8);
    constexpr quint64 kFrame = 0x8000, kMargin = 6144;
    if (blockLength != kFrame || compressed > contentLength || objectsEnd > uncompressed ||
        !within(length, tableOffset, count * 8) || uncompressed / blockLength + (uncompressed % blockLength != 0) > count)
        return false;
    quint64 previous = 0;
    uchar e[8];
    for (quint64 i = 0; i < count; ++i) {
        if (!f.read(at + tableOffset + i * 8, e, sizeof e))
            return false;
        const quint64 start = le(e, 8);
        if (start < previous || start > compressed || (i > 0 && start - previous > kFrame + kMargin))
            return false;
        previous = start;
    }
    return compressed - previous <= kFrame + kMargin;
}

// True when the headers, the directory's listing blocks and what the objects point at hold
// together: what chmlib would divide by is not zero, and nothing it is pointed at lies outside the
// file. A file that fails is no help file: chmlib is never given it.
bool soundStructure(const std::filesystem::path& file)
{
    FileBytes f;
    f.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    f.size = quint64(st.st_size);

    uchar h[0x60];
    if (!f.read(0, h, 0x58) || std::memcmp(h, "ITSF", 4) != 0)
        return false;
    const quint64 version = le(h + 0x04, 4);
    if (version < 2 || version > 3)
        return false;
    const quint64 dirOffset = le(h + 0x48, 8);
    const quint64 dirLength = le(h + 0x50, 8);
    quint64 dataOffset = dirOffset + dirLength;
    if (version == 3) {
        if (!f.read(0x58, h + 0x58, 8))
            return false;
        dataOffset = le(h + 0x58, 8);
    }
    uchar p[0x54];
    if (!within(f.size, dirOffset, dirLength) || dataOffset > f.size || !f.read(dirOffset, p, sizeof p) ||
        std::memcmp(p, "ITSP", 4) != 0)
        return false;
    const quint64 itspLength = le(p + 0x08, 4);
    const quint64 blockLength = le(p + 0x10, 4);
    if (itspLength < sizeof p || itspLength > dirLength || blockLength <= 0x14 || blockLength > (1u << 20))
        return false;

    DirEntry control, reset, content;
    quint64 compressedEnd = 0;  // where the objects of the compressed section end
    const quint64 blocks = (dirLength - itspLength) / blockLength;
    if (blocks > (1u << 16))
        return false;
    // chmlib walks the listing blocks from the first one's next to the next, and looks names up
    // from the index root down through the index blocks: both walks must end
    std::vector<qint64> next(blocks, -2);           // a listing block's next; -2: not a listing block
    std::vector<std::vector<quint64>> down(blocks);  // an index block's blocks below
    std::vector<char> index(blocks, 0);  // bytes, not bits: a read past its end is seen by a sanitizer
    // exactly a block long, so that a read past its end is one past the allocation (the fuzz
    // target's sanitizer sees it)
    std::vector<uchar> block(static_cast<std::size_t>(blockLength));
    for (quint64 b = 0; b < blocks; ++b) {
        uchar* data = block.data();
        if (!f.read(dirOffset + itspLength + b * blockLength, data, std::size_t(blockLength)))
            return false;
        if (std::memcmp(data, "PMGI", 4) == 0) {
            index[b] = 1;
            const uchar *at = nullptr, *end = nullptr;
            if (!blockEntries(data, blockLength, 8, at, end))
                return false;
            while (at < end) {
                QByteArray name;
                quint64 below = 0;
                if (!entryName(at, end, name) || !encint(at, end, below) || below >= blocks)
                    return false;
                down[b].push_back(below);
            }
            continue;
        }
        if (std::memcmp(data, "PMGL", 4) != 0)
            continue;
        next[b] = qint32(le(data + 0x10, 4));
        const uchar *at = nullptr, *end = nullptr;
        if (!blockEntries(data, blockLength, 0x14, at, end))
            return false;
        while (at < end) {
            QByteArray name;
            DirEntry e;
            if (!entryName(at, end, name) || !encint(at, end, e.section) || !encint(at, end, e.offset) ||
                !encint(at, end, e.length))
                return false;
            e.found = true;
            if (e.section == 0 && !within(f.size - dataOffset, e.offset, e.length))
                return false;
            if (e.section == 1) {
                if (e.offset + e.length < e.offset)
                    return false;
                compressedEnd = std::max(compressedEnd, e.offset + e.length);
            }
            // chmlib reads these three (looked up without regard to case) as stored bytes while it
            // opens the file: anywhere else, or twice, they are not the file's own
            for (auto [wanted, slot] : {std::pair{kControlData, &control}, std::pair{kResetTable, &reset},
                                        std::pair{kContent, &content}}) {
                if (name.compare(wanted, Qt::CaseInsensitive) != 0)
                    continue;
                if (e.section != 0 || slot->found)
                    return false;
                *slot = e;
            }
        }
    }
    const qint64 head = qint32(le(p + 0x20, 4));
    qint64 root = qint32(le(p + 0x1C, 4));
    if (root <= -1)
        root = head;
    quint64 steps = 0;
    for (qint64 b = head; b != -1; b = next[std::size_t(b)])
        if (b < 0 || quint64(b) >= blocks || next[std::size_t(b)] == -2 || ++steps > blocks)
            return false;
    if (root >= qint64(blocks))
        return false;
    // the index blocks below the root, depth first: a block met again on the way down is a loop
    std::vector<int> state(blocks, 0);  // 1: on the way down, 2: done
    std::vector<std::pair<quint64, std::size_t>> path;
    if (root >= 0 && index[std::size_t(root)]) {
        path.emplace_back(quint64(root), 0);
        state[std::size_t(root)] = 1;
    }
    while (!path.empty()) {
        auto& [b, i] = path.back();
        if (i == down[b].size()) {
            state[b] = 2;
            path.pop_back();
            continue;
        }
        const quint64 c = down[b][i++];
        if (!index[c] || state[c] == 2)
            continue;
        if (state[c] == 1)
            return false;
        state[c] = 1;
        path.emplace_back(c, 0);
    }
    // without all three chmlib reads no compressed object
    if (!control.found || !reset.found || !content.found)
        return true;
    return soundControlData(f, dataOffset + control.offset, control.length) &&
           soundResetTable(f, dataOffset + reset.offset, reset.length, content.length, compressedEnd);
}

}  // namespace

CChmFile::CChmFile(const std::filesystem::path& file)
{
    open(file);
}

CChmFile::~CChmFile()
{
    close();
}

CChmFile::CChmFile(CChmFile&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

CChmFile& CChmFile::operator=(CChmFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

bool CChmFile::open(const std::filesystem::path& file)
{
    close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || !soundStructure(file))
        return false;
    m_handle = chm_open(file.c_str());
    return m_handle != nullptr;
}

void CChmFile::close()
{
    if (m_handle) {
        chm_close(m_handle);
        m_handle = nullptr;
    }
}

bool CChmFile::contains(const QString& objectPath) const
{
    chmUnitInfo ui;
    return resolve(m_handle, objectPath, ui);
}

std::optional<QByteArray> CChmFile::read(const QString& objectPath) const
{
    chmUnitInfo ui;
    if (!resolve(m_handle, objectPath, ui))
        return std::nullopt;
    if (ui.length > LONGUINT64(kMaxObjectSize))
        return std::nullopt;
    QByteArray bytes(qsizetype(ui.length), Qt::Uninitialized);
    LONGUINT64 done = 0;
    while (done < ui.length) {
        const LONGINT64 got = chm_retrieve_object(
            m_handle, &ui, reinterpret_cast<unsigned char*>(bytes.data()) + done, done,
            LONGINT64(ui.length - done));
        if (got <= 0)
            return std::nullopt;
        done += LONGUINT64(got);
    }
    return bytes;
}

QStringList CChmFile::objects() const
{
    QStringList all;
    if (m_handle)
        chm_enumerate(m_handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collectObject, &all);
    return all;
}

// ---- the child-process reader ----

namespace {

// What the child sends: one status byte, the length as 8 bytes, then the bytes.
constexpr std::size_t kHeaderSize = 9;

// The sanitizers reserve terabytes of address space up front: a limit on it would stop them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space the child has mapped already (the program it was forked from); 0 when unknown.
std::size_t mappedBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    std::size_t pages = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + std::size_t(text[i] - '0');
    return pages * std::size_t(::sysconf(_SC_PAGESIZE));
}

// Gives back the address space the program reserved but never made usable (anonymous mappings
// without any access): the reserves of its other threads' malloc arenas above all, into which
// malloc grows by changing their access, not by mapping more, so that a bound on the address space
// would not hold them. In the child only its own thread runs: nothing else would use them.
void releaseReservedSpace()
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string maps;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        maps.append(chunk, std::size_t(n));
    }
    ::close(fd);
    // "start-end perms offset dev inode [path]": no access, private, no file, no name
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> reserved;
    std::size_t at = 0;
    while (at < maps.size()) {
        std::size_t end = maps.find('\n', at);
        if (end == std::string::npos)
            end = maps.size();
        const std::string line = maps.substr(at, end - at);
        at = end + 1;
        char perms[5] = {};
        unsigned long long from = 0, to = 0, offset = 0, inode = 0;
        unsigned major = 0, minor = 0;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %4s %llx %x:%x %llu %n", &from, &to, perms, &offset, &major, &minor,
                        &inode, &consumed) < 7)
            continue;
        const bool named = consumed > 0 && std::size_t(consumed) < line.size();
        if (std::strcmp(perms, "---p") == 0 && inode == 0 && !named)
            reserved.emplace_back(std::uintptr_t(from), std::uintptr_t(to));
    }
    for (const auto& [from, to] : reserved)
        ::munmap(reinterpret_cast<void*>(from), to - from);
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

[[noreturn]] void childRead(int fd, const std::filesystem::path& file, const QString& objectPath, int timeLimitMs,
                            std::size_t memoryLimit)
{
    // A crash here is the child's own: no crash report of the program, no handler of a test tool.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE})
        ::signal(sig, SIG_DFL);
    const rlim_t seconds = rlim_t(timeLimitMs / 1000 + 1);
    const rlimit cpu{seconds, seconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // a damaged file can make chmlib ask for gigabytes: beyond what the program had mapped, the
    // child gets room for one object at the cap and chmlib's buffers, and an allocation past that fails
    // (beyond what it can use: address space reserved for the other threads is given back first)
    if (!kSanitized) {
        releaseReservedSpace();
        const std::size_t mapped = mappedBytes();
        if (mapped > 0) {
            const rlimit space{rlim_t(mapped + memoryLimit), rlim_t(mapped + memoryLimit)};
            ::setrlimit(RLIMIT_AS, &space);
        }
    }

    // nothing may leave the child but through _exit: an exception (an allocation refused under
    // the limit) would otherwise unwind into the copy of the caller and run on as the program
    bool sent = false;
    try {
        const HelpObject read = readHelpObjectHere(file, objectPath);
        const QByteArray& bytes = read.bytes;
        char header[kHeaderSize];
        header[0] = char(read.status);
        const quint64 length = quint64(bytes.size());
        for (int i = 0; i < 8; ++i)
            header[1 + i] = char((length >> (8 * i)) & 0xFF);
        sent = writeAll(fd, header, sizeof header) && writeAll(fd, bytes.constData(), std::size_t(bytes.size()));
    } catch (...) {
        sent = false;
    }
    ::_exit(sent ? 0 : 1);
}

std::string& readerProgram()
{
    static std::string program;
    return program;
}

constexpr char kReaderArgument[] = "--vez-help-reader";

// The child as a fresh process image: nothing of its parent's hooks comes along. Its own error
// reports go nowhere; the parent judges it by what it sends and how it ends.
[[noreturn]] void execReader(int fd, const std::filesystem::path& file, const QString& objectPath, int timeLimitMs,
                             std::size_t memoryLimit)
{
    ::fcntl(fd, F_SETFD, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0)
        ::dup2(null, STDERR_FILENO);
    const std::string args[] = {readerProgram(), kReaderArgument, std::to_string(fd), std::to_string(timeLimitMs),
                                std::to_string(memoryLimit), file.string(), objectPath.toStdString()};
    char* argv[std::size(args) + 1] = {};
    for (std::size_t i = 0; i < std::size(args); ++i)
        argv[i] = const_cast<char*>(args[i].c_str());
    ::execv(argv[0], argv);
    ::_exit(127);
}

}  // namespace

HelpObject readHelpObjectHere(const std::filesystem::path& file, const QString& objectPath)
{
    HelpObject result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        result.status = HelpObject::NoFile;
        return result;
    }
    CChmFile chm;
    if (!chm.open(file))
        return result;
    if (!chm.contains(objectPath)) {
        result.status = HelpObject::NoObject;
    } else if (auto read = chm.read(objectPath)) {
        result.status = HelpObject::Read;
        result.bytes = std::move(*read);
    }
    return result;
}

void setHelpReaderProgram(const std::string& program)
{
    readerProgram() = program;
}

bool runHelpReaderChild(int argc, char** argv)
{
    if (argc != 7 || std::strcmp(argv[1], kReaderArgument) != 0)
        return false;
    childRead(std::atoi(argv[2]), argv[5], QString::fromStdString(argv[6]), std::atoi(argv[3]),
              std::size_t(std::strtoull(argv[4], nullptr, 10)));
}

HelpObject readHelpObject(const std::filesystem::path& file, const QString& objectPath, int timeLimitMs,
                          std::size_t memoryLimit)
{
    HelpObject result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        if (!readerProgram().empty())
            execReader(fds[1], file, objectPath, timeLimitMs, memoryLimit);
        childRead(fds[1], file, objectPath, timeLimitMs, memoryLimit);
    }
    ::close(fds[1]);

    QByteArray received;
    const qsizetype cap = qsizetype(kHeaderSize) + qsizetype(CChmFile::kMaxObjectSize);
    QElapsedTimer clock;
    clock.start();
    bool complete = false;
    bool overrun = false;
    char buf[65536];
    while (!complete && !overrun) {
        const qint64 left = timeLimitMs - clock.elapsed();
        if (left <= 0) {
            overrun = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            overrun = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = true;  // the child closed its end
            break;
        }
        received.append(buf, qsizetype(n));
        overrun = received.size() > cap;
    }
    ::close(fds[0]);
    if (overrun)
        ::kill(child, SIGKILL);
    int wstatus = 0;
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (overrun || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0 || received.size() < qsizetype(kHeaderSize))
        return result;

    quint64 length = 0;
    for (int i = 0; i < 8; ++i)
        length |= quint64(uchar(received[1 + i])) << (8 * i);
    const int status = received[0];
    if (status < HelpObject::Read || status > HelpObject::Damaged ||
        length != quint64(received.size()) - kHeaderSize)
        return result;
    result.status = HelpObject::Status(status);
    result.bytes = received.mid(qsizetype(kHeaderSize));
    return result;
}
