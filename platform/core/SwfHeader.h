#pragma once

// The frame count a Flash clip declares in its header. Clips come from the database, so only the
// header is read, nothing of the clip runs: the signature ("FWS" plain, "CWS" zlib-compressed after
// the first eight bytes), then the stage rectangle (a 5-bit field width and four fields), the frame
// rate and the 16-bit little-endian frame count. Any other signature, or a header cut short or not
// inflating, reads as unknown.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// From the first bytes of a clip file (as many as the caller has; the whole file will do).
std::optional<std::uint16_t> swfFrameCount(std::string_view fileStart);

// Reads only as much of the file as the header needs (a compressed header at most 64 KiB of it).
// Unknown when the file is missing or unreadable too.
std::optional<std::uint16_t> readSwfFrameCount(const std::filesystem::path& file);
