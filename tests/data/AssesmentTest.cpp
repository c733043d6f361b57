/*
 * Checks the life of an assessment run inside a session. startAssesment makes a run current,
 * beginCard writes its provisional kontr_rec row, saveAssesment completes that row and moves the
 * run to the session's last assessment, and closeAssesment marks the row deleted. Other tests
 * cover reading records by id or by query, the tickets offered to each run kind, calls made while
 * the server is down or after the session is released, and how a refused or lost provisional
 * insert is handled. The fixture pins the server clock and starts a session for a new student, and
 * startRun makes the current run of a given kind.
 */
#include "data/Assesment.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/Instructor.h"
#include "data/Rating.h"
#include "data/Session.h"
#include "data/detail/SessionQuery.h"
#include "SessionFixture.h"

#include <memory>
#include <string>
#include <vector>

using namespace sesstest;

namespace {

// Server time pinned in SetUp; the provisional row's start, and its end 60 seconds later, are
// expected relative to it.
constexpr std::int64_t kAssesmentT0 = 1699963200;

// Reads one column of one kontr_rec row as text.
std::string kontr(std::int32_t id, const std::string& column)
{
    return scalar("SELECT " + column + " FROM kontr_rec WHERE id = " + std::to_string(id));
}

// Counts the whole table, so tests compare it against 0, 1 or a count taken just before the call.
long long kontrRows()
{
    return number("SELECT COUNT(*) FROM kontr_rec");
}

}  // namespace

class AssesmentTest : public SessionDbTest {
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        pupil = addStudent();
        kod = specOf(pupil);
        // Pinned before any run begins, since tknach is taken from the server's clock.
        setServerClock(kAssesmentT0);
        session = std::make_shared<CSession>();
        ASSERT_EQ(session->start(pupil), 0);
    }

    // A started assessment of the run kind, current in the session.
    std::shared_ptr<CAssesment> startRun(int runKind)
    {
        // EXPECT rather than ASSERT, because a fatal Google Test assertion can only be used in a
        // function returning void.
        EXPECT_EQ(session->startAssesment(runKind), 0);
        return session->getAssesment();
    }

    std::int32_t pupil = 0;
    long long kod = 0;
    std::shared_ptr<CSession> session;
};

TEST_F(AssesmentTest, BeginningATicketWritesTheProvisionalRow)
{
    const TicketRows t = addTicket(kod, 10, 10);
    auto run = startRun(1);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->getMode(), 1);
    // startAssesment alone writes nothing: the id stays 0 and the session has no current card
    // until beginCard.
    EXPECT_EQ(run->getId(), 0);
    EXPECT_EQ(session->getCurrentCard(), nullptr);

    // beginCard inserts the row and the run takes its id; the session's current card becomes the
    // run's card.
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    ASSERT_GT(run->getId(), 0);
    EXPECT_EQ(session->getCurrentCard(), run->getCard());
    ASSERT_NE(run->getCard(), nullptr);
    EXPECT_TRUE(run->getCard()->getQuestions().empty()) << "the run builds its own list later";
    const std::int32_t id = run->getId();
    EXPECT_EQ(kontr(id, "tknach"), std::to_string(kAssesmentT0));
    // The provisional end is the start plus 60 seconds, kept until saveAssesment writes the real
    // end.
    EXPECT_EQ(kontr(id, "tkkon"), std::to_string(kAssesmentT0 + 60));
    EXPECT_EQ(kontr(id, "id_time_rec"), std::to_string(session->getId()));
    EXPECT_EQ(kontr(id, "bilet_id"), std::to_string(t.ticket));
    EXPECT_EQ(kontr(id, "regim"), "1");
    EXPECT_EQ(kontr(id, "woprocow"), "10");
    EXPECT_EQ(kontr(id, "rating"), "0");
    EXPECT_EQ(kontr(id, "prepod_remark"), "");
    EXPECT_EQ(kontr(id, "use_book"), "0");
    EXPECT_EQ(kontr(id, "is_deleted"), "0");
}

