#pragma once

// The error log "vez.err" in the program folder: the standard error stream of the process is the
// log file itself (file descriptor 2), so every "Error: " line of the data model, of the C and C++
// streams and of the crash handler lands there. Writes always go to the file's end, so a second
// instance that appends a line cannot be overwritten by the running one.

#include <filesystem>

inline constexpr char kErrorLogName[] = "vez.err";

enum class ErrorLogMode {
    Truncate,  // the instance that runs: a new log at every start
    Append,    // a second instance: adds its line, keeps the running instance's log
};

// Points standard error at the folder's "vez.err". False, with standard error unchanged, when the
// file cannot be opened.
bool openErrorLog(const std::filesystem::path& programFolder, ErrorLogMode mode = ErrorLogMode::Truncate);

// Puts standard error back as it was before the first openErrorLog.
void closeErrorLog();
