/*
 * Reads and writes single keys of a settings file, parsing the whole text anew on every call. find
 * walks the lines once, giving the span of the first matching key's value and the offset where a
 * new key would go in the first matching section. getString cuts and unquotes that span. setString
 * splices text at those offsets and hands the result to replaceFile, which writes a temporary file
 * beside the target and renames it over.
 */
#include "platform/core/IniFile.h"
#include "platform/core/TextFormat.h"

#include "platform/core/Cp1251.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// One line of the file as byte offsets into the text.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;  // before the line break (and before a CR of CRLF)
    std::size_t next = 0; // start of the following line
};

// Where a key lives: its line, and the span of its value (blanks excluded, quotes included).
struct KeyPlace {
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// What a look-up found in the text.
struct Lookup {
    std::optional<KeyPlace> key;
    bool sectionFound = false;
    std::size_t insertAt = 0;  // after the last non-blank line of the first matching section
};

// The file's bytes; nullopt when it cannot be read (missing, a folder, no permission).
std::optional<std::string> readWhole(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// For the text a, CR, LF, b at position 0, the break is at 2, so next is 3 and end falls from 2 to
// 1 before the CR; a last line with no break ends at the text's size.
Line lineAt(const std::string& text, std::size_t pos)
{
    Line l;
    l.begin = pos;
    const std::size_t nl = text.find('\n', pos);
    l.next = nl == std::string::npos ? text.size() : nl + 1;
    l.end = nl == std::string::npos ? text.size() : nl;
    if (l.end > l.begin && text[l.end - 1] == '\r')
        --l.end;
    return l;
}

// Section name of a header line, or nullopt when the line is no header.
std::optional<std::string_view> sectionName(std::string_view line)
{
    // A header without ']' takes the rest of the line, and text after ']' is ignored: both "[Main"
    // and "[Main] x" give Main.
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    if (close != std::string_view::npos)
        line = line.substr(0, close);
    return trim(line);
}

// Every header re-decides inSection, so a later section with the same name is searched for the key
// too, while insertAt only points into the first one; after the first hit the scan goes on only to
// move insertAt.
Lookup find(const std::string& text, std::string_view section, std::string_view key)
{
    Lookup result;
    bool inSection = false;
    bool firstSectionDone = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Line l = lineAt(text, pos);
        pos = l.next;
        const std::string_view raw(text.data() + l.begin, l.end - l.begin);
        if (const auto name = sectionName(raw)) {
            if (inSection)
                firstSectionDone = true;
            inSection = cp1251EqualNoCase(*name, section);
            if (inSection && !firstSectionDone) {
                result.sectionFound = true;
                result.insertAt = l.next;
            }
            continue;
        }
        if (!inSection)
            continue;
        const std::string_view line = trim(raw);
        if (line.empty())
            continue;
        // Comments and lines without '=' move insertAt too, so a new key lands after the section's
        // last written line and before its trailing blank lines.
        if (!firstSectionDone)
            result.insertAt = l.next;
        if (line.front() == ';' || result.key)
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !cp1251EqualNoCase(trim(line.substr(0, eq)), key))
            continue;
        const std::string_view value = trim(line.substr(eq + 1));
        KeyPlace place;
        // An empty value gets a zero-width span right after '=': for "Port=" starting at offset
        // 10, both ends are 10 + 4 + 1 = 15, where setString inserts the new value.
        if (value.empty()) {
            place.valueBegin = place.valueEnd =
                static_cast<std::size_t>(line.data() - text.data()) + eq + 1;
        } else {
            place.valueBegin = static_cast<std::size_t>(value.data() - text.data());
            place.valueEnd = place.valueBegin + value.size();
        }
        result.key = place;
    }
    return result;
}

