/*
 * Formats each trace line in a fixed stack buffer and appends it to the log, opening, flushing and
 * closing the file on every call. The path comes from traceLogPath, which prefers one set through
 * setTraceLogPath over the program folder's default.
 */
#include "platform/core/TraceLog.h"

#include "platform/core/ProgramFolder.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::size_t kLineBuffer = 1024;

std::filesystem::path& overridePath()
{
    static std::filesystem::path path;
    return path;
}

}  // namespace

std::filesystem::path traceLogPath()
{
    if (!overridePath().empty())
        return overridePath();
    return std::filesystem::path(getExeFolder() + "tracelog.txt");
}

void setTraceLogPath(const std::filesystem::path& path)
{
    overridePath() = path;
}

void traceLog(const char* file, unsigned line, const char* function, const char* format, ...)
{
    char buffer[kLineBuffer];
    const int header = std::snprintf(buffer, sizeof buffer, "%s,%u -(%s): ", file ? file : "", line,
                                     function ? function : "");
    // The header must leave room for at least one text byte and the terminating zero; a 1023-byte
    // header writes nothing.
    if (header < 0 || static_cast<std::size_t>(header) > kLineBuffer - 2)
        return;
    std::size_t length = static_cast<std::size_t>(header);
    if (format) {
        va_list args;
        va_start(args, format);
        const int text = std::vsnprintf(buffer + length, kLineBuffer - length, format, args);
        va_end(args);
        if (text > 0) {
            // vsnprintf cut the text to what fits before the terminating zero
            const std::size_t room = kLineBuffer - 1 - length;
            // vsnprintf returns the untruncated length, so it is clamped: with a 20-byte header
            // and 2000 bytes of text, room is 1003 and length becomes 1023.
            length += static_cast<std::size_t>(text) < room ? static_cast<std::size_t>(text) : room;
        }
    }
    std::FILE* out = std::fopen(traceLogPath().c_str(), "ab");
    if (!out)
        return;
    std::fwrite(buffer, 1, length, out);
    std::fputc('\n', out);
    std::fflush(out);
    std::fclose(out);
}
