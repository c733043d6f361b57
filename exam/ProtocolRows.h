#pragma once

// The rows of a test protocol, caption and value, as pure functions of the records: the protocol of
// the run just finished and the protocol of a stored run, and the detail rows of either. Texts come
// from a look-up by text number (the language library in the program, a table in tests) in UTF-8,
// so they keep their own letters; the records' 1251 texts are converted. Every row text is UTF-8.
// Counters are unsigned in the records; the protocol computes in signed numbers.

#include "data/Learning.h"
#include "data/Records.h"
#include "exam/XlsReport.h"  // CProtocolRow

#include <functional>
#include <string>
#include <vector>

using ProtocolText = std::function<std::string(int textId)>;

// The protocol the examination window shows at the end of a run (runMode is the run's kind).
std::vector<CProtocolRow> finishedRunRows(const CUserRec& student, const CKontrRec& result, bool controlTicket,
                                          const ProtocolText& text);
// The protocol of a stored run, as the instructor opens it.
std::vector<CProtocolRow> storedRunRows(const CUserRec& student, const CKontrRec& result, bool controlTicket,
                                        const ProtocolText& text);
// An empty row, the heading row, an empty row, then one row per answered question, numbered from 1.
void appendDetailRows(std::vector<CProtocolRow>& rows, const std::vector<CQuestResultRow>& answers,
                      const ProtocolText& text);

// The report of a whole session at its end: the student, his learning runs, one block per finished
// test run (runs of an unknown kind are left out).
std::vector<CProtocolRow> sessionEndRows(const CUserRec& student, const std::vector<CObutsRec>& learnings,
                                         const std::vector<CKontrRec>& results, const ProtocolText& text);

// "%H:%M:%S" of tkkon - tknach, hours not wrapped at a day; empty when tkkon is 0 or before tknach.
std::string protocolDuration(std::int64_t tknach, std::int64_t tkkon);
// The rating with two decimals and a point when it lies in 0..5; otherwise empty.
std::string protocolRating(float rating);
// A local time as "%d.%m.%y" followed by separator and "%H:%M:%S".
std::string protocolDateTime(std::int64_t unixTime, const char* separator);
