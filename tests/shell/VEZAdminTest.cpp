/*
 * Tests the VEZAdmin singleton in two groups. Without a database, they check that its forwarding
 * calls return 60 when no session is open, and how the parent-dialog list handles order, null
 * pointers, repeated entries, removal during iteration and destroyed windows. Against the database
 * fixture, they check opening, replacing and closing sessions and the listener events these send,
 * and ticket listing by speciality, kit, instructor login and simulator flag. They also check the
 * daily attestation attempt limit, which counts an attempt before the ticket opens. Rows are built
 * with the newStudent and newTicket helpers, and every call's result is checked as a numeric code.
 */
#include "shell/VEZAdmin.h"

#include "ShellDbFixture.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/Group.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "data/Student.h"

#include <QDialog>

#include <gtest/gtest.h>
#include <mysql++.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

namespace {

// getInstance returns one shared object, so the state is reset on both sides of each test; no
// dialog or session from one test can reach the next.
class VEZAdminTest : public ::testing::Test {
protected:
    void SetUp() override { VEZAdmin::getInstance().resetForTests(); }
    // Resetting afterwards also drops pointers to this test's stack-allocated dialogs, which die
    // when the test returns.
    void TearDown() override { VEZAdmin::getInstance().resetForTests(); }
};

// A parent dialog that writes what it was asked into a shared journal.
class Parent : public IParentDialog {
public:
    // The journal is held by reference, so it must outlive the dialog; several dialogs share one
    // journal so a test can see the order of calls across all of them.
    Parent(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}
    void showDialog() override
    {
        // The entry is written before the hook runs, so a hook that removes another dialog still
        // leaves this dialog's own line first in the journal.
        m_journal.push_back("show " + m_name);
        if (onShow)
            onShow();
    }
    void hideDialog() override
    {
        m_journal.push_back("hide " + m_name);
        if (onHide)
            onHide();
    }
    // Optional hooks that let a test run code from inside the admin's show or hide loop.
    std::function<void()> onShow, onHide;

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

}  // namespace

// Each entry pairs a call with its name, so a failure message says which forwarder did not return
// 60.
TEST_F(VEZAdminTest, WithoutASessionEveryForwarderGives60)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    // The list starts with two elements so the test can see that getAvailableCards empties its
    // output even when it fails.
    std::vector<CBiletRec> cards(2);
    std::vector<CKontrRec> kontr;
    std::vector<CQuestResultRow> answers;
    std::vector<CQuestionRec> questions;
    CUserRec user;
    CBiletRec card;
    CKontrRec kr;
    CTimeRec time;
    std::vector<CObutsRec> learnings;
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"closeSession", [&] { return a.closeSession(); }},
        {"getStudentData", [&] { return a.getStudentData(user); }},
        {"getSessionInfo", [&] { return a.getSessionInfo(time); }},
        {"getLearnings", [&] { return a.getLearnings(learnings); }},
        {"startAssesment", [&] { return a.startAssesment(1); }},
        {"checkAttestAttempts", [&] { return a.checkAttestAttempts(3); }},
        {"beginCard", [&] { return a.beginCard(3); }},
        {"getAvailableCards", [&] { return a.getAvailableCards(6, false, cards); }},
        {"getCurrentCardInfo", [&] { return a.getCurrentCardInfo(card); }},
        {"loadCurrentQuestionTexts", [&] { return a.loadCurrentQuestionTexts(questions); }},
        {"submitAnswer", [&] { return a.submitAnswer(CQuestResultRow()); }},
        {"saveAssesment", [&] { return a.saveAssesment(CKontrDetailRec()); }},
        {"closeAssesment", [&] { return a.closeAssesment(); }},
        {"getAssesments", [&] { return a.getAssesments(kontr); }},
        {"getLastAssesmentInfo", [&] { return a.getLastAssesmentInfo(kr); }},
        {"getLastCardInfo", [&] { return a.getLastCardInfo(card); }},
        {"collectLastAnswers", [&] { return a.collectLastAnswers(answers); }},
        {"startLearning", [&] { return a.startLearning({"a", "b"}); }},
        {"nextLearning", [&] { return a.nextLearning({"a", "b"}); }},
        {"stopLearning", [&] { return a.stopLearning(); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), 60) << name;
    EXPECT_TRUE(cards.empty());  // emptied even so
    // With no run kind chosen the mode reads 4, the same value the session test reads before
    // startAssesment.
    EXPECT_EQ(a.getAssesmentMode(), 4);
    EXPECT_FALSE(a.hasSession());
}

