#pragma once

// Reads one value of an ini file ("[section]" lines and "key=value" lines).

#include <filesystem>
#include <string>

// The value of key in section: section and key names match without regard to ASCII case, the
// first match in the file wins, blanks around the value and one pair of enclosing quotes are
// stripped, nothing is unescaped, bytes stay as they are (1251). The default when the file,
// section or key is missing. Cut to 5095 bytes.
std::string readIniString(const std::filesystem::path& iniPath, const std::string& section,
                          const std::string& key, const std::string& defaultValue);
