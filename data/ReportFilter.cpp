#include "data/ReportFilter.h"

#include "data/DataCall.h"
#include "data/detail/SessionQuery.h"
#include "data/detail/StudentQuery.h"
#include "data/RowIO.h"
#include "data/IndexHints.h"

#include <unordered_map>

#include <unordered_set>

namespace {

constexpr std::int64_t kDay = 86400;

bool hasPeriod(const CReportFilterRec& rec)
{
    return rec.dateFrom > 0 && rec.dateTo >= rec.dateFrom;
}

// The search text between two percent signs, quoted. Its own % and _ stay wildcards: a search box
// can only widen its own result. A backslash is matched as itself.
std::string searchPattern(const std::string& text)
{
    std::string pattern = "%";
    for (char c : text) {
        if (c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return sqlQuoted(pattern);
}

// Group, speciality and search text of the persons queries.
std::string personConditions(const CReportFilterRec& rec)
{
    std::string where;
    if (!rec.group.empty())
        where += " AND m.Cluster = " + sqlQuoted(rec.group);
    if (!rec.speciality.empty())
        where += " AND spec_rec.speciality = " + sqlQuoted(rec.speciality);
    if (!rec.text.empty()) {
        const std::string p = searchPattern(rec.text);
        where += " AND ( m.Surname LIKE " + p + " OR m.Name LIKE " + p + " OR m.Patronymic LIKE " + p +
                 " OR m.Inn LIKE " + p + " )";
    }
    return where;
}

// The persons select over users and spec_rec, with the session tables joined when runTable is given.
std::string personsBase(const char* runTable)
{
    // a student's runs repeat him; without them each student comes once (both keys are unique)
    // and the server spares itself the distinct pass over the whole list
    std::string select = runTable ? "SELECT DISTINCT" : "SELECT";
    select += " m.Surname, m.Name, m.Patronymic, m.Pupil_ID, m.Cluster, m.kod_spec, m.Sex, "
              "m.Birth_time, m.Education, spec_rec.speciality, m.Inn FROM users m, spec_rec";
    if (runTable)
        select += std::string(", time_rec, ") + runTable;
    return select + " WHERE m.is_deleted = 0 AND m.kod_spec = spec_rec.kod";
}

std::string sessionsInPeriod(const char* runTable, std::int64_t from, std::int64_t to)
{
    return " AND m.Pupil_ID = time_rec.man_id AND (time_rec.tnach > " + sqlNumber(from) + " AND time_rec.tcon < " +
           sqlNumber(to + kDay) + ") AND time_rec.is_deleted = 0 AND time_rec.id = " + runTable + ".id_time_rec";
}

std::string closedSessionsInPeriod(std::int64_t from, std::int64_t to)
{
    return " AND (time_rec.tnach > " + sqlNumber(from) + " AND time_rec.tcon < " + sqlNumber(to + kDay) +
           " AND time_rec.tcon > 0)";
}

// The live sessions of the period of the students that who names (" = 12", " IN (1,2)").
std::string sessionsQuery(const CReportFilterRec& rec, const char* columns, const std::string& who)
{
    std::string sessions =
        std::string("SELECT ") + columns + " FROM time_rec" + forceIndex(dbindex::kSessionsOfStudent) +
        " WHERE is_deleted = 0 AND time_rec.man_id" + who;
    if (hasPeriod(rec))
        sessions += closedSessionsInPeriod(rec.dateFrom, rec.dateTo);
    return sessions;
}

// The live assessments of the selected kinds in the sessions, in start order.
std::string controlsQuery(const CReportFilterRec& rec, const std::string& sessions,
                          const std::string& runsHint = std::string())
{
    int kinds[3];
    switch (rec.mode) {
    case 1: kinds[0] = 1, kinds[1] = 1, kinds[2] = 1; break;
    case 2: kinds[0] = 2, kinds[1] = 2, kinds[2] = 2; break;
    case 4: kinds[0] = 1, kinds[1] = 2, kinds[2] = 2; break;
    default: kinds[0] = 1, kinds[1] = 2, kinds[2] = 0; break;
    }
    return assesmentSelect(runsHint) + " WHERE kontr_rec.is_deleted = 0 AND kontr_rec.id_time_rec IN (" + sessions +
           ") AND (kontr_rec.regim = " + sqlNumber(kinds[0]) + " OR kontr_rec.regim = " + sqlNumber(kinds[1]) +
           " OR kontr_rec.regim = " + sqlNumber(kinds[2]) + ") ORDER BY kontr_rec.tknach ASC";
}

// Runs build (which may quote texts) and the loader under the checked shape's error handling.
template <class Build, class Load>
int buildAndLoad(Build&& build, Load&& load)
{
    std::string select;
    const int rc = guardedChecked([&] {
        select = build();
        return int(RC_OK);
    });
    if (rc != RC_OK)
        return rc;
    return load(select);
}

}  // namespace

CReportFilter::CReportFilter(CReport* owner) : owner_(owner) {}

std::string CReportFilter::buildPersonsQuery(const CReportFilterRec& rec) const
{
    const bool period = hasPeriod(rec);
    std::string select = personsBase(period ? "kontr_rec" : nullptr) + personConditions(rec);
    if (period)
        select += sessionsInPeriod("kontr_rec", rec.dateFrom, rec.dateTo);
    return select + " ORDER BY m.Surname, m.Name, m.Patronymic";
}

std::string CReportFilter::buildLearningPersonsQuery(const CReportFilterRec& rec) const
{
    const bool period = rec.dateFrom > 0;
    std::string select = personsBase(period ? "obuts_rec" : nullptr) + personConditions(rec);
    if (period)
        select += sessionsInPeriod("obuts_rec", rec.dateFrom, rec.dateTo);
    return select + " ORDER BY m.Surname";
}

std::string CReportFilter::buildControlsQuery(const CReportFilterRec& rec, int pupilId) const
{
    // his sessions first, then their runs by the runs' index: with the sessions as a subquery the
    // server may walk every run of the centre
    std::string sessions;
    streamRows(sessionsQuery(rec, "time_rec.id", " = " + sqlNumber(pupilId)), [](const StreamColumns&) {},
               [&](const StreamRow& row) { sessions += (sessions.empty() ? "" : ",") + std::string(row.text(0)); });
    return controlsQuery(rec, sessions.empty() ? "NULL" : sessions, forceIndex(dbindex::kRunsOfSession));
}

std::string CReportFilter::buildLearningQuery(const CReportFilterRec& rec, int pupilId) const
{
    // his sessions first, then their runs: the other order may walk every run of the centre
    std::string select = "SELECT DISTINCT obuts_rec.*, time_rec.* FROM time_rec" + forceIndex(dbindex::kSessionsOfStudent) +
                         " STRAIGHT_JOIN obuts_rec" + forceIndex(dbindex::kLearningOfSession) +
                         " ON obuts_rec.id_time_rec = time_rec.id WHERE time_rec.man_id = " + sqlNumber(pupilId);
    // the whole last day counts here too, as in the other rules
    if (rec.dateTo != 0)
        select += closedSessionsInPeriod(rec.dateFrom, rec.dateTo);
    return select + " AND time_rec.is_deleted = 0";
}

int CReportFilter::selectPersons(const CReportFilterRec& rec, std::vector<CUserRec>& persons) const
{
    int rc = buildAndLoad([&] { return buildPersonsQuery(rec); },
                          [&](const std::string& select) { return loadStudents(select, persons); });
    if (rec.dateFrom != 0 || rec.dateTo != 0) {
        std::vector<CUserRec> learners;
        const int lrc = buildAndLoad([&] { return buildLearningPersonsQuery(rec); },
                                     [&](const std::string& select) { return loadStudents(select, learners); });
        persons.insert(persons.end(), learners.begin(), learners.end());
        if (rc == RC_OK)
            rc = lrc;
    }
    removeDuplicatePersons(persons);
    return rc;
}

void CReportFilter::removeDuplicatePersons(std::vector<CUserRec>& persons)
{
    std::unordered_set<std::int32_t> seen;
    std::vector<CUserRec> kept;
    kept.reserve(persons.size());
    for (CUserRec& p : persons)
        if (seen.insert(p.Pupil_ID).second)
            kept.push_back(std::move(p));
    persons = std::move(kept);
}

int CReportFilter::selectControls(const CReportFilterRec& rec, int pupilId, std::vector<CKontrRec>& list) const
{
    const int rc = buildAndLoad([&] { return buildControlsQuery(rec, pupilId); },
                                [&](const std::string& select) { return loadAssesmentsByQuery(select, list); });
    if (rc == RC_NO_CONNECTION || rc == RC_DB_ERROR)
        dataHooks().checkDbConnection(false);
    return rc;
}

int CReportFilter::selectControlsOfMany(const CReportFilterRec& rec, const std::vector<std::int32_t>& pupilIds,
                                        std::vector<CKontrRec>& list, std::vector<std::int32_t>& owners,
                                        const std::function<bool(std::size_t)>& progress) const
{
    if (pupilIds.empty())
        return RC_OK;
    std::string who = " IN (";
    for (std::size_t i = 0; i < pupilIds.size(); ++i)
        who += (i ? "," : "") + sqlNumber(pupilIds[i]);
    who += ")";
    // the assessments first (their loader pings), then the owners of their sessions
    std::vector<std::int64_t> sessions;
    int rc = buildAndLoad([&] { return controlsQuery(rec, sessionsQuery(rec, "time_rec.id", who)); },
                          [&](const std::string& select) { return loadAssesmentsWithSessions(select, list, sessions, progress); });
    std::unordered_map<std::int64_t, std::int32_t> ownerOfSession;
    if (rc == RC_OK) {
        rc = guardedQuick([&] {
            streamRows(sessionsQuery(rec, "time_rec.id, time_rec.man_id", who), [](const StreamColumns&) {},
                       [&](const StreamRow& row) {
                           ownerOfSession.emplace(row.number<std::int64_t>(0), row.number<std::int32_t>(1));
                       });
            return int(RC_OK);
        });
    }
    if (rc == RC_NO_CONNECTION || rc == RC_DB_ERROR) {
        dataHooks().checkDbConnection(false);
        return rc;
    }
    for (std::int64_t session : sessions) {
        const auto found = ownerOfSession.find(session);
        owners.push_back(found != ownerOfSession.end() ? found->second : 0);
    }
    return rc;
}

int CReportFilter::selectLearning(const CReportFilterRec& rec, int pupilId, std::vector<CObutsRec>& list) const
{
    return loadLearningRows(buildLearningQuery(rec, pupilId), list);
}
