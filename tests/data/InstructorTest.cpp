/*
 * Tests the CInstructor facade: the ticket, section and speciality it holds open, the 60 its calls
 * answer while nothing is open, and ticket creation with the speciality taken from a student hook.
 * They also cover saves gated on loggedIn, kits, and results deleted by marking. Each test holds
 * its own FreshInstructor, so state opened in one test does not reach the next. SetUp empties
 * users and time_rec and adds speciality 2. Later calls read or write what the preceding open or
 * create call chose, so call order within each test matters.
 */
#include "data/Card.h"
#include "data/DataHooks.h"
#include "data/Instructor.h"
#include "data/Report.h"
#include "TicketFixture.h"

#include <functional>
#include <string>
#include <vector>

using vez::test::cp;
using vez::test::TicketTest;

namespace {

// A fresh facade per test: the program's single instance would carry what one test opened into
// the next.
class FreshInstructor : public CInstructor {
public:
    // A public default constructor lets each fixture hold its own facade rather than the one
    // getInstance returns.
    FreshInstructor() = default;
};

// Returns the first column of the first row, so the query must yield at least one row.
long long count(const std::string& select)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
    return static_cast<long long>(r[0][0]);
}

}  // namespace

class InstructorTest : public TicketTest {
protected:
    FreshInstructor instructor;

