/*
 * Checks at start that the program's installed files are present. It reads a list file in the
 * program folder and finds each listed name in that folder or any subfolder below it. Only the
 * last part of a name may hold wildcards. The first missing item goes to the reporter, or to
 * stderr when none is given, and the check stops there.
 */
#include "shell/InstallCheck.h"

#include "platform/core/Globals.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void reportMissing(const MissingComponentReporter& report, const std::string& name)
{
    if (report)
        report(name);
    else
        std::cerr << "Missing component: " << name << '\n';
}

// The trailing slash lets names be joined by plain concatenation; an empty path stays empty, which
// leaves names relative to the current directory.
std::string folderText(const fs::path& folder)
{
    std::string text = folder.string();
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

bool hasWildcard(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

// "*" matches any run of characters, "?" one character; everything else itself, case kept.
bool wildcardMatch(const std::string& pattern, const std::string& name)
{
    // Matching backtracks to the last '*': for pattern "a*c" against "abbc", the star first takes
    // nothing, 'c' fails on 'b' twice, and starN advances until 'c' meets the final 'c'.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The name in this folder alone.
bool matchInFolder(const std::string& folder, const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // The folder part of a name is appended literally, so wildcards are honoured only after the
    // last slash.
    const std::string base = slash == std::string::npos ? folder : folder + name.substr(0, slash + 1);
    // A name ending in '/' never matches.
    if (last.empty())
        return false;
    std::error_code ec;
    if (!hasWildcard(last))
        return fs::exists(base + last, ec);
    // A folder that cannot be opened sets ec and counts as no match.
    fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (wildcardMatch(last, it->path().filename().string()))
            return true;
    return false;
}

} // namespace

bool checkFileInTree(const fs::path& folder, const std::string& name)
{
    const std::string base = folderText(folder);
    if (matchInFolder(base, name))
        return true;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        // Symlinked folders are skipped, so links cannot cause loops, and entries whose type
        // cannot be read are skipped as well.
        if (it->is_symlink(typeEc) || !it->is_directory(typeEc))
            continue;
        if (checkFileInTree(it->path(), name))
            return true;
    }
    return false;
}

bool checkInstalledFiles(const fs::path& programFolder, const MissingComponentReporter& report)
{
    const std::string folder = folderText(programFolder);
    const std::string listPath = folder + kInstallListName;
    std::ifstream list(listPath, std::ios::binary);
    std::error_code ec;
    // A missing list, or a folder with the list's name, is reported by its full path.
    if (!list || fs::is_directory(listPath, ec)) {
        reportMissing(report, listPath);
        return false;
    }
    appGlobals().installCheckFolder = folder;
    if (list.peek() == std::ifstream::traits_type::eof())
        return false;  // an empty list ends the start without a word

    std::string line;
    while (std::getline(list, line)) {
        // Strips the carriage return from lists saved with CRLF line endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string name = line;
        // Backslashes become slashes for matching, but the report quotes the line as it was
        // written.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!checkFileInTree(folder, name)) {
            reportMissing(report, line);
            return false;
        }
    }
    return true;
}

bool checkFilesPresent(const fs::path& programFolder, const std::vector<std::string>& names,
                       const MissingComponentReporter& report)
{
    const std::string folder = folderText(programFolder);
    for (const std::string& name : names) {
        // Unlike the list, these names are looked up only in the program folder itself, with no
        // wildcards and no search of subfolders.
        const std::string path = folder + name;
        std::ifstream file(path, std::ios::binary);
        std::error_code ec;
        if (!file || fs::is_directory(path, ec)) {
            reportMissing(report, path);
            return false;
        }
    }
    return true;
}
