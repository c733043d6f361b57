/*
 * Finds the executable's folder through the /proc/self/exe link and resolves a file name either as
 * given or beside a reference path; CLocalFile opens that path on demand with a kept fopen mode.
 */
#include "platform/core/ProgramFolder.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

}  // namespace

std::string getExeFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return "./";
    std::string folder = exe.parent_path().string();
    // An executable at "/app" has parent "/", which already ends in '/', so no second one is
    // added.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

fs::path pathInFolderOf(const fs::path& reference, const fs::path& path)
{
    return reference.parent_path() / path.filename();
}

CLocalFile::CLocalFile(const fs::path& fileName, const fs::path& referencePath)
{
    std::error_code ec;
    fs::path reference = referencePath;
    if (!reference.empty()) {
        fs::path absolute = fs::absolute(reference, ec);
        if (!ec)
            reference = absolute;
    }
    if (!fileName.empty()) {
        fs::path absolute = fs::absolute(fileName, ec);
        if (!ec)
            path_ = absolute;
    }
    // Only the file name survives the fallback: "data/x.cfg" missing below the current folder
    // becomes "/opt/app/bin/x.cfg" for reference "/opt/app/bin/app".
    if (!isFile(path_))
        path_ = pathInFolderOf(reference, path_);
    found_ = isFile(path_);
}

CLocalFile::~CLocalFile()
{
    close();
}

bool CLocalFile::open(const char* mode)
{
    close();
    if (mode)
        mode_ = mode;
    file_ = std::fopen(path_.c_str(), mode_.c_str());
    return file_ != nullptr;
}

std::size_t CLocalFile::write(const void* data, std::size_t length)
{
    if (!file_ && !open())
        return 0;
    const std::size_t written = std::fwrite(data, 1, length, file_);
    // The next write reopens with the kept mode, so with "wb" each write replaces the file's
    // contents.
    close();
    return written;
}

long CLocalFile::size()
{
    if (!file_ && !open())
        return 0;
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        std::rewind(file_);
        return -1;
    }
    const long end = std::ftell(file_);
    std::rewind(file_);
    return end;
}

void CLocalFile::close()
{
    if (file_) {
        std::fclose(file_);
        // Nulling the pointer lets the destructor and repeated calls skip a second fclose.
        file_ = nullptr;
    }
}
