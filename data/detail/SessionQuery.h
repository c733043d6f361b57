#pragma once

// Loaders of sessions' rows that take a whole statement. Inside data/ only: callers build the
// statement from numbers and library-quoted text, never from raw user text.

#include "data/Learning.h"
#include "data/Records.h"

#include <string>
#include <vector>

// Runs a select of obuts_rec rows (possibly joined) and appends one record per row with the
// section text, end and start; run id and session id stay 0. 0 or 10.
int loadLearningRows(const std::string& select, std::vector<CObutsRec>& list);
