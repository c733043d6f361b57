#include "platform/qt/ChmFile.h"

#include <chm_lib.h>

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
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
    if (!std::filesystem::is_regular_file(file, ec))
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
    if (!kSanitized) {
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
        HelpObject::Status status = HelpObject::Damaged;
        QByteArray bytes;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            status = HelpObject::NoFile;
        } else {
            CChmFile chm;
            if (chm.open(file)) {
                if (!chm.contains(objectPath)) {
                    status = HelpObject::NoObject;
                } else if (auto read = chm.read(objectPath)) {
                    status = HelpObject::Read;
                    bytes = std::move(*read);
                }
            }
        }
        char header[kHeaderSize];
        header[0] = char(status);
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