TEST_F(VEZAdminTest, ParentDialogsHideAndShowInRegistrationOrder)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    std::vector<std::string> journal;
    Parent p1("1", journal), p2("2", journal), p3("3", journal);
    a.registerParentDialog(&p1);
    a.registerParentDialog(nullptr);
    a.registerParentDialog(&p2);
    a.registerParentDialog(&p1);
    a.registerParentDialog(&p3);
    // Five registrations give four entries: the null pointer is not kept, but p1 registered twice
    // stays twice, so it is hidden twice.
    ASSERT_EQ(a.parentDialogs().size(), 4u);

    a.hideParentDialogs();
    EXPECT_EQ(journal, (std::vector<std::string>{"hide 1", "hide 2", "hide 1", "hide 3"}));

    // registered twice: only the first entry goes; an unknown one changes nothing
    a.unregisterParentDialog(&p1);
    // This dialog was never registered, so unregistering it must leave the list as it is.
    Parent stranger("x", journal);
    a.unregisterParentDialog(&stranger);
    journal.clear();
    // Only p1's first entry was removed, leaving p2, p1, p3, which are shown in that order.
    a.showParentDialogs();
    EXPECT_EQ(journal, (std::vector<std::string>{"show 2", "show 1", "show 3"}));

    // emptied at a session's end without showing or hiding anything
    journal.clear();
    // Clearing must not call hideDialog or showDialog, and afterwards showing has nothing to
    // reach.
    a.clearParentDialogs();
    EXPECT_TRUE(a.parentDialogs().empty());
    a.showParentDialogs();
    EXPECT_TRUE(journal.empty());
}

// p1's hook unregisters and deletes p2 before the hide loop reaches it, so the loop must cope with
// the list changing under it.
TEST_F(VEZAdminTest, ADialogThatUnregistersAnotherWhileHidingIsSafe)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    std::vector<std::string> journal;
    // Kept on the heap so the hook can destroy it in the middle of the loop.
    auto p2 = std::make_unique<Parent>("2", journal);
    Parent p1("1", journal);
    // the first dialog closes the second (as a parent closing its child) while it hides
    p1.onHide = [&] {
        a.unregisterParentDialog(p2.get());
        p2.reset();
    };
    a.registerParentDialog(&p1);
    a.registerParentDialog(p2.get());
    a.hideParentDialogs();
    // Only p1 is hidden; reaching p2 would call into a deleted object.
    EXPECT_EQ(journal, std::vector<std::string>{"hide 1"});
    // p1 stays registered after its own hook ran.
    EXPECT_EQ(a.parentDialogs().size(), 1u);
}

namespace {

// A parent dialog that is a window, as the real ones are.
class WindowParent : public QDialog, public IParentDialog {
public:
    // Counts every show or hide call made on it; as a QDialog, its destruction is something the
    // admin is expected to notice.
    explicit WindowParent(int& calls) : m_calls(calls) {}
    void showDialog() override { ++m_calls; }
    void hideDialog() override { ++m_calls; }

private:
    int& m_calls;
};

}  // namespace

TEST_F(VEZAdminTest, ADestroyedParentWindowReadsAsGone)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    int calls = 0;
    std::vector<std::string> journal;
    Parent plain("p", journal);
    auto* window = new WindowParent(calls);
    a.registerParentDialog(window);
    a.registerParentDialog(&plain);
    // destroyed without unregistering: the list must not call into freed memory
    delete window;
    // The deleted window is no longer listed, while the plain dialog still is.
    EXPECT_EQ(a.parentDialogs(), std::vector<IParentDialog*>{&plain});
    a.hideParentDialogs();
    a.showParentDialogs();
    // Neither hiding nor showing reaches the deleted window; the plain dialog gets both calls.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"hide p", "show p"}));
}

