/*
 * Reads and writes students in the users table, joined to spec_rec for the speciality's names.
 * Every student read goes through loadStudentRows: a QueryBuilder writes the statement into the
 * query, and readStudents streams the rows into CUserRec records by column name, mapping the
 * unnamed group's display name to its stored name. Students are marked deleted through is_deleted
 * rather than removed, and the built selects look only at rows where it is 0. CStudent loads one
 * live student together with his speciality and group objects and hands them back as a record.
 * sortStudents orders a list by one text column, using keys prepared once per row and a stable
 * merge sort. storeStudentInGroup and deleteStudent run their steps inside one CDbTransaction.
 */
#include "data/Student.h"

#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/Group.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/Speciality.h"
#include "data/detail/SessionQuery.h"
#include "data/detail/StudentQuery.h"
#include "platform/core/TextOrder.h"

#include <charconv>
#include <functional>
#include <string_view>

namespace {

using QueryBuilder = std::function<void(mysqlpp::Query&)>;

// Year, month and day of a "YYYY-MM-DD hh:mm:ss" field; zeros for the zero date or no field.
void readBirthDate(std::string_view text, CUserRec& rec)
{
    // Each part is read at a fixed offset: "2004-03-15 00:00:00" gives 2004, 3 and 15. A text too
    // short for a part, or with no digits where the part should be, leaves that part at 0.
    auto part = [text](std::size_t from, std::size_t length) {
        unsigned value = 0;
        if (from + length <= text.size())
            std::from_chars(text.data() + from, text.data() + from + length, value);
        return value;
    };
    rec.birthYear = static_cast<std::int32_t>(part(0, 4));
    rec.birthMonth = part(5, 2);
    rec.birthDay = part(8, 2);
}

// Reads the students of the query straight into records, in result order; a column the select
// lacks stays empty. Throws the library's exception, or toStoredGroupName's.
void readStudents(mysqlpp::Query& q, std::vector<CUserRec>& out)
{
    int name, patronymic, surname, birth, sex, education, cluster, speciality, fullname, kod, id, inn;
    // the unnamed group's names, looked up once for the whole read
    std::string unnamedShown, unnamedStored;
    bool namesKnown = false;
    streamQuery(
        q,
        [&](const StreamColumns& column) {
            name = column.optional("Name");
            patronymic = column.optional("Patronymic");
            surname = column.optional("Surname");
            birth = column.optional("Birth_time");
            sex = column.optional("Sex");
            education = column.optional("Education");
            cluster = column.optional("Cluster");
            speciality = column.optional("speciality");
            fullname = column.optional("spec_fullname");
            kod = column.optional("kod_spec");
            id = column.optional("Pupil_ID");
            inn = column.optional("Inn");
        },
        [&](const StreamRow& row) {
            CUserRec rec;
            rec.Name = row.text(name);
            rec.Patronymic = row.text(patronymic);
            rec.Surname = row.text(surname);
            readBirthDate(row.text(birth), rec);
            // Any non-zero stored value counts as set.
            rec.Sex = row.number<int>(sex) != 0;
            rec.Education = row.text(education);
            // turns the unnamed group's display name, should it be stored, into its stored name
            if (!namesKnown) {
                unnamedShown = unnamedGroupDisplayName(0);
                if (unnamedShown.empty())
                    rec.Cluster = toStoredGroupName(std::string());  // throws as the group's own read does
                unnamedStored = unnamedGroupStoredName(0);
                namesKnown = true;
            }
            // Only an exact match is replaced; every other group text is copied as stored.
            const std::string_view group = row.text(cluster);
            if (group == unnamedShown)
                rec.Cluster = unnamedStored;
            else
                rec.Cluster = group;
            rec.speciality = row.text(speciality);
            rec.spec_fullname = row.text(fullname);
            rec.kod_spec = row.number<std::uint32_t>(kod);
            // The id is read unsigned and then narrowed to the record's signed field.
            rec.Pupil_ID = static_cast<std::int32_t>(row.number<std::uint32_t>(id));
            rec.Inn = row.text(inn);
            out.push_back(std::move(rec));
        });
}

// The loader behind every list and look-up of students. Unlike the other data functions it also
// turns any other exception (a group name that cannot be converted yet) into 10, unlogged.
int loadStudentRows(const QueryBuilder& build, std::vector<CUserRec>& out)
{
    // Each row is pushed as soon as it is streamed, so rows read before a failure stay in out.
    // Both failure branches check the connection; only the library's exception is logged.
    DataCallScope scope;
    pingOrCheck();
    try {
        mysqlpp::Query q = dbConnection().query();
        build(q);
        readStudents(q, out);
        return RC_OK;
    } catch (const mysqlpp::Exception& e) {
        DataCallScope::checkConnectionOnce();
        logDbError(e);
        return RC_DB_ERROR;
    } catch (const std::exception&) {
        DataCallScope::checkConnectionOnce();
        return RC_DB_ERROR;
    }
}

// A live student with his speciality row.
QueryBuilder liveStudentById(int id)
{
    // The join on kod_spec means a student whose speciality has no spec_rec row is not found.
    return [id](mysqlpp::Query& q) {
        q << "SELECT m.*, s.spec_fullname, s.speciality FROM users m, spec_rec s WHERE m.is_deleted = 0 "
             "AND m.kod_spec = s.kod AND m.Pupil_ID = "
          << id;
    };
}

// The birth date at 00:00:00; no birth date is the zero date.
mysqlpp::DateTime birthTime(const CUserRec& rec)
{
    // Year, month and day 0 give the zero date, which readBirthDate reads back as zeros.
    return mysqlpp::DateTime(static_cast<unsigned short>(rec.birthYear), static_cast<unsigned char>(rec.birthMonth),
                             static_cast<unsigned char>(rec.birthDay), 0, 0, 0);
}

}  // namespace

