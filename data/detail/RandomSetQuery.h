#pragma once

// Random-set statements for callers inside data/. The select takes a whole statement: callers
// build it from numbers, never from user text. The row writers throw the library's exception;
// run them inside a guarded block (and a transaction where they replace rows).

#include "data/RandomSet.h"

#include <string>
#include <vector>

// Runs a select on rand_info and appends one record per row (no members), in result order.
// 0 or 10.
int loadRandomSetInfos(const std::string& select, std::vector<CRandomSetRec>& infos);

void deleteRandomSetRows(int ticketId);
// The new set's id.
int insertRandomSetRow(int ticketId, int sectionId, int questNum);
void insertRandomSetMemberRow(int setId, std::int32_t member);
