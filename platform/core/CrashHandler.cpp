/*
 * Writes a crash report when the process dies by a fault or abort signal, using only calls that
 * are allowed inside a signal handler. installCrashHandler must run first: it copies the folder
 * and program name into fixed buffers, records the zone offset, loads the unwinder, and sets an
 * alternate stack and the handler for the five signals. On a signal, crashHandler lets a single
 * thread write a uniquely named .dmp report (header, backtrace, memory maps) and a marker file
 * that names it, then lets the previous action end the process. takeCrashNotice reads and removes
 * that marker on a later start.
 */
#include "platform/core/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kVersion[] = {5, 4, 38};

// The actions in place before install, one per kSignals entry; they are put back before reporting,
// so a second fault takes the old route.
struct sigaction g_previous[kSignalCount];
std::atomic<bool> g_installed{false};
// Set by the first thread to enter the handler; g_reported tells later threads that its report is
// done.
std::atomic<bool> g_entered{false};
std::atomic<bool> g_reported{false};
// Goes into each dump name, so names made within the same second still differ.
std::atomic<int> g_counter{0};
// Seconds east of UTC, fixed at install; the handler adds it to time() to get local time.
long g_utcOffset = 0;
char g_folder[4096];
char g_program[256];
// The installing thread's alternate stack, so the handler can still run when a fault comes from an
// exhausted stack.
alignas(16) char g_altStack[256 * 1024];

// A small text builder over a fixed buffer; everything it does is safe inside a signal handler.
class Text {
public:
    Text(char* buf, std::size_t size) : m_buf(buf), m_size(size) {}
    Text& add(const char* s)
    {
        while (*s)
            put(*s++);
        return *this;
    }
    Text& num(std::int64_t v, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        // Negating through unsigned keeps the most negative int64 in range. Example: num(7, 2)
        // gives "07" and num(-42) gives "-42".
        std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        while (n < minDigits)
            digits[n++] = '0';
        if (negative)
            put('-');
        while (n > 0)
            put(digits[--n]);
        return *this;
    }
    Text& hex(std::uintptr_t v)
    {
        add("0x");
        // Writes every nibble, so a 64-bit value always gives 16 hex digits after "0x".
        for (int shift = static_cast<int>(sizeof v * 8) - 4; shift >= 0; shift -= 4)
            put("0123456789abcdef"[(v >> shift) & 15]);
        return *this;
    }
    // False once any character has been dropped for lack of room.
    bool ok() const { return !m_overflow; }
    std::size_t length() const { return m_len; }
    const char* c_str()
    {
        // put always leaves the last byte free, so the terminator lands right after the text.
        m_buf[m_len < m_size ? m_len : m_size - 1] = '\0';
        return m_buf;
    }

private:
    void put(char c)
    {
        if (m_len + 1 < m_size)
            m_buf[m_len++] = c;
        else
            m_overflow = true;
    }
    char* m_buf;
    std::size_t m_size;
    std::size_t m_len = 0;
    bool m_overflow = false;
};

