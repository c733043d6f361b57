#pragma once

// The installation check: every name of the list "files.txt" in the program folder must be found
// somewhere below that folder before the program starts; and the check that named program files
// can be opened (before a database export).
//
// List lines: one file name or pattern ("*" any run of characters, "?" one character), matched
// with regard to case; a name may start with subfolders ("Languages/vezrus.lng", "\" read as "/"),
// which are then looked for below every folder of the tree. Empty lines are skipped, a CR before
// the line end is dropped. Folder links are not followed, so a link loop cannot trap the search.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Tells the user of a missing component (the missing-components message); the start-up installs
// the message box. Without one the name goes to the error log.
using MissingComponentReporter = std::function<void(const std::string& name)>;

inline constexpr char kInstallListName[] = "files.txt";

// False, after reporting the list's path, when the list cannot be read; false without a report
// when it is empty; false after reporting the first line found nowhere; otherwise true.
// Keeps the program folder in appGlobals().installCheckFolder.
bool checkInstalledFiles(const std::filesystem::path& programFolder, const MissingComponentReporter& report = {});

// True when the name (or pattern) matches in the folder or in any folder below it.
bool checkFileInTree(const std::filesystem::path& folder, const std::string& name);

// True when every named file of the program folder opens for reading; at the first that does not,
// reports its full path and returns false.
bool checkFilesPresent(const std::filesystem::path& programFolder, const std::vector<std::string>& names,
                       const MissingComponentReporter& report = {});