TEST_F(AssesmentTest, QuestionCountAndRefusedTickets)
{
    struct Case {
        const char* name;
        int runKind;
        int countVopr;
        bool simulator;
        int ticket;  // 0: the case's own ticket
        int result;
        const char* woprocow;  // nullptr: no row
    };
    // A simulator ticket of 10 counts 9 questions, and an empty simulator ticket counts 0 rather
    // than -1; an id that names no ticket returns -1, and a negative id returns 50, neither
    // writing a row.
    const Case cases[] = {
        {"control test", 0, 10, false, 0, 0, "10"},
        {"simulator run", 2, 10, true, 0, 0, "9"},  // the situation page is no question
        {"empty simulator ticket", 2, 0, true, 0, 0, "0"},
        {"missing ticket", 0, 10, false, 999999, -1, nullptr},
        {"no ticket id", 0, 10, false, -5, 50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds a fresh ticket and starts a new run, replacing the previous current one,
        // so no id carries over between cases.
        const TicketRows t = addTicket(kod, 10, c.countVopr, c.simulator);
        auto run = startRun(c.runKind);
        const long long before = kontrRows();
        // A case's ticket of 0 selects its own new ticket; -5 and 999999 are passed through as
        // they stand.
        EXPECT_EQ(run->beginCard(c.ticket ? c.ticket : t.ticket), c.result);
        if (c.woprocow) {
            EXPECT_EQ(kontr(run->getId(), "woprocow"), c.woprocow);
        } else {
            EXPECT_EQ(run->getId(), 0);
            EXPECT_EQ(kontrRows(), before);
        }
    }
}

TEST_F(AssesmentTest, InfoOfTheRunningAssessment)
{
    const TicketRows t = addTicket(kod, 10, 10, true, false, "Sim");
    auto run = startRun(2);
    CKontrRec info;
    // Before beginCard the run has no row to describe, so getInfo returns 60.
    EXPECT_EQ(run->getInfo(info), 60);
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    ASSERT_EQ(run->getInfo(info), 0);
    EXPECT_EQ(info.id, run->getId());
    EXPECT_EQ(info.tknach, kAssesmentT0);
    EXPECT_EQ(info.bilet_id, t.ticket);
    EXPECT_EQ(info.card_name, "Sim");
    // woprocow is 9, since the simulator ticket of 10 counts one question less.
    EXPECT_EQ(info.woprocow, 9);
    EXPECT_EQ(info.regim, 2);
}

TEST_F(AssesmentTest, SavingTheResultCompletesTheRowAndFinishesTheAssessment)
{
    const TicketRows t = addTicket(kod, 4, 4);
    auto run = startRun(0);
    // Nothing is begun, so the call returns 60 and no row is written.
    EXPECT_EQ(session->saveAssesment(CKontrDetailRec{}), 60) << "not begun";
    EXPECT_EQ(kontrRows(), 0);
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    std::vector<CQuestionRec> list;
    ASSERT_EQ(run->getCard()->loadQuestionTexts(list), 0);
    ASSERT_EQ(list.size(), 4u);
    // Two of the four questions answered right at their first try feed the rating computed on
    // save.
    for (int k = 0; k < 2; ++k) {
        CQuestResultRow row;
        row.sectionId = list[k].sectionId;
        row.questNum = list[k].questNum;
        row.answer.isRight = true;
        row.answer.tries = 1;
        ASSERT_EQ(run->submitAnswer(row), 0);
    }

    CKontrDetailRec detail;
    detail.otwetow = 3;
    detail.oshibok = 1;
    detail.kod_ot = 2;
    detail.help = 4;
    detail.text = 5;
    detail.use_book = 6;
    detail.ocenka = 4;
    detail.rating = 99.0f;  // computed by the model
    detail.prepod_remark = "\xEE\xEA 'ok'";
    detail.tkkon = kAssesmentT0 + 500;
    // Saving writes the detail fields, but the rating comes from the run's answers: 2 right first
    // tries over 4 questions give 2 × 5 / 4 = 2.5, replacing the 99 passed in.
    ASSERT_EQ(session->saveAssesment(detail), 0);

    const std::int32_t id = run->getId();
    EXPECT_EQ(kontr(id, "tkkon"), std::to_string(kAssesmentT0 + 500));
    EXPECT_EQ(kontr(id, "otwetow"), "3");
    EXPECT_EQ(kontr(id, "oshibok"), "1");
    EXPECT_EQ(kontr(id, "kod_ot"), "2");
    EXPECT_EQ(kontr(id, "help"), "4");
    EXPECT_EQ(kontr(id, "text"), "5");
    EXPECT_EQ(kontr(id, "use_book"), "6");
    EXPECT_EQ(kontr(id, "ocenka"), "4");
    EXPECT_EQ(kontr(id, "rating"), "2.5");  // two of four right at once, no coefficients needed
    EXPECT_EQ(kontr(id, "prepod_remark"), detail.prepod_remark);
    EXPECT_EQ(kontr(id, "propusk"), "0");

    // The saved run stops being current and becomes the session's last assessment.
    EXPECT_FALSE(session->getAssesment());
    EXPECT_EQ(session->getLastAssesment(), run);
    // done starts with one entry and getAssesments appends, so the run is found at index 1.
    std::vector<CKontrRec> done(1);
    ASSERT_EQ(session->getAssesments(done), 0);
    ASSERT_EQ(done.size(), 2u) << "appended";
    EXPECT_EQ(done[1].id, id);
    EXPECT_EQ(done[1].tkkon, kAssesmentT0 + 500);
    EXPECT_EQ(done[1].detail.rating, 2.5f);
    EXPECT_EQ(done[1].detail.otwetow, 3u);
}

TEST_F(AssesmentTest, WithoutFinishedAssessmentsTheListStaysAsItWas)
{
    // With no finished run, getAssesments returns 60 and leaves the two entries in place; closing
    // or saving without a current run also returns 60.
    std::vector<CKontrRec> list(2);
    EXPECT_EQ(session->getAssesments(list), 60);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FALSE(session->getLastAssesment());
    EXPECT_EQ(session->closeAssesment(), 60);
    EXPECT_EQ(session->saveAssesment(CKontrDetailRec{}), 60);
}

TEST_F(AssesmentTest, ClosingMarksTheRowDeletedAndDropsTheAssessment)
{
    const TicketRows t = addTicket(kod, 3, 3);
    auto run = startRun(0);
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    // closeAssesment keeps the row but sets is_deleted, and the session then has no current run.
    EXPECT_EQ(session->closeAssesment(), 0);
    EXPECT_FALSE(session->getAssesment());
    EXPECT_EQ(kontr(run->getId(), "is_deleted"), "1");
    // markDeleted refuses id 0 with 50.
    EXPECT_EQ(CAssesment::markDeleted(0), 50);
}

TEST_F(AssesmentTest, AnAssessmentWhoseSessionIsGoneAnswers60)
{
    const TicketRows t = addTicket(kod, 3, 3);
    auto run = startRun(0);
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    const std::int32_t id = run->getId();
    // With the test's only session pointer released, every call of the run returns 60 and the
    // begun row keeps its state: otwetow stays 0 and no row is added.
    session.reset();
    EXPECT_EQ(run->start(1), 60);
    EXPECT_EQ(run->beginCard(t.ticket), 60);
    CKontrDetailRec detail;
    detail.otwetow = 3;
    EXPECT_EQ(run->saveResult(detail), 60);
    EXPECT_EQ(kontr(id, "otwetow"), "0");
    EXPECT_EQ(kontrRows(), 1);

    CSession unshared;  // not held by a shared pointer: nothing to refer back to
    EXPECT_EQ(unshared.startAssesment(0), 60);
    EXPECT_FALSE(unshared.getAssesment());
}

TEST_F(AssesmentTest, LoadingByIdFindsDeletedAssessmentsWithTheirTicketName)
{
    // Starting kontr_rec ids at 500 keeps the run's id apart from the ticket's id, so a read that
    // mixed the two would show.
    execStatement("ALTER TABLE kontr_rec AUTO_INCREMENT = 500");
    const TicketRows t = addTicket(kod, 3, 3, false, false, "\xC1\xE8\xEB\xE5\xF2 1");  // "Билет 1"
    auto run = startRun(1);
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    CKontrDetailRec detail;
    detail.otwetow = 3;
    detail.oshibok = 2;
    detail.ocenka = 3;
    detail.prepod_remark = "r";
    detail.tkkon = kAssesmentT0 + 90;
    ASSERT_EQ(session->saveAssesment(detail), 0);
    ASSERT_EQ(CAssesment::markDeleted(run->getId()), 0);
    ASSERT_NE(run->getId(), t.ticket);

    CKontrRec rec;
    // loadInfo finds the row though it is marked deleted, and joins it with its ticket's name.
    ASSERT_EQ(CAssesment::loadInfo(run->getId(), rec), 0);
    EXPECT_EQ(rec.id, run->getId());
    EXPECT_EQ(rec.bilet_id, t.ticket);
    EXPECT_EQ(rec.card_name, "\xC1\xE8\xEB\xE5\xF2 1");
    EXPECT_EQ(rec.tknach, kAssesmentT0);
    EXPECT_EQ(rec.tkkon, kAssesmentT0 + 90);
    EXPECT_EQ(rec.woprocow, 3);
    EXPECT_EQ(rec.regim, 1);
    EXPECT_EQ(rec.detail.otwetow, 3u);
    EXPECT_EQ(rec.detail.oshibok, 2u);
    EXPECT_EQ(rec.detail.ocenka, 3);
    EXPECT_EQ(rec.detail.prepod_remark, "r");
    EXPECT_EQ(rec.detail.tkkon, 0) << "the record's own end time is the one to read";

    // Id 0 returns 50; an id with no row returns 30.
    EXPECT_EQ(CAssesment::loadInfo(0, rec), 50);
    EXPECT_EQ(CAssesment::loadInfo(999999, rec), 30);
}

TEST_F(AssesmentTest, ReportRowsAreAppendedAndANullBookCountReadsZero)
{
    const TicketRows t = addTicket(kod, 3, 3, false, false, "T");
    // A row written directly with use_book NULL, to check how the loader reads it.
    execStatement("INSERT INTO kontr_rec (bilet_id, use_book, regim) VALUES (" + std::to_string(t.ticket) +
                  ", NULL, 2)");
    // list starts with one entry and the loader appends, so the joined row lands at index 1 with
    // its NULL use_book read as 0.
    std::vector<CKontrRec> list(1);
    ASSERT_EQ(loadAssesmentsByQuery("SELECT * FROM kontr_rec, bilet_rec WHERE kontr_rec.bilet_id = bilet_rec.id", list),
              0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].detail.use_book, 0u);
    EXPECT_EQ(list[1].regim, 2);
    EXPECT_EQ(list[1].card_name, "T");
}