int loadStudents(const std::string& select, std::vector<CUserRec>& out)
{
    // The select is streamed unchanged, so any text in it must already be quoted by the caller.
    return loadStudentRows([&select](mysqlpp::Query& q) { q << select; }, out);
}

// ---- CStudent ----

CStudent::CStudent() = default;

CStudent::~CStudent() = default;

// Pupil_ID_ is set before the query, so a failed load still keeps the id.
int CStudent::load(int id)
{
    if (id < 1)
        return RC_BAD_ARG;
    Pupil_ID_ = id;
    std::vector<CUserRec> found;
    const int rc = loadStudentRows(liveStudentById(id), found);
    if (rc != RC_OK)
        return rc;
    if (found.empty())
        return RC_NOT_FOUND;
    const CUserRec& rec = found.front();
    birthYear_ = static_cast<std::uint32_t>(rec.birthYear);
    birthMonth_ = rec.birthMonth;
    birthDay_ = rec.birthDay;
    education_ = rec.Education;
    name_ = rec.Name;
    sex_ = rec.Sex;
    patronymic_ = rec.Patronymic;
    surname_ = rec.Surname;

    auto speciality = std::make_shared<CJTSpeciality>(static_cast<int>(rec.kod_spec));
    // The speciality's load result is ignored: for an unknown code the object keeps only its code,
    // and getData then gives empty names.
    speciality->load();
    speciality_ = speciality;

    // An empty Cluster is how a student without a group is saved, and a group may be gone: both
    // give a group of that name without a row.
    auto group = std::make_shared<CGroup>();
    // Any other failure returns at once, with the fields above already replaced but group_ left as
    // before.
    const int grc = group->lookUpByName(rec.Cluster);
    if (grc == RC_NOT_FOUND)
        *group = CGroup(rec.Cluster);
    else if (grc != RC_OK)
        return grc;
    group_ = group;
    return RC_OK;
}

// Inn is not written. The speciality fields are written only when speciality_ is set, and the
// group name goes through toStoredGroupName, which can throw.
int CStudent::getData(CUserRec& out) const
{
    out.birthYear = static_cast<std::int32_t>(birthYear_);
    out.birthMonth = birthMonth_;
    out.birthDay = birthDay_;
    out.Education = education_;
    out.Name = name_;
    out.Sex = sex_;
    out.Patronymic = patronymic_;
    out.Surname = surname_;
    out.Pupil_ID = Pupil_ID_;
    if (group_)
        out.Cluster = toStoredGroupName(group_->getName());
    if (speciality_) {
        CSpecRec spec;
        speciality_->getData(spec);
        out.speciality = spec.speciality;
        out.kod_spec = spec.kod;
        out.spec_fullname = spec.spec_fullname;
    }
    return RC_OK;
}

