/*
 * Drives the tickets window CBiletsList against a test database through its public controls, and
 * checks both what the window shows and which rows it stores. The fixture seeds two specialities,
 * four tickets and two kits, and most tests open a window over a chosen speciality with open().
 * Message boxes are answered from a queue filled by modal::queueAnswer, in the order the window
 * raises them. A refused write is staged by a trigger created through TestServer::adminSql and
 * dropped right after the action. A second fixture opens the window from the menu of a real main
 * frame and deletes kits through a second database connection.
 */
#include "bank/BiletsList.h"
#include "InstructorFrame.h"

#include "SectionDbFixture.h"
#include "bank/BankWindows.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "platform/qt/TextCodec.h"
#include "shell/BiletCtrl.h"
#include "shell/FindDialog.h"
#include "shell/CommandEnabling.h"
#include "shell/DialogBase.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/LangLibrary.h"
#include "shell/MainFrame.h"
#include "shell/VEZAdmin.h"
#include "support/TestServer.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/TypedEntry.h"
#include "support_qt/TypedText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <functional>

using modal::Answer;

namespace {

// Lets the event loop turn until every queued box has been shown (the window says some only after
// its own posted work), at most a minute; on a loaded machine that is later than a fixed wait.
void kitBoxesShown()
{
    // The do-while turns the event loop at least once, 10 ms per turn, even when nothing is
    // queued. It stops when the queue is empty or 60000 ms have passed, and callers then check
    // queuedAnswers() to learn which.
    QElapsedTimer waited;
    waited.start();
    do
        QTest::qWait(10);
    while (modal::queuedAnswers() > 0 && waited.elapsed() < 60000);
}

// Specialities S1 and S2 (leaves), tickets A1, A2 (S1) and B1 (S2), simulator ticket Sim (S1); kit
// "Marked" (marked, holding A1) and kit "Plain" (unmarked, holding A2 and B1) besides the initial kit.
class BiletsListTest : public SectionDbTest {
protected:
    // Base set-up runs first because the deletes and inserts below use its connection. The
    // specialities must exist before ticket() gives their codes 1 and 2 as spec_id.
    void SetUp() override
    {
        SectionDbTest::SetUp();
        // Empties the speciality, kit, membership and result tables, so rows left by another test
        // change neither the listings nor the counts asserted below.
        for (const char* table : {"spec_rec", "kit_rec", "tickets_kit_rec", "kontr_rec"})
            dbConnection().query(std::string("DELETE FROM ") + table).execute();
        dbConnection()
            .query("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (1, 'S1', ''), (2, 'S2', '')")
            .execute();
        // Sim belongs to S1 like A1 and A2, but only the simulator kind lists it, as the kind
        // cases in TicketsFollowSpecialityKindAndKit show.
        a1 = ticket("A1", 1, false);
        a2 = ticket("A2", 1, false);
        b1 = ticket("B1", 2, false);
        sim = ticket("Sim", 1, true);
        CInstructor& instructor = CInstructor::getInstance();
        // The initial kit is the one the window shows in row 0 under a language string; with
        // Marked and Plain it makes the three kit rows the tests count. Only this id is checked
        // for being positive.
        ASSERT_GT(instructor.createKit("__INITIAL_SET__"), 0);
        marked = instructor.createKit("Marked");
        plain = instructor.createKit("Plain");
        // These facade calls return 0 on success, as the asserts require. Plain stays unmarked, so
        // it lists only its members.
        ASSERT_EQ(instructor.markKit(marked, true), 0);
        ASSERT_EQ(instructor.setKitMember(marked, a1, true), 0);
        ASSERT_EQ(instructor.setKitMember(plain, a2, true), 0);
        ASSERT_EQ(instructor.setKitMember(plain, b1, true), 0);
    }
    // The window is destroyed first, then VEZAdmin's parent-dialog list is cleared, so a window
    // hidden by opening a ticket in one test is not shown again by the next; the base tear-down
    // runs last.
    void TearDown() override
    {
        window.reset();
        VEZAdmin::getInstance().clearParentDialogs();
        SectionDbTest::TearDown();
    }
    // Creates one ticket through CCard and returns the id the card got. It uses EXPECT_EQ rather
    // than ASSERT_EQ because gtest's ASSERT macros can only be used in functions returning void.
    static int ticket(const char* name, int spec, bool simulator)
    {
        CCard card;
        CBiletRec rec;
        rec.card_name = name;
        rec.spec_id = spec;
        rec.simulator = simulator;
        EXPECT_EQ(card.create(rec), 0);
        return card.getId();
    }
    // The window over the speciality open in the facade (none for code 0).
    void open(int spec, int kind = 0, bool modal = false)
    {
        // Assigning the unique_ptr destroys any window left by an earlier open() in the same test.
        // The speciality is opened in the facade before initDialog, so the dialog sees it: after
        // open(1) the combo shows S1. Code 0 opens nothing, so the facade keeps whatever
        // speciality it had.
        window = std::make_unique<CBiletsList>(kind, modal);
        if (spec > 0)
            CInstructor::getInstance().openSpeciality(spec);
        ASSERT_TRUE(window->initDialog());
    }
    // Joins column 1 of every row with single blanks. An empty list gives "", and three rows give
    // e.g. "A1 A2 B1".
    QString names() const
    {
        QStringList out;
        CBiletCtrl* list = window->ticketList();
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, 1);
        return out.join(' ');
    }
    // Compares the UTF-8-decoded name with each row's text. Returns -1 when no row carries it, for
    // instance after the kit is deleted.
    int kitRow(const char* name) const
    {
        QListWidget* kits = window->kitList();
        for (int r = 0; r < kits->count(); ++r)
            if (kits->item(r)->text() == QString::fromUtf8(name))
                return r;
        return -1;
    }
    // Returns the first column of the first row as text, or "" for no rows or a NULL. COUNT(*)
    // therefore comes back as e.g. "0" or "1".
    static std::string query1(const std::string& sql)
    {
        mysqlpp::StoreQueryResult r = dbConnection().query(sql).store();
        return r.num_rows() > 0 && !r[0][0].is_null() ? std::string(r[0][0].data(), r[0][0].length()) : std::string();
    }
    // Looks the control up by its command id through control().
    bool enabled(int id) const { return window->control(id)->isEnabled(); }

