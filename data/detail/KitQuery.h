#pragma once

// Kit reads that take a whole statement. Inside data/ only: callers build the statement from
// numbers, never from user text.

#include "data/Records.h"

#include <string>
#include <vector>

// Runs a select on kit_rec and appends one record per row (no ticket ids), in result order.
// 0 or 10.
int loadKitRecs(const std::string& select, std::vector<CKitRec>& kits);
