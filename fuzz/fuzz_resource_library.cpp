// The language and resource library reader: structure check, entry sizes, reads by us and by Qt.
#include "fuzz/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vezfuzz::resourceLibraryInput(data, size);
    return 0;
}