// ---- lists and look-ups ----

int loadStudentById(int id, CUserRec& out)
{
    // out is changed only when a row was found, so RC_OK with out untouched means there is no live
    // student with that id; CStudent::load reports that case as RC_NOT_FOUND instead.
    if (id < 1)
        return RC_BAD_ARG;
    std::vector<CUserRec> found;
    const int rc = loadStudentRows(liveStudentById(id), found);
    if (!found.empty())
        out = found.front();
    return rc;
}

// Group names are quoted one by one: {"A", "B"} adds " AND u.Cluster IN ('A', 'B')", and an empty
// list takes every live student. The sort runs even after a failed read.
int loadStudentsOfGroups(std::vector<CUserRec>& out, const std::vector<std::string>& groupNames, unsigned sortKey)
{
    out.clear();
    const int rc = loadStudentRows(
        [&groupNames](mysqlpp::Query& q) {
            q << "SELECT * FROM users u, spec_rec s WHERE u.kod_spec = s.kod AND u.is_deleted = 0";
            if (!groupNames.empty()) {
                q << " AND u.Cluster IN (";
                for (size_t i = 0; i < groupNames.size(); ++i)
                    q << (i ? ", " : "") << mysqlpp::quote << groupNames[i];
                q << ")";
            }
        },
        out);
    sortStudents(sortKey, out);
    return rc;
}

namespace {

// Sorting uses the display name, so the unnamed group sorts by the name that is shown.
std::string groupShown(const CUserRec& r)
{
    return toDisplayGroupName(r.Cluster);
}

// Sorts list by one text of each row, each text prepared once (the order compares every row
// many times); the rows move once, at the end.
template <class Key>
void sortRowsBy(std::vector<CUserRec>& list, bool descending, const std::function<std::string(const CUserRec&)>& text)
{
    // Rows are sorted through their indexes, and the stable sort keeps equal keys in load order.
    // Descending swaps the arguments rather than reversing, so ties still keep load order: keys
    // ["b", "a", "b"] ascending give the order [1, 0, 2], and descending give [0, 2, 1].
    std::vector<Key> keys;
    keys.reserve(list.size());
    for (const CUserRec& r : list)
        keys.emplace_back(text(r));
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    stableMergeSort(order, [&](std::size_t a, std::size_t b) {
        return descending ? Key::less(keys[b], keys[a]) : Key::less(keys[a], keys[b]);
    });
    std::vector<CUserRec> sorted;
    sorted.reserve(list.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

// The key is prepared once per row as a TextTokensKey and compared with textTokensLess.
struct NaturalKey {
    TextTokensKey key;
    explicit NaturalKey(const std::string& text) : key(text) {}
    static bool less(const NaturalKey& a, const NaturalKey& b) { return textTokensLess(a.key, b.key); }
};

// Used only for the ascending surname sort (key 3); every other key, including descending surname
// (12), uses NaturalKey.
struct ByteKey {
    std::string text;
    explicit ByteKey(std::string t) : text(std::move(t)) {}
    // std::string compares its bytes as unsigned char
    static bool less(const ByteKey& a, const ByteKey& b) { return a.text.compare(b.text) < 0; }
};

}  // namespace

// Keys 1 to 5 sort ascending by name, patronymic, surname, group and speciality, keys 10 to 14
// sort descending by the same columns, and 32 and 33 sort by Inn. Any other key leaves the list as
// it is and still returns RC_OK.
int sortStudents(unsigned sortKey, std::vector<CUserRec>& list)
{
    using Text = std::function<std::string(const CUserRec&)>;
    Text text;
    bool bytes = false;
    bool descending = false;
    switch (sortKey) {
    case 1: text = [](const CUserRec& r) { return r.Name; }; break;
    case 2: text = [](const CUserRec& r) { return r.Patronymic; }; break;
    case 3: text = [](const CUserRec& r) { return r.Surname; }; bytes = true; break;
    case 4: text = groupShown; break;
    case 5: text = [](const CUserRec& r) { return r.speciality; }; break;
    case 10: text = [](const CUserRec& r) { return r.Name; }; descending = true; break;
    case 11: text = [](const CUserRec& r) { return r.Patronymic; }; descending = true; break;
    case 12: text = [](const CUserRec& r) { return r.Surname; }; descending = true; break;
    case 13: text = groupShown; descending = true; break;
    case 14: text = [](const CUserRec& r) { return r.speciality; }; descending = true; break;
    case 32: text = [](const CUserRec& r) { return r.Inn; }; break;
    case 33: text = [](const CUserRec& r) { return r.Inn; }; descending = true; break;
    default: return RC_OK;
    }
    if (bytes)
        sortRowsBy<ByteKey>(list, descending, text);
    else
        sortRowsBy<NaturalKey>(list, descending, text);
    return RC_OK;
}

// Matches full name and birth date among live students. The loader's result is ignored, so a
// failed read counts as no duplicate, the reverse of studentExistsInSpeciality.
bool studentExists(const CUserRec& rec)
{
    std::vector<CUserRec> found;
    loadStudentRows(
        [&rec](mysqlpp::Query& q) {
            q << "SELECT * FROM users WHERE is_deleted = 0 AND Surname = " << mysqlpp::quote << rec.Surname
              << " AND Name = " << mysqlpp::quote << rec.Name << " AND Patronymic = " << mysqlpp::quote
              << rec.Patronymic << " AND Birth_time = " << mysqlpp::quote << birthTime(rec);
        },
        found);
    return !found.empty();
}

// Matches full name and speciality, ignoring the birth date.
bool studentExistsInSpeciality(const CUserRec& rec)
{
    bool exists = true;  // a failed check counts as a duplicate
    checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        q << "SELECT * FROM users WHERE is_deleted = 0 AND Surname = " << mysqlpp::quote << rec.Surname
          << " AND Name = " << mysqlpp::quote << rec.Name << " AND Patronymic = " << mysqlpp::quote
          << rec.Patronymic << " AND kod_spec = " << rec.kod_spec;
        exists = !q.store().empty();
        return RC_OK;
    });
    return exists;
}