    // Ids set by SetUp; 0 until SetUp has run.
    int a1 = 0, a2 = 0, b1 = 0, sim = 0, marked = 0, plain = 0;
    std::unique_ptr<CBiletsList> window;
};

// Row 0 shows language string 550 instead of the kit's stored name. Each row keeps its kit id in
// Qt::UserRole, as the Plain row shows.
TEST_F(BiletsListTest, KitsListTheInitialKitFirstUnderItsTextAndTheOthersWithTheirMarks)
{
    open(0);
    QListWidget* kits = window->kitList();
    ASSERT_EQ(kits->count(), 3);
    EXPECT_EQ(kits->item(0)->text(), loadLangString(550));
    EXPECT_FALSE(kits->item(0)->flags() & Qt::ItemIsUserCheckable) << "row 0 is never marked";
    EXPECT_FALSE(kits->item(0)->flags() & Qt::ItemIsEditable) << "nor renamed";
    EXPECT_EQ(kits->item(kitRow("Marked"))->checkState(), Qt::Checked);
    EXPECT_EQ(kits->item(kitRow("Plain"))->checkState(), Qt::Unchecked);
    EXPECT_EQ(kits->item(kitRow("Plain"))->data(Qt::UserRole).toInt(), plain);
}

// With no speciality open, the combo holds an all-specialities entry plus S1 and S2, and the
// normal kind lists A1, A2 and B1 but not Sim. Column 4 and the New button depend on whether a
// single speciality is chosen.
TEST_F(BiletsListTest, TicketsFollowSpecialityKindAndKit)
{
    open(0);
    QComboBox* combo = window->specialityCombo();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), loadLangString(423));
    EXPECT_EQ(combo->currentIndex(), 0) << "no speciality open";
    EXPECT_EQ(names(), "A1 A2 B1");
    EXPECT_FALSE(window->ticketList()->isColumnHidden(4));
    EXPECT_EQ(window->ticketList()->GetItemText(2, 4), "S2") << "column 4 the ticket's speciality";
    EXPECT_FALSE(enabled(CBiletsList::kNew)) << "no new ticket for every speciality";

    // Each case chooses a combo entry, a kind and possibly a kit. A null kit keeps the kit from
    // the previous case, so the first two cases run on the kit current after open(). Worked case:
    // Plain with every speciality and the normal kind lists A2 from S1 and B1 from S2; the
    // simulator kind lists nothing, because Plain holds no simulator ticket.
    struct Case {
        const char* kit;  // null: keep the kit
        int comboIndex;   // 0 every speciality, 1 S1
        int kind;
        const char* names;
    } cases[] = {
        {nullptr, 1, 0, "A1 A2"},
        {nullptr, 1, 1, "Sim"},
        {"Marked", 1, 0, "A1 A2"},  // a marked kit lists them all
        {"Plain", 1, 0, "A2"},      // an unmarked one its members of the speciality
        {"Plain", 0, 0, "A2 B1"},
        {"Plain", 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kit ? c.kit : "-") + " " + std::to_string(c.comboIndex) + " " + std::to_string(c.kind));
        // setCurrentIndex does not emit QComboBox::activated, which Qt emits only for user
        // choices, so the test emits it itself for the window to react.
        combo->setCurrentIndex(c.comboIndex);
        emit combo->activated(c.comboIndex);
        // The kind is chosen by clicking its button, as a user would: kind 0 clicks the normal
        // button and any other value the simulator button.
        qobject_cast<QAbstractButton*>(window->control(c.kind ? CBiletsList::kSimulator : CBiletsList::kNormal))->click();
        if (c.kit)
            window->chooseKit(kitRow(c.kit));
        EXPECT_EQ(names(), c.names);
        // Column 4, the speciality, shows only for combo entry 0. New is enabled only when a
        // single speciality is chosen.
        EXPECT_EQ(window->ticketList()->isColumnHidden(4), c.comboIndex != 0);
        EXPECT_EQ(enabled(CBiletsList::kNew), c.comboIndex != 0);
    }
    // chooseKit takes a kit row. kitMarked follows the chosen row: true for Marked and false for
    // row 0.
    window->chooseKit(kitRow("Marked"));
    EXPECT_TRUE(window->kitMarked());
    window->chooseKit(0);
    EXPECT_FALSE(window->kitMarked());
}

// Opens over S1 as a modal window (third argument), so a successful open ends the dialog with
// IDOK.
TEST_F(BiletsListTest, SelectionEnablesTheTicketButtonsAndOpeningOpensTheTicket)
{
    open(1, 0, true);
    EXPECT_EQ(window->specialityCombo()->currentText(), "S1");
    EXPECT_EQ(names(), "A1 A2");
    CBiletCtrl* list = window->ticketList();
    // Row -1 clears the selection, and clicked is emitted with an invalid index. With nothing
    // selected, Open, Delete and Copy stay disabled and openSelected returns false.
    list->selectRow(-1);
    emit list->clicked(QModelIndex());
    for (int id : {CBiletsList::kOpen, CBiletsList::kDelete, CBiletsList::kCopy})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(window->openSelected());

    // Row 1 is A2 in the S1 list "A1 A2", so after openSelected the facade's open card must be A2.
    list->selectRow(1);
    emit list->clicked(list->model()->index(1, 1));
    for (int id : {CBiletsList::kOpen, CBiletsList::kDelete, CBiletsList::kCopy})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(window->openSelected());
    EXPECT_EQ(window->result(), IDOK) << "the modal window ends with OK";
    CBiletRec open;
    // getCardInfo fills the record of the card the facade has open and returns 0 on success.
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(open), 0);
    EXPECT_EQ(open.id, a2);
}

// Opened modeless, the default third argument. Opening a ticket hides the window and registers it
// with VEZAdmin as a parent dialog. showParentDialogs brings it back with row 1 still selected,
// and rejecting it leaves the parent list empty.
TEST_F(BiletsListTest, ModelessWindowHidesWhenATicketOpensAndComesBackWithItsSelection)
{
    open(1);
    window->show();
    window->ticketList()->selectRow(1);
    ASSERT_TRUE(window->openSelected());
    EXPECT_FALSE(window->isVisible()) << "hidden while the editor is open";
    VEZAdmin::getInstance().showParentDialogs();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ticketList()->selectedRows(), std::vector<int>{1});
    static_cast<QDialog*>(window.get())->reject();
    EXPECT_EQ(window->result(), IDCANCEL);
    EXPECT_TRUE(VEZAdmin::getInstance().parentDialogs().empty());
}

