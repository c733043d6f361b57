#pragma once

// Loaders of sessions' rows that take a whole statement. Inside data/ only: callers build the
// statement from numbers and library-quoted text, never from raw user text.

#include "data/Learning.h"
#include "data/Records.h"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs a select of obuts_rec rows (possibly joined) and appends one record per row with the
// section text, end and start; run id and session id stay 0. 0 or 10.
int loadLearningRows(const std::string& select, std::vector<CObutsRec>& list);

// The select of assessments with their ticket's name, up to the WHERE (kontr_rec and bilet_rec
// keep their names). A run whose ticket was deleted keeps its row, named by the language text for
// a deleted ticket; the rating reads back as the float that was stored. runsHint follows kontr_rec.
std::string assesmentSelect(const std::string& runsHint = std::string());

// Runs a select of kontr_rec rows joined with their ticket's card_name (kontr_rec first, so that
// id is the assessment's) and appends one record per row; propusk and id_time_rec are not
// carried, nor detail.tkkon. 0 or 10.
int loadAssesmentsByQuery(const std::string& select, std::vector<CKontrRec>& list);

// As loadAssesmentsByQuery; sessions gets each row's id_time_rec, in the same order. progress,
// when given, hears the count of rows read so far every few hundred rows; answering false stops
// the reading: 80, the rows read so far stay.
int loadAssesmentsWithSessions(const std::string& select, std::vector<CKontrRec>& list,
                               std::vector<std::int64_t>& sessions,
                               const std::function<bool(std::size_t rowsSoFar)>& progress = {});

// Empties the list, runs a select of wopr_rec rows joined with their section's razdel and
// appends one protocol row per row; the answer times are not carried. 0 or 10.
int loadAnswersByQuery(const std::string& select, std::vector<CQuestResultRow>& list);

// Inside the caller's transaction: marks every session of the student deleted, with the
// assessments under them (statistics count live assessments). Each reaches the rows through the
// student's sessions, so no other workstation's rows are read or locked. Throws the library's
// exception.
void markPupilSessionsDeleted(std::int32_t pupilId);