std::string unquote(std::string_view value)
{
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The text to write so that a read gives the value back exactly.
std::string quoteIfNeeded(std::string_view value)
{
    // A value with a blank at either end, or already wrapped in a matching pair, gets one more
    // pair of double quotes, because a read trims blanks and strips one pair: 'a' is written as
    // "'a'" and reads back as 'a'.
    const bool blankEdge = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (blankEdge || quoted)
        return '"' + std::string(value) + '"';
    return std::string(value);
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::string lineBreakOf(const std::string& text)
{
    const std::size_t nl = text.find('\n');
    if (nl != std::string::npos && nl > 0 && text[nl - 1] == '\r')
        return "\r\n";
    return "\n";
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file by the text in one step. A new file gets mode 0600, an existing one keeps its
// mode, less what others could read when the text holds a secret; a symbolic link keeps pointing at
// the file it named.
bool replaceFile(const fs::path& given, const std::string& text, bool secret)
{
    std::error_code ec;
    fs::path path = given;
    // A link is resolved first so that the rename below replaces the file it points at instead of
    // the link itself.
    if (fs::is_symlink(given, ec)) {
        path = fs::weakly_canonical(given, ec);
        if (ec)
            return false;
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    // Without an existing file the mode stays 0600; with one, all permission bits, setuid, setgid
    // and sticky included, carry over.
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    // With a secret only the owner bits remain: 0644 becomes 0600.
    if (secret)
        mode &= S_IRWXU;

    std::string tmp = path.string() + ".XXXXXX";
    // The temporary name sits in the target's folder so that rename stays on one file system and
    // swaps the name in one step.
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // Mode and data are settled before the rename, so the name never shows the new text with the
    // wrong mode or unflushed data.
    bool ok = writeAll(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is deleted and the target stays as it was.
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

} // namespace

int iniTextToInt(std::string_view text)
{
    return atoiSaturated(text);
}

std::optional<std::string> IniFile::getString(std::string_view section, std::string_view key,
                                              std::string_view def) const
{
    const std::string text = readWhole(m_path).value_or(std::string());
    const Lookup found = find(text, section, key);
    std::string value = found.key
        ? unquote(std::string_view(text).substr(found.key->valueBegin,
                                                found.key->valueEnd - found.key->valueBegin))
        : std::string(def);
    // A present but empty value, a quoted empty one included, gives nullopt without falling back
    // to the default.
    if (value.empty())
        return std::nullopt;
    return value;
}

int IniFile::getInt(std::string_view section, std::string_view key, std::string_view def) const
{
    const auto value = getString(section, key, def);
    // Because getString returns nullopt for an empty value, a present empty key also converts the
    // default: "Port=" with default "5432" gives 5432.
    return iniTextToInt(value ? std::string_view(*value) : def);
}

bool IniFile::getBool(std::string_view section, std::string_view key, std::string_view def) const
{
    // The default is mapped to "1" or "0", so a missing key with default "TRUE" reads as true.
    const std::string_view defValue = cp1251EqualNoCase(def, "true") ? "1" : "0";
    const auto value = getString(section, key, defValue);
    if (!value)
        return false;
    return cp1251EqualNoCase(*value, "true") || *value == "1";
}

bool IniFile::setString(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    // Each rejected input would change the file's structure: a line break splits the line, ']'
    // ends a header early, '=' moves the key boundary, a leading '[' or ';' reads back as header
    // or comment.
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key)
        || hasLineBreak(value) || section.find(']') != std::string_view::npos
        || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        return false;

    std::error_code ec;
    std::string text;
    if (fs::exists(m_path, ec)) {
        auto existing = readWhole(m_path);
        if (!existing)
            return false;  // an unreadable file must not be replaced by one key
        text = std::move(*existing);
    }
    const std::string eol = lineBreakOf(text);
    const std::string written = quoteIfNeeded(value);
    const Lookup found = find(text, section, key);
    if (found.key) {
        text.replace(found.key->valueBegin, found.key->valueEnd - found.key->valueBegin, written);
    } else if (found.sectionFound) {
        std::string line = std::string(key) + '=' + written + eol;
        // For "[A]", LF, "k=1" with no final break, insertAt equals the text's size and the last
        // byte is '1', so a break goes before the new line.
        if (found.insertAt > 0 && text[found.insertAt - 1] != '\n')
            line = eol + line;  // the section's last line had no line break
        text.insert(found.insertAt, line);
    } else {
        if (!text.empty() && text.back() != '\n')
            text += eol;
        text += '[' + std::string(section) + ']' + eol + std::string(key) + '=' + written + eol;
    }
    // the database password, whoever writes it, is for the file's owner alone
    const Lookup password = find(text, "DBServer", "Password");
    // An empty password leaves the mode as it is; a non-empty one anywhere in the final text,
    // whichever key this call wrote, makes the file owner-only.
    const bool secret = password.key && password.key->valueEnd > password.key->valueBegin;
    return replaceFile(m_path, text, secret);
}

bool IniFile::setInt(std::string_view section, std::string_view key, int value)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return setString(section, key, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

bool IniFile::setBool(std::string_view section, std::string_view key, bool value)
{
    return setString(section, key, value ? "true" : "false");
}
