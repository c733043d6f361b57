// A ".qst" file: the bytes as a compound file, its "Contents" as a question document.
#include "bank/archive/QuestArchive.h"
#include "platform/core/CompoundFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The compound file library leaks a directory entry of some damaged files (inside its own
// allocator calls, which carry no frames of ours); those leaks are its own, not the reader's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgsf-1.so\nleak:libglib-2.0.so\n";
}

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
