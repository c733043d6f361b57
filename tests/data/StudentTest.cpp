/*
 * Checks the student data layer against a live test database: the free functions that add, find,
 * update, regroup, delete, list and sort student records, and the CStudent loader. Each StudentDb
 * test builds rows through fixture helpers or raw SQL, calls the function under test, then reads
 * the tables back with scalar and number queries to see what was stored. Failure paths are driven
 * by renaming a table through the admin connection or closing the shared connection, and each such
 * test puts the table or connection back before it ends so later tests see the normal schema.
 * StudentSort tests use no database fixture and only set the shown name of the unnamed group.
 */
#include "StudentFixture.h"

#include "data/Student.h"
#include "data/detail/StudentQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace studtest;
using vez::test::CerrCapture;
using vez::test::TestServer;

namespace {

using StudentNames = std::vector<std::string>;

// Keeps surnames in list order, so comparing against an expected vector checks both which records
// came back and their order.
StudentNames surnames(const std::vector<CUserRec>& list)
{
    StudentNames out;
    for (const CUserRec& r : list)
        out.push_back(r.Surname);
    return out;
}

// Compares only the fields a round trip must keep; Pupil_ID is left out because a stored copy gets
// a new id, and speciality and spec_fullname because load fills them from the speciality code.
void expectSameStudent(const CUserRec& a, const CUserRec& b)
{
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Patronymic, b.Patronymic);
    EXPECT_EQ(a.Surname, b.Surname);
    EXPECT_EQ(a.birthYear, b.birthYear);
    EXPECT_EQ(a.birthMonth, b.birthMonth);
    EXPECT_EQ(a.birthDay, b.birthDay);
    EXPECT_EQ(a.Sex, b.Sex);
    EXPECT_EQ(a.Education, b.Education);
    EXPECT_EQ(a.Cluster, b.Cluster);
    EXPECT_EQ(a.kod_spec, b.kod_spec);
    EXPECT_EQ(a.Inn, b.Inn);
}

// Turns an id into text for splicing into the SQL the tests run.
std::string id(int n)
{
    return std::to_string(n);
}

}  // namespace

class StudentDb : public StudentDbTest {};

TEST_F(StudentDb, AddedStudentsReadBackUnchanged)
{
    // Each record stresses one storage path: Cyrillic text, SQL quote and backslash characters, an
    // all-zero birth date and the unnamed group's stored name; all four must come back field for
    // field under a fresh positive id.
    CUserRec cyrillic = person(cp(u8"Иванов"), cp(u8"Пётр"), cp(u8"Ёжикович"), kDriver, cp(u8"Группа 1"));
    cyrillic.Education = cp(u8"Высшее");
    cyrillic.Sex = true;
    cyrillic.Inn = "0312345678";
    CUserRec quoted = person("O'Neil", "Jo\"hn", "Back\\slash", kAssistant, "Grp'1 \\ \"x\"");
    quoted.Education = "it's";
    CUserRec noBirthDate = person("Nobirth", "A", "B", kDriver);
    noBirthDate.birthYear = 0;
    noBirthDate.birthMonth = 0;
    noBirthDate.birthDay = 0;
    CUserRec unnamed = person("Unnamed", "A", "B", kDriver, unnamedStored());

    for (const CUserRec& rec : {cyrillic, quoted, noBirthDate, unnamed}) {
        const int newId = addStudent(rec);
        ASSERT_GT(newId, 0) << rec.Surname;
        CUserRec back;
        EXPECT_EQ(loadStudentById(newId, back), 0);
        EXPECT_EQ(back.Pupil_ID, newId);
        expectSameStudent(back, rec);
    }
    // A zero year, month and day is kept in the table as the all-zero datetime, not as NULL.
    EXPECT_EQ(scalar("SELECT Birth_time FROM users WHERE Surname = 'Nobirth'"), "0000-00-00 00:00:00");

    CUserRec back;
    // The doubled quote escapes O'Neil inside the SQL literal; the loaded record must also carry
    // both names of the kAssistant speciality.
    loadStudentById(static_cast<int>(number("SELECT Pupil_ID FROM users WHERE Surname = 'O''Neil'")), back);
    EXPECT_EQ(back.speciality, cp(u8"Помощник"));
    EXPECT_EQ(back.spec_fullname, cp(u8"Помощник машиниста"));
}

