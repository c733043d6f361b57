// The fuzz targets' seed corpora replayed as ordinary tests: every seed reads as its target
// expects.
#include "bank/TreeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Lists the regular files in `tests/fuzz/<target>` under the source directory; subdirectories are
// skipped, and a missing directory makes the iterator throw.
std::vector<std::filesystem::path> corpus(const char* target)
{
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(VEZ_SOURCE_DIR) / "tests/fuzz" / target))
        if (e.is_regular_file())
            out.push_back(e.path());
    return out;
}

std::string bytesOf(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file in binary into one string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FuzzCorpus, TreeSeedsReadWholeAndWriteBackTheSameBytes)
{
    const auto seeds = corpus("fuzz_tree");
    // An empty corpus fails here, rather than letting the loop pass without checking anything.
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        const std::string bytes = bytesOf(seed);
        CTreeFile list;
        EXPECT_EQ(list.read(bytes), TreeFileRead::Read) << seed;
        // Writing the tree back must give exactly the seed's bytes, so reading loses nothing.
        EXPECT_EQ(list.serialize(), bytes) << seed;
    }
}

}  // namespace
