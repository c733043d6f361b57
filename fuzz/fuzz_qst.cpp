// A ".qst" file: the bytes as a compound file, its "Contents" as a question document.
#include "bank/archive/QuestArchive.h"
#include "platform/core/CompoundFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string image(reinterpret_cast<const char*>(data), size);
    std::string contents;
    if (compound::readContents(image, contents) != compound::ReadStatus::Ok)
        return 0;
    try {
        const QuestContent content = readQuestContent(contents);
        // what reads must write back and read again the same
        const QuestContent again = readQuestContent(writeQuestContent(content));
        if (again.items.size() != content.items.size())
            __builtin_trap();
    } catch (const CArchiveError&) {
    }
    return 0;
}
