// Bytes as a tree file: the reader must refuse or read them without reading past their end, and
// whatever it read must write back and read again to the same list.
#include "bank/TreeFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CTreeFile list;
    list.read(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string bytes = list.serialize();
    CTreeFile again;
    if (again.read(bytes) != TreeFileRead::Read || again.serialize() != bytes)
        std::abort();
    list.recount(false);
    list.applyCountSelections();
    if (list.size() > 1)
        list.moveSubtree(list.size() - 1, 0);
    return 0;
}
