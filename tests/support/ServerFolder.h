#pragma once

#include <string>

namespace vez::test {

// Makes base/data as the controller's init (with VEZDM_THROWAWAY) would, from a copy of one
// initialised folder per build; throws when that fails.
void makeServerFolder(const std::string& base);

}  // namespace vez::test