TEST_F(StudentDb, AnySexValueOtherThanZeroReadsAsOne)
{
    // Raw SQL bypasses addStudent so that a Sex value of 5 reaches the column; loading must still
    // read it as true.
    execStatement("INSERT INTO users (Name, Surname, Patronymic, Sex, kod_spec) VALUES ('A', 'Five', 'B', 5, 1)");
    CUserRec back;
    EXPECT_EQ(loadStudentById(static_cast<int>(number("SELECT Pupil_ID FROM users")), back), 0);
    EXPECT_TRUE(back.Sex);
}

TEST_F(StudentDb, DuplicateChecks)
{
    const CUserRec first = person("Petrov", "Ivan", "Ivanovich", kDriver);
    ASSERT_GT(addStudent(first), 0);

    CUserRec otherBirth = first;
    otherBirth.birthYear = 1990;
    CUserRec otherSpeciality = first;
    otherSpeciality.kod_spec = kAssistant;
    CUserRec unknownSpeciality = person("New", "A", "B", 99);
    CUserRec noBirthDate = person("Nodate", "A", "B", kDriver);
    noBirthDate.birthYear = 0;
    noBirthDate.birthMonth = 0;
    noBirthDate.birthDay = 0;
    // noBirthDate is stored as well, so exactly two rows exist before the refused adds below.
    ASSERT_GT(addStudent(noBirthDate), 0);

    EXPECT_EQ(addStudent(otherBirth), 0);  // same full name and speciality
    // A speciality code with no spec_rec row is refused the same way, returning 0 and storing
    // nothing.
    EXPECT_EQ(addStudent(unknownSpeciality), 0);
    // Still two rows: neither refused record was written.
    EXPECT_EQ(number("SELECT COUNT(*) FROM users"), 2);

    const struct {
        const char* what;
        CUserRec rec;
        bool exists;
    } cases[] = {
        {"same person", first, true},
        {"other speciality", otherSpeciality, true},  // the speciality takes no part
        {"other birth date", otherBirth, false},
        {"no birth date", noBirthDate, true},
        {"unknown", unknownSpeciality, false},
    };
    // studentExists matches on full name and birth date only, so a different speciality still
    // matches and a different birth date does not.
    for (const auto& c : cases)
        EXPECT_EQ(studentExists(c.rec), c.exists) << c.what;
    // studentExistsInSpeciality ignores the birth date but needs the same speciality: otherBirth
    // differs from first only by birth date, otherSpeciality only by speciality.
    EXPECT_TRUE(studentExistsInSpeciality(otherBirth));
    EXPECT_FALSE(studentExistsInSpeciality(otherSpeciality));
    EXPECT_TRUE(specialityExists(kDriver));
    EXPECT_FALSE(specialityExists(99));
    EXPECT_FALSE(studentSpecialityExists(unknownSpeciality));

    // With a new speciality the same person may be added again.
    EXPECT_GT(addStudent(otherSpeciality), 0);

    EXPECT_TRUE(hasStudentsOfSpeciality(kDriver));
    // The row for code 3 is written before spec_rec has code 3; hasStudentsOfSpeciality then
    // counts it, and stops counting it once the one student is marked deleted.
    const int onlyOne = insert(person("Lonely", "A", "B", 3));
    execStatement("INSERT INTO spec_rec (speciality, kod) VALUES ('Third', 3)");
    EXPECT_TRUE(hasStudentsOfSpeciality(3));
    ASSERT_EQ(deleteStudent(onlyOne), 0);
    EXPECT_FALSE(hasStudentsOfSpeciality(3));
    // A deleted student is no longer found by studentExists.
    EXPECT_FALSE(studentExists(person("Lonely", "A", "B", 3)));
}

