#pragma once

// The trace log "tracelog.txt" in the program folder: one line per call, headed by the source
// file, the line and the function.

#include <filesystem>

// Appends "file,line -(function): " and the formatted text as one line of at most 1023 bytes
// before its line end. A header longer than 1022 bytes, or a file that cannot be opened, writes
// nothing.
void traceLog(const char* file, unsigned line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The log's file: the program folder's "tracelog.txt" unless a test points it elsewhere
// (an empty path puts the default back).
std::filesystem::path traceLogPath();
void setTraceLogPath(const std::filesystem::path& path);
