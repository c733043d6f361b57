// Archive listings come from archives the user picks: any text must parse or be refused, and
// every entry read must come from a line of its own.
#include "platform/core/ProcessRunner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ArchiveEntry> entries;
    if (parse7zListing(text, entries))
        for (const ArchiveEntry& e : entries)
            if (e.path.find('\n') != std::string::npos)
                std::abort();
    return 0;
}
