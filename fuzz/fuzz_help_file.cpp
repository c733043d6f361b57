// The help-file reader: chmlib in a child process, the bytes back over a pipe.
#include "fuzz/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vezfuzz::helpFileInput(data, size);
    return 0;
}
