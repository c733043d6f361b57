#pragma once

// Reader and writer of the program's settings file, with the rules such files have always had:
// sections and keys match without regard to case (1251 case tables), the first match wins,
// blanks around keys and values and one pair of enclosing quotes are dropped, lines starting
// with ";" are comments, a line without "=" is no key. Text bytes are kept as they are (1251).
//
// Every read parses the file anew; a write changes only its own key and replaces the file in one
// step (temporary file and rename), so a crash never leaves half a file. A new file is created
// readable by its owner alone; a rewrite keeps the mode, except that a file holding the database
// password (DBServer/Password) becomes its owner's alone.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::filesystem::path path) : m_path(std::move(path)) {}
    virtual ~IniFile() = default;

    void setFileName(const std::filesystem::path& path) { m_path = path; }
    const std::filesystem::path& fileName() const { return m_path; }

    // The key's value; the default when the key is missing. Empty text (a key present with an empty
    // value, or an empty default) gives nullopt.
    std::optional<std::string> getString(std::string_view section, std::string_view key,
                                         std::string_view def) const;
    // The value's leading number (blanks, sign, digits; anything else reads 0, out of range is
    // clamped); an empty or missing value converts the default the same way.
    int getInt(std::string_view section, std::string_view key, std::string_view def) const;
    // True for "true" or "1" in any case; an empty value is false; a missing key gives true only
    // when the default is "true" (any case).
    bool getBool(std::string_view section, std::string_view key, std::string_view def) const;

    // Write one key, creating file, section and key as needed. False when the text cannot be a
    // section, key or value of one line (line breaks, "]" in a section, "=" in a key) or the file
    // cannot be written; the file is then unchanged.
    bool setString(std::string_view section, std::string_view key, std::string_view value);
    bool setInt(std::string_view section, std::string_view key, int value);
    bool setBool(std::string_view section, std::string_view key, bool value);

private:
    std::filesystem::path m_path;
};

// The leading number of a text as the C library's atoi reads it, clamped to int.
int iniTextToInt(std::string_view text);