// A1 has a result row with is_deleted 0, and A2 only one with is_deleted 1. Both get a section
// row, so the deletion's cleanup of bilet_razdel_rec can be checked.
TEST_F(BiletsListTest, DeletingATicketAsksAndKeepsOneThatLiveResultsUse)
{
    dbConnection()
        .query("INSERT INTO kontr_rec (id_time_rec, regim, bilet_id, is_deleted) VALUES (1, 0, " + std::to_string(a1) +
               ", 0), (1, 0, " + std::to_string(a2) + ", 1)")
        .execute();
    // insertBiletSection returns 0 on success, as asserted.
    for (int ticket : {a1, a2})
        ASSERT_EQ(insertBiletSection(ticket, 3, "1"), 0);
    open(1);
    CBiletCtrl* list = window->ticketList();
    struct Case {
        int row;
        int answer;
        int warning;  // 0 none
        const char* names;
        int selected;
    } cases[] = {
        {0, IDNO, 0, "A1 A2", 0},
        {0, IDYES, 188, "A1 A2", 0},  // a live result uses A1
        {1, IDYES, 0, "A1", 0},       // A2's only result is deleted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list->selectRow(c.row);
        // Boxes are answered in queue order: first the delete question (string 320), then, when
        // the case expects it, the warning that keeps the ticket. Worked cases: row 0 with Yes
        // raises warning 188 and A1 stays; row 1 with Yes removes A2, leaving "A1" with row 0
        // selected.
        modal::queueAnswer(Answer::button(loadLangString(320), c.answer));
        if (c.warning)
            modal::queueAnswer(Answer::button(loadLangString(c.warning), IDOK));
        qobject_cast<QAbstractButton*>(window->control(CBiletsList::kDelete))->click();
        EXPECT_EQ(names(), c.names);
        // After each case the selection lands on the row given, including row 0 after A2, in row
        // 1, is gone.
        EXPECT_EQ(list->selectedRows(), std::vector<int>{c.selected});
    }
    // A2 is removed from bilet_rec, and its section row and its Plain membership go with it. Plain
    // keeps B1 alone, and A1 stays.
    const std::string gone = std::to_string(a2);
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec WHERE id = " + gone), "0");
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec WHERE id = " + std::to_string(a1)), "1");
    // the deleted ticket leaves no section row and no kit membership behind
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_razdel_rec WHERE bilet_id = " + gone), "0");
    EXPECT_EQ(query1("SELECT COUNT(*) FROM tickets_kit_rec WHERE bilet_id = " + gone), "0");
    EXPECT_EQ(query1("SELECT COUNT(*) FROM tickets_kit_rec WHERE number_kit = " + std::to_string(plain)), "1");
}

// Kind 1 (simulator) with every speciality: newTicket only shows box 321, answered OK, and
// bilet_rec still holds the four SetUp tickets.
TEST_F(BiletsListTest, NewTicketNeedsASpecialityAndReusesTheUnnamedOne)
{
    open(0, 1);
    modal::queueAnswer(Answer::button(loadLangString(321), IDOK));
    window->newTicket();
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec"), "4") << "nothing created for every speciality";

    // With S1 chosen, newTicket creates a simulator ticket of S1 with an empty name and leaves the
    // facade in kCardCreated.
    window->specialityCombo()->setCurrentIndex(1);
    emit window->specialityCombo()->activated(1);
    window->newTicket();
    // query1 returns "" when no row matches, so an empty id means nothing was created.
    const std::string created = query1("SELECT id FROM bilet_rec WHERE card_name = '' AND spec_id = 1 AND simulator = 1");
    ASSERT_FALSE(created.empty()) << "a simulator ticket of S1 with an empty name";
    EXPECT_EQ(CInstructor::getInstance().getCardEditState(), kCardCreated);

    // A new normal-kind window over S1: newTicket finds the unnamed ticket and opens it. The count
    // therefore stays at five, and the facade's open card carries the created id.
    open(1);
    window->newTicket();
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec"), "5") << "the unnamed ticket is opened again";
    CBiletRec open;
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(open), 0);
    EXPECT_EQ(std::to_string(open.id), created);
}

// Every speciality is listed, so column 4 is visible. The first click on name column 1 sorts
// descending ("B1 A2 A1") and the second ascending; column 0 is renumbered after each sort. A
// first click on column 4 also sorts descending, putting the S2 row ahead of the two S1 rows.
TEST_F(BiletsListTest, FirstColumnClickSortsDescendingAndTheNextAscending)
{
    open(0);
    CBiletCtrl* list = window->ticketList();
    emit list->columnClicked(1);
    EXPECT_EQ(names(), "B1 A2 A1");
    EXPECT_EQ(list->GetItemText(0, 0), "1") << "row numbers follow the order";
    emit list->columnClicked(1);
    EXPECT_EQ(names(), "A1 A2 B1");
    emit list->columnClicked(4);
    EXPECT_EQ(list->GetItemText(0, 4), "S2") << "speciality descending";
}

