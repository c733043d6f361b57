#include "data/Report.h"

#include "data/Assesment.h"
#include "data/DataCall.h"
#include "data/Rating.h"
#include "data/Student.h"
#include "data/detail/SessionQuery.h"

#include <map>
#include <new>
#include <tuple>
#include <unordered_map>

namespace {

std::string text(const mysqlpp::String& field)
{
    return std::string(field.data(), field.length());
}

// end - start, or 0 when either is 0 or the end is not later.
std::int64_t span(std::int64_t start, std::int64_t end)
{
    return (start == 0 || end == 0 || end <= start) ? 0 : end - start;
}

}  // namespace

CReport::CReport() = default;

CReport::~CReport() = default;

int CReport::createFilter()
{
    filter_.reset(new (std::nothrow) CReportFilter(this));
    return filter_ ? RC_OK : RC_NOT_LOADED;
}

int CReport::selectPersons(const CReportFilterRec& rec, std::vector<CUserRec>& persons)
{
    if (!filter_) {
        const int rc = createFilter();
        if (rc != RC_OK)
            return rc;
    }
    return filter_->selectPersons(rec, persons);
}

int CReport::build(const CReportFilterRec& rec)
{
    if (!filter_)
        return RC_NOT_LOADED;
    rows_.clear();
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
    rc = filter_->selectControlsOfMany(rec, ids, controls, owners);
    if (rc != RC_OK)
        return rc;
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
    control_ = CKontrRec();
    answers_.clear();
    CKontrRec loaded;
    int rc = CAssesment::loadInfo(kontrId, loaded);
    if (rc != RC_OK)
        return rc;
    control_ = loaded;
    rc = loadAnswersByQuery("SELECT m.*, s.razdel FROM wopr_rec m, razdel_rec s WHERE m.id_kontr_rec = " +
                                  sqlNumber(control_.id) + " AND s.id = m.razdelID",
                              answers_);
    if (rc == RC_NO_CONNECTION || rc == RC_DB_ERROR)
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
    m.mark = (mark >= 1 && mark <= 5) ? static_cast<std::uint32_t>(mark) : 0u;
    const int rc = updateControlMark(m);
    if (rc == RC_OK) {
        control_.detail.ocenka = static_cast<std::int32_t>(m.mark);
        control_.detail.prepod_remark = remark;
    }
    return rc;
}

// Every look-up of the rows is read once per call instead of once per answer; each table is
// read whole, so what a row gets is what its own statements would have given.
int loadAnswerStatistics(std::vector<CAnswerStatRow>& rows)
{
    return checkedCall([&] {
        CDbConnection& db = dbConnection();
        const mysqlpp::StoreQueryResult answers =
            db.query("SELECT razdelID, wopros, t_nach, t_con, true_error, id_kontr_rec FROM wopr_rec WHERE "
                     "id_kontr_rec IN (SELECT id FROM kontr_rec WHERE is_deleted = 0)")
                .store();
        if (answers.num_rows() == 0)
            return int(RC_NOT_FOUND);
        const std::size_t first = rows.size();
        for (const mysqlpp::Row& a : answers) {
            CAnswerStatRow row;
            row.question = sqlNumber(std::int32_t(a["razdelID"])) + " : " + sqlNumber(std::int32_t(a["wopros"]));
            row.answerStart = std::int64_t(a["t_nach"]);
            row.answerTime = span(std::int64_t(a["t_nach"]), std::int64_t(a["t_con"]));
            row.true_error = std::int32_t(a["true_error"]);
            rows.push_back(row);
        }

        struct Control {
            std::int32_t bilet_id;
            std::int64_t time;
            std::int64_t sessionId;
        };
        std::unordered_map<std::int64_t, Control> controls;
        for (const mysqlpp::Row& k :
             db.query("SELECT id, bilet_id, tknach, tkkon, id_time_rec FROM kontr_rec WHERE is_deleted = 0").store())
            controls[std::int64_t(k["id"])] =
                Control{std::int32_t(k["bilet_id"]), span(std::int64_t(k["tknach"]), std::int64_t(k["tkkon"])),
                        std::int64_t(k["id_time_rec"])};

        struct Student {
            std::int32_t id;
            std::string name;
            std::string group;
            std::int32_t kod;
        };
        std::unordered_map<std::int64_t, Student> bySession;
        for (const mysqlpp::Row& s :
             db.query("SELECT t.id AS session_id, m.Pupil_ID, m.Surname, m.Name, m.Patronymic, m.Cluster, m.kod_spec "
                      "FROM users m, time_rec t WHERE m.is_deleted = 0 AND m.Pupil_ID = t.man_id AND "
                      "t.is_deleted = 0")
                 .store())
            bySession[std::int64_t(s["session_id"])] =
                Student{std::int32_t(s["Pupil_ID"]),
                        text(s["Surname"]) + " " + text(s["Name"]) + " " + text(s["Patronymic"]), text(s["Cluster"]),
                        std::int32_t(s["kod_spec"])};

        std::unordered_map<std::int64_t, std::string> specialities;
        for (const mysqlpp::Row& s : db.query("SELECT kod, speciality FROM spec_rec").store())
            specialities.emplace(std::int64_t(s["kod"]), text(s["speciality"]));

        // the first row of each question and speciality, as its own select would return first
        std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, std::pair<std::int32_t, std::int32_t>> attributes;
        for (const mysqlpp::Row& c :
             db.query("SELECT razdel_id, quest_num, spec_id, complexity, is_critical FROM critical_complexity_rec "
                      "ORDER BY idcritical_complexity")
                 .store())
            attributes.emplace(std::make_tuple(std::int64_t(c["razdel_id"]), std::int64_t(c["quest_num"]),
                                               std::int64_t(c["spec_id"])),
                               std::make_pair(std::int32_t(c["complexity"]), std::int32_t(c["is_critical"])));

        for (std::size_t i = 0; i < answers.num_rows(); ++i) {
            const mysqlpp::Row& a = answers[i];
            CAnswerStatRow& row = rows[first + i];
            std::int64_t sessionId = 0;
            auto k = controls.find(std::int64_t(a["id_kontr_rec"]));
            if (k != controls.end()) {
                row.bilet_id = k->second.bilet_id;
                row.controlTime = k->second.time;
                sessionId = k->second.sessionId;
            }
            auto s = bySession.find(sessionId);
            if (s != bySession.end()) {
                row.Pupil_ID = s->second.id;
                row.student = s->second.name;
                row.group = s->second.group;
                row.kod_spec = s->second.kod;
            } else {
                row.student = "N/A";
                row.group = "N/A";
            }
            auto sp = specialities.find(row.kod_spec);
            row.speciality = sp != specialities.end() ? sp->second : "N/A";
            auto c = attributes.find(
                std::make_tuple(std::int64_t(a["razdelID"]), std::int64_t(a["wopros"]), std::int64_t(row.kod_spec)));
            if (c != attributes.end()) {
                row.complexity = c->second.first;
                row.is_critical = c->second.second;
            } else {
                row.complexity = 1;
                row.is_critical = 0;
            }
        }
        return int(RC_OK);
    });
}
