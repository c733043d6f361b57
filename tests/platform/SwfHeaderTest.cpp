/*
 * Checks the SWF header frame-count reader on byte strings through swfFrameCount and on files
 * through readSwfFrameCount, against one shared table of cases. In that table an empty optional
 * means the count is unknown. Compressed cases are deflate streams of stored blocks, so empty
 * blocks can push the header any distance into the file. The file reader is also checked for
 * giving up after a bounded amount of compressed input, and the fuzz seeds are replayed.
 */
#include "platform/core/SwfHeader.h"

#include "support/SwfFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

struct HeaderCase {
    const char* name;
    std::string bytes;
    // The expected count, or nullopt where the bytes hold no readable header.
    std::optional<std::uint16_t> frames;
};

// A compressed clip whose header sits behind `empties` empty stored blocks: its header only
// inflates after that many bytes of the file.
std::string compressedBehindEmptyBlocks(std::uint16_t frames, std::size_t empties)
{
    const std::string b = testswf::body(frames);
    std::string stream("\x78\x01", 2);
    for (std::size_t i = 0; i < empties; ++i)
        stream += std::string("\x00\x00\x00\xFF\xFF", 5);
    stream += '\x01';  // final stored block
    // The length is written in two little-endian bytes, then its ones' complement. The high bytes
    // are fixed at 0 and 0xFF, so the body must be shorter than 256 bytes; a 30-byte body gives
    // 30, 0, 225, 255.
    stream += static_cast<char>(b.size());
    stream += '\0';
    stream += static_cast<char>(~b.size() & 0xFF);
    stream += '\xFF';
    stream += b;
    return testswf::fixedHeader('C', b.size()) + stream;
}

std::vector<HeaderCase> headerCases()
{
    const std::string plain = testswf::plain(120);
    const std::string packed = testswf::compressed(120);
    std::string garbled = packed;
    // Overwrites everything after the first 8 bytes, keeping the signature and declared length but
    // leaving the stream undecodable.
    for (std::size_t i = 8; i < garbled.size(); ++i)
        garbled[i] = static_cast<char>(0xA5 ^ i);
    std::string lzma = plain;
    lzma[0] = 'Z';
    std::string lower = plain;
    lower[0] = 'f';
    return {
        {"plain", plain, 120},
        {"compressed", packed, 120},
        {"narrowest rectangle", testswf::plain(7, 0), 7},
        {"widest rectangle", testswf::plain(65535, 31), 65535},
        {"widest rectangle compressed", testswf::compressed(300, 31), 300},
        {"plain with a body after", plain + std::string(5000, 'x'), 120},
        {"zero frames", testswf::plain(0), 0},
        {"empty", "", std::nullopt},
        {"signature only", "FWS", std::nullopt},
        // a 9-byte rectangle, the rate, one byte of the count
        {"plain cut before the count's last byte", plain.substr(0, 8 + 9 + 2 + 1), std::nullopt},
        {"compressed stream cut short", packed.substr(0, 10), std::nullopt},
        {"compressed garbage", garbled, std::nullopt},
        {"another signature", lzma, std::nullopt},
        {"lower-case signature", lower, std::nullopt},
        {"text", "this is no clip at all", std::nullopt},
        {"header behind empty blocks", compressedBehindEmptyBlocks(42, 100), 42},
    };
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        std::string pattern = (fs::temp_directory_path() / "vez-swf-XXXXXX").string();
        // mkstemp both names and creates the file. The descriptor is closed and the bytes are then
        // written through a stream by name.
        const int fd = ::mkstemp(pattern.data());
        ::close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { fs::remove(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

TEST(SwfHeader, FrameCountFromBytesAndFromFiles)
{
    for (const HeaderCase& c : headerCases()) {
        // Every case must give the same answer from memory as from a file.
        EXPECT_EQ(swfFrameCount(c.bytes), c.frames) << c.name;
        TempFile file(c.bytes);
        EXPECT_EQ(readSwfFrameCount(file.path()), c.frames) << c.name << " (file)";
    }
}

TEST(SwfHeader, FileReadStopsAfterTheCompressedBound)
{
    // the header right behind 60 KiB of empty blocks still counts; behind 70 KiB the reader gives up
    TempFile near(compressedBehindEmptyBlocks(42, 60 * 1024 / 5));
    EXPECT_EQ(readSwfFrameCount(near.path()), 42);
    TempFile far(compressedBehindEmptyBlocks(42, 70 * 1024 / 5));
    EXPECT_EQ(readSwfFrameCount(far.path()), std::nullopt);
    EXPECT_EQ(swfFrameCount(compressedBehindEmptyBlocks(42, 70 * 1024 / 5)), 42);  // given whole, it reads
}

TEST(SwfHeader, MissingOrUnreadableFileIsUnknown)
{
    EXPECT_EQ(readSwfFrameCount(fs::temp_directory_path() / "vez-no-such-clip.swf"), std::nullopt);
    // A folder gives nullopt just as a missing file does.
    EXPECT_EQ(readSwfFrameCount(fs::temp_directory_path()), std::nullopt);  // a folder
}

TEST(SwfHeader, SeedCorpusReplays)
{
    const fs::path corpus = fs::path(VEZ_SOURCE_DIR) / "tests/fuzz/fuzz_swf_header";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto frames = swfFrameCount(bytes);
        // Only seeds whose names contain _120 carry an expected count; the rest are only run
        // through the parser.
        if (entry.path().filename().string().find("_120") != std::string::npos) {
            EXPECT_EQ(frames, 120) << entry.path();
        }
        ++seen;
    }
    EXPECT_GE(seen, 3);
}
