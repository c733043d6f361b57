#pragma once

// Crash reports. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes a report beside
// the program: signal, code, address, backtrace and the memory map, in a file readable by its owner
// alone and named as crash dumps have always been named ("vez_5.4.38_yymmdd_hhmmss_n.dmp"). The
// handler runs once, puts the previous actions back first, writes "SystemError !" and the report's
// name to the error log, leaves a marker so that the next start can tell the user, and raises the
// signal again: the process still dies by it. It only does async-signal-safe work (no allocation,
// no locks, no stdio), on an alternate stack so that a stack overflow is reported too: the
// installing thread gets one here, every other thread of the program takes its own first thing
// (giveThreadAltStack, or a body wrapped by withAltStack).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

inline constexpr char kCrashMarkerName[] = "vez.crash";

// Installs the handler; reports go to dumpFolder, named after programName (the executable's name
// without extension). False, and nothing changes, when it is installed already.
bool installCrashHandler(const std::string& dumpFolder, const std::string& programName);

// Gives the calling thread an alternate signal stack of its own unless it has one (freed when the
// thread ends). False when none could be set up.
bool giveThreadAltStack();

// A thread body that first takes its alternate stack.
template <class F>
auto withAltStack(F body)
{
    return [body = std::move(body)]() mutable {
        giveThreadAltStack();
        body();
    };
}

// The report's path for a local time (seconds since 1970 in local time, that is UTC plus the zone's
// offset) and a counter value: folder, "/", program name, "_5.4.38_", yymmdd, "_", hhmmss, "_",
// counter, ".dmp".
std::string makeDumpFileName(const std::string& folder, const std::string& programName,
                             std::int64_t localSeconds, int counter);
// The same into a buffer, usable inside a signal handler. Returns the length written (without the
// terminating zero), 0 when it does not fit.
std::size_t formatDumpFileName(char* out, std::size_t size, const char* folder, const char* programName,
                               std::int64_t localSeconds, int counter);

// The report named by the marker a crash left in the folder, and the marker removed, so the next
// start shows "SystemError !" once. nullopt when there was no crash.
std::optional<std::string> takeCrashNotice(const std::string& dumpFolder);
