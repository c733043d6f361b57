#pragma once

// Group loader that takes a whole statement. Inside data/ only: callers build the statement from
// numbers and library-quoted text, never from raw user text.

#include "data/Group.h"

#include <string>
#include <vector>

// Runs a select on groups_rec and appends one record per row (names stored), in result order.
// 0 or 10. A name that cannot be converted passes its runtime error on.
int loadGroupsByQuery(const std::string& select, std::vector<CGroupRec>& out);
