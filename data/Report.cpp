/*
 * The results model behind the instructor's windows: it holds a current student, a current
 * assessment with its answers, and the rows of a whole report, and it reads them through
 * CReportFilter and the row loaders. build takes the selection's students, reads all their
 * assessments in one call, and groups those by owner in student order. loadControl reads an
 * assessment and then its answers, and setMark stores a mark and mirrors it locally only after the
 * store succeeds. loadAnswerStatistics reads four look-up tables into hash maps, then streams
 * every live answer once, filling each row from those maps. A filter must exist before build,
 * selectControls or selectLearning, and loadPerson sets the student id those last two use.
 */
#include "data/Report.h"

#include "data/Assesment.h"
#include "data/DataCall.h"
#include "data/Rating.h"
#include "data/Student.h"
#include "data/RowIO.h"
#include "data/IndexHints.h"
#include "data/detail/SessionQuery.h"

#include <map>
#include <new>
#include <tuple>
#include <unordered_map>

namespace {

// end - start, or 0 when either is 0 or the end is not later.
std::int64_t span(std::int64_t start, std::int64_t end)
{
    // Example: start 100, end 160 gives 60; end 100, or a start of 0, gives 0.
    return (start == 0 || end == 0 || end <= start) ? 0 : end - start;
}

// A run's answers with their sections' names, in the order stored: one statement, by the index of
// their run.
std::string answersOfRunStatement(int kontrId)
{
    // the answers first, then each one's section by its key: their index gives their order too
    return "SELECT m.*, s.razdel FROM wopr_rec m" + forceIndex(dbindex::kAnswersOfRun) +
           " STRAIGHT_JOIN razdel_rec s FORCE INDEX (PRIMARY) ON s.id = m.razdelID WHERE m.id_kontr_rec = " + sqlNumber(kontrId) +
           " ORDER BY m.id";
}

}  // namespace

CReport::CReport() = default;

CReport::~CReport() = default;

int CReport::createFilter()
{
    // The nothrow new yields null instead of throwing on allocation failure, and null maps to
    // RC_NOT_LOADED.
    filter_.reset(new (std::nothrow) CReportFilter(this));
    return filter_ ? RC_OK : RC_NOT_LOADED;
}

int CReport::selectPersons(const CReportFilterRec& rec, std::vector<CUserRec>& persons)
{
    // Unlike build, this creates the filter on first use.
    if (!filter_) {
        const int rc = createFilter();
        if (rc != RC_OK)
            return rc;
    }
    return filter_->selectPersons(rec, persons);
}

int CReport::build(const CReportFilterRec& rec, const BuildProgress& progress)
{
    if (!filter_)
        return RC_NOT_LOADED;
    // Rows are cleared before any query and filled only after both queries succeed, so any failing
    // step returns with rows_ empty.
    rows_.clear();
    const CPingScope onePing;
    std::vector<CUserRec> persons;
    int rc = filter_->selectPersons(rec, persons);
    if (rc != RC_OK)
        return rc;
    // every student's assessments in one statement, then grouped by student in the order of the
    // persons, each student's in start order
    std::vector<std::int32_t> ids;
    ids.reserve(persons.size());
    for (const CUserRec& person : persons)
        ids.push_back(person.Pupil_ID);
    std::vector<CKontrRec> controls;
    std::vector<std::int32_t> owners;
    // owners must hold one entry per assessment, in the same order: owners[i] is the student of
    // controls[i], or 0 when its session was not found.
    rc = filter_->selectControlsOfMany(rec, ids, controls, owners, progress);
    if (rc != RC_OK)
        return rc;  // stopped or failed: no rows
    // Example: owners [7,3,7] give {7: [0,2], 3: [1]}; persons ordered [3,7] then yield rows from
    // controls 1, 0, 2.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> byStudent;
    for (std::size_t i = 0; i < controls.size(); ++i)
        byStudent[owners[i]].push_back(i);
    rows_.reserve(controls.size());
    for (const CUserRec& person : persons) {
        const auto found = byStudent.find(person.Pupil_ID);
        if (found == byStudent.end())
            continue;
        for (std::size_t i : found->second)
            rows_.push_back(CUserResultRec{person, std::move(controls[i])});
    }
    return RC_OK;
}