// findSpecialityByKod refuses a code below 1 without a query, so such a code gives false.
bool specialityExists(int kod)
{
    CSpecRec spec;
    return findSpecialityByKod(kod, spec) == RC_OK;
}

bool studentSpecialityExists(const CUserRec& rec)
{
    return specialityExists(static_cast<int>(rec.kod_spec));
}

// Returns the new Pupil_ID, or 0 when the speciality is unknown, the same person is already in it,
// or the insert fails. The copy is needed because insertStudent writes the id into its argument.
int addStudent(const CUserRec& rec)
{
    if (!studentSpecialityExists(rec) || studentExistsInSpeciality(rec))
        return 0;
    CUserRec copy = rec;
    return insertStudent(copy) == RC_OK ? copy.Pupil_ID : 0;
}

int insertStudent(CUserRec& rec)
{
    return checkedCall([&] {
        new_student row(birthTime(rec), rec.Education, rec.Name, rec.Sex ? 1 : 0, rec.Cluster, rec.Patronymic,
                        rec.kod_spec, rec.Surname, rec.Inn, 0);
        // The insert id is masked to its low 32 bits before the cast; an id of 305 stays 305.
        rec.Pupil_ID = static_cast<std::int32_t>(insertRow(row, kStudentTable) & 0xFFFFFFFFu);
        return RC_OK;
    });
}

