#pragma once

// The small results database of the report tests: live and deleted students in two groups and two
// specialities (names with apostrophes among them), sessions with runs of every kind, a deleted run
// and a deleted session, learning runs (one on the period's last day), a learning-only student.

#include "data/DataCall.h"
#include "data/Group.h"
#include "data/ReportFilter.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <cstdint>
#include <string>
#include <vector>

namespace reporttest {

// Midnight of the period's first day; the period runs to the start of its third day.
inline constexpr std::int64_t kDay = 86400;
inline constexpr std::int64_t kFrom = 1700006400;
inline constexpr std::int64_t kTo = kFrom + 2 * kDay;

inline const std::string kGroup1 = "G1";
inline const std::string kGroup2 = "G'2";
inline const std::string kSpec2 = "Spec'2";

// Students by Pupil_ID: 1 Ivanov, 2 O'Brien, 3 Petrov (learning runs only), 4 Sidorov (runs and
// learning runs), 5 deleted, 6 without a speciality row, 7 Abramov (no sessions).
inline void fillResults()
{
    // students' group names pass through the unnamed group's display name, a language text
    setUnnamedGroupDisplayName("(no group)");
    for (const char* table : {"time_rec", "kontr_rec", "wopr_rec", "obuts_rec", "users", "spec_rec", "bilet_rec",
                              "razdel_rec", "critical_complexity_rec"})
        execStatement(std::string("DELETE FROM ") + table);
    execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (1, 'Driver', 'Train driver'), "
                  "(2, " + sqlQuoted(kSpec2) + ", 'Second')");
    execStatement("INSERT INTO bilet_rec (id, card_name, spec_id) VALUES (1, 'T1', 1), (2, 'T''2', 2)");
    const std::string g1 = sqlQuoted(kGroup1), g2 = sqlQuoted(kGroup2);
    execStatement(
        "INSERT INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn, is_deleted) VALUES "
        "(1, 'Ivanov', 'Ivan', 'Ivanovich', " + g1 + ", 1, '1100000001', 0), "
        "(2, 'O''Brien', 'Pat', '', " + g2 + ", 2, '1200000002', 0), "
        "(3, 'Petrov', 'Petr', '', " + g1 + ", 1, '1300000003', 0), "
        "(4, 'Sidorov', 'Sid', '', " + g1 + ", 2, '1400000004', 0), "
        "(5, 'Deleted', 'Del', '', " + g1 + ", 1, '1500000005', 1), "
        "(6, 'Nospec', 'Nick', '', " + g1 + ", 99, '1600000006', 0), "
        "(7, 'Abramov', 'Abe', '', " + g2 + ", 1, '1700000007', 0)");
    auto t = [](std::int64_t v) { return std::to_string(v); };
    // sessions: id, student, start, end, deleted
    execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon, is_deleted) VALUES "
                  "(10, 1, " + t(kFrom + 1000) + ", " + t(kFrom + 5000) + ", 0), "
                  "(11, 2, " + t(kFrom - kDay) + ", " + t(kFrom - kDay + 600) + ", 0), "
                  "(12, 2, " + t(kFrom + kDay + 10) + ", " + t(kFrom + kDay + 500) + ", 0), "
                  "(13, 3, " + t(kTo + 3600) + ", " + t(kTo + 7200) + ", 0), "
                  "(14, 4, " + t(kFrom + 100) + ", " + t(kFrom + 900) + ", 0), "
                  "(15, 5, " + t(kFrom + 100) + ", " + t(kFrom + 200) + ", 0), "
                  "(16, 6, " + t(kFrom + 100) + ", " + t(kFrom + 200) + ", 0), "
                  "(17, 1, " + t(kTo + kDay + 10) + ", " + t(kTo + kDay + 100) + ", 0), "
                  "(18, 4, " + t(kFrom + 300) + ", " + t(kFrom + 400) + ", 1)");
    // runs: id, session, kind, ticket, start, end, deleted; run 100 starts after 101 and 102
    execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon, is_deleted) VALUES "
                  "(100, 10, 0, 1, " + t(kFrom + 1300) + ", " + t(kFrom + 1400) + ", 0), "
                  "(101, 10, 1, 1, " + t(kFrom + 1100) + ", " + t(kFrom + 1150) + ", 0), "
                  "(102, 10, 2, 1, " + t(kFrom + 1200) + ", 0, 0), "
                  "(103, 10, 1, 1, " + t(kFrom + 1400) + ", " + t(kFrom + 1500) + ", 1), "
                  "(110, 11, 1, 2, " + t(kFrom - kDay + 10) + ", " + t(kFrom - kDay + 5) + ", 0), "
                  "(111, 12, 2, 2, " + t(kFrom + kDay + 20) + ", " + t(kFrom + kDay + 20) + ", 0), "
                  "(140, 14, 1, 2, " + t(kFrom + 150) + ", " + t(kFrom + 250) + ", 0), "
                  "(150, 15, 0, 1, " + t(kFrom + 110) + ", " + t(kFrom + 120) + ", 0), "
                  "(160, 16, 0, 1, " + t(kFrom + 110) + ", " + t(kFrom + 130) + ", 0), "
                  "(170, 17, 2, 1, " + t(kTo + kDay + 20) + ", " + t(kTo + kDay + 50) + ", 0), "
                  "(180, 18, 0, 2, " + t(kFrom + 310) + ", " + t(kFrom + 320) + ", 0)");
    // learning runs: the one of session 13 ends on the period's last day
    execStatement("INSERT INTO obuts_rec (id, id_time_rec, tonach, tokon, razdel) VALUES "
                  "(130, 13, " + t(kTo + 3700) + ", " + t(kTo + 7000) + ", 'Brakes'), "
                  "(141, 14, " + t(kFrom + 500) + ", " + t(kFrom + 800) + ", 'Signals')");
}

inline std::vector<std::int32_t> idsOf(const std::vector<CUserRec>& persons)
{
    std::vector<std::int32_t> ids;
    for (const CUserRec& p : persons)
        ids.push_back(p.Pupil_ID);
    return ids;
}

inline CReportFilterRec selection(std::int32_t mode = 0, std::int64_t from = 0, std::int64_t to = 0,
                                  const std::string& group = std::string(), const std::string& speciality = std::string(),
                                  const std::string& text = std::string())
{
    CReportFilterRec rec;
    rec.mode = mode;
    rec.dateFrom = from;
    rec.dateTo = to;
    rec.group = group;
    rec.speciality = speciality;
    rec.text = text;
    return rec;
}

}  // namespace reporttest