TEST_F(StudentDb, UpdateAndRegroup)
{
    const int live = insert(person("Live", "A", "B", kDriver, "G1"));
    const int gone = insert(person("Gone", "A", "B", kDriver, "G1"));
    // Deleting first gives one live and one deleted id to update.
    ASSERT_EQ(deleteStudent(gone), 0);

    CUserRec changed = person(cp(u8"Сидоров"), "N'ew", "P", kAssistant, "G2");
    changed.Sex = true;
    changed.Inn = "0700000001";
    changed.birthYear = 0;
    changed.birthMonth = 0;
    changed.birthDay = 0;
    changed.Pupil_ID = live;
    // updateStudent rewrites every compared field, here clearing the birth date and changing
    // speciality, group, sex and Inn at once.
    EXPECT_EQ(updateStudent(changed), 0);
    CUserRec back;
    ASSERT_EQ(loadStudentById(live, back), 0);
    expectSameStudent(back, changed);

    CUserRec ghost = changed;
    ghost.Pupil_ID = gone;
    // Updating a deleted id still returns 0 yet leaves that row exactly as it was.
    EXPECT_EQ(updateStudent(ghost), 0);
    EXPECT_EQ(scalar("SELECT Surname FROM users WHERE Pupil_ID = " + id(gone)), "Gone");
    EXPECT_EQ(scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + id(gone)), "G1");

    // setStudentGroup, unlike updateStudent, also changes a deleted row, and stores a quote in the
    // group name unchanged.
    EXPECT_EQ(setStudentGroup(gone, "G'3"), 0);  // deleted rows too
    EXPECT_EQ(scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + id(gone)), "G'3");
}

TEST_F(StudentDb, DeleteMarksStudentSessionsAndAssessmentsAtOnce)
{
    const int doomed = insert(person("Doomed", "A", "B", kDriver));
    const int other = insert(person("Other", "A", "B", kDriver));
    for (int man : {doomed, doomed, other})
        execStatement("INSERT INTO time_rec (man_id) VALUES (" + id(man) + ")");
    execStatement("INSERT INTO kontr_rec (id_time_rec) SELECT id FROM time_rec");
    // The first insert adds one assessment per session, the second one more per doomed session, so
    // doomed ends with 4 assessments and other with 1.
    execStatement("INSERT INTO kontr_rec (id_time_rec) SELECT id FROM time_rec WHERE man_id = " + id(doomed));

    const std::string doomedAssessments =
        "SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 1 AND id_time_rec IN (SELECT id FROM time_rec WHERE man_id = ";
    // Counts of rows flagged deleted in users, time_rec and kontr_rec, in that order.
    const auto deletedCounts = [&] {
        return std::vector<long long>{
            number("SELECT COUNT(*) FROM users WHERE is_deleted = 1"),
            number("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 1"),
            number("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 1"),
        };
    };

    // with kontr_rec unavailable nothing changes
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.kontr_rec TO vezdm_db.kontr_rec_away;");
    {
        CerrCapture err;
        // With kontr_rec renamed away, deleteStudent returns 10 after one error line, and the zero
        // counts below show the user and session flags were not left set either.
        EXPECT_EQ(deleteStudent(doomed), 10);
        EXPECT_EQ(err.errorLines(), 1);
    }
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.kontr_rec_away TO vezdm_db.kontr_rec;");
    EXPECT_EQ(deletedCounts(), (std::vector<long long>{0, 0, 0}));

    EXPECT_EQ(deleteStudent(doomed), 0);
    // A successful delete flags the one user, doomed's 2 sessions and all 4 of its assessments.
    EXPECT_EQ(deletedCounts(), (std::vector<long long>{1, 2, 4}));
    EXPECT_EQ(number(doomedAssessments + id(doomed) + ")"), 4);
    // The other student's single assessment keeps its flag clear.
    EXPECT_EQ(number(doomedAssessments + id(other) + ")"), 0);

    CUserRec untouched;
    untouched.Surname = "kept";
    // Loading a deleted id returns 0 but leaves the record's fields as they were.
    EXPECT_EQ(loadStudentById(doomed, untouched), 0);
    EXPECT_EQ(untouched.Surname, "kept");

    // Ids of zero or below are answered with 50.
    EXPECT_EQ(deleteStudent(0), 50);
    EXPECT_EQ(deleteStudent(-1), 50);
}