// The result of execute is not checked, so an id that is deleted or unknown changes nothing and
// still returns checkedCall's result.
int updateStudent(const CUserRec& rec)
{
    return checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        q << "UPDATE users SET Birth_time = " << mysqlpp::quote << birthTime(rec) << ", Education = "
          << mysqlpp::quote << rec.Education << ", Name = " << mysqlpp::quote << rec.Name
          << ", Cluster = " << mysqlpp::quote << rec.Cluster << ", kod_spec = " << rec.kod_spec
          << ", Patronymic = " << mysqlpp::quote << rec.Patronymic << ", Surname = " << mysqlpp::quote
          << rec.Surname << ", Sex = " << (rec.Sex ? 1 : 0) << ", Inn = " << mysqlpp::quote << rec.Inn
          << " WHERE is_deleted = 0 AND Pupil_ID = " << rec.Pupil_ID;
        q.execute();
        return RC_OK;
    });
}

// With a groupId above 0, the chosen group is locked through lockChosenGroup before anything is
// written; a refusal returns its code with nothing stored.
int storeStudentInGroup(CUserRec& rec, int groupId)
{
    DataCallScope scope;
    pingOrCheck();
    return guardedChecked([&] {
        CDbTransaction transaction;
        if (groupId > 0) {
            const int chosen = lockChosenGroup(groupId, rec.Cluster, true);
            if (chosen != RC_OK)
                return chosen;
        }
        // A Pupil_ID of 0 means a new student; the id is written into rec only after the commit
        // succeeds.
        if (rec.Pupil_ID == 0) {
            new_student row(birthTime(rec), rec.Education, rec.Name, rec.Sex ? 1 : 0, rec.Cluster, rec.Patronymic,
                            rec.kod_spec, rec.Surname, rec.Inn, 0);
            const auto id = static_cast<std::int32_t>(insertRow(row, kStudentTable) & 0xFFFFFFFFu);
            transaction.commit();
            rec.Pupil_ID = id;
            return int(RC_OK);
        }
        // the row as it is: an update that writes the values it holds reports no changed row
        const std::string id = sqlNumber(rec.Pupil_ID);
        if (dbConnection()
                .query("SELECT 1 FROM users WHERE is_deleted = 0 AND Pupil_ID = " + id + " FOR UPDATE")
                .store()
                .num_rows() == 0)
            return int(RC_NOT_LOADED);
        mysqlpp::Query q = dbConnection().query();
        q << "UPDATE users SET Birth_time = " << mysqlpp::quote << birthTime(rec) << ", Education = "
          << mysqlpp::quote << rec.Education << ", Name = " << mysqlpp::quote << rec.Name;
        // The group is written only when one was chosen, so otherwise the student keeps the group
        // already stored.
        if (groupId > 0)
            q << ", Cluster = " << mysqlpp::quote << rec.Cluster;
        q << ", kod_spec = " << rec.kod_spec << ", Patronymic = " << mysqlpp::quote << rec.Patronymic
          << ", Surname = " << mysqlpp::quote << rec.Surname << ", Sex = " << (rec.Sex ? 1 : 0)
          << ", Inn = " << mysqlpp::quote << rec.Inn << " WHERE Pupil_ID = " << id;
        q.execute();
        transaction.commit();
        return int(RC_OK);
    });
}

// Expects the stored group name, not the display name; is_deleted is not checked.
int setStudentGroup(int id, const std::string& storedGroupName)
{
    return checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        q << "UPDATE users SET Cluster = " << mysqlpp::quote << storedGroupName << " WHERE Pupil_ID = " << id;
        q.execute();
        return RC_OK;
    });
}

// The student and his sessions are marked deleted in one transaction, so either both are marked or
// neither is.
int deleteStudent(int id)
{
    DataCallScope scope;
    pingOrCheck();
    if (id < 1)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        const std::string sid = std::to_string(id);
        CDbTransaction transaction;
        execStatement("UPDATE users SET is_deleted=1 WHERE Pupil_ID = " + sid);
        markPupilSessionsDeleted(id);
        transaction.commit();
        return RC_OK;
    });
}

// Any non-zero rc gives true.
bool hasStudentsOfSpeciality(int kod)
{
    std::vector<CUserRec> found;
    const int rc = loadStudentRows([kod](mysqlpp::Query& q) {
        q << "SELECT * FROM users WHERE users.is_deleted = 0 AND users.kod_spec = " << kod;
    }, found);
    // not known: the speciality must not go
    return rc != 0 || !found.empty();
}
