#include "bank/BiletsList.h"

#include "SectionDbFixture.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "shell/BiletCtrl.h"
#include "shell/LangLibrary.h"
#include "shell/VEZAdmin.h"
#include "support/TestServer.h"

#include <QComboBox>
#include <QListWidget>

using modal::Answer;

namespace {

// Specialities S1 and S2 (leaves), tickets A1, A2 (S1) and B1 (S2), simulator ticket Sim (S1); kit
// "Marked" (marked, holding A1) and kit "Plain" (unmarked, holding A2 and B1) besides the initial kit.
class BiletsListTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        SectionDbTest::SetUp();
        for (const char* table : {"spec_rec", "kit_rec", "tickets_kit_rec", "kontr_rec"})
            dbConnection().query(std::string("DELETE FROM ") + table).execute();
        dbConnection()
            .query("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (1, 'S1', ''), (2, 'S2', '')")
            .execute();
        a1 = ticket("A1", 1, false);
        a2 = ticket("A2", 1, false);
        b1 = ticket("B1", 2, false);
        sim = ticket("Sim", 1, true);
        CInstructor& instructor = CInstructor::getInstance();
        ASSERT_GT(instructor.createKit("__INITIAL_SET__"), 0);
        marked = instructor.createKit("Marked");
        plain = instructor.createKit("Plain");
        ASSERT_EQ(instructor.markKit(marked, true), 0);
        ASSERT_EQ(instructor.setKitMember(marked, a1, true), 0);
        ASSERT_EQ(instructor.setKitMember(plain, a2, true), 0);
        ASSERT_EQ(instructor.setKitMember(plain, b1, true), 0);
    }
    void TearDown() override
    {
        window.reset();
        VEZAdmin::getInstance().clearParentDialogs();
        SectionDbTest::TearDown();
    }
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
        window = std::make_unique<CBiletsList>(kind, modal);
        if (spec > 0)
            CInstructor::getInstance().openSpeciality(spec);
        ASSERT_TRUE(window->initDialog());
    }
    QString names() const
    {
        QStringList out;
        CBiletCtrl* list = window->ticketList();
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, 1);
        return out.join(' ');
    }
    int kitRow(const char* name) const
    {
        QListWidget* kits = window->kitList();
        for (int r = 0; r < kits->count(); ++r)
            if (kits->item(r)->text() == QString::fromUtf8(name))
                return r;
        return -1;
    }
    static std::string query1(const std::string& sql)
    {
        mysqlpp::StoreQueryResult r = dbConnection().query(sql).store();
        return r.num_rows() > 0 && !r[0][0].is_null() ? std::string(r[0][0].data(), r[0][0].length()) : std::string();
    }
    bool enabled(int id) const { return window->control(id)->isEnabled(); }

    int a1 = 0, a2 = 0, b1 = 0, sim = 0, marked = 0, plain = 0;
    std::unique_ptr<CBiletsList> window;
};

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
        combo->setCurrentIndex(c.comboIndex);
        emit combo->activated(c.comboIndex);
        qobject_cast<QAbstractButton*>(window->control(c.kind ? CBiletsList::kSimulator : CBiletsList::kNormal))->click();
        if (c.kit)
            window->chooseKit(kitRow(c.kit));
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(window->ticketList()->isColumnHidden(4), c.comboIndex != 0);
        EXPECT_EQ(enabled(CBiletsList::kNew), c.comboIndex != 0);
    }
    window->chooseKit(kitRow("Marked"));
    EXPECT_TRUE(window->kitMarked());
    window->chooseKit(0);
    EXPECT_FALSE(window->kitMarked());
}

TEST_F(BiletsListTest, SelectionEnablesTheTicketButtonsAndOpeningOpensTheTicket)
{
    open(1, 0, true);
    EXPECT_EQ(window->specialityCombo()->currentText(), "S1");
    EXPECT_EQ(names(), "A1 A2");
    CBiletCtrl* list = window->ticketList();
    list->selectRow(-1);
    emit list->clicked(QModelIndex());
    for (int id : {CBiletsList::kOpen, CBiletsList::kDelete, CBiletsList::kCopy})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(window->openSelected());

    list->selectRow(1);
    emit list->clicked(list->model()->index(1, 1));
    for (int id : {CBiletsList::kOpen, CBiletsList::kDelete, CBiletsList::kCopy})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(window->openSelected());
    EXPECT_EQ(window->result(), IDOK) << "the modal window ends with OK";
    CBiletRec open;
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(open), 0);
    EXPECT_EQ(open.id, a2);
}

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

TEST_F(BiletsListTest, DeletingATicketAsksAndKeepsOneThatLiveResultsUse)
{
    dbConnection()
        .query("INSERT INTO kontr_rec (id_time_rec, regim, bilet_id, is_deleted) VALUES (1, 0, " + std::to_string(a1) +
               ", 0), (1, 0, " + std::to_string(a2) + ", 1)")
        .execute();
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
        modal::queueAnswer(Answer::button(loadLangString(320), c.answer));
        if (c.warning)
            modal::queueAnswer(Answer::button(loadLangString(c.warning), IDOK));
        window->deleteSelected();
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(list->selectedRows(), std::vector<int>{c.selected});
    }
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec WHERE id = " + std::to_string(a2)), "0");
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec WHERE id = " + std::to_string(a1)), "1");
}

TEST_F(BiletsListTest, NewTicketNeedsASpecialityAndReusesTheUnnamedOne)
{
    open(0, 1);
    modal::queueAnswer(Answer::button(loadLangString(321), IDOK));
    window->newTicket();
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec"), "4") << "nothing created for every speciality";

    window->specialityCombo()->setCurrentIndex(1);
    emit window->specialityCombo()->activated(1);
    window->newTicket();
    const std::string created = query1("SELECT id FROM bilet_rec WHERE card_name = '' AND spec_id = 1 AND simulator = 1");
    ASSERT_FALSE(created.empty()) << "a simulator ticket of S1 with an empty name";
    EXPECT_EQ(CInstructor::getInstance().getCardEditState(), kCardCreated);

    open(1);
    window->newTicket();
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec"), "5") << "the unnamed ticket is opened again";
    CBiletRec open;
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(open), 0);
    EXPECT_EQ(std::to_string(open.id), created);
}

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

TEST_F(BiletsListTest, CheckingAKitMarksItAndARefusedMarkPutsTheCheckBack)
{
    open(1);
    QListWidget* kits = window->kitList();
    QListWidgetItem* item = kits->item(kitRow("Plain"));
    item->setCheckState(Qt::Checked);
    EXPECT_EQ(query1("SELECT is_marked FROM kit_rec WHERE kit_id = " + std::to_string(plain)), "1");
    EXPECT_TRUE(window->kitMarked());
    EXPECT_EQ(names(), "A1 A2") << "a marked kit lists them all";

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

}  // namespace