void writeAll(int fd, const char* data, std::size_t len)
{
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        // A write interrupted by a signal is retried; any other error, or a zero-length write,
        // gives up silently, since nothing can be reported from here.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

void writeText(int fd, const char* s)
{
    writeAll(fd, s, std::strlen(s));
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    // Shifts the epoch so that each year starts on 1 March and the leap day falls at its end; eras
    // are 400-year cycles of 146097 days. Example: z=0 gives doe 135080, yoe 369, doy 306 and mp
    // 10, which is 1 January 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February, which belong to the next
    // civil year.
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void restorePrevious()
{
    // With the previous actions back in place, a new fault or the re-raised signal goes to them
    // and not to this handler.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

void copyFile(const char* from, int to)
{
    const int fd = ::open(from, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(to, buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

void writeReport(int sig, const siginfo_t* info)
{
    char path[sizeof g_folder + sizeof g_program + 64];
    int fd = -1;
    // O_EXCL never overwrites an existing file: a taken name bumps the counter and tries again, up
    // to 16 times. Any other open error, or a name that does not fit, ends the search.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const int counter = g_counter.fetch_add(1) + 1;
        const std::int64_t local = static_cast<std::int64_t>(::time(nullptr)) + g_utcOffset;
        if (formatDumpFileName(path, sizeof path, g_folder, g_program, local, counter) == 0)
            break;
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }

    writeText(STDERR_FILENO, "SystemError !\n");
    writeText(STDERR_FILENO, fd >= 0 ? path : "(no crash report written)");
    writeText(STDERR_FILENO, "\n");
    if (fd < 0)
        return;

    // The header goes through a 256-byte buffer; text that does not fit is cut off, and only what
    // fit is written.
    char line[256];

    Text text(line, sizeof line);
    text.add(g_program).add(" ").num(kVersion[0]).add(".").num(kVersion[1]).add(".").num(kVersion[2]);
    text.add("\nsignal ").num(sig).add(" (").add(signalName(sig)).add("), code ");
    text.num(info ? info->si_code : 0).add(", address ");
    text.hex(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr)).add("\n\nbacktrace:\n");
    writeAll(fd, line, text.length());
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    writeText(fd, "\nmaps:\n");
    // The memory map lets the backtrace's addresses be matched to the loaded libraries.
    copyFile("/proc/self/maps", fd);
    ::fsync(fd);
    ::close(fd);

    // The marker in the dump folder holds the report's path for takeCrashNotice; if the path is
    // too long for this buffer, no marker is written.
    char marker[sizeof g_folder + 32];
    Text markerPath(marker, sizeof marker);
    markerPath.add(g_folder).add(kCrashMarkerName);
    if (!markerPath.ok())
        return;
    const int m = ::open(markerPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (m >= 0) {
        writeText(m, path);
        writeText(m, "\n");
        ::close(m);
    }
}

void crashHandler(int sig, siginfo_t* info, void*)
{
    // errno is saved and restored, so the interrupted code sees it unchanged if the handler
    // returns.
    const int savedErrno = errno;
    // Only the first thread to arrive writes a report; the others wait up to 1000 pauses of 10 ms,
    // about 10 seconds, for it to finish.
    if (g_entered.exchange(true)) {
        // Another thread is writing its report: let it finish, then die by our own signal.
        const timespec pause{0, 10 * 1000 * 1000};
        for (int i = 0; i < 1000 && !g_reported.load(); ++i)
            ::nanosleep(&pause, nullptr);
        restorePrevious();
        ::raise(sig);
        errno = savedErrno;
        return;
    }
    // Back first: a fault while reporting then ends the process instead of coming here again.
    restorePrevious();
    writeReport(sig, info);
    g_reported.store(true);
    // The signal is blocked while we run; it is delivered with the previous action on return.
    // A fault repeats its instruction anyway; a raised one (abort) would not without this.
    ::raise(sig);
    errno = savedErrno;
}

bool copyTo(char* out, std::size_t size, const std::string& text)
{
    // Needs room for the terminator, so a 4096-byte buffer takes at most 4095 characters.
    if (text.size() + 1 > size)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

std::size_t formatDumpFileName(char* out, std::size_t size, const char* folder, const char* programName,
                               std::int64_t localSeconds, int counter)
{
    if (size == 0)
        return 0;
    // Negative times are floored toward earlier days: -1 gives days -1 and secs 86399, which is
    // 23:59:59 on 31 December 1969.
    std::int64_t days = localSeconds / 86400;
    std::int64_t secs = localSeconds % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);

    Text text(out, size);
    text.add(folder);
    const std::size_t folderLen = std::strlen(folder);
    if (folderLen > 0 && folder[folderLen - 1] != '/')
        text.add("/");
    text.add(programName).add("_");
    text.num(kVersion[0]).add(".").num(kVersion[1]).add(".").num(kVersion[2]).add("_");
    // The two-digit year stays in 0..99 even for negative years, and each field is zero-padded.
    // Example: folder "/tmp", program "app", time 0 and counter 3 give
    // "/tmp/app_5.4.38_700101_000000_3.dmp".
    text.num((year % 100 + 100) % 100, 2).num(month, 2).num(day, 2).add("_");
    text.num(secs / 3600, 2).num(secs / 60 % 60, 2).num(secs % 60, 2).add("_");
    text.num(counter).add(".dmp");
    // A name that does not fit gives an empty string and 0, never a cut-off path.
    if (!text.ok()) {
        out[0] = '\0';
        return 0;
    }
    text.c_str();
    return text.length();
}

std::string makeDumpFileName(const std::string& folder, const std::string& programName,
                             std::int64_t localSeconds, int counter)
{
    // 64 bytes beyond the two strings leave room for the separators, version, date, time, counter
    // and suffix; if the name still does not fit, the result is empty.
    std::string out(folder.size() + programName.size() + 64, '\0');
    const std::size_t len =
        formatDumpFileName(out.data(), out.size(), folder.c_str(), programName.c_str(), localSeconds, counter);
    out.resize(len);
    return out;
}

bool installCrashHandler(const std::string& dumpFolder, const std::string& programName)
{
    // Only the first call installs; any later call returns false and changes nothing.
    if (g_installed.exchange(true))
        return false;
    std::string folder = dumpFolder;
    // The trailing slash is added here so the handler can join the folder and the marker name by
    // plain appending.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!copyTo(g_folder, sizeof g_folder, folder) || !copyTo(g_program, sizeof g_program, programName)) {
        // Cleared again, so a later call with shorter names can still install.
        g_installed.store(false);
        return false;
    }

    // The zone's offset now; the handler cannot ask for it safely.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        g_utcOffset = local.tm_gmtoff;

    // The first call loads the unwinder; inside the handler it could not load it safely.
    void* frames[4];
    ::backtrace(frames, 4);

    // An alternate stack covers only the calling thread; other threads need giveThreadAltStack.
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = crashHandler;
    // SA_ONSTACK runs the handler on the alternate stack; without SA_NODEFER, the signal stays
    // blocked while the handler runs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    return true;
}

namespace {

// A thread's own alternate stack, given back when the thread ends.
struct ThreadAltStack {
    void* memory = nullptr;
    std::size_t size = 0;
    ~ThreadAltStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, size);
    }
};

}  // namespace

bool giveThreadAltStack()
{
    stack_t current{};
    // A thread that already has an enabled alternate stack keeps it.
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true;
    // thread_local, so its destructor disables and unmaps the stack when this thread ends.
    thread_local ThreadAltStack holder;
    const std::size_t size = sizeof g_altStack;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, size);
        return false;
    }
    holder.memory = memory;
    holder.size = size;
    return true;
}

std::optional<std::string> takeCrashNotice(const std::string& dumpFolder)
{
    std::string marker = dumpFolder;
    if (!marker.empty() && marker.back() != '/')
        marker += '/';
    marker += kCrashMarkerName;
    const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buf[512];
    ssize_t n;
    // Reads until end of file or an error; the marker is then removed, so each crash is reported
    // only once.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    ::unlink(marker.c_str());
    // Drops the line end that the handler wrote after the path.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