namespace {

class VEZAdminSessionTest : public ShellDbTest {
protected:
    // INSERT IGNORE lets this helper run again in the same test after the speciality row exists.
    static int newStudent()
    {
        // a session loads its student, who needs his speciality's row and the unnamed group's name
        execStatement("INSERT IGNORE INTO spec_rec (speciality, kod) VALUES ('S1', 1)");
        setUnnamedGroupDisplayName("\xC1\xE5\xE7 \xE3\xF0\xF3\xEF\xEF\xFB");
        CUserRec r;
        r.Surname = "Ivanov";
        r.Name = "Ivan";
        r.kod_spec = 1;
        r.birthYear = 1980;
        r.birthMonth = 1;
        r.birthDay = 1;
        // insertStudent returns 0 on success and fills Pupil_ID, which the helper hands back for
        // openSession.
        EXPECT_EQ(insertStudent(r), 0);
        return r.Pupil_ID;
    }
    // Returns the row's tcon minus tnach, or -1 when the row is missing or the value cannot be
    // converted.
    static long long sessionEnd(int id)
    {
        auto r = dbConnection().query("SELECT tcon - tnach FROM time_rec WHERE id = " + std::to_string(id)).store();
        return r.empty() ? -1 : r[0][0].conv<long long>(-1);
    }
};

}  // namespace

TEST_F(VEZAdminSessionTest, OpensReplacesAndClosesTheSessionAndTellsTheListeners)
{
    VEZAdmin& a = VEZAdmin::getInstance();
    std::vector<VEZAdmin::Event> events;
    const int token = a.addListener([&](VEZAdmin::Event e) { events.push_back(e); });
    const int pupil = newStudent();

    // Pupil 0 fails with 50; a failed open sends no event.
    EXPECT_EQ(a.openSession(0), 50);  // a failed start leaves no session
    EXPECT_FALSE(a.hasSession());
    EXPECT_TRUE(events.empty());

    ASSERT_EQ(a.openSession(pupil), 0);
    CTimeRec first;
    ASSERT_EQ(a.getSessionInfo(first), 0);
    EXPECT_GT(first.id, 0);

    // a second sign-in replaces the session without closing its row
    ASSERT_EQ(a.openSession(pupil), 0);
    CTimeRec second;
    ASSERT_EQ(a.getSessionInfo(second), 0);
    EXPECT_NE(second.id, first.id);
    // The replaced row reads exactly 3600, whereas a row closed by closeSession reads less.
    EXPECT_EQ(sessionEnd(first.id), 3600);

    EXPECT_EQ(a.closeSession(), 0);
    EXPECT_LT(sessionEnd(second.id), 3600);
    EXPECT_FALSE(a.hasSession());
    // With nothing left to close, closeSession gives 60 and sends no event; the event list below
    // has only three entries.
    EXPECT_EQ(a.closeSession(), 60);
    using E = VEZAdmin::Event;
    EXPECT_EQ(events, (std::vector<E>{E::SessionOpened, E::SessionOpened, E::SessionClosed}));

    // a failed sign-in while a session is open leaves none, and says so
    ASSERT_EQ(a.openSession(pupil), 0);
    events.clear();
    EXPECT_EQ(a.openSession(-3), 50);
    EXPECT_FALSE(a.hasSession());
    // The old session is ended and reported as closed, and no SessionOpened follows the failure.
    EXPECT_EQ(events, std::vector<E>{E::SessionClosed});
    // The listener's lambda captures the local event list, so it is removed before that list goes
    // out of scope.
    a.removeListener(token);
}

