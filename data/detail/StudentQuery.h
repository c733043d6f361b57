#pragma once

// Student loader that takes a whole statement. Inside data/ only: callers build the statement
// from numbers and library-quoted text, never from raw user text.

#include "data/Records.h"

#include <string>
#include <vector>

// Runs a select on users (optionally joined with spec_rec for the speciality names) and appends
// one record per row, in result order; group names in stored form. 0, or 10 on any failure
// (records appended before it stay).
int loadStudents(const std::string& select, std::vector<CUserRec>& out);
