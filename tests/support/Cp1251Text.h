#pragma once

// Test texts are written in UTF-8; the model holds Windows-1251.

#include "platform/core/Cp1251.h"

#include <string>

namespace vez::test {

inline std::string cp(const char* utf8)
{
    return utf8ToCp1251(utf8);
}

}  // namespace vez::test
