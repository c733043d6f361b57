// Clip headers come from the database: any bytes must read as a count or as unknown.
#include "platform/core/SwfHeader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    swfFrameCount(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