TEST_F(StudentDb, ListsOfGroups)
{
    insert(person("A1", "x", "y", kDriver, "Alpha"));
    insert(person("A2", "x", "y", kAssistant, "Alpha"));
    insert(person("B1", "x", "y", kDriver, "Beta"));
    insert(person("Q1", "x", "y", kDriver, "O'Brien"));
    insert(person("N1", "x", "y", kDriver, ""));
    insert(person("Orphan", "x", "y", 42, "Alpha"));  // no speciality row: never listed
    // A deleted student in Alpha must never be listed.
    ASSERT_EQ(deleteStudent(insert(person("Gone", "x", "y", kDriver, "Alpha"))), 0);

    const struct {
        const char* what;
        StudentNames groups;
        StudentNames listed;
    } cases[] = {
        {"no names", {}, {"A1", "A2", "B1", "N1", "Q1"}},
        {"one", {"Beta"}, {"B1"}},
        {"two", {"Alpha", "Beta"}, {"A1", "A2", "B1"}},
        {"apostrophe", {"O'Brien"}, {"Q1"}},
        {"empty name", {""}, {"N1"}},
        {"unknown", {"Nope"}, {}},
    };
    for (const auto& c : cases) {
        // Three default records are put in first to show that the output is cleared, not appended
        // to.
        std::vector<CUserRec> out(3);  // cleared first
        EXPECT_EQ(loadStudentsOfGroups(out, c.groups, 3), 0) << c.what;
        EXPECT_EQ(surnames(out), c.listed) << c.what;
    }
}

TEST_F(StudentDb, LoadStudentsTurnsAnUnsetDisplayNameIntoTen)
{
    insert(person("A1", "x", "y", kDriver, "Alpha"));
    // With no shown name for the unnamed group, loadStudents returns 10 and lists nothing, yet
    // writes no error line.
    setUnnamedGroupDisplayName("");
    std::vector<CUserRec> out;
    CerrCapture err;
    EXPECT_EQ(loadStudents("SELECT * FROM users", out), 10);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(err.errorLines(), 0);
}

TEST_F(StudentDb, LoadOfTheSessionStudent)
{
    // Only the group Real exists in groups_rec; Ghost has no row.
    execStatement("INSERT INTO groups_rec (gr_create, gr_name, gr_parent_id) VALUES (11, 'Real', 0)");
    CUserRec inGroup = person("InGroup", "N", "P", kDriver, "Real");
    inGroup.Inn = "0100000000";
    const int withGroup = insert(inGroup);
    const int noGroup = insert(person("NoGroup", "N", "P", kDriver, ""));
    const int dangling = insert(person("Dangling", "N", "P", kAssistant, "Ghost"));
    const int gone = insert(person("Gone", "N", "P", kDriver, "Real"));
    ASSERT_EQ(deleteStudent(gone), 0);

    const struct {
        int id;
        int rc;
        std::string cluster;
        unsigned kod;
    } cases[] = {
        {withGroup, 0, "Real", kDriver},
        {noGroup, 0, "", kDriver},
        {dangling, 0, "Ghost", kAssistant},
        {gone, 30, "", 0},
        {gone + 1000, 30, "", 0},
    };
    for (const auto& c : cases) {
        CStudent s;
        EXPECT_EQ(s.load(c.id), c.rc) << c.id;
        if (c.rc != 0)
            continue;
        CUserRec out;
        // Inn is set beforehand because getData leaves it alone, so the stored Inn of InGroup
        // never reaches out.
        out.Inn = "left";
        EXPECT_EQ(s.getData(out), 0);
        EXPECT_EQ(out.Pupil_ID, c.id);
        EXPECT_EQ(out.Cluster, c.cluster);
        EXPECT_EQ(out.kod_spec, c.kod);
        EXPECT_EQ(out.Surname.empty(), false);
        EXPECT_EQ(out.Inn, "left");
    }

    CStudent s;
    ASSERT_EQ(s.load(withGroup), 0);
    CUserRec out;
    s.getData(out);
    // A successful load also fills both speciality names and the birth date.
    EXPECT_EQ(out.speciality, cp(u8"Машинист"));
    EXPECT_EQ(out.spec_fullname, cp(u8"Машинист электровоза"));
    EXPECT_EQ(out.birthYear, 1980);
    EXPECT_EQ(out.birthMonth, 5u);
    EXPECT_EQ(out.birthDay, 17u);
    // a later failed load keeps what was loaded
    EXPECT_EQ(s.load(gone), 30);
    CUserRec again;
    // The failed load of gone above did not replace the data from the earlier successful load.
    s.getData(again);
    EXPECT_EQ(again.Surname, "InGroup");

    CStudent empty;
    CUserRec untouched;
    untouched.Cluster = "c";
    untouched.speciality = "s";
    untouched.kod_spec = 9;
    // A never-loaded CStudent returns 0 from getData and writes none of the fields.
    EXPECT_EQ(empty.getData(untouched), 0);
    EXPECT_EQ(untouched.Cluster, "c");
    EXPECT_EQ(untouched.speciality, "s");
    EXPECT_EQ(untouched.kod_spec, 9u);
}

