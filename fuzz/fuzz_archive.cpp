// The bytes after the first as a "Contents" stream: an even first byte reads a question document,
// an odd one an item image.
#include "bank/archive/QuestArchive.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] % 2 == 0) {
            const QuestContent content = readQuestContent(bytes);
            if (readQuestContent(writeQuestContent(content)).items.size() != content.items.size())
                __builtin_trap();
        } else {
            const QuestItemRecord record = readItemImage(bytes);
            if (!(readItemImage(writeItemImage(record)).object == record.object))
                __builtin_trap();
        }
    } catch (const CArchiveError&) {
    }
    return 0;
}