// Checking Plain's box stores is_marked 1. kitMarked and the listing then follow it: a marked kit
// lists every normal S1 ticket.
TEST_F(BiletsListTest, CheckingAKitMarksItAndARefusedMarkPutsTheCheckBack)
{
    open(1);
    QListWidget* kits = window->kitList();
    QListWidgetItem* item = kits->item(kitRow("Plain"));
    item->setCheckState(Qt::Checked);
    EXPECT_EQ(query1("SELECT is_marked FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "1");
    EXPECT_TRUE(window->kitMarked());
    EXPECT_EQ(names(), "A1 A2") << "a marked kit lists them all";

    // The trigger makes every UPDATE on kit_rec fail, so unmarking cannot be stored. The window
    // raises box 2131, answered OK, and puts the check back. The trigger is dropped as soon as the
    // action returns, so the checks and later statements run without it.
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nCREATE TRIGGER refuse_mark BEFORE UPDATE ON kit_rec FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    modal::queueAnswer(Answer::button(loadLangString(2131), IDOK));
    item->setCheckState(Qt::Unchecked);
    vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_mark;\n");
    EXPECT_EQ(item->checkState(), Qt::Checked) << "the check goes back";
    EXPECT_TRUE(window->kitMarked());
    EXPECT_EQ(query1("SELECT is_marked FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "1");
}

// ---- find ----

TEST_F(BiletsListTest, FindWalksTheNamesFromTheSelectedRow)
{
    // The three new tickets join B1 in S2, giving rows 0 to 3 as asserted.
    for (const char* name : {"Brake test", "brakes", "Signal-brake"})
        ticket(name, 2, false);
    open(2);
    ASSERT_EQ(names(), "B1 Brake test brakes Signal-brake");
    // Search starts at the row after the selection and moves down or up without wrapping; a miss
    // leaves the selection alone. Traces: from row 1 down, "brake" skips row 1 itself and finds
    // "brakes" in row 2. From row 3 down, "test" finds nothing, because no row follows. Whole-word
    // "brake" from row 3 up rejects "brakes" in row 2 and stops at "Brake test" in row 1.
    struct Case {
        int from;  // selected row, -1 none
        const char* pattern;
        bool matchCase;
        bool wholeWord;
        bool down;
        int found;  // -1: nothing found, the selection stays
    } cases[] = {
        {-1, "brake", false, false, true, 1},   // no selection: from the first row
        {-1, "brake", false, false, false, -1}, // nor anything above it
        {1, "brake", false, false, true, 2},
        {1, "brake", true, false, true, 2},     // "Brake test" skipped even from above
        {0, "brake", true, false, true, 2},
        {0, "brake", false, true, true, 1},     // a word between blanks
        {1, "brake", false, true, true, 3},     // "brakes" is a longer word; "Signal-brake" splits at '-'
        {3, "brake", false, true, false, 1},
        {3, "test", false, false, true, -1},
        {0, "SIGNAL", false, false, true, 3},
        {0, "SIGNAL", true, false, true, -1},
    };
    CBiletCtrl* list = window->ticketList();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.from) + (c.down ? " down" : " up") +
                     (c.matchCase ? " case" : "") + (c.wholeWord ? " word" : ""));
        list->selectRow(c.from);
        EXPECT_EQ(window->findNext(QString::fromUtf8(c.pattern), c.matchCase, c.wholeWord, c.down), c.found >= 0);
        // The expected selection is the found row, or the starting row on a miss; a miss with no
        // selection expects an empty selection.
        const int expected = c.found >= 0 ? c.found : c.from;
        EXPECT_EQ(list->selectedRows(), expected >= 0 ? std::vector<int>{expected} : std::vector<int>());
    }
}

// Each window gets one find dialog: a second Find click returns the same pointer. The lowercase
// "a2" finds A2 in row 1 with the dialog's default options, and the found row enables Copy as a
// clicked row does. Closing the dialog clears the window's pointer.
TEST_F(BiletsListTest, FindButtonOpensOneFindDialogThatSelectsTheFoundRow)
{
    open(1);
    window->ticketList()->selectRow(-1);
    qobject_cast<QAbstractButton*>(window->control(CBiletsList::kFind))->click();
    CFindDialog* find = window->findDialog();
    ASSERT_NE(find, nullptr);
    qobject_cast<QAbstractButton*>(window->control(CBiletsList::kFind))->click();
    EXPECT_EQ(window->findDialog(), find) << "one dialog";
    find->findChild<QLineEdit*>()->setText("a2");
    emit find->findNext();
    EXPECT_EQ(window->ticketList()->selectedRows(), std::vector<int>{1});
    EXPECT_TRUE(enabled(CBiletsList::kCopy));
    find->close();
    EXPECT_EQ(window->findDialog(), nullptr);
}

// The find box searches its window and goes with it: Esc or Закрыть on the window, and the window
// hidden by Открыть (the editor comes), leave no box behind that searches a hidden list.
TEST_F(BiletsListTest, TheFindBoxClosesWithItsWindow)
{
    // Each case opens and shows a fresh window, opens its find box, then leaves the window by one
    // route. The QPointer turns null if the box is deleted, so the check accepts either a deleted
    // or a hidden box.
    const struct {
        const char* how;
        std::function<void(CBiletsList&)> act;
    } cases[] = {
        {"Esc", [](CBiletsList& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"Закрыть", [](CBiletsList& w) { qobject_cast<QAbstractButton*>(w.control(IDCANCEL))->click(); }},
        {"Открыть", [](CBiletsList& w) {
             w.ticketList()->selectRow(1);
             qobject_cast<QAbstractButton*>(w.control(CBiletsList::kOpen))->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        open(1);
        window->show();
        qobject_cast<QAbstractButton*>(window->control(CBiletsList::kFind))->click();
        QPointer<CFindDialog> find = window->findDialog();
        ASSERT_NE(find, nullptr);
        ASSERT_TRUE(find->isVisible());
        c.act(*window);
        ASSERT_FALSE(window->isVisible());
        // Runs pending deleteLater requests now, so a box scheduled for deletion is gone before
        // the QPointer is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!find || !find->isVisible()) << "the box outlives its window";
        EXPECT_EQ(window->findDialog(), nullptr);
        // Destroys this window, so the next case's open() starts from nothing.
        window.reset();
    }
}

// ---- kits ----

TEST_F(BiletsListTest, NewKitTakesTheFirstFreeNameAndStartsItsEdit)
{
    // Language string 549 is the base of new kit names. With the base and base(1) already taken,
    // the next free name is base(2). The new kit is appended after the existing rows, unchecked,
    // with its database id in Qt::UserRole and its label editor already open.
    const QString base = loadLangString(549);
    ASSERT_FALSE(base.isEmpty());
    CInstructor::getInstance().createKit(fromQString(base));
    CInstructor::getInstance().createKit(fromQString(base + "(1)"));
    open(1);
    QListWidget* kits = window->kitList();
    const int before = kits->count();
    // Disabled beforehand, so the last check shows that the new-kit command enables the kit button
    // itself.
    window->control(CBiletsList::kKitButton)->setEnabled(false);
    ASSERT_TRUE(window->runKitCommand(CBiletsList::kNewKit));
    ASSERT_EQ(kits->count(), before + 1);
    QListWidgetItem* item = kits->item(before);
    EXPECT_EQ(item->text(), base + "(2)");
    EXPECT_EQ(std::to_string(item->data(Qt::UserRole).toInt()),
              query1("SELECT kit_id FROM kit_rec WHERE kit_name = '" + fromQString(base) + "(2)'"));
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
    EXPECT_NE(kits->findChild<QLineEdit*>(), nullptr) << "its label is being edited";
    EXPECT_TRUE(enabled(CBiletsList::kKitButton));
}

// The window is shown so the label editor can open. The helper returns false when no editor
// opened, which the row 0 check relies on.
TEST_F(BiletsListTest, RenamingAKitShowsTheUniqueNameOnlyAfterTheRenameWentThrough)
{
    open(1);
    QListWidget* kits = window->kitList();
    window->show();
    auto edit = [&](int row, const char* text) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last edit's editor
        kits->setCurrentRow(row);
        window->runKitCommand(CBiletsList::kRenameKit);
        // findChild finds the label editor only while it exists, hence the DeferredDelete flush
        // above.
        auto* editor = kits->findChild<QLineEdit*>();
        if (!editor)
            return false;
        editor->setText(QString::fromUtf8(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits on the next turn
        return true;
    };
    const int row = kitRow("Plain");
    // Renaming Plain to "Marked" clashes with the Marked kit, so both the row and the database get
    // "Marked(1)".
    ASSERT_TRUE(edit(row, "Marked"));
    EXPECT_EQ(kits->item(row)->text(), "Marked(1)") << "made unique among the rows";
    EXPECT_EQ(query1("SELECT kit_name FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "Marked(1)");

    // An empty name commits, but both the row and the stored name stay as they were.
    ASSERT_TRUE(edit(row, ""));
    EXPECT_EQ(kits->item(row)->text(), "Marked(1)") << "an empty name changes nothing";

    // With every UPDATE on kit_rec refused, the rename to "Other" fails, and both the label and
    // the stored name keep "Marked(1)".
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nCREATE TRIGGER refuse_rename BEFORE UPDATE ON kit_rec FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    ASSERT_TRUE(edit(row, "Other"));
    vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_rename;\n");
    EXPECT_EQ(kits->item(row)->text(), "Marked(1)") << "a refused rename keeps the old name";
    EXPECT_EQ(query1("SELECT kit_name FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "Marked(1)");

    // Row 0 opens no editor, so edit returns false and the row keeps language string 550.
    EXPECT_FALSE(edit(0, "Zero")) << "row 0 is never edited";
    EXPECT_EQ(kits->item(0)->text(), loadLangString(550));
}

TEST_F(BiletsListTest, DeletingAKitAsksAndARefusedDeleteKeepsTheRow)
{
    open(1);
    QListWidget* kits = window->kitList();
    // Enabled first, so that a No answer visibly disables it.
    window->control(CBiletsList::kKitButton)->setEnabled(true);

    // Row 0 raises no question: nothing is queued, and all three rows stay.
    kits->setCurrentRow(0);
    window->runKitCommand(CBiletsList::kDeleteKit);  // row 0: nothing asked, nothing deleted
    EXPECT_EQ(kits->count(), 3);

    kits->setCurrentRow(kitRow("Plain"));
    // Box 132 is the delete question, and No keeps Plain.
    modal::queueAnswer(Answer::button(loadLangString(132), IDNO));
    window->runKitCommand(CBiletsList::kDeleteKit);
    EXPECT_EQ(kits->count(), 3);
    EXPECT_FALSE(enabled(CBiletsList::kKitButton)) << "No disables 1228";

    // With DELETE on kit_rec refused, Yes is followed by box 2131, answered OK, and Plain keeps
    // row 2.
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nCREATE TRIGGER refuse_kit_delete BEFORE DELETE ON kit_rec FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    modal::queueAnswer(Answer::button(loadLangString(132), IDYES));
    modal::queueAnswer(Answer::button(loadLangString(2131), IDOK));
    window->runKitCommand(CBiletsList::kDeleteKit);
    vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_kit_delete;\n");
    EXPECT_EQ(kitRow("Plain"), 2) << "the row stays";

    // Without the trigger, Yes deletes Plain: both its row and its database row go. Row 0 becomes
    // current with kitId 0 and unmarked, and the S1 listing is back to every normal ticket.
    modal::queueAnswer(Answer::button(loadLangString(132), IDYES));
    window->runKitCommand(CBiletsList::kDeleteKit);
    EXPECT_EQ(kitRow("Plain"), -1);
    EXPECT_EQ(query1("SELECT COUNT(*) FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "0");
    EXPECT_EQ(kits->currentRow(), 0);
    EXPECT_EQ(window->kitId(), 0);
    EXPECT_FALSE(window->kitMarked());
    EXPECT_EQ(names(), "A1 A2");
}

TEST_F(BiletsListTest, KitMenuHoldsNewRenameAndDeleteAndRowZeroOpensNone)
{
    open(1);
    // The caller owns the menu through the unique_ptr. Each action's data holds its command id, in
    // the order New, Rename, Delete.
    std::unique_ptr<QMenu> menu = window->kitMenu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    const int ids[] = {CBiletsList::kNewKit, CBiletsList::kRenameKit, CBiletsList::kDeleteKit};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->data().toInt(), ids[i]);
        // Each entry's text stops before its first blank and is not empty; the Delete entry equals
        // language string 548.
        EXPECT_FALSE(items[i]->text().contains(' ')) << "cut at the first blank: " << items[i]->text().toStdString();
        EXPECT_FALSE(items[i]->text().isEmpty());
        EXPECT_TRUE(items[i]->isEnabled());
    }
    EXPECT_EQ(items[2]->text(), loadLangString(548));

    // with the initial kit alone only the first entry is offered
    dbConnection().query("DELETE FROM kit_rec WHERE kit_name <> '__INITIAL_SET__'").execute();
    // Reopened after every kit but the initial one is deleted, so only New stays enabled.
    open(1);
    menu = window->kitMenu();
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_FALSE(menu->actions()[2]->isEnabled());

    // a right click on row 0 beside its label opens no menu; on its label one opens
    QListWidget* kits = window->kitList();
    window->show();
    // shown counts popups found and closed, and looked counts timer runs; each right click gets
    // one timer.
    int shown = 0;
    int looked = 0;
    // The 50 ms timer takes whatever popup is active, closes it and counts it. With no popup it
    // only counts the look, so the test never blocks on an open menu.
    auto closeMenuSoon = [&] {
        QTimer::singleShot(50, [&] {
            ++looked;
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++shown;
                popup->close();
            }
        });
    };
    // A width of 400 leaves space to the right of row 0's label. The first point, 2 pixels from
    // the right edge, lies beside the label; the second, 4 pixels from the left, lies on it.
    kits->setFixedWidth(400);  // room beside the label
    const QRect row0 = kits->visualItemRect(kits->item(0));
    for (const QPoint at : {QPoint(row0.right() - 2, row0.center().y()), QPoint(row0.left() + 4, row0.center().y())}) {
        const int before = looked;
        closeMenuSoon();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, kits->viewport()->mapToGlobal(at));
        QApplication::sendEvent(kits->viewport(), &event);
        // Waits up to 30 s for this click's timer before the next point. A total of 1 afterwards
        // means only the click on the label opened a menu.
        EXPECT_TRUE(QTest::qWaitFor([&] { return looked > before; }, 30000));
    }
    EXPECT_EQ(shown, 1);
}

// Row 0 is current: a double click and Space neither add a check box nor mark anything. Marked
// stays the only marked kit, and kitId is the initial kit's stored id.
TEST_F(BiletsListTest, RowZeroRefusesMarkEditAndDoubleClickAndKeysMoveAmongKits)
{
    open(1);
    QListWidget* kits = window->kitList();
    window->show();
    kits->setFocus();
    kits->setCurrentRow(0);
    emit kits->itemDoubleClicked(kits->item(0));
    QTest::keyClick(kits, Qt::Key_Space);
    EXPECT_EQ(kits->item(0)->data(Qt::CheckStateRole), QVariant()) << "row 0 has no check box";
    EXPECT_EQ(query1("SELECT SUM(is_marked) FROM kit_rec"), "1");
    EXPECT_EQ(std::to_string(window->kitId()), query1("SELECT kit_id FROM kit_rec WHERE kit_name = '__INITIAL_SET__'"));

    // down takes the next kit and its check
    QTest::keyClick(kits, Qt::Key_Down);
    // Down moves to Marked in row 1. Two more Downs stop at Plain, the last of three rows, whose
    // unmarked state limits the listing to its S1 member A2.
    EXPECT_EQ(kits->currentRow(), 1);
    EXPECT_EQ(window->kitId(), marked);
    EXPECT_TRUE(window->kitMarked());
    QTest::keyClick(kits, Qt::Key_Down);
    QTest::keyClick(kits, Qt::Key_Down);
    EXPECT_EQ(kits->currentRow(), 2) << "bounded by the last row";
    EXPECT_EQ(window->kitId(), plain);
    EXPECT_FALSE(window->kitMarked());
    EXPECT_EQ(names(), "A2");

    // space marks the selected kit; a double click on its label unmarks it again
    QTest::keyClick(kits, Qt::Key_Space);
    EXPECT_EQ(query1("SELECT is_marked FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "1");
    EXPECT_TRUE(window->kitMarked());
    EXPECT_EQ(names(), "A1 A2");
    // The button is disabled first, so that the double click's effect on it can be seen. A double
    // click on the now marked Plain unmarks it.
    window->control(CBiletsList::kKitButton)->setEnabled(false);
    emit kits->itemDoubleClicked(kits->item(2));
    EXPECT_EQ(query1("SELECT is_marked FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "0");
    EXPECT_FALSE(window->kitMarked());
    EXPECT_TRUE(enabled(CBiletsList::kKitButton));
}

// ---- membership ----

TEST_F(BiletsListTest, MarkedKitShowsMembershipChecksThatClicksAndSpaceChange)
{
    // Plain is unmarked, so column 0 carries no check state. Marked shows membership check boxes:
    // A1 is a member, and A2 is not.
    open(1);
    window->show();
    CBiletCtrl* list = window->ticketList();
    window->chooseKit(kitRow("Plain"));
    EXPECT_EQ(list->listModel()->index(0, 0).data(Qt::CheckStateRole), QVariant()) << "an unmarked kit: no check boxes";

    window->chooseKit(kitRow("Marked"));
    ASSERT_EQ(names(), "A1 A2");
    EXPECT_TRUE(window->memberChecked(0));
    EXPECT_FALSE(window->memberChecked(1));

    // Counts the membership row linking Marked and A2: "1" when A2 is a member, "0" otherwise.
    auto memberRows = [&] {
        return query1("SELECT COUNT(*) FROM tickets_kit_rec WHERE number_kit = " + std::to_string(marked) +
                      " AND bilet_id = " + std::to_string(a2));
    };
    // a click on A2's check box adds it
    const QRect cell = list->visualRect(list->model()->index(1, 0));
    // 6 pixels from the left edge of A2's column-0 cell hits its check box. The click also selects
    // row 1, which enables Copy.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 6, cell.center().y()));
    EXPECT_TRUE(window->memberChecked(1));
    EXPECT_EQ(memberRows(), "1");
    EXPECT_EQ(list->selectedRows(), std::vector<int>{1});
    EXPECT_TRUE(enabled(CBiletsList::kCopy));

    // space takes it out again
    list->setFocus();
    // Space on the focused list toggles the selected row's membership, here removing A2 again.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(window->memberChecked(1));
    EXPECT_EQ(memberRows(), "0");

    // a refused write keeps the check as it was and says so
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nCREATE TRIGGER refuse_member BEFORE INSERT ON tickets_kit_rec FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    // With INSERT on tickets_kit_rec refused, Space raises box 2131, answered OK. Neither the
    // check nor the table gains A2.
    modal::queueAnswer(Answer::button(loadLangString(2131), IDOK));
    QTest::keyClick(list, Qt::Key_Space);
    vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_member;\n");
    EXPECT_FALSE(window->memberChecked(1));
    EXPECT_EQ(memberRows(), "0");
}

// ---- tickets ----

TEST_F(BiletsListTest, RefusedTicketDeleteKeepsTheRowAndSaysSo)
{
    // Row 1 is A2. With DELETE on bilet_rec refused, Yes to question 320 is followed by box 2132,
    // answered OK, and deleteSelected keeps both the row and the database row.
    open(1);
    window->ticketList()->selectRow(1);
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nCREATE TRIGGER refuse_ticket_delete BEFORE DELETE ON bilet_rec FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    modal::queueAnswer(Answer::button(loadLangString(320), IDYES));
    modal::queueAnswer(Answer::button(loadLangString(2132), IDOK));
    window->deleteSelected();
    vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_ticket_delete;\n");
    EXPECT_EQ(names(), "A1 A2");
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec WHERE id = " + std::to_string(a2)), "1");
}

TEST_F(BiletsListTest, CopyButtonRunsTheCopyDialogForTheSelectedTicket)
{
    open(1);
    window->ticketList()->selectRow(1);
    int copied = 0;
    // An action answer receives the dialog matched by the given key instead of a button press. It
    // records that it ran and rejects the dialog, so copied becomes 1 only if Copy opened it.
    modal::queueAnswer(Answer::action("601", [&](QDialog& dialog) {
        copied = 1;
        dialog.reject();
    }));
    qobject_cast<QAbstractButton*>(window->control(CBiletsList::kCopy))->click();
    EXPECT_EQ(copied, 1);
}

// With nothing to offer, the copy dialog says why, and offers nothing to press.
TEST_F(BiletsListTest, TheCopyDialogWithNothingToOfferSaysWhy)
{
    // The first case keeps S2, which lists none of A1's sections. The second deletes S2, leaving
    // S1 alone. The order matters, because the first case needs S2.
    const struct {
        const char* what;
        int said;
    } cases[] = {
        {"another speciality lists none of the ticket's sections", 3161},
        {"no other speciality", 3160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.said == 3160)
            dbConnection().query("DELETE FROM spec_rec WHERE kod = 2").execute();
        open(1);
        window->ticketList()->selectRow(0);
        // Inside the dialog: label 1318 is visible with the expected language string, combo 1316
        // and OK are disabled, and Cancel closes it.
        modal::queueAnswer(Answer::action("601", [&c](QDialog& d) {
            auto& dialog = static_cast<CDialogBase&>(d);
            auto* why = dialog.control<QLabel>(1318);
            ASSERT_NE(why, nullptr);
            EXPECT_TRUE(why->isVisible());
            EXPECT_EQ(why->text(), loadLangString(c.said));
            EXPECT_FALSE(dialog.control<QComboBox>(1316)->isEnabled());
            EXPECT_FALSE(dialog.control<QAbstractButton>(IDOK)->isEnabled());
            dialog.control<QAbstractButton>(IDCANCEL)->click();
        }));
        qobject_cast<QAbstractButton*>(window->control(CBiletsList::kCopy))->click();
        // An empty queue shows the dialog did open and take the action.
        EXPECT_EQ(modal::queuedAnswers(), 0);
        // Each case ends its window and clears the parent dialogs, as TearDown does, before the
        // next case opens another.
        window.reset();
        VEZAdmin::getInstance().clearParentDialogs();
    }
}

// ---- kits deleted elsewhere ----

// The tickets window as the instructor opens it: Инструктор -> Билеты in a real main frame.
class BiletsListInFrameTest : public BiletsListTest {
protected:
    // Shows the instructor frame with its commands updated, then chooses the tickets command from
    // its menu. The test reaches the window only through ticketsListWindow and keeps a raw pointer
    // to it.
    void SetUp() override
    {
        BiletsListTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openInstructorFrame(main));
        main->updateCommands();
        main->show();
        ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketsList));
        tickets = qobject_cast<CBiletsList*>(main->ticketsListWindow());
        ASSERT_NE(tickets, nullptr);
        kits = tickets->kitList();
        // Lets posted work from opening the window finish before the test body runs.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The frame is reset first, then the frame setups and document templates are cleared, and
        // the base tear-down runs last.
        main.reset();
        clearFrameSetups();
        clearDocTemplates();
        BiletsListTest::TearDown();
    }
    // Finds a kit by the id in Qt::UserRole rather than by name. Returns -1 when the kit has no
    // row.
    int rowOfKit(int id) const
    {
        for (int r = 0; r < kits->count(); ++r)
            if (kits->item(r)->data(Qt::UserRole).toInt() == id)
                return r;
        return -1;
    }
    // Another workstation deletes the kit while the window shows it.
    void deleteElsewhere(int kit)
    {
        // Uses a second connection, so the delete comes from a session other than the window's
        // own.
        auto other = vez::test::TestServer::instance().secondConnection();
        other->query("DELETE FROM kit_rec WHERE kit_id = " + std::to_string(kit)).execute();
    }
    // A right click on the kit's row and a click on the menu's entry for command.
    bool chooseFromKitMenu(int row, int command)
    {
        // The zero-delay timer looks for the context menu as the active popup and clicks the
        // enabled entry whose data equals command; otherwise it closes the menu. chosen tells the
        // caller whether the entry was clicked.
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->data().toInt() == command && a->isEnabled()) {
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                    return;
                }
            menu->close();
        });
        // The right click lands on the centre of the row's rectangle.
        const QPoint at = kits->visualItemRect(kits->item(row)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, kits->viewport()->mapToGlobal(at));
        QApplication::sendEvent(kits->viewport(), &event);
        return chosen;
    }

    std::unique_ptr<CMainFrame> main;
    CBiletsList* tickets = nullptr;
    QListWidget* kits = nullptr;
};

// Names the program keeps for its own kits are refused with a word, compared as the database
// compares kit names, whether a kit is renamed or a new one is named.
TEST_F(BiletsListInFrameTest, ANameTheProgramKeepsIsRefusedWithAWord)
{
    // Two entries differ from another only in letter case, and one of them also by a trailing
    // blank. Each name is tried as Plain's new name and as a new kit's name.
    const char* names[] = {"Все билеты (без учета набора)", "__INITIAL_SET__", "__initial_set__",
                           "все БИЛЕТЫ (без учета набора) ", "All tickets (without choice of the kit)"};
    for (bool newKit : {false, true}) {
        for (const char* typed : names) {
            SCOPED_TRACE(std::string(typed) + (newKit ? " for a new kit" : " for Plain"));
            tickets->showDialog();
            // For a new kit the right click goes to row 0, whose menu offers New; for a rename it
            // goes to Plain's row.
            const int row = newKit ? 0 : rowOfKit(plain);
            kits->setFocus();
            kits->setCurrentRow(row);
            ASSERT_TRUE(chooseFromKitMenu(row, newKit ? CBiletsList::kNewKit : CBiletsList::kRenameKit));
            auto* editor = kits->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            // Read after the menu command, so for a new kit these are the new row's id and default
            // name.
            const int kit = kits->currentItem()->data(Qt::UserRole).toInt();
            const QString before = kits->currentItem()->text();
            // selectAll followed by typing replaces the whole label.
            editor->selectAll();
            vez::test::typeText(editor, QString::fromUtf8(typed));
            // Box 2851 is answered OK; afterwards both the label and the stored name must keep the
            // text they had before.
            modal::queueAnswer(Answer::button(loadLangString(2851), IDOK));
            QTest::keyClick(editor, Qt::Key_Return);
            kitBoxesShown();  // said once the label edit has closed
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(modal::queuedAnswers(), 0) << "the window said so";
            EXPECT_EQ(kits->item(kits->currentRow())->text(), before);
            EXPECT_EQ(toQString(query1("SELECT kit_name FROM kit_rec WHERE kit_id = " + std::to_string(kit))), before);
            // Drops any answer the case left unused.
            modal::takeUnusedAnswers();
        }
    }
}

// Renaming, marking or deleting a kit that another workstation deleted after the list was filled
// stores nothing, says so, and the list shows the kits as they are now.
TEST_F(BiletsListInFrameTest, RenamingMarkingOrDeletingAKitDeletedElsewhereSaysSoAndRefillsTheKits)
{
    // Each case creates kit Gone, refills the list with showDialog and selects the kit, deletes it
    // through the second connection, then acts on it in one way. Every way must raise box 2532 and
    // leave the list refilled with the three other kits, with row 0 current.
    enum How { kRenameByMenu, kMarkByClick, kMarkBySpace, kDeleteByMenu };
    struct Case {
        const char* what;
        How how;
    } cases[] = {
        {"rename through the kit menu", kRenameByMenu},
        {"mark by a click on the check box", kMarkByClick},
        {"mark by the space key", kMarkBySpace},
        {"delete through the kit menu", kDeleteByMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int gone = CInstructor::getInstance().createKit("Gone");
        tickets->showDialog();  // the kits as they are now
        const int row = rowOfKit(gone);
        ASSERT_GE(row, 0);
        kits->setFocus();
        kits->setCurrentRow(row);
        ASSERT_EQ(tickets->kitId(), gone);
        // From here on, the window's row refers to a kit the database no longer has.
        deleteElsewhere(gone);

        // For the delete, question 132 comes before box 2532, so it is queued first.
        if (c.how == kDeleteByMenu)
            modal::queueAnswer(Answer::button(loadLangString(132), IDYES));
        modal::queueAnswer(Answer::button(loadLangString(2532), IDOK));
        if (c.how == kDeleteByMenu) {
            ASSERT_TRUE(chooseFromKitMenu(row, CBiletsList::kDeleteKit));
        } else if (c.how == kRenameByMenu) {
            ASSERT_TRUE(chooseFromKitMenu(row, CBiletsList::kRenameKit));
            auto* editor = kits->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(QStringLiteral("Renamed"));
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (c.how == kMarkByClick) {
            // The x coordinate is the row's left edge plus the style's focus-frame margin, one
            // pixel and half the indicator width. It aims at the middle of the check box whatever
            // the style.
            const QRect r = kits->visualItemRect(kits->item(row));
            const QStyle* style = kits->style();
            const QPoint check(r.left() + style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, kits) + 1 +
                                   style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, kits) / 2,
                               r.center().y());
            QTest::mouseClick(kits->viewport(), Qt::LeftButton, Qt::NoModifier, check);
        } else {
            QTest::keyClick(kits, Qt::Key_Space);
        }
        kitBoxesShown();  // the refill runs after the list's own notice
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(modal::queuedAnswers(), 0) << "the window said so";
        EXPECT_EQ(rowOfKit(gone), -1) << "the list was read again";
        EXPECT_EQ(query1("SELECT COUNT(*) FROM kit_rec WHERE kit_id = " + std::to_string(gone)), "0");
        // No kit was stored as "Renamed", so the rename wrote nothing.
        EXPECT_EQ(query1("SELECT COUNT(*) FROM kit_rec WHERE kit_name = 'Renamed'"), "0");
        EXPECT_EQ(kits->count(), 3);
        EXPECT_EQ(kits->currentRow(), 0) << "the initial kit is chosen instead";
        EXPECT_FALSE(tickets->kitMarked());
        modal::takeUnusedAnswers();  // a missed box fails this case, not the next one
    }
}

}  // namespace

// A kit's name, typed or pasted into its label, is stored as it stands or refused with a message.
TEST_F(BiletsListTest, AKitNameIsStoredAsEnteredOrRefusedWithAMessage)
{
    // typedCases yields texts to enter with the name expected in storage, and refusedOnStore tells
    // which of them the store must refuse instead. Each rename starts from the text "K".
    open(1);
    QListWidget* kits = window->kitList();
    window->show();
    const int row = kitRow("Plain");
    for (const vez::test::TypedCase& c : vez::test::typedCases(255, true, QStringLiteral("K"))) {
        SCOPED_TRACE(c.what);
        const bool refusedOnOk = vez::test::refusedOnStore(c);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last edit's editor
        kits->setCurrentRow(row);
        const QString before = kits->item(row)->text();
        window->runKitCommand(CBiletsList::kRenameKit);
        auto* editor = kits->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("K"));
        // enterCase types or pastes the case's text after the "K" already in the editor. A
        // reopened editor is later expected to hold exactly "K" plus c.text.
        vez::test::enterCase(editor, c);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // No queued answer is left, so any box the case expected was shown.
        EXPECT_EQ(modal::queuedAnswers(), 0);
        // A refused name leaves the old label and the old stored name; an accepted one shows and
        // stores c.stored.
        const QString expected = refusedOnOk ? before : c.stored;
        EXPECT_EQ(kits->item(row)->text(), expected);
        EXPECT_EQ(toQString(query1("SELECT kit_name FROM kit_rec WHERE kit_id = " + std::to_string(plain))), expected);
        if (refusedOnOk) {
            // the editor opens again holding what was typed, for the user to correct it
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QLineEdit* again = nullptr;
            // Only a visible editor counts, so one still waiting for deletion is not taken.
            for (QLineEdit* e : kits->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    again = e;
            ASSERT_NE(again, nullptr) << "the editor opens again";
            EXPECT_EQ(again->text(), QStringLiteral("K") + c.text);
            // Escape closes the reopened editor without committing, so the next case starts from
            // the stored name.
            QTest::keyClick(again, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
    }
}