TEST_F(StudentDb, LoadWithoutIdOrConnectionFailsWithoutException)
{
    const int live = insert(person("Live", "N", "P", kDriver, "Real"));
    // From here counter.calls counts connection checks, and the closed connection makes any real
    // query fail.
    CheckCounter counter;
    counter.install();
    dbConnection().close();
    {
        CerrCapture err;
        CStudent s;
        // An id of 0 is refused with 50 before the connection is used, as the counter check below
        // confirms.
        EXPECT_EQ(s.load(0), 50);
        CUserRec rec;
        EXPECT_EQ(loadStudentById(0, rec), 50);
        EXPECT_EQ(counter.calls, 0);  // no query, not even a ping
        int rc = -1;
        // With the connection closed, loading a real id returns 10 instead of throwing and writes
        // one error line.
        EXPECT_NO_THROW(rc = s.load(live));
        EXPECT_EQ(rc, 10);
        EXPECT_EQ(err.errorLines(), 1);
    }
    // Reconnects the shared connection for the tests that follow.
    TestServer::instance().connectGlobal();
}

namespace {

// Builds a record with just surname, name, group and Inn set, the only fields the sort cases vary.
CUserRec named(const std::string& surname, const std::string& name = "n", const std::string& cluster = "",
               const std::string& inn = "")
{
    CUserRec r;
    r.Surname = surname;
    r.Name = name;
    r.Cluster = cluster;
    r.Inn = inn;
    return r;
}

}  // namespace

class StudentSort : public ::testing::Test {
protected:
    // Sort keys 4 and 13 compare groups by their shown name, so each test sets the unnamed group's
    // shown name first.
    void SetUp() override { setUnnamedGroupDisplayName(unnamedShown()); }
};

TEST_F(StudentSort, KeysTable)
{
    const std::string cyrA = cp(u8"А"), cyrSmallA = cp(u8"а");
    const std::vector<CUserRec> bytes = {named("b"), named(cyrSmallA), named("B"), named(cyrA), named("a"), named("A")};
    const std::vector<CUserRec> natural = {named("ab 2"), named("AB 10"), named("ab 1"), named("Ab 3")};
    const std::vector<CUserRec> groups = {named("1", "n", "Zeta"), named("2", "n", unnamedStored()),
                                          named("3", "n", cp(u8"Безупречные")), named("4", "n", "Alpha")};
    const std::vector<CUserRec> inns = {named("1", "n", "", "0210"), named("2", "n", "", "01 9"),
                                        named("3", "n", "", "0110")};
    const struct {
        const char* what;
        unsigned key;
        std::vector<CUserRec> list;
        StudentNames surnames;
    } cases[] = {
        // byte order: capitals before small letters, Latin before Cyrillic
        {"3 plain", 3, bytes, {"A", "B", "a", "b", cyrA, cyrSmallA}},
        {"12 natural descending", 12, natural, {"AB 10", "Ab 3", "ab 2", "ab 1"}},
        // shown "Без группы" before "Безупречные" (stored "Безымянная" would follow it); Cyrillic
        // before Latin in natural order
        {"4 groups by shown name", 4, groups, {"2", "3", "4", "1"}},
        {"13 groups descending", 13, groups, {"1", "4", "3", "2"}},
        {"32 personnel number", 32, inns, {"2", "3", "1"}},
        {"33 personnel number descending", 33, inns, {"1", "3", "2"}},
        {"7 keeps the order", 7, natural, {"ab 2", "AB 10", "ab 1", "Ab 3"}},
        {"0 keeps the order", 0, natural, {"ab 2", "AB 10", "ab 1", "Ab 3"}},
    };
    // Each case is copied because sortStudents reorders list in place.
    for (auto c : cases) {
        EXPECT_EQ(sortStudents(c.key, c.list), 0);
        EXPECT_EQ(surnames(c.list), c.surnames) << c.what;
    }
}

