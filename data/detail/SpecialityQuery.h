#pragma once

// Speciality functions that take a whole statement. Inside data/ only: callers build the
// statement from numbers and library-quoted text, never from raw user text.

#include "data/Records.h"

#include <string>
#include <vector>

// Runs a select on spec_rec and appends one record per row, in result order. 0 or 10.
int loadSpecialitiesByQuery(const std::string& select, std::vector<CSpecRec>& out);

// Executes a statement without result rows. 0 or 10.
int runStatement(const std::string& statement);
