// The help-file reader: chmlib in a child process, the bytes back over a pipe.
#include "fuzz/FuzzInputs.h"

// The reading child starts this program afresh, outside the fuzzer: a forked copy would carry the
// fuzzer's memory hooks and crash handler and leave its reports among the findings.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    runHelpReaderChild(*argc, *argv);
    setHelpReaderProgram("/proc/self/exe");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vezfuzz::helpFileInput(data, size);
    return 0;
}