TEST_F(StudentSort, EqualKeysKeepTheirOrder)
{
    // Name holds the input position
    const std::vector<CUserRec> list = {named("Same", "0", "G", "x"),  named("Other", "1", "g", "x"),
                                        named("Same", "2", "G", "x"),  named("same", "3", "g", "x"),
                                        named("Other", "4", "G", "x"), named("Same", "5", "g", "x")};
    const struct {
        unsigned key;
        StudentNames order;
    } cases[] = {
        {3, {"1", "4", "0", "2", "5", "3"}},
        {12, {"0", "2", "3", "5", "1", "4"}},  // "Same" and "same" are equal in natural order
        {4, {"0", "1", "2", "3", "4", "5"}},
        {13, {"0", "1", "2", "3", "4", "5"}},
        {33, {"0", "1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        std::vector<CUserRec> sorted = list;
        sortStudents(c.key, sorted);
        StudentNames order;
        for (const CUserRec& r : sorted)
            order.push_back(r.Name);
        EXPECT_EQ(order, c.order) << c.key;
    }
}

TEST_F(StudentDb, LoadGivesTenWhenOnlyTheGroupLookUpFails)
{
    execStatement("INSERT INTO groups_rec (gr_create, gr_name, gr_parent_id) VALUES (11, 'Real', 0)");
    const int live = insert(person("Live", "N", "P", kDriver, "Real"));
    // the student's select works, the group's does not
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.groups_rec TO vezdm_db.groups_rec_away;");
    int rc = -1;
    {
        CerrCapture err;
        CStudent s;
        EXPECT_NO_THROW(rc = s.load(live));
        EXPECT_EQ(err.errorLines(), 1) << err.text();
    }
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.groups_rec_away TO vezdm_db.groups_rec;");
    // The student row was read, but the failed group lookup alone makes load return 10.
    EXPECT_EQ(rc, 10);
}

TEST_F(StudentDb, FailureAnswersWithTheTableUnavailable)
{
    const int live = insert(person("Live", "N", "P", kDriver, "G"));
    CUserRec rec = person("New", "N", "P", kDriver);
    CUserRec changed = rec;
    changed.Pupil_ID = live;
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.users TO vezdm_db.users_away;");
    const struct {
        const char* what;
        // With users gone, existence checks lean toward refusal: no match for studentExists, a
        // duplicate for studentExistsInSpeciality, students present for hasStudentsOfSpeciality,
        // while the writers and loaders return 10 and leave their output untouched.
        std::function<bool()> answersAsSaid;
    } cases[] = {
        {"studentExists: no such student", [&] { return !studentExists(rec); }},
        {"studentExistsInSpeciality: a duplicate", [&] { return studentExistsInSpeciality(rec); }},
        {"addStudent refuses", [&] { return addStudent(rec) == 0; }},
        {"hasStudentsOfSpeciality: not known, so yes", [&] { return hasStudentsOfSpeciality(kDriver); }},
        {"loadStudentsOfGroups", [&] {
             std::vector<CUserRec> out;
             return loadStudentsOfGroups(out, {}, 3) == 10 && out.empty();
         }},
        {"loadStudentById", [&] {
             CUserRec out;
             out.Surname = "kept";
             return loadStudentById(live, out) == 10 && out.Surname == "kept";
         }},
        {"updateStudent", [&] { return updateStudent(changed) == 10; }},
        {"setStudentGroup", [&] { return setStudentGroup(live, "H") == 10; }},
        {"deleteStudent", [&] { return deleteStudent(live) == 10; }},
    };
    for (const auto& c : cases) {
        CerrCapture err;
        EXPECT_TRUE(c.answersAsSaid()) << c.what;
        // Every failing call writes at least one error line.
        EXPECT_GE(err.errorLines(), 1) << c.what;
    }
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.users_away TO vezdm_db.users;");
    // After the rename back the single live row remains with its group unchanged, so no failed
    // call added, moved or deleted anything.
    EXPECT_EQ(number("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM users WHERE is_deleted = 0 AND Cluster = 'G'"), 1);
}
