#pragma once

// Section reads that take a whole statement. Inside data/ only: callers build the statement
// from numbers and library-quoted text, never from raw user text.

#include "data/Records.h"

#include <string>
#include <vector>

// Runs a select on razdel_rec and appends one record per row, in result order. 0, 20 or 10.
int loadSections(const std::string& select, std::vector<CRazdelRec>& list);
