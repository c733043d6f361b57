/*
 * Confines a study item's Windows-1251 name to a file inside the study folder, and deletes such
 * files. resolveStudyPath checks an absolute name against studyFolder, joins a relative one,
 * repairs letter case part by part when the exact path is missing, then follows links and checks
 * again; deleteStudyFile acts only on what it allows.
 */
#include "shell/StudyPath.h"

#include "platform/core/Cp1251.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"

#include <QString>

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The entry of folder named name without regard to case; empty when none.
fs::path matchIgnoringCase(const fs::path& folder, const fs::path& name)
{
    std::error_code ec;
    const QString wanted = QString::fromStdString(name.string());
    // The first entry equal to name apart from case wins; a read error ends the search as though
    // none matched. Only the entry's name comes back, for the caller to append.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (QString::fromStdString(it->path().filename().string()).compare(wanted, Qt::CaseInsensitive) == 0)
            return it->path().filename();
    return {};
}

// Compares part by part, case-sensitive and without touching the disk: /s/learn/a.txt and /s/learn
// itself are inside /s/learn, /s/learnt/a.txt is not.
bool inside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;  // the trailing separator of a folder
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

}  // namespace

fs::path studyFolder()
{
    fs::path folder = fs::path(appGlobals().learnFolder);
    if (folder.is_relative())
        folder = fs::path(getExeFolder()) / folder;
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    // A folder that cannot be resolved is still returned, only normalized.
    return (ec ? folder.lexically_normal() : canonical);
}

StudyPath resolveStudyPath(const std::string& name)
{
    StudyPath out;
    if (name.empty())
        return out;
    const fs::path folder = studyFolder();
    fs::path given(cp1251ToUtf8(name));
    fs::path joined;
    if (given.is_absolute()) {
        // Refused before any disk access.
        if (!inside(given.lexically_normal(), folder))
            return out;
        joined = given.lexically_normal();
    } else {
        joined = (folder / given).lexically_normal();
    }
    std::error_code ec;
    // Only a missing path still inside the folder is repaired; when some part has no match, the
    // name stays as given and resolves as a missing file.
    if (!fs::exists(joined, ec) && inside(joined, folder)) {
        // each part below the folder matched without regard to case
        fs::path walk = folder;
        const fs::path rest = joined.lexically_relative(folder);
        bool found = true;
        for (const fs::path& part : rest) {
            const fs::path exact = walk / part;
            if (fs::exists(exact, ec)) {
                walk = exact;
                continue;
            }
            const fs::path match = matchIgnoringCase(walk, part);
            if (match.empty()) {
                found = false;
                break;
            }
            walk /= match;
        }
        if (found)
            joined = walk;
    }
    const fs::path real = fs::weakly_canonical(joined, ec);
    // The folder itself is refused, as is a path that cannot be resolved or whose links lead out.
    if (ec || !inside(real, folder) || real == folder)
        return out;
    out.allowed = true;
    out.path = real;
    return out;
}

bool deleteStudyFile(const std::string& name)
{
    const StudyPath where = resolveStudyPath(name);
    if (!where.allowed)
        return false;
    std::error_code ec;
    const fs::file_status status = fs::status(where.path, ec);
    // Nothing there to delete counts as success.
    if (status.type() == fs::file_type::not_found)
        return true;
    if (status.type() != fs::file_type::regular)
        return false;
    return fs::remove(where.path, ec) && !ec;
}