namespace {

// Inserts a ticket with five questions and returns the id written by insertBilet; EXPECT rather
// than ASSERT because the helper returns a value.
int newTicket(const char* name, int spec, bool simulator)
{
    CBiletRec r;
    r.card_name = name;
    r.spec_id = spec;
    r.simulator = simulator;
    r.count_vopr = 5;
    int id = 0;
    EXPECT_EQ(insertBilet(r, id), 0);
    return id;
}

// Sorted, so comparisons do not depend on the order listTickets returns.
std::vector<std::string> names(const std::vector<CBiletRec>& list)
{
    std::vector<std::string> out;
    for (const CBiletRec& r : list)
        out.push_back(r.card_name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(VEZAdminSessionTest, WithoutAKitTheTicketListIsTheSpecialitysTickets)
{
    // Only the four tickets below exist afterwards, so every name in the result is accounted for.
    execStatement("DELETE FROM bilet_rec");
    execStatement("DELETE FROM spec_rec");
    execStatement("INSERT INTO spec_rec (speciality, kod) VALUES ('S1', 1), ('S2', 2)");
    newTicket("Alpha", 1, false);
    newTicket("##Hidden", 1, false);
    newTicket("Sim", 1, true);
    newTicket("Other", 2, false);
    VEZAdmin& a = VEZAdmin::getInstance();
    CTicketListRequest request;
    request.specialityId = 1;
    request.sortMode = kSortByName;
    // Starts with one element to show that listTickets replaces its output rather than appending
    // to it.
    std::vector<CBiletRec> out(1);
    EXPECT_EQ(a.listTickets(request, out), 0);
    // ##Hidden is left out before the instructor logs in, Sim because simulator tickets are not
    // asked for, and Other because it belongs to speciality 2.
    EXPECT_EQ(names(out), std::vector<std::string>{"Alpha"});

    logInInstructor();  // names beginning with "##" are shown to the instructor
    EXPECT_EQ(a.listTickets(request, out), 0);
    EXPECT_EQ(names(out), (std::vector<std::string>{"##Hidden", "Alpha"}));

    // Switching to simulator tickets drops all non-simulator ones.
    request.simulator = 1;
    EXPECT_EQ(a.listTickets(request, out), 0);
    EXPECT_EQ(names(out), std::vector<std::string>{"Sim"});
}

TEST_F(VEZAdminSessionTest, AKitListsItsTicketsOrMarksThemAmongAllOfTheSpeciality)
{
    execStatement("DELETE FROM bilet_rec");
    execStatement("DELETE FROM spec_rec");
    execStatement("INSERT INTO spec_rec (speciality, kod) VALUES ('S1', 1), ('S2', 2)");
    std::vector<int> ids;
    for (const char* n : {"T1", "T2", "T3", "T4", "T5"})
        ids.push_back(newTicket(n, 1, false));
    const int sim = newTicket("Sim", 1, true);
    const int other = newTicket("Other", 2, false);
    execStatement("INSERT INTO kit_rec (kit_name) VALUES ('Kit')");
    // LAST_INSERT_ID reads the id of the kit inserted just above on the same connection.
    const int kitId = static_cast<int>(dbConnection().query("SELECT LAST_INSERT_ID()").store()[0][0].conv<long long>(0));
    // The kit holds T2, T4, the simulator ticket and the ticket of the other speciality.
    for (int id : {ids[1], ids[3], sim, other})
        execStatement("INSERT INTO tickets_kit_rec (number_kit, bilet_id) VALUES (" + std::to_string(kitId) + ", " +
                      std::to_string(id) + ")");

    VEZAdmin& a = VEZAdmin::getInstance();
    CTicketListRequest request;
    request.specialityId = 1;
    request.kitId = kitId;
    request.sortMode = kSortByName;
    // With marks on, the list holds every non-simulator ticket of speciality 1, T1 to T5, and
    // flags those in the kit.
    request.checkMarkMode = true;
    std::vector<CBiletRec> out;
    ASSERT_EQ(a.listTickets(request, out), 0);
    ASSERT_EQ(out.size(), 5u);
    std::vector<std::string> marked;
    for (const CBiletRec& r : out)
        if (r.flag)
            marked.push_back(r.card_name);
    EXPECT_EQ(marked, (std::vector<std::string>{"T2", "T4"}));

    request.checkMarkMode = false;
    ASSERT_EQ(a.listTickets(request, out), 0);
    EXPECT_EQ(names(out), (std::vector<std::string>{"T2", "T4"}));
    // A second identical call must not build on the previous result.
    ASSERT_EQ(a.listTickets(request, out), 0);  // the same request again lists the same
    EXPECT_EQ(names(out), (std::vector<std::string>{"T2", "T4"}));
    // listTickets also fills request.list with the same tickets.
    EXPECT_EQ(names(request.list), names(out));

    // Speciality 0 drops that filter, so the kit's ticket from speciality 2 appears too, but only
    // kit members are listed.
    request.specialityId = 0;  // any speciality
    ASSERT_EQ(a.listTickets(request, out), 0);
    EXPECT_EQ(names(out), (std::vector<std::string>{"Other", "T2", "T4"}));
    request.simulator = 1;
    ASSERT_EQ(a.listTickets(request, out), 0);
    EXPECT_EQ(names(out), std::vector<std::string>{"Sim"});
}

TEST_F(VEZAdminSessionTest, TheAttestationAttemptLimitCountsBeforeTheTicketOpens)
{
    execStatement("INSERT IGNORE INTO spec_rec (speciality, kod) VALUES ('S1', 1)");
    const int pupil = newStudent();
    const int ticket = newTicket("Limited", 1, false);
    const int another = newTicket("Another", 1, false);
    VEZAdmin& a = VEZAdmin::getInstance();

    // before is the stored count for this ticket and pupil; after is that count once beginCard has
    // run.
    struct Case {
        bool limitOn;
        int runKind;
        int limit;
        int before;  // attempts already made today
        int rc;      // of the check and of beginning the ticket
        int after;
    };
    // With limit 2, a count of 1 opens and rises to 2, while a count of 2 gives 81 and stays at 2.
    // A limit of 0 refuses even the first attempt. With the limit off, or a control or simulator
    // run, nothing is counted.
    const Case cases[] = {
        {true, kRunKindAttestation, 2, 0, 0, 1},
        {true, kRunKindAttestation, 2, 1, 0, 2},
        {true, kRunKindAttestation, 2, 2, 81, 2},
        {true, kRunKindAttestation, 2, 5, 81, 5},
        {true, kRunKindAttestation, 0, 0, 81, 0},
        {false, kRunKindAttestation, 2, 2, 0, 2},
        {true, kRunKindControl, 2, 2, 0, 2},
        {true, kRunKindSimulator, 2, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limitOn << ", kind " << c.runKind << ", " << c.before << " of "
                                        << c.limit);
        // Each case starts with no daily counters and a freshly opened session.
        deleteDailyCounters();
        ASSERT_EQ(setKeyString(c.limitOn ? "true" : "false", "is_attest_lim"), 0);
        ASSERT_EQ(setKeyInt(c.limit, "attest_attempts"), 0);
        ASSERT_EQ(a.openSession(pupil), 0);
        // Before startAssesment no run kind is chosen, so both calls give 60 whatever the counter
        // holds.
        EXPECT_EQ(a.checkAttestAttempts(ticket), 60);  // no run kind chosen yet
        EXPECT_EQ(a.beginCard(ticket), 60);
        ASSERT_EQ(a.startAssesment(c.runKind), 0);
        ASSERT_EQ(CSession::setAttemptCount(ticket, pupil, c.before), 0);
        EXPECT_EQ(a.checkAttestAttempts(ticket), c.rc);
        EXPECT_EQ(a.beginCard(ticket), c.rc);
        EXPECT_EQ(CSession::getAttemptCount(ticket, pupil), c.after);
        CBiletRec info;
        // The current card can be read only when beginCard opened it.
        EXPECT_EQ(a.getCurrentCardInfo(info), c.rc == 0 ? 0 : 60);
        a.closeSession();
    }

    // two attempts a day: the third is refused; another ticket starts from 0
    deleteDailyCounters();
    ASSERT_EQ(setKeyString("true", "is_attest_lim"), 0);
    ASSERT_EQ(setKeyInt(2, "attest_attempts"), 0);
    ASSERT_EQ(a.openSession(pupil), 0);
    // Three attestation runs on one ticket: the first two open and count, and the third is refused
    // with 81.
    for (int rc : {0, 0, 81}) {
        ASSERT_EQ(a.startAssesment(kRunKindAttestation), 0);
        EXPECT_EQ(a.beginCard(ticket), rc);
    }
    EXPECT_EQ(CSession::getAttemptCount(ticket, pupil), 2);
    EXPECT_EQ(a.checkAttestAttempts(ticket), 81);
    // The count is kept per ticket and pupil, so another ticket still opens.
    EXPECT_EQ(a.checkAttestAttempts(another), 0);
    EXPECT_EQ(a.beginCard(another), 0);
    EXPECT_EQ(CSession::getAttemptCount(another, pupil), 1);

    // an attempt whose ticket does not open still counts
    deleteDailyCounters();
    ASSERT_EQ(a.startAssesment(kRunKindAttestation), 0);
    // No ticket has this id, so beginCard fails with -1, yet the count already rose to 1.
    EXPECT_EQ(a.beginCard(999999), -1);
    EXPECT_EQ(CSession::getAttemptCount(999999, pupil), 1);
    a.closeSession();
    // Limit settings and counters are put back so later tests do not inherit them.
    ASSERT_EQ(setKeyString("false", "is_attest_lim"), 0);
    deleteDailyCounters();
}

TEST_F(VEZAdminSessionTest, ASessionWithoutAnAssessmentOrTicketGives60)
{
    const int pupil = newStudent();
    VEZAdmin& a = VEZAdmin::getInstance();
    ASSERT_EQ(a.openSession(pupil), 0);
    CUserRec user;
    EXPECT_EQ(a.getStudentData(user), 0);
    EXPECT_EQ(user.Pupil_ID, pupil);
    EXPECT_EQ(user.Surname, "Ivanov");
    EXPECT_EQ(a.getAssesmentMode(), 4);

    // One element, so the test can see getAvailableCards empty it.
    std::vector<CBiletRec> cards(1);
    std::vector<CQuestionRec> questions;
    std::vector<CQuestResultRow> answers;
    CBiletRec card;
    CKontrRec kr;
    const std::vector<std::pair<const char*, std::function<int()>>> noAssesment = {
        {"checkAttestAttempts", [&] { return a.checkAttestAttempts(1); }},
        {"getAvailableCards", [&] { return a.getAvailableCards(6, false, cards); }},
        {"getCurrentCardInfo", [&] { return a.getCurrentCardInfo(card); }},
        {"loadCurrentQuestionTexts", [&] { return a.loadCurrentQuestionTexts(questions); }},
        {"submitAnswer", [&] { return a.submitAnswer(CQuestResultRow()); }},
        {"saveAssesment", [&] { return a.saveAssesment(CKontrDetailRec()); }},
        {"closeAssesment", [&] { return a.closeAssesment(); }},
        {"getLastAssesmentInfo", [&] { return a.getLastAssesmentInfo(kr); }},
        {"getLastCardInfo", [&] { return a.getLastCardInfo(card); }},
        {"collectLastAnswers", [&] { return a.collectLastAnswers(answers); }},
    };
    for (const auto& [name, call] : noAssesment)
        EXPECT_EQ(call(), 60) << name;
    EXPECT_TRUE(cards.empty());

    // a run kind, but no ticket yet
    ASSERT_EQ(a.startAssesment(kRunKindControl), 0);
    EXPECT_EQ(a.getAssesmentMode(), kRunKindControl);
    EXPECT_EQ(a.getCurrentCardInfo(card), 60);
    EXPECT_EQ(a.loadCurrentQuestionTexts(questions), 60);
    EXPECT_EQ(a.submitAnswer(CQuestResultRow()), 60);
    a.closeSession();
}
