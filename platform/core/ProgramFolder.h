#pragma once

// The program folder and a small file object that finds a file beside a reference path.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

// The folder of the running executable, ending in "/". Files the program names without a folder
// are getExeFolder() + name.
std::string getExeFolder();

// The folder of reference joined with the file name and extension of path.
std::filesystem::path pathInFolderOf(const std::filesystem::path& reference, const std::filesystem::path& path);

// A file given by name, looked for first as named (made absolute) and then in the folder of a
// reference path.
class CLocalFile {
public:
    CLocalFile(const std::filesystem::path& fileName, const std::filesystem::path& referencePath);
    ~CLocalFile();
    CLocalFile(const CLocalFile&) = delete;
    CLocalFile& operator=(const CLocalFile&) = delete;

    // Closes the file when open, keeps a given mode, opens the path with the kept mode.
    bool open(const char* mode = nullptr);
    // Opens with the kept mode when closed, writes, closes; the bytes written (0 when it cannot open).
    std::size_t write(const void* data, std::size_t length);
    // Opens with the kept mode when closed; the file's size (0 when it cannot open, -1 when it
    // cannot seek); the file stays open, rewound.
    long size();
    void close();

    const std::filesystem::path& path() const { return path_; }
    bool found() const { return found_; }
    bool isOpen() const { return file_ != nullptr; }
    const std::string& mode() const { return mode_; }

private:
    std::filesystem::path path_;
    bool found_ = false;
    std::FILE* file_ = nullptr;
    std::string mode_ = "rb";
};