int CReport::loadPerson(int pupilId)
{
    // Reset first, so getPerson reports no student unless the load fills one in.
    person_ = CUserRec();
    return loadStudentById(pupilId, person_);
}

int CReport::getPerson(CUserRec& out) const
{
    if (person_.Pupil_ID < 1)
        return RC_NOT_LOADED;
    out = person_;
    return RC_OK;
}

int CReport::selectControls(const CReportFilterRec& rec, std::vector<CKontrRec>& list) const
{
    if (!filter_)
        return RC_NOT_LOADED;
    // With no current student this passes Pupil_ID 0.
    return filter_->selectControls(rec, person_.Pupil_ID, list);
}

int CReport::selectLearning(const CReportFilterRec& rec, std::vector<CObutsRec>& list) const
{
    if (!filter_)
        return RC_NOT_LOADED;
    return filter_->selectLearning(rec, person_.Pupil_ID, list);
}

int CReport::loadControl(int kontrId)
{
    // Both are cleared first, so a failed loadInfo leaves no current assessment; control_ is set
    // before the answers are read, so a failed answer read keeps the assessment.
    control_ = CKontrRec();
    answers_.clear();
    // the assessment and its answers: one ping for both reads
    const CPingScope onePing;
    CKontrRec loaded;
    int rc = CAssesment::loadInfo(kontrId, loaded);
    if (rc != RC_OK)
        return rc;
    control_ = loaded;
    rc = loadAnswersByQuery(answersOfRunStatement(control_.id), answers_);
    // Only connection and database failures are reported to the hook; other codes pass straight
    // back.
    if (rc == RC_NO_CONNECTION || rc == RC_DB_ERROR)
        dataHooks().checkDbConnection(false);
    return rc;
}

int CReport::readAnswersAgain()
{
    if (control_.id < 1)
        return RC_NOT_LOADED;
    // Reading into a fresh vector keeps the held answers when the read fails.
    std::vector<CQuestResultRow> fresh;
    const int rc = loadAnswersByQuery(answersOfRunStatement(control_.id), fresh);
    if (rc == RC_OK)
        answers_ = std::move(fresh);
    else if (rc == RC_NO_CONNECTION || rc == RC_DB_ERROR)
        dataHooks().checkDbConnection(false);
    return rc;
}

int CReport::getControl(CKontrRec& out) const
{
    if (control_.id < 1)
        return RC_NOT_LOADED;
    out = control_;
    return RC_OK;
}

int CReport::getAnswers(std::vector<CQuestResultRow>& out) const
{
    // Always RC_OK; with no loaded assessment the list comes back empty.
    out = answers_;
    return RC_OK;
}

int CReport::setMark(int mark, const std::string& remark)
{
    if (control_.id < 1)
        return RC_NOT_LOADED;
    CKontrMark m;
    m.resultId = static_cast<std::uint32_t>(control_.id);
    m.remark = remark;
    // Example: 4 stays 4; 0, 6 or -1 are stored as 0.
    m.mark = (mark >= 1 && mark <= 5) ? static_cast<std::uint32_t>(mark) : 0u;
    const int rc = updateControlMark(m);
    // The local copy changes only after the store succeeds, so it matches the stored row.
    if (rc == RC_OK) {
        control_.detail.ocenka = static_cast<std::int32_t>(m.mark);
        control_.detail.prepod_remark = remark;
    }
    return rc;
}

namespace {

// A question and speciality, the key of the attribute rows.
struct AttributeKey {
    // All three are 64-bit because they are read with number<std::int64_t>, so lookups from answer
    // rows compare like with like.
    std::int64_t section;
    std::int64_t question;
    std::int64_t speciality;
    bool operator==(const AttributeKey& o) const
    {
        return section == o.section && question == o.question && speciality == o.speciality;
    }
};

struct AttributeKeyHash {
    std::size_t operator()(const AttributeKey& k) const
    {
        // Multiply-then-xor makes the order count: (1,2,3) and (3,2,1) usually hash differently.
        std::size_t h = std::hash<std::int64_t>()(k.section);
        h = h * 1000003u ^ std::hash<std::int64_t>()(k.question);
        return h * 1000003u ^ std::hash<std::int64_t>()(k.speciality);
    }
};

}  // namespace