    void SetUp() override
    {
        TicketTest::SetUp();
        // Speciality 2 gives tests a second speciality besides kSpec to create and open tickets
        // under.
        for (const char* table : {"users", "time_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname, parent_id) VALUES (2, 'Second', "
                      "'Second speciality', 0)");
    }
};

TEST_F(InstructorTest, NothingOpenAnswers60)
{
    CBiletRec card;
    std::vector<CRazdelRec> sections;
    std::vector<CRandomSetRec> sets;
    CRazdelRec node;
    CSpecRec spec;
    spec.speciality = "kept";
    // On a fresh facade every call answers 60 and nothing is written or filled: sections stays
    // empty, spec keeps its name and no row with that name appears.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"getCardInfo", [&] { return instructor.getCardInfo(card); }},
        {"saveCard", [&] { return instructor.saveCard(CBiletSaveRec()); }},
        {"loadCardSections", [&] { return instructor.loadCardSections(sections); }},
        {"loadCardSectionInfo", [&] { return instructor.loadCardSectionInfo(sets); }},
        {"deleteCard", [&] { return instructor.deleteCard(); }},
        {"loadSections", [&] { return instructor.loadSections(sections); }},
        {"getSectionInfo", [&] { return instructor.getSectionInfo(node); }},
        {"saveSection", [&] { return instructor.saveSection(node); }},
        {"getSpecialityInfo", [&] { return instructor.getSpecialityInfo(spec); }},
        {"saveSpeciality", [&] { return instructor.saveSpeciality(spec); }},
    };
    for (const auto& call : calls)
        EXPECT_EQ(call.second(), 60) << call.first;
    EXPECT_TRUE(sections.empty());
    EXPECT_EQ(spec.speciality, "kept");
    EXPECT_FALSE(instructor.loggedIn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM spec_rec WHERE speciality = 'kept'"), 0);
}

TEST_F(InstructorTest, TheProgramHasOneInstructorAndOneReport)
{
    // getInstance returns one object on every call, and getReport returns one non-null report each
    // time it is asked.
    EXPECT_EQ(&CInstructor::getInstance(), &CInstructor::getInstance());
    CReport* report = instructor.getReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(instructor.getReport(), report);
}

TEST_F(InstructorTest, AnUnknownNodeLeavesNoSectionInfo)
{
    CRazdelRec node;
    // Opening a known node lets getSectionInfo fill the record and saveSection store a name
    // containing quotes. An unknown id still opens with 0 but leaves no section info (60); id 0 is
    // refused with 50.
    EXPECT_EQ(instructor.openSection(kNodeA), 0);
    ASSERT_EQ(instructor.getSectionInfo(node), 0);
    EXPECT_EQ(node.id, kNodeA);
    node.razdel = "Renamed 'node'";
    EXPECT_EQ(instructor.saveSection(node), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM razdel_rec WHERE razdel = 'Renamed ''node'''"), 1);

    EXPECT_EQ(instructor.openSection(4242), 0);
    EXPECT_EQ(instructor.getSectionInfo(node), 60);
    EXPECT_EQ(instructor.openSection(0), 50);
    EXPECT_EQ(instructor.getSectionInfo(node), 60);
}

TEST_F(InstructorTest, NewTicketsTakeTheirSpeciality)
{
    // no signed-in student
    EXPECT_EQ(instructor.createCard("A", 0, false), 60);
    // Without a student, speciality 0 answers 60 and -1 answers 50, and neither stores a row. A
    // ticket object is still left open without a row, so getCardInfo answers 60.
    EXPECT_EQ(instructor.createCard("A", -1, false), 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilet_rec"), 0);
    CBiletRec card;
    EXPECT_EQ(instructor.getCardInfo(card), 60) << "the new ticket object is open, without a row";

    // The hook supplies the signed-in student. With speciality 0 the ticket takes that student's
    // kod_spec, 2, and that speciality is opened with it.
    DataHooks hooks;
    hooks.getStudentData = [](CUserRec& out) {
        out.kod_spec = 2;
        return 0;
    };
    installDataHooks(hooks);
    EXPECT_EQ(instructor.createCard("Student's ticket", 0, true), 0);
    ASSERT_EQ(instructor.getCardInfo(card), 0);
    EXPECT_EQ(card.card_name, "Student's ticket");
    EXPECT_EQ(card.spec_id, 2);
    EXPECT_TRUE(card.simulator);
    CSpecRec spec;
    ASSERT_EQ(instructor.getSpecialityInfo(spec), 0);
    EXPECT_EQ(spec.speciality, "Second");
    // The name is taken only under speciality 2; under kSpec it is still free.
    EXPECT_FALSE(instructor.isCardNameFree("Student's ticket", 2));
    EXPECT_TRUE(instructor.isCardNameFree("Student's ticket", kSpec));

    // An explicit speciality takes precedence over the hook's.
    EXPECT_EQ(instructor.createCard(cp("Билет 1"), kSpec, false), 0);
    ASSERT_EQ(instructor.getCardInfo(card), 0);
    EXPECT_EQ(card.spec_id, kSpec);
    ASSERT_EQ(instructor.getSpecialityInfo(spec), 0);
    EXPECT_EQ(spec.kod, unsigned(kSpec));

    // With inserts into bilet_rec rejected, createCard answers 10 and leaves no ticket info to
    // read.
    rejectInserts("bilet_rec", "1");
    vez::test::CerrCapture err;
    EXPECT_EQ(instructor.createCard("Refused", kSpec, false), 10);
    EXPECT_EQ(instructor.getCardInfo(card), 60);
}

TEST_F(InstructorTest, OpeningATicketOpensItsSpeciality)
{
    // Opening kSpec afterwards does not change the ticket's row: a second facade opening the
    // ticket gets the ticket's own speciality, 2.
    ASSERT_EQ(instructor.createCard("T", 2, false), 0);
    CBiletRec created;
    ASSERT_EQ(instructor.getCardInfo(created), 0);
    ASSERT_EQ(instructor.openSpeciality(kSpec), 0);

    FreshInstructor other;
    EXPECT_EQ(other.openCard(created.id), 0);
    CBiletRec card;
    ASSERT_EQ(other.getCardInfo(card), 0);
    EXPECT_EQ(card.id, created.id);
    CSpecRec spec;
    ASSERT_EQ(other.getSpecialityInfo(spec), 0);
    EXPECT_EQ(spec.kod, 2u);

    // An unknown ticket id answers -1 and leaves no ticket open; id 0 is refused with 50.
    EXPECT_EQ(other.openCard(created.id + 100), -1);
    EXPECT_EQ(other.getCardInfo(card), 60);
    EXPECT_EQ(other.openCard(0), 50);
}

TEST_F(InstructorTest, ATicketIsSavedListedAndDeleted)
{
    ASSERT_EQ(instructor.createCard("Ordinary", kSpec, false), 0);
    CBiletSaveRec save;
    save.card_name = "Saved";
    save.count_vopr = 2;
    save.time_limit = 15;
    save.sections = {{kNodeA, "1"}, {kNodeB, "2"}};
    // nobody logged in: the bank is not stored
    EXPECT_EQ(instructor.saveCard(save), RC_NOT_ALLOWED);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilet_rec WHERE card_name = 'Saved' OR time_limit = 15"), 0);
    // saveQuestionCount is refused the same way and writes nothing. Once loggedIn is set, saveCard
    // stores the ticket and one bilet_razdel_rec row per section.
    EXPECT_EQ(instructor.saveQuestionCount(kNodeA, 9), RC_NOT_ALLOWED);
    EXPECT_EQ(count("SELECT COUNT(*) FROM razdel_rec WHERE numb_vopr = 9"), 0);
    instructor.loggedIn = true;
    EXPECT_EQ(instructor.saveCard(save), 0);
    CBiletRec card;
    ASSERT_EQ(instructor.getCardInfo(card), 0);
    EXPECT_EQ(card.card_name, "Saved");
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilet_razdel_rec WHERE bilet_id = " + std::to_string(card.id)), 2);

    std::vector<CRazdelRec> nodes;
    EXPECT_EQ(instructor.loadSections(nodes), 0);
    // For an ordinary ticket no listed node is a situation node.
    for (const CRazdelRec& n : nodes)
        EXPECT_FALSE(n.situation) << n.id;
    EXPECT_FALSE(nodes.empty());
    std::vector<CRazdelRec> cardSections;
    EXPECT_EQ(instructor.loadCardSections(cardSections), 0);
    EXPECT_FALSE(cardSections.empty());
    std::vector<CRandomSetRec> sets;
    EXPECT_EQ(instructor.loadCardSectionInfo(sets), 0);

    // deleteCard removes the open ticket's row.
    EXPECT_EQ(instructor.deleteCard(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilet_rec"), 0);

    ASSERT_EQ(instructor.createCard("Simulator", kSpec, true), 0);
    nodes.clear();
    EXPECT_EQ(instructor.loadSections(nodes), 0);
    bool simulatorNode = false;
    for (const CRazdelRec& n : nodes) {
        // For a simulator ticket every node is either a situation node or has no questions, and
        // kSimNode is among them.
        EXPECT_TRUE(n.situation || n.numb_vopr == 0) << n.id;
        simulatorNode = simulatorNode || n.id == kSimNode;
    }
    EXPECT_TRUE(simulatorNode);
}

TEST_F(InstructorTest, SpecialitiesAreWrittenThroughTheOpenOne)
{
    // saveSpeciality writes through the open speciality and keeps its quotes. A record for code
    // 77, which has no row, answers 60 and leaves the open speciality as it was.
    ASSERT_EQ(instructor.openSpeciality(2), 0);
    CSpecRec spec;
    ASSERT_EQ(instructor.getSpecialityInfo(spec), 0);
    spec.speciality = "Sec'ond";
    spec.spec_fullname = "Full \"name\"";
    EXPECT_EQ(instructor.saveSpeciality(spec), 0);
    CSpecRec back;
    ASSERT_EQ(instructor.getSpecialityInfo(back), 0);
    EXPECT_EQ(back.speciality, "Sec'ond");
    EXPECT_EQ(count("SELECT COUNT(*) FROM spec_rec WHERE kod = 2 AND speciality = 'Sec''ond'"), 1);

    CSpecRec unknown = spec;
    unknown.kod = 77;
    unknown.speciality = "Nobody";
    EXPECT_EQ(instructor.saveSpeciality(unknown), 60);
    ASSERT_EQ(instructor.getSpecialityInfo(back), 0);
    EXPECT_EQ(back.speciality, "Sec'ond") << "a failed write leaves the open speciality";

    EXPECT_EQ(instructor.openSpeciality(77), 60);
}

TEST_F(InstructorTest, KitsAreMadeThroughTemporaryObjects)
{
    // Kits are addressed by id: renaming and marking write through it, and membership adds and
    // removes a tickets_kit_rec row. Kit 0 is refused with 50, and deleteKit leaves no kit rows.
    const int kit = instructor.createKit("Kit 'one'");
    ASSERT_GT(kit, 0);
    EXPECT_EQ(instructor.renameKit(kit, "Kit \"two\""), 0);
    EXPECT_EQ(instructor.markKit(kit, true), 0);
    ASSERT_EQ(instructor.createCard("T", kSpec, false), 0);
    CBiletRec card;
    ASSERT_EQ(instructor.getCardInfo(card), 0);
    EXPECT_EQ(instructor.setKitMember(kit, card.id, true), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM kit_rec WHERE kit_name = 'Kit \"two\"' AND is_marked = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tickets_kit_rec WHERE number_kit = " + std::to_string(kit)), 1);
    EXPECT_EQ(instructor.setKitMember(kit, card.id, false), 0);
    EXPECT_EQ(instructor.setKitMember(0, card.id, true), 50);
    EXPECT_EQ(instructor.deleteKit(kit), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM kit_rec"), 0);
}

TEST_F(InstructorTest, ResultsAreDeletedByMarking)
{
    execStatement("INSERT INTO users (Pupil_ID, Surname, kod_spec) VALUES (9, 'S', 1)");
    execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon) VALUES (20, 9, 1, 2), (21, 9, 3, 4)");
    execStatement("INSERT INTO kontr_rec (id, id_time_rec) VALUES (30, 20), (31, 20), (32, 21)");
    // deleteAssesment marks one run. deletePupilSessions then marks all three runs and both
    // sessions of student 9. Id 0 answers 50 for each call.
    EXPECT_EQ(instructor.deleteAssesment(30), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 1"), 1);
    EXPECT_EQ(instructor.deleteAssesment(0), 50);
    EXPECT_EQ(instructor.deletePupilSessions(9), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 1"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 1"), 2);
    EXPECT_EQ(instructor.deletePupilSessions(0), 50);
}

TEST_F(InstructorTest, DeletingATicketThatWasNeverStoredAnswers60)
{
    // The failed createCard still replaces the open ticket with a new object that was never
    // stored. deleteCard therefore answers 60, and the earlier ticket's row stays.
    ASSERT_EQ(instructor.createCard("Kept", kSpec, false), 0);
    EXPECT_EQ(instructor.createCard("No student", 0, false), 60);
    EXPECT_EQ(instructor.deleteCard(), 60) << "the new ticket object was never stored";
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilet_rec WHERE card_name = 'Kept'"), 1);
}
