#pragma once

// Flash clips (flash_rec): movies stored once under a clip name, found by that name from the
// items of question documents. Clips are data only here. Names are 1251 text; file paths are the
// file system's own.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// The largest movie file that is imported as a clip.
inline constexpr std::uintmax_t kMaxFlashClipBytes = 32u * 1024u * 1024u;

// The name for a clip made from a movie file of that file name: baseName, or baseName + "[n]"
// when a stored clip bears it. baseName itself when the names cannot be read.
std::string makeFlashClipName(const std::string& baseName);
// Appends every stored clip name, in result order. 0 or 10.
int loadFlashClipNames(std::vector<std::string>& names);
// Sets ole_id of every clip of that name. 50 for an empty name or an id below 1; 30 when no clip
// bears the name; 10 on a database error.
int setFlashClipOleId(const std::string& clipName, int oleId);
// Stores the file's bytes as a new clip. 50 for an empty path, an id below 1 or a file larger than
// kMaxFlashClipBytes; 63 when the file cannot be found, opened or fully read; 10 on a database
// error. Nothing is stored unless the result is 0.
int importFlashClip(const std::filesystem::path& file, int oleId, const std::string& clipName);
// Writes the data of the first clip of that name to out (opened binary by the caller). 60 when
// out is not open or fails while writing; 30 when no clip bears the name; 10 on a database error.
int writeFlashClipData(const std::string& clipName, std::ofstream& out);
