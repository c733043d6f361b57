#pragma once

// Compound files (structured storage) holding one stream, "Contents": the form of question
// document files and of the item images kept in the database. No sub-storages are written or
// looked at. Bytes travel in std::string.

#include <filesystem>
#include <string>

namespace compound {

inline constexpr const char kContentsStream[] = "Contents";

enum class ReadStatus {
    Ok,
    NotCompound,  // the bytes are no compound file
    NoContents,   // a compound file without the stream
    ReadFailed,   // the stream could not be read whole, or the file could not be read
};

// A compound file image whose root holds "Contents" with contents; false when it cannot be built.
bool writeContents(const std::string& contents, std::string& image);
// The same written to path. The file is replaced only once the whole image is on disk beside it.
bool writeContentsFile(const std::filesystem::path& path, const std::string& contents);

// The "Contents" stream of a compound file image.
ReadStatus readContents(const std::string& image, std::string& contents);
ReadStatus readContentsFile(const std::filesystem::path& path, std::string& contents);

}  // namespace compound