std::size_t estimateAnswerStatisticsRows()
{
    // Stays 0 if the query fails or returns NULL; the guarded call's result is ignored.
    long long estimate = 0;
    // a figure the server keeps of the table, not a count of its rows
    guardedQuick([&] {
        mysqlpp::StoreQueryResult r = dbConnection()
                                          .query("SELECT TABLE_ROWS FROM information_schema.TABLES WHERE "
                                                 "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'wopr_rec'")
                                          .store();
        if (!r.empty() && !r[0][0].is_null())
            estimate = r[0][0].conv<long long>(0);
        return int(RC_OK);
    });
    return estimate > 0 ? static_cast<std::size_t>(estimate) : 0;
}

// The look-up tables are read first, each once and whole, so what a row gets is what its own
// statements would have given; then the answers stream once, each row completed as it arrives.
// A student's texts are shared by his rows, not copied into each.
int loadAnswerStatistics(std::vector<CAnswerStatRow>& rows, const AnswerStatisticsProgress& progress)
{
    return checkedCall([&] {
        struct Control {
            std::int32_t bilet_id;
            std::int64_t time;
            std::int64_t sessionId;
        };
        struct Student {
            std::int32_t id;
            CSharedText name;
            CSharedText group;
            std::int32_t kod;
        };
        // Keys: kontr_rec id, time_rec id (session), spec_rec kod, and (section, question,
        // speciality).
        std::unordered_map<std::int64_t, Control> controls;
        std::unordered_map<std::int64_t, Student> bySession;
        std::unordered_map<std::int64_t, CSharedText> specialities;
        std::unordered_map<AttributeKey, std::pair<std::int32_t, std::int32_t>, AttributeKeyHash> attributes;
        const auto none = [](const StreamColumns&) {};
        // Cleared when any look-up read throws; the answer loop then fills only each answer's own
        // columns and ignores the partly filled maps.
        bool lookUps = true;
        try {
            streamRows("SELECT id, bilet_id, tknach, tkkon, id_time_rec FROM kontr_rec WHERE is_deleted = 0", none,
                       [&](const StreamRow& k) {
                           controls[k.number<std::int64_t>(0)] =
                               Control{static_cast<std::int32_t>(k.number<std::int64_t>(1)),
                                       span(k.number<std::int64_t>(2), k.number<std::int64_t>(3)),
                                       k.number<std::int64_t>(4)};
                       });
            // a student's sessions share one copy of his texts
            std::unordered_map<std::int32_t, std::pair<CSharedText, CSharedText>> texts;
            streamRows("SELECT t.id AS session_id, m.Pupil_ID, m.Surname, m.Name, m.Patronymic, m.Cluster, "
                       "m.kod_spec FROM users m, time_rec t WHERE m.is_deleted = 0 AND m.Pupil_ID = t.man_id AND "
                       "t.is_deleted = 0",
                       none, [&](const StreamRow& s) {
                           Student& student = bySession[s.number<std::int64_t>(0)];
                           student.id = static_cast<std::int32_t>(s.number<std::int64_t>(1));
                           // Only a student's first session builds his texts; later sessions copy
                           // the shared handles, so every row of his points at one string.
                           auto [known, added] = texts.try_emplace(student.id);
                           if (added) {
                               std::string name(s.text(2));
                               name += ' ';
                               name += s.text(3);
                               name += ' ';
                               name += s.text(4);
                               known->second = {CSharedText(std::move(name)), CSharedText(s.string(5))};
                           }
                           student.name = known->second.first;
                           student.group = known->second.second;
                           student.kod = static_cast<std::int32_t>(s.number<std::int64_t>(6));
                       });
            streamRows("SELECT kod, speciality FROM spec_rec", none, [&](const StreamRow& s) {
                specialities.emplace(s.number<std::int64_t>(0), CSharedText(s.string(1)));
            });
            // the first row of each question and speciality, as its own select would return first
            streamRows("SELECT razdel_id, quest_num, spec_id, complexity, is_critical FROM critical_complexity_rec "
                       "ORDER BY idcritical_complexity",
                       none, [&](const StreamRow& c) {
                           // emplace keeps an existing key, so with rows in idcritical_complexity
                           // order the lowest id wins.
                           attributes.emplace(AttributeKey{c.number<std::int64_t>(0), c.number<std::int64_t>(1),
                                                           c.number<std::int64_t>(2)},
                                              std::make_pair(static_cast<std::int32_t>(c.number<std::int64_t>(3)),
                                                             static_cast<std::int32_t>(c.number<std::int64_t>(4))));
                       });
        } catch (const mysqlpp::Exception& e) {
            dataHooks().checkDbConnection(false);
            logDbError(e);
            lookUps = false;
        }

        // One "N/A" text, shared by every row that needs it.
        const CSharedText notAvailable("N/A");
        // rows may already hold entries; counts and the not-found test look only at what this call
        // appends.
        const std::size_t first = rows.size();
        constexpr std::size_t kProgressEvery = 4096;
        bool stopped = false;
        streamRows(
            "SELECT razdelID, wopros, t_nach, t_con, true_error, id_kontr_rec FROM wopr_rec WHERE "
            "id_kontr_rec IN (SELECT id FROM kontr_rec WHERE is_deleted = 0)",
            none, [&](const StreamRow& a) {
                // once stopped, the rest of the result is only read off the link
                if (stopped)
                    return;
                // Checks at 4096, 8192 and so on appended rows; the size test skips the check
                // before the first row.
                if (progress && (rows.size() - first) % kProgressEvery == 0 && rows.size() > first &&
                    !progress(rows.size() - first)) {
                    stopped = true;
                    return;
                }
                CAnswerStatRow& row = rows.emplace_back();
                const std::int64_t section = a.number<std::int64_t>(0);
                const std::int64_t question = a.number<std::int64_t>(1);
                // Example: section 12, question 3 gives "12 : 3".
                row.question = sqlNumber(static_cast<std::int32_t>(section)) + " : " +
                               sqlNumber(static_cast<std::int32_t>(question));
                row.answerStart = a.number<std::int64_t>(2);
                row.answerTime = span(row.answerStart, a.number<std::int64_t>(3));
                row.true_error = static_cast<std::int32_t>(a.number<std::int64_t>(4));
                if (!lookUps)
                    return;
                // A missing assessment leaves sessionId 0, and that key is still looked up among
                // the sessions.
                std::int64_t sessionId = 0;
                const auto k = controls.find(a.number<std::int64_t>(5));
                if (k != controls.end()) {
                    row.bilet_id = k->second.bilet_id;
                    row.controlTime = k->second.time;
                    sessionId = k->second.sessionId;
                }
                const auto s = bySession.find(sessionId);
                if (s != bySession.end()) {
                    row.Pupil_ID = s->second.id;
                    row.student = s->second.name;
                    row.group = s->second.group;
                    row.kod_spec = s->second.kod;
                } else {
                    row.student = notAvailable;
                    row.group = notAvailable;
                }
                // kod_spec is 0 when the student was not found, and that is looked up too.
                const auto sp = specialities.find(row.kod_spec);
                row.speciality = sp != specialities.end() ? sp->second : notAvailable;
                const auto c = attributes.find(AttributeKey{section, question, row.kod_spec});
                if (c != attributes.end()) {
                    row.complexity = c->second.first;
                    row.is_critical = c->second.second;
                } else {
                    // Unrecorded attributes default to complexity 1 and not critical.
                    row.complexity = 1;
                    row.is_critical = 0;
                }
            });
        // Precedence: a stop during streaming, then a false answer to the final progress call,
        // then no appended rows, then a failed look-up.
        if (stopped)
            return int(RC_CANCELLED);
        if (progress && !progress(rows.size() - first))
            return int(RC_CANCELLED);
        if (rows.size() == first)
            return int(RC_NOT_FOUND);
        return lookUps ? int(RC_OK) : int(RC_DB_ERROR);
    });
}