TEST_F(AssesmentTest, AResultThatCannotBeSavedStaysCurrentUntilTheServerIsBack)
{
    const TicketRows t = addTicket(kod, 3, 3);
    auto run = startRun(0);
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    CKontrDetailRec detail;
    detail.otwetow = 2;
    detail.tkkon = kAssesmentT0 + 30;
    // A mark for this run's row, filed through updateControlMark while the server is down.
    CKontrMark mark;
    mark.resultId = static_cast<std::uint32_t>(run->getId());
    mark.mark = 5;

    vez::test::TestServer& server = vez::test::TestServer::instance();
    // With the server stopped, saving, marking and ending the session each return 10 and log an
    // error.
    server.stop();
    {
        vez::test::CerrCapture err;
        EXPECT_EQ(session->saveAssesment(detail), 10);
        EXPECT_EQ(updateControlMark(mark), 10);
        EXPECT_EQ(session->endSession(), 10);
        EXPECT_GT(err.errorLines(), 0);
    }
    CTimeRec info;
    // The session still reports an end time although endSession could not store it.
    ASSERT_EQ(session->getInfo(info), 0);
    EXPECT_GT(info.tcon, 0) << "the end is kept though it could not be written";
    EXPECT_EQ(session->getAssesment(), run) << "still current";
    server.start();
    // The global connection is rebuilt only if it did not come back by itself once the server
    // restarted.
    if (!dbConnection().ping())
        server.connectGlobal();

    // The run kept current is saved as soon as the server answers, and the session can then end.
    ASSERT_EQ(session->saveAssesment(detail), 0);
    EXPECT_FALSE(session->getAssesment());
    EXPECT_EQ(kontr(run->getId(), "otwetow"), "2");
    EXPECT_EQ(session->endSession(), 0);
}

