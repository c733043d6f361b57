// The help-file reader: the reading child's work (the structure check, chmlib and our reads)
// called in the fuzzer's own process, so that its coverage guides the search and a fault in it is
// a finding rather than a child that reads as "damaged".
#include "fuzz/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vezfuzz::helpFileInput(data, size);
    return 0;
}
