/*
 * Points file descriptor 2 at the log with dup2, keeping one duplicate of the earlier standard
 * error so closeErrorLog can put it back.
 */
#include "shell/ErrorLog.h"

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_savedStderr = -1;

void flushStreams()
{
    std::cerr.flush();
    std::clog.flush();
    std::fflush(stderr);
}

} // namespace

bool openErrorLog(const std::filesystem::path& programFolder, ErrorLogMode mode)
{
    const std::filesystem::path path = programFolder / kErrorLogName;
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    if (mode == ErrorLogMode::Truncate)
        flags |= O_TRUNC;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return false;
    flushStreams();
    // Saved only on the first call, so after several opens the restore still returns the standard
    // error from before any log.
    if (g_savedStderr < 0)
        g_savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const bool ok = ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    return ok;
}

void closeErrorLog()
{
    if (g_savedStderr < 0)
        return;
    // Flushed first, so buffered text lands in the log rather than in the restored stream.
    flushStreams();
    ::dup2(g_savedStderr, STDERR_FILENO);
    ::close(g_savedStderr);
    g_savedStderr = -1;
}