namespace {

// Names in list order, so expectations check order as well as membership.
std::vector<std::string> ticketNames(const std::vector<CBiletRec>& list)
{
    std::vector<std::string> out;
    for (const CBiletRec& b : list)
        out.push_back(b.card_name);
    return out;
}

// Sets the instructor singleton's loggedIn flag for one scope; the destructor always clears it to
// false, so later cases and tests start logged out.
struct LoggedIn {
    explicit LoggedIn(bool on) { CInstructor::getInstance().loggedIn = on; }
    ~LoggedIn() { CInstructor::getInstance().loggedIn = false; }
};

}  // namespace

TEST_F(AssesmentTest, TicketsOfTheRunWithoutMarkedKits)
{
    // Tickets of the student's speciality: plain, control, simulator and one whose name starts
    // with ##, plus a plain ticket of another speciality that no case may list.
    addTicket(kod, 3, 3, false, false, "a");
    addTicket(kod, 3, 3, false, true, "b control");
    addTicket(kod, 3, 3, true, false, "c sim");
    addTicket(kod, 3, 3, false, false, "##d hidden");
    addTicket(kod + 1000, 3, 3, false, false, "e other speciality");
    // A kit that is not marked restricts nothing, so every fitting ticket stays available.
    execStatement("INSERT INTO kit_rec (kit_name, is_marked) VALUES ('unmarked', 0)");

    struct Case {
        int runKind;
        bool excludeControl;
        bool instructor;
        std::vector<std::string> names;
    };
    // Kind 0 lists the non-simulator tickets, excluding control drops b, kind 2 lists only the
    // simulator ticket, and a logged-in instructor also sees the ## ticket, listed first.
    const Case cases[] = {
        {0, false, false, {"a", "b control"}},
        {1, true, false, {"a"}},
        {2, false, false, {"c sim"}},
        {0, false, true, {"##d hidden", "a", "b control"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.runKind << " " << c.excludeControl << " " << c.instructor);
        LoggedIn login(c.instructor);
        auto run = startRun(c.runKind);
        std::vector<CBiletRec> list;
        EXPECT_EQ(run->getAvailableCards(6, c.excludeControl, list), 0);
        EXPECT_EQ(ticketNames(list), c.names);
    }
}

TEST_F(AssesmentTest, TicketsOfTheRunFromMarkedKits)
{
    const TicketRows a = addTicket(kod, 3, 3, false, false, "a");
    addTicket(kod, 3, 3, false, false, "b");
    const TicketRows sim = addTicket(kod, 3, 3, true, false, "sim");
    // A marked kit holding a and the simulator ticket limits every listing to the kit's tickets.
    execStatement("INSERT INTO kit_rec (kit_name, is_marked) VALUES ('marked', 1)");
    const long long kit = lastId();
    for (std::int32_t id : {a.ticket, sim.ticket})
        execStatement("INSERT INTO tickets_kit_rec (number_kit, bilet_id) VALUES (" + std::to_string(kit) + ", " +
                      std::to_string(id) + ")");

    auto run = startRun(0);
    std::vector<CBiletRec> list;
    EXPECT_EQ(run->getAvailableCards(6, false, list), 60) << "only the listing of all tickets gives its result";
    EXPECT_EQ(ticketNames(list), std::vector<std::string>{"a"});

    // With a taken out, the marked kit holds only the simulator ticket, which kind 0 does not
    // list, so nothing is offered.
    execStatement("DELETE FROM tickets_kit_rec WHERE bilet_id = " + std::to_string(a.ticket));
    list.clear();
    run->getAvailableCards(6, false, list);
    EXPECT_TRUE(list.empty()) << "marked kits without a fitting ticket offer none";

    // After the session is released the call returns 60 and the list keeps its one entry.
    session.reset();
    list.resize(1);
    EXPECT_EQ(run->getAvailableCards(6, false, list), 60);
    EXPECT_EQ(list.size(), 1u);
}

namespace {

// The session's sql_mode with ANSI_QUOTES added while the object lives: "" is then a name, not a text.
struct AnsiQuotes {
    // The old mode is saved in a user variable and restored by the destructor; both the variable
    // and sql_mode belong to one connection, so the restore works only where the save was made.
    AnsiQuotes()
    {
        execStatement("SET @audit_old_mode = @@SESSION.sql_mode");
        execStatement("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',ANSI_QUOTES')");
    }
    ~AnsiQuotes() { execStatement("SET SESSION sql_mode = @audit_old_mode"); }
};

// Every insert into kontr_rec fails while the object lives; selects and updates still work.
struct RefusedAssesmentInserts {
    RefusedAssesmentInserts()
    {
        // Created through the admin connection; the trigger signals on every row, so each insert
        // fails with 'refused'.
        vez::test::TestServer::instance().adminSql(
            "USE vezdm_db;\nCREATE TRIGGER audit_refuse_kontr BEFORE INSERT ON kontr_rec FOR EACH ROW "
            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    }
    ~RefusedAssesmentInserts()
    {
        // IF EXISTS lets the drop succeed even when the trigger is already gone.
        vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS audit_refuse_kontr;\n");
    }
};

}  // namespace

TEST_F(AssesmentTest, TheProvisionalRowDoesNotRelyOnDoubleQuotesBeingText)
{
    const TicketRows t = addTicket(kod, 3, 3);
    auto run = startRun(0);
    int rc = 0;
    {
        AnsiQuotes mode;
        vez::test::CerrCapture err;
        // beginCard must write its row without a logged error while double quotes mark names, and
        // the remark column must still read empty.
        rc = run->beginCard(t.ticket);
        EXPECT_EQ(err.errorLines(), 0) << err.text();
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(kontr(run->getId(), "prepod_remark"), "");
}

TEST_F(AssesmentTest, AFailedInsertIsFoundByTheReadBack)
{
    const TicketRows t = addTicket(kod, 3, 3);
    auto run = startRun(0);
    int rc = 0;
    {
        RefusedAssesmentInserts refused;
        vez::test::CerrCapture err;
        // The insert fails and logs one error; the read-back that follows finds no row, so
        // beginCard returns 30 with the id left 0.
        rc = run->beginCard(t.ticket);
        EXPECT_EQ(err.errorLines(), 1) << "the insert's error is logged";
    }
    EXPECT_EQ(rc, 30);
    EXPECT_EQ(run->getId(), 0);
    EXPECT_EQ(kontrRows(), 0);
    EXPECT_EQ(session->saveAssesment(CKontrDetailRec{}), 60) << "a run without row has nothing to complete";
}

// A start the server failed is dropped: the row it wrote, or, when the insert's answer was lost
// (the server may have stored it), the session's rows of that ticket that no start completed;
// never a run that was begun or ended, nor another session's.
TEST_F(AssesmentTest, ADroppedStartTakesOnlyTheRowsItMayHaveWritten)
{
    const TicketRows t = addTicket(kod, 3, 3);
    const TicketRows other = addTicket(kod, 3, 3, false, false, "Other");
    auto run = startRun(1);
    ASSERT_EQ(run->beginCard(t.ticket), 0);
    const std::int32_t begun = run->getId();
    // A begun run is dropped by marking its own row deleted and setting the id back to 0.
    ASSERT_EQ(run->dropBegunRun(), 0);
    EXPECT_EQ(kontr(begun, "is_deleted"), "1");
    EXPECT_EQ(run->getId(), 0);

    const std::string s = std::to_string(session->getId());
    // Writes a kontr_rec row directly, started at 1000, and returns its id.
    const auto addRow = [](const std::string& sessionId, int ticket, long long end, int questions) {
        execStatement("INSERT INTO kontr_rec (id_time_rec, bilet_id, tknach, tkkon, woprocow, is_deleted) VALUES (" +
                      sessionId + ", " + std::to_string(ticket) + ", 1000, " + std::to_string(end) + ", " +
                      std::to_string(questions) + ", 0)");
        return static_cast<std::int32_t>(lastId());
    };
    // End 1060 is start 1000 plus the 60 seconds of a provisional row, and 0 questions marks a
    // start that never completed; only this row meets every condition for dropping.
    const std::int32_t stored = addRow(s, t.ticket, 1060, 0);      // the insert the server took
    const std::int32_t shown = addRow(s, t.ticket, 1060, 3);       // a run whose start completed
    const std::int32_t ended = addRow(s, t.ticket, 1500, 0);       // a run that ended
    const std::int32_t otherTicket = addRow(s, other.ticket, 1060, 0);
    const std::int32_t otherSession = addRow(std::to_string(session->getId() + 1), t.ticket, 1060, 0);
    {
        RefusedAssesmentInserts refused;
        vez::test::CerrCapture err;
        // With inserts refused, beginCard fails without a row id of its own, so dropBegunRun must
        // look for rows the lost insert may have written.
        EXPECT_NE(run->beginCard(t.ticket), 0);
    }
    ASSERT_EQ(run->dropBegunRun(), 0);
    EXPECT_EQ(kontr(stored, "is_deleted"), "1");
    // A completed start with 3 questions, a run ended at 1500, another ticket's row and another
    // session's row must all stay undeleted.
    for (std::int32_t kept : {shown, ended, otherTicket, otherSession})
        EXPECT_EQ(kontr(kept, "is_deleted"), "0") << kept;
}
