/*
 * Scans the file line by line for the first key of a matching section; every return, the default
 * included, passes through cut, so no result exceeds 5095 bytes. Blank and ';' lines are skipped
 * first, and each header re-decides inSection, so a later section with the same name is searched
 * as well.
 */
#include "platform/core/IniRead.h"

#include "platform/core/Cp1251.h"

#include <fstream>
#include <string_view>

namespace {

constexpr std::size_t kValueLimit = 5095;

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Lengths are compared first, so names of different sizes fail without being upper-cased.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && asciiToUpper(a) == asciiToUpper(b);
}

std::string cut(std::string value)
{
    if (value.size() > kValueLimit)
        value.resize(kValueLimit);
    return value;
}

}  // namespace

std::string readIniString(const std::filesystem::path& iniPath, const std::string& section,
                          const std::string& key, const std::string& defaultValue)
{
    // Opened binary so a CR before each line feed reaches trimmed, which strips it.
    std::ifstream in(iniPath, std::ios::binary);
    if (!in)
        return cut(defaultValue);
    const std::string_view wantedSection = trimmed(section);
    const std::string_view wantedKey = trimmed(key);
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            // For "[Main]" close is 5 and the name is the 4 bytes after '['; a header with no ']'
            // takes the rest of the line.
            const std::string_view name = text.substr(1, close == std::string_view::npos ? text.size() - 1 : close - 1);
            inSection = sameName(trimmed(name), wantedSection);
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos || !sameName(trimmed(text.substr(0, eq)), wantedKey))
            continue;
        std::string_view value = trimmed(text.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return cut(std::string(value));
    }
    return cut(defaultValue);
}
