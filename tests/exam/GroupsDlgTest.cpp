/*
 * Drives the groups window, the group members dialog and the group properties dialog through their
 * handlers and through synthetic mouse, key and focus events, against a test database filled by
 * the fixture's addGroup and addStudent helpers. Modal boxes and child dialogs are answered ahead
 * of time: modal::queueAnswer pairs a box's text or template key with a button or an action, and
 * modal::queuedAnswers() being 0 afterwards shows each expected box appeared. Several cases open a
 * second connection from the test server to change rows as another workstation would, then check
 * that the dialog's next write is refused and its tree or list is read again. Assertions compare
 * the dialog's state id, enabled buttons, current tree node and listed rows with the expected
 * values.
 */
#include "GroupDbFixture.h"

#include "../shell/PdfText.h"
#include "exam/GroupMembersDlg.h"
#include "exam/GroupsDlg.h"
#include "exam/GropPropDlg.h"
#include "support_qt/MenuChoice.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/PrintDialog.h"
#include "shell/PrinterJob.h"
#include "shell/SharedPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using modal::Answer;

namespace {

// The dialog with the student dialog's part played by an insert: a new student of the group.
class TestGroupsDlg : public CGroupsDlg {
public:
    // Counts calls to addMember and numbers the surnames, so the first insert stores New1 and the
    // second New2.
    int added = 0;
    // Stands in for the student dialog: instead of asking the user, it builds a fixed record for
    // the given stored group name and returns what insertStudent returns.
    int addMember(const std::string& storedGroupName) override
    {
        ++added;
        CUserRec r;
        r.Surname = "New" + std::to_string(added);
        r.Name = "N";
        r.Patronymic = "P";
        r.kod_spec = 1;
        // The group is the stored name passed in, so a student added while a node is selected
        // lands in that node's group, which the delete test checks through
        // members().front().Cluster.
        r.Cluster = storedGroupName;
        r.birthYear = 1990;
        r.birthMonth = 1;
        r.birthDay = 1;
        return insertStudent(r);
    }
};

}  // namespace

// Fixture for the groups window: open() builds and shows a fresh TestGroupsDlg, and every helper
// below reads that dialog, so they must be called only after open().
class GroupsDlgTest : public GroupDbTest {
protected:
    // ASSERT_TRUE inside a void helper returns only from the helper on failure, so a failed
    // initDialog leaves the dialog built but not shown while the calling test carries on.
    void open()
    {
        dialog = std::make_unique<TestGroupsDlg>();
        ASSERT_TRUE(dialog->initDialog());
        dialog->show();
    }
    CTreeCtrlGroup& tree() { return *dialog->tree(); }
    // Looks a tree node up by its displayed name; tests compare the result with nullptr to show a
    // group is absent from the tree.
    QTreeWidgetItem* item(const char* name) { return tree().itemByName(q(name)); }
    void select(QTreeWidgetItem* it) { tree().setCurrentItem(it); }
    // Finds a button by its control id, such as CGroupsDlg::AddMember, and reports whether it is
    // enabled at this moment.
    bool enabled(int id) { return dialog->control(id)->isEnabled(); }
    // Surnames from the dialog's loaded member records in the order members() holds them, as
    // opposed to listed(), which reads the visible rows.
    std::vector<std::string> surnames()
    {
        std::vector<std::string> out;
        for (const CUserRec& s : dialog->members())
            out.push_back(s.Surname);
        return out;
    }
    // Reads column 1 of each visible row from top to bottom, so the result follows the list's
    // current sort order; the assertions treat column 1 as the surname.
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        for (int r = 0; r < dialog->memberList()->GetItemCount(); ++r)
            out.push_back(fromQString(dialog->memberList()->GetItemText(r, 1)));
        return out;
    }

    // Tests that loop over cases reset this at the end of each case, so the next open() starts
    // from a new dialog.
    std::unique_ptr<TestGroupsDlg> dialog;
};

// Opening starts on the root node listing every student, the unnamed group's included, with all
// four student buttons off; selecting a group changes the state and the list and turns on its add
// and members buttons, and returning to the root turns them off again.
TEST_F(GroupsDlgTest, OpensOnAllStudentsWithTheButtonsOffAndTheNodeDecidesThem)
{
    addGroup("G");
    addStudent("B", "G");
    // A student stored under the unnamed group's stored name still appears under the root, sorted
    // with the others: A before B.
    addStudent("A", unnamedGroupStoredName());
    open();
    EXPECT_EQ(tree().currentItem(), tree().rootItem());
    EXPECT_EQ(dialog->stateId(), groupstate::AllWithMembers);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B"}));
    // The id is streamed on failure so the failing button can be identified.
    for (int id : {CGroupsDlg::AddMember, CGroupsDlg::RemoveMember, CGroupsDlg::EditMember, CGroupsDlg::Members})
        EXPECT_FALSE(enabled(id)) << id;

    select(item("G"));
    EXPECT_EQ(dialog->stateId(), groupstate::NoChildWithMembers);
    EXPECT_EQ(listed(), std::vector<std::string>{"B"});
    EXPECT_TRUE(enabled(CGroupsDlg::AddMember));
    EXPECT_TRUE(enabled(CGroupsDlg::Members));
    select(tree().rootItem());
    EXPECT_FALSE(enabled(CGroupsDlg::AddMember));
    EXPECT_FALSE(enabled(CGroupsDlg::Members));
}

// Sorting by surname: the first click on a column sorts descending and the next ascending, while a
// click on column 0 leaves the rows alone but flips the direction the next click will use.
TEST_F(GroupsDlgTest, ColumnClicksSortDescendingFirstAndColumnZeroOnlyFlips)
{
    addStudent("Only", "");
    open();
    dialog->onColumnClick(1);  // one row: nothing, not even the direction
    for (const char* s : {"B", "C", "A"})
        addStudent(s, "");
    // Selecting another node and then the root again reloads the list, so the three students added
    // after opening appear; the node chosen is the one the find test uses for the unnamed group.
    select(tree().itemByName(loadLangString(551)));
    select(tree().rootItem());
    ASSERT_EQ(listed().size(), 4u);
    dialog->onColumnClick(1);
    // Descending on the first real click, because the earlier one-row click changed nothing: Only,
    // C, B, A, since O sorts after C.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Only", "C", "B", "A"}));
    dialog->onColumnClick(1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "C", "Only"}));
    // column 0 keeps the key and flips the direction for the next click
    dialog->onColumnClick(0);
    // The rows are unchanged by the column 0 click.
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "C", "Only"}));
    dialog->onColumnClick(1);
    // Without the flip, this third click on column 1 would have sorted descending again; the
    // ascending order shows the column 0 click reversed the direction.
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "C", "Only"}));
}

// Deleting a leaf group moves the selection to another node and sets the state from that node;
// each case then adds a student there to show that adding still works.
TEST_F(GroupsDlgTest, AfterDeletingAGroupTheSelectedNodeDecidesAndAddingAStudentWorks)
{
    const int p = addGroup("P");
    addGroup("a", p);
    addGroup("b", p);
    addGroup("Solo");
    // count() is used here to fetch Solo's gr_id, which becomes the parent of only.
    const int solo = count("SELECT gr_id FROM groups_rec WHERE gr_name = 'Solo'");
    addGroup("only", solo);
    open();
    // deleted is the node removed, selected is the node the tree must land on, and state is the
    // state expected there.
    const struct {
        const char* deleted;
        const char* selected;
        int state;
    } cases[] = {
        {"b", "a", groupstate::NoChildNoMembers},      // an empty last child: the previous sibling
        {"only", "Solo", groupstate::NoChildNoMembers},  // an only child: the parent, a leaf again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        select(item(c.deleted));
        // Both deleted groups are empty leaves, so the delete takes the empty-group question
        // queued next.
        ASSERT_EQ(dialog->stateId(), groupstate::NoChildNoMembers);
        // The confirmation box is matched by its text and answered Yes.
        modal::queueAnswer(Answer::button(loadLangString(2602), IDYES));
        dialog->onDeleteGroupCommand();
        EXPECT_EQ(tree().currentItem(), item(c.selected));
        EXPECT_EQ(dialog->stateId(), c.state);
        // canAddGroup must stay true after the delete so the add commands remain available on the
        // new selection.
        EXPECT_TRUE(dialog->canAddGroup);
        // a student can be added there
        dialog->onAddMember();
        EXPECT_EQ(dialog->stateId(), groupstate::NoChildWithMembers);
        EXPECT_EQ(dialog->members().size(), 1u);
        EXPECT_EQ(dialog->members().front().Cluster, c.selected);
    }
}

// Removing from the root list marks the student deleted (is_deleted becomes 1) rather than
// removing the row, keeps the root state while students remain, and selects row 0 once the removed
// row was the last one.
TEST_F(GroupsDlgTest, RemovingTheOnlyMemberOfAGroupFromAllStudentsLeavesRemovalPossible)
{
    addGroup("G");
    addGroup("H");
    const int only = addStudent("A", "G");
    addStudent("B", "H");
    open();
    // Row 0 is A, first in surname order, whose id is only.
    dialog->memberList()->selectOnly({0});
    modal::queueAnswer(Answer::button(loadLangString(371), IDYES));
    dialog->onRemoveMember();
    // The user row stays in the table with is_deleted set, so the query reads 1.
    EXPECT_EQ(count("SELECT is_deleted FROM users WHERE Pupil_ID = " + std::to_string(only)), 1);
    EXPECT_EQ(dialog->stateId(), groupstate::AllWithMembers);
    EXPECT_EQ(listed(), std::vector<std::string>{"B"});
    // the last row went: row 0 of the new list is selected, and it can be removed too
    EXPECT_EQ(dialog->memberList()->selectedRows(), std::vector<int>{0});
    // A second removal empties the list, and the state becomes AllNoMembers.
    modal::queueAnswer(Answer::button(loadLangString(371), IDYES));
    dialog->onRemoveMember();
    EXPECT_EQ(dialog->stateId(), groupstate::AllNoMembers);
}

// When the database refuses the update, the dialog shows an error box and leaves the student, the
// list and the state as they were.
TEST_F(GroupsDlgTest, ARefusedRemovalIsSaidAndKeepsTheStudent)
{
    addGroup("G");
    const int only = addStudent("A", "G");
    open();
    select(item("G"));
    dialog->memberList()->selectOnly({0});
    {
        // refuse lives only in this block, so the UPDATE on users issued by the removal is refused
        // here and the checks below run without it.
        RefusingTrigger refuse("users", "UPDATE");
        vez::test::CerrCapture quiet;
        // Two boxes are queued in order: the removal question answered Yes, then the error box
        // answered OK; queuedAnswers() being 0 afterwards shows both were shown.
        modal::queueAnswer(Answer::button(loadLangString(371), IDYES));
        modal::queueAnswer(Answer::button(loadLangString(2601), IDOK));
        // Clicking the button, rather than calling onRemoveMember, goes through the button's
        // signal connection.
        dialog->control<QPushButton>(CGroupsDlg::RemoveMember)->click();
    }
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(count("SELECT is_deleted FROM users WHERE Pupil_ID = " + std::to_string(only)), 0);
    EXPECT_EQ(listed(), std::vector<std::string>{"A"});
    EXPECT_EQ(dialog->stateId(), groupstate::NoChildWithMembers);
}

// Find Next steps through matches in tree order, sometimes stopping on a group whose name matches
// and sometimes on the group of a matching student with that student's row selected, and it wraps
// back to the start.
TEST_F(GroupsDlgTest, FindCyclesTheGroupAndEachStudentInTurn)
{
    addGroup(unnamedGroupStoredName());
    addGroup("Smith group");
    addGroup("Other");
    const int first = addStudent("Smith", "Other");
    // Smithson sits in the unnamed group, which the steps reach through a null node.
    const int second = addStudent("Smithson", unnamedGroupStoredName());
    open();
    dialog->openFind();
    ASSERT_NE(dialog->findDialog(), nullptr);
    CFindDialog* find = dialog->findDialog();
    dialog->openFind();  // open already: nothing
    EXPECT_EQ(dialog->findDialog(), find);
    // Lower-case text is expected to match Smith, Smith group and Smithson, so the search ignores
    // case.
    find->findChild<QLineEdit*>()->setText("smith");

    const struct {
        const char* node;
        int student;
    } steps[] = {{"Smith group", 0}, {"Other", first}, {"Smith group", 0}, {nullptr, second}, {"Smith group", 0}};
    for (const auto& s : steps) {
        dialog->onFindNext();
        QTreeWidgetItem* node = s.node ? item(s.node) : tree().itemByName(loadLangString(551));  // null: the unnamed group
        EXPECT_EQ(tree().currentItem(), node) << (s.node ? s.node : "unnamed");
        const std::vector<int> rows = dialog->memberList()->selectedRows();
        // Only student steps check the selected row; group steps leave whatever selection the list
        // has.
        if (s.student) {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(dialog->memberList()->GetItemData(rows.front()), s.student);
        }
    }
    // the tree's menu closes the find dialog; the next search starts from the beginning
    dialog->getMenuFlags();
    EXPECT_EQ(dialog->findDialog(), nullptr);
}

// Printing the members of the selected group to a PDF file puts the group caption and the
// student's surname into the text.
TEST_F(GroupsDlgTest, PrintingTheMembersHoldsTheTitleAndTheNodesCaption)
{
    addGroup("Depot 7");
    addStudent("Ivanov", "Depot 7");
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("members.pdf"));
    // Routes the print job to this PDF printer; it is set back to null after printing, so later
    // tests keep no pointer to this stack object.
    setSharedPrinterForTests(&printer);
    open();
    select(item("Depot 7"));
    // Accepts the print dialog, matched by its key, without showing it.
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    dialog->printMembers();
    setSharedPrinterForTests(nullptr);
    // pdfPages extracts each page's text; joining the pages lets one contains() call search across
    // all of them.
    const QString text = pdfPages(dir.filePath("members.pdf")).join(QLatin1Char('\n'));
    // The caption text is trimmed before the group name is appended with a single space, so
    // padding in the text does not break the match.
    EXPECT_TRUE(text.contains(loadLangString(203).trimmed() + " Depot 7")) << text.toStdString();
    EXPECT_TRUE(text.contains("Ivanov")) << text.toStdString();
}

// ---- the members dialog ----

class GroupMembersTest : public GroupDbTest {
protected:
    // Builds the members dialog for the named group; the group need not exist in groups_rec, since
    // the first tests open G without adding it.
    void open(const char* group)
    {
        dialog = std::make_unique<CGroupMembersDlg>(q(group));
        ASSERT_TRUE(dialog->initDialog());
        dialog->show();
    }
    std::unique_ptr<CGroupMembersDlg> dialog;
};

// Only the group's live students start ticked, a deleted student gets no row, other groups'
// students get unticked rows, and Cancel with nothing changed closes at once without a question.
TEST_F(GroupMembersTest, TicksTheGroupsLiveStudentsAndCancelsAtOnceWithoutAsking)
{
    const int a = addStudent("A", "G");
    const int gone = addStudent("Gone", "G");
    const int b = addStudent("B", "H");
    // An ASSERT_EQ against 0 shows deleteStudent returns 0 on success.
    ASSERT_EQ(deleteStudent(gone), 0);
    open("G");
    EXPECT_EQ(dialog->tickedIds(), std::vector<int>{a});
    // rowOf returns -1 for an id that has no row.
    EXPECT_EQ(dialog->rowOf(gone), -1);
    EXPECT_GE(dialog->rowOf(b), 0);
    // c1210 is the object name of the button used here as Cancel; with no box queued, the click
    // closes with IDCANCEL.
    dialog->findChild<QPushButton*>("c1210")->click();
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

// Cancel after a changed tick asks first: Cancel in that box keeps the dialog open, OK closes it
// without writing anything, so a stays in G.
TEST_F(GroupMembersTest, CancellingChangedTicksAsksAndOkDiscards)
{
    const int a = addStudent("A", "G");
    open("G");
    dialog->setTicked(dialog->rowOf(a), false);
    modal::queueAnswer(Answer::button(loadLangString(183), IDCANCEL));
    dialog->findChild<QPushButton*>("c1210")->click();
    EXPECT_TRUE(dialog->isVisible());
    modal::queueAnswer(Answer::button(loadLangString(183), IDOK));
    dialog->findChild<QPushButton*>("c1210")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(clusterOf(a), "G");
}

// Ticks belong to students, not to rows, so a sort keeps them; Apply moves an unticked member to
// the unnamed group and a ticked outsider into the group.
TEST_F(GroupMembersTest, ApplyKeepsEveryTickThroughASortAndMovesStudentsBothWays)
{
    addGroup("G");
    const int leaves = addStudent("A", "G");
    const int stays = addStudent("B", "G");
    const int joins = addStudent("C", "H");
    open("G");
    dialog->setTicked(dialog->rowOf(leaves), false);
    dialog->setTicked(dialog->rowOf(joins), true);
    dialog->onColumnClick(1);  // descending by surname
    EXPECT_EQ(dialog->list()->item(0, 1)->text(), "C");
    // After the sort, tickedIds follows row order: C's row, then B's, which gives joins and then
    // stays.
    EXPECT_EQ(dialog->tickedIds(), (std::vector<int>{joins, stays}));
    // c1241 is the apply button here; the click applies and ends the dialog with IDOK.
    dialog->findChild<QPushButton*>("c1241")->click();
    EXPECT_EQ(dialog->result(), IDOK);
    // A student who leaves goes to the unnamed group's stored name.
    EXPECT_EQ(clusterOf(leaves), unnamedGroupStoredName());
    EXPECT_EQ(clusterOf(stays), "G");
    EXPECT_EQ(clusterOf(joins), "G");
}

// With the update refused, no student moves in either direction, an error box appears and the
// dialog stays open with the user's ticks kept.
TEST_F(GroupMembersTest, AnApplyTheDatabaseRefusesMovesNobodyAndStaysOpen)
{
    addGroup("G");
    const int leaves = addStudent("A", "G");
    const int joins = addStudent("C", "H");
    open("G");
    dialog->setTicked(dialog->rowOf(leaves), false);
    dialog->setTicked(dialog->rowOf(joins), true);
    {
        RefusingTrigger refuse("users", "UPDATE");
        vez::test::CerrCapture quiet;
        modal::queueAnswer(Answer::button(loadLangString(2601), IDOK));
        // Called directly rather than through the button, with the same checks as a click.
        dialog->onApply();
    }
    EXPECT_TRUE(dialog->isVisible());
    // The ticks keep the user's choice after the failure, so the apply can be tried again.
    EXPECT_EQ(dialog->tickedIds(), std::vector<int>{joins});
    EXPECT_EQ(clusterOf(leaves), "G");
    EXPECT_EQ(clusterOf(joins), "H");
}

// A group that gained a subgroup after its members dialog opened takes no one new; a student
// already in it may still leave.
TEST_F(GroupMembersTest, AGroupWithSubgroupsTakesNoNewStudent)
{
    const int g = addGroup("G");
    const int stays = addStudent("A", "G");
    const int joins = addStudent("C", "H");
    open("G");
    // Sub is added after the dialog has loaded, so the check has to happen at apply time against
    // the database.
    addGroup("Sub", g);
    QTableWidget* list = dialog->list();
    // Clicks the surname cell of the student's row, which toggles that row's tick, as the ticked
    // count shows.
    auto tick = [&](int id) {
        const QModelIndex at = list->model()->index(dialog->rowOf(id), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
    };
    tick(joins);
    // Two are ticked: A, already a member, and C, just ticked.
    ASSERT_EQ(dialog->tickedIds().size(), 2u);
    // The refusal box is answered OK; the dialog stays open and C stays in H.
    modal::queueAnswer(Answer::button(loadLangString(2852), IDOK));
    dialog->findChild<QPushButton*>("c1241")->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(clusterOf(joins), "H");

    // Unticking C and then A leaves only a departure, which is allowed even though G has a
    // subgroup: A moves to the unnamed group.
    tick(joins);
    tick(stays);
    dialog->findChild<QPushButton*>("c1241")->click();
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(clusterOf(stays), unnamedGroupStoredName());
    EXPECT_EQ(clusterOf(joins), "H");
}

// Another workstation renames or deletes the group while its members dialog is open: the apply
// checks the group as it is now and moves nobody, with a word; the dialog of a group that is gone
// ends.
TEST_F(GroupMembersTest, AGroupRenamedOrDeletedOnAnotherWorkstationTakesNobody)
{
    // Each case is what the other connection stores before Apply and where the unticked student
    // ends up: a rename carries him to the new name, and a delete empties his Cluster.
    const struct {
        const char* what;
        const char* statements[2];  // what the other workstation stores
        const char* leaverEnds;     // where the student unticked here is afterwards
    } cases[] = {
        {"renamed",
         {"UPDATE groups_rec SET gr_name = 'G2' WHERE gr_name = 'G'", "UPDATE users SET Cluster = 'G2' WHERE Cluster = 'G'"},
         "G2"},
        {"renamed in case only",
         {"UPDATE groups_rec SET gr_name = 'g' WHERE gr_name = 'G'", "UPDATE users SET Cluster = 'g' WHERE Cluster = 'G'"},
         "g"},
        {"deleted", {"DELETE FROM groups_rec WHERE gr_name = 'G'", "UPDATE users SET Cluster = '' WHERE Cluster = 'G'"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears both tables so every case starts from the same G and H.
        dbConnection().query("DELETE FROM users").execute();
        dbConnection().query("DELETE FROM groups_rec").execute();
        addGroup("G");
        const int leaves = addStudent("A", "G");
        const int joins = addStudent("C", "H");
        open("G");
        dialog->setTicked(dialog->rowOf(leaves), false);
        dialog->setTicked(dialog->rowOf(joins), true);
        {
            // A second connection plays the other workstation; the braces close it before the
            // click.
            auto other = vez::test::TestServer::instance().secondConnection();
            for (const char* statement : c.statements)
                other->query(statement).execute();
        }
        // The expected box names the group as G, the name this dialog was opened with.
        modal::queueAnswer(Answer::button(formatLangText(loadLangString(2921), QStringLiteral("G")), IDOK));
        dialog->findChild<QPushButton*>("c1241")->click();
        EXPECT_EQ(modal::queuedAnswers(), 0) << "nothing was said";
        // Drops any answer left over so the next case's boxes cannot take it.
        modal::takeUnusedAnswers();
        EXPECT_FALSE(dialog->isVisible()) << "the dialog stays on a group that is gone";
        // kGroupGone is a result of its own, so a caller can tell the group is gone from an
        // ordinary OK or Cancel.
        EXPECT_EQ(dialog->result(), CGroupMembersDlg::kGroupGone);
        EXPECT_EQ(clusterOf(joins), "H") << "a student joined a group that is gone";
        EXPECT_EQ(clusterOf(leaves), c.leaverEnds);
        // BINARY makes the comparison case-sensitive, so after the rename to g this still proves
        // no row was written back under the old name G.
        EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE BINARY Cluster = 'G'"), 0);
        // Destroys this case's dialog before the next case opens a new one.
        dialog.reset();
    }
}

// A click on the label column of a selected row ticks every selected row, while a click on a row's
// check box toggles that row alone.
TEST_F(GroupMembersTest, ALabelClickTicksEverySelectedRowABoxClickOnlyItsOwn)
{
    for (const char* s : {"A", "B", "C", "D"})
        addStudent(s, "H");
    open("G");
    QTableWidget* list = dialog->list();
    // Multi selection lets rows 0 to 2 stay selected together.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int r : {0, 1, 2})
        list->selectRow(r);
    // Column 2 of row 1, a selected row: rows 0, 1 and 2 become ticked, and row 3, which is not
    // selected, stays unticked.
    dialog->clickAt(list->visualItemRect(list->item(1, 2)).center());
    EXPECT_EQ(dialog->tickedIds().size(), 3u);
    EXPECT_FALSE(dialog->isTicked(3));
    // a box toggles alone
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(list->item(3, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    dialog->clickAt(box.center());
    EXPECT_TRUE(dialog->isTicked(3));
    // Row 0 is still ticked, so the box click changed row 3 only.
    EXPECT_TRUE(dialog->isTicked(0));
}

// Typing in the search field selects the first row, in the list's order, whose surname contains
// the text, ignoring case; the Cyrillic surnames check that case folding also works outside ASCII.
TEST_F(GroupMembersTest, TypingASurnameFragmentSelectsTheFirstStudentInTheListsOrder)
{
    addStudent(cp(u8"Петров"), "H");
    addStudent(cp(u8"Иванов"), "H");
    addStudent(cp(u8"Сидоров"), "H");
    open("G");
    auto* search = dialog->findChild<QLineEdit*>("c1260");
    search->setText(q(u8"ОВ"));
    // All three surnames contain the fragment, and Иванов comes first of them in the list's order.
    EXPECT_EQ(dialog->list()->selectionModel()->selectedRows().front().row(), dialog->rowOf(dialog->students()[0].Pupil_ID));
    EXPECT_EQ(dialog->list()->item(dialog->list()->selectionModel()->selectedRows().front().row(), 1)->text(),
              q(u8"Иванов"));
    // A lower-case fragment matches the capitalised surname, and exactly one row is selected.
    search->setText(q(u8"сид"));
    ASSERT_EQ(dialog->list()->selectionModel()->selectedRows().size(), 1u);
    EXPECT_EQ(dialog->list()->item(dialog->list()->selectionModel()->selectedRows().front().row(), 1)->text(),
              q(u8"Сидоров"));
}

// OK stays off until the name is edited into something non-blank; spaces alone keep it off, and
// the typed text stops at 30 characters, which enables it.
TEST_F(GroupMembersTest, ThePropertiesDialogOffersOkOnlyForAnEditedNameOfThirtyCharacters)
{
    CGroupRec rec;
    rec.name = "G";
    // The creation time is shown in local time as dd.MM.yyyy HH:mm, so the check formats the same
    // seconds the same way rather than comparing with a fixed string.
    rec.createTime = 1700000000;
    CGropPropDlg props(rec);
    ASSERT_TRUE(props.initDialog());
    auto* ok = props.findChild<QPushButton*>("c1");
    auto* name = props.findChild<QLineEdit*>("c1243");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(props.findChild<QLineEdit*>("c1244")->text(),
              QDateTime::fromSecsSinceEpoch(1700000000).toString("dd.MM.yyyy HH:mm"));
    name->selectAll();
    // Three spaces replace the selected name; a blank name keeps OK off.
    QTest::keyClicks(name, "   ");
    EXPECT_FALSE(ok->isEnabled());
    // Forty characters are typed after the three spaces and the field ends up holding 30, so the
    // spaces count towards the limit: 3 spaces plus 27 letters.
    QTest::keyClicks(name, QString(40, QLatin1Char('n')));
    EXPECT_EQ(name->text().size(), 30);
    EXPECT_TRUE(ok->isEnabled());
}

// When the student editor moves the selected student to another group, the list drops the row and
// no row stays selected.
TEST_F(GroupsDlgTest, EditingAStudentIntoAnotherGroupLeavesNoRowSelected)
{
    addGroup("G");
    addGroup("H");
    addStudent("A", "G");
    const int moved = addStudent("B", "G");
    // The editor is static state shared by all dialogs, so the installed one is saved here and put
    // back after use, keeping this replacement out of later tests.
    const CGroupsDlg::StudentEditor program = CGroupsDlg::studentEditor();
    // The replacement moves the student straight to H and reports success when setStudentGroup
    // returns 0.
    CGroupsDlg::setStudentEditor([](QWidget*, int id) { return setStudentGroup(id, "H") == 0; });
    open();
    select(item("G"));
    // Row 1 is B, the student the replacement moves.
    dialog->memberList()->selectOnly({1});
    EXPECT_TRUE(enabled(CGroupsDlg::EditMember));
    dialog->onEditMember();
    CGroupsDlg::setStudentEditor(program);
    EXPECT_EQ(listed(), std::vector<std::string>{"A"});
    EXPECT_TRUE(dialog->memberList()->selectedRows().empty());
    EXPECT_EQ(clusterOf(moved), "H");
}

// The program's own student dialog moves the group's last student elsewhere, by the edit button or
// a double click: the group is empty now, so it offers a subgroup and its deletion asks about an
// empty group.
TEST_F(GroupsDlgTest, EditingTheLastStudentOutOfTheGroupWorksTheStateOutAgain)
{
    addGroup("G");
    addGroup("H");
    // Each way into the program's own student dialog fills the dialog's number field with a value
    // of its own.
    const struct {
        const char* how;
        bool doubleClick;
        const char* number;
    } cases[] = {{"edit button", false, "11111111"}, {"double click", true, "22222222"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh B in G for each case, because the previous case moved its B to H.
        const int moved = addStudent("B", "G");
        open();
        select(item("G"));
        ASSERT_EQ(dialog->stateId(), groupstate::NoChildWithMembers);
        // A group that has members offers no subgroup.
        EXPECT_FALSE(dialog->canAddSubgroup);
        CListCtrl& list = *dialog->memberList();
        // With focus on the list, the buttons follow the list's selection, which the edit button
        // needs.
        list.setFocus();
        list.selectOnly({0});
        // The student dialog is matched by the key 165 and filled in: group H, the first entry of
        // the c1314 box, a number, then OK.
        modal::queueAnswer(Answer::action("165", [&c](QDialog& d) {
            auto* groups = d.findChild<QComboBox*>("c1046");
            groups->setCurrentIndex(groups->findText("H"));
            d.findChild<QComboBox*>("c1314")->setCurrentIndex(0);
            d.findChild<QLineEdit*>("c1299")->setText(c.number);
            d.findChild<QPushButton*>("c1")->click();
        }));
        if (c.doubleClick) {
            // The centre of row 0's surname cell; the assertion makes sure it lies inside the
            // viewport, so the clicks land on the row.
            const QPoint at = list.visualRect(list.model()->index(0, 1)).center();
            ASSERT_TRUE(list.viewport()->rect().contains(at));
            // A single click selects the row first, then the double click opens the editor.
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        } else {
            dialog->control<QPushButton>(CGroupsDlg::EditMember)->click();
        }
        // The queued action was used, so the student dialog was shown.
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(clusterOf(moved), "H");
        EXPECT_TRUE(listed().empty());
        // With its last student gone, G is an empty leaf again: the state is NoChildNoMembers and
        // adding a subgroup is offered.
        EXPECT_EQ(dialog->stateId(), groupstate::NoChildNoMembers);
        EXPECT_TRUE(dialog->canAddSubgroup);
        // The delete now asks the empty-group question used by the other empty deletes; No keeps
        // G.
        modal::queueAnswer(Answer::button(loadLangString(2602), IDNO));
        // runCommand reports the command was handled; G still exists afterwards because the answer
        // was No.
        EXPECT_TRUE(tree().runCommand(groupcmd::DeleteGroup));
        EXPECT_NE(item("G"), nullptr);
        dialog.reset();
    }
}

// A group with subgroups takes no students: its add button is off whichever way the tree is reached.
TEST_F(GroupsDlgTest, AGroupWithSubgroupsOffersNoStudentAdd)
{
    // G has a subgroup, so neither add nor members is on, whether the node is selected through the
    // tree or by a mouse click, while the leaf Sub does offer add.
    const int g = addGroup("G");
    addGroup("Sub", g);
    open();
    select(item("G"));
    EXPECT_EQ(dialog->stateId(), groupstate::HasChildren);
    EXPECT_FALSE(enabled(CGroupsDlg::AddMember));
    EXPECT_FALSE(enabled(CGroupsDlg::Members));
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(item("G")).center());
    EXPECT_EQ(tree().currentItem(), item("G"));
    EXPECT_FALSE(enabled(CGroupsDlg::AddMember));
    EXPECT_FALSE(enabled(CGroupsDlg::Members)) << "nor is its members dialog offered";
    QTest::mouseClick(dialog->control(CGroupsDlg::Members), Qt::LeftButton);  // opens nothing
    select(item("Sub"));
    EXPECT_TRUE(enabled(CGroupsDlg::AddMember));
    dialog->control<QPushButton>(CGroupsDlg::AddMember)->click();
    // The add button reached the override exactly once.
    EXPECT_EQ(dialog->added, 1);
}

// The student buttons follow where the user works: the tree (clicked or focused) offers the group's
// buttons, the list (focused or clicked) the student's, and only while a row is chosen.
TEST_F(GroupsDlgTest, ClicksAndFocusOfTheTreeAndTheListDecideTheButtons)
{
    addGroup("G");
    addStudent("A", "G");
    addStudent("B", "G");
    open();
    select(item("G"));
    CListCtrl& list = *dialog->memberList();
    ASSERT_EQ(list.GetItemCount(), 2);
    // Sends a focus event straight to the widget without moving real focus, so the dialog's focus
    // handling runs even when the window is not active.
    auto focus = [](QWidget* w, QEvent::Type type) {
        QFocusEvent event(type, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(w, &event);
    };
    // Centre of a row's column 1 cell, in viewport coordinates.
    auto rowCentre = [&list](int row) { return list.visualRect(list.listModel()->index(row, 1)).center(); };
    // 200 pixels below the second and last row, a point with no row under it.
    const QPoint belowRows(rowCentre(1) + QPoint(0, 200));
    const struct {
        const char* step;
        // Each step runs act and then checks the four buttons; steps run in order, each starting
        // from the state the previous one left.
        std::function<void()> act;
        bool add, members, edit, remove;  // 1238, 1243, 1015, 1027
    } steps[] = {
        {"list focused, no row", [&] { list.selectOnly({}); focus(&list, QEvent::FocusIn); }, false, false, false, false},
        {"a click on a row", [&] { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(1)); }, false, false,
         true, true},
        {"list left with a row", [&] { focus(&list, QEvent::FocusOut); }, false, false, true, true},
        {"tree focused", [&] { focus(&tree(), QEvent::FocusIn); }, true, true, false, false},
        {"list focused with a row", [&] { focus(&list, QEvent::FocusIn); }, false, false, true, true},
        {"a right click beside the rows", [&] { QTest::mouseClick(list.viewport(), Qt::RightButton, {}, belowRows); },
         false, false, false, false},
        {"a row chosen", [&] { list.selectOnly({0}); }, false, false, true, true},
        {"list left without a row", [&] { list.selectOnly({}); focus(&list, QEvent::FocusOut); }, false, false, false,
         false},
        {"tree clicked", [&] {
             // A row is chosen first, so the tree click has to switch the buttons to the group's
             // even while a row stays selected.
             list.selectOnly({0});
             QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(item("G")).center());
         },
         true, true, false, false},
        {"tree focused on all students", [&] {
             // On the root, the tree offers no group buttons, even after focus passes from the
             // list to the tree.
             select(tree().rootItem());
             focus(&list, QEvent::FocusIn);
             focus(&tree(), QEvent::FocusIn);
         },
         false, false, false, false},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(enabled(CGroupsDlg::AddMember), s.add) << s.step;
        EXPECT_EQ(enabled(CGroupsDlg::Members), s.members) << s.step;
        EXPECT_EQ(enabled(CGroupsDlg::EditMember), s.edit) << s.step;
        EXPECT_EQ(enabled(CGroupsDlg::RemoveMember), s.remove) << s.step;
    }
}

// Once shown and laid out, the columns' widths add up to no more than the viewport, leaving no
// horizontal scroll range.
TEST_F(GroupsDlgTest, TheMemberColumnsFitTheListOnceTheDialogIsShown)
{
    dialog = std::make_unique<TestGroupsDlg>();
    ASSERT_TRUE(dialog->initDialog());
    dialog->resize(700, 450);
    dialog->show();
    // Processes the show and resize events so the columns are fitted before their widths are read.
    QCoreApplication::processEvents();
    CListCtrl& list = *dialog->memberList();
    int total = 0;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        total += list.GetColumnWidth(c);
    EXPECT_LE(total, list.viewport()->width());
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "nothing past the width";
}

// The members dialog opened from the groups dialog's button, its group deleted on another
// workstation before Apply: after the word both windows show the groups as they are, the
// members dialog gone and the groups tree without the group.
TEST_F(GroupsDlgTest, AGroupDeletedElsewhereLeavesTheTreeOnceItsMembersAreRefused)
{
    addGroup("G");
    addGroup("H");
    const int joins = addStudent("C", "H");
    open();
    select(item("G"));
    ASSERT_TRUE(enabled(CGroupsDlg::Members));
    // Set inside the action, to show the members dialog opened at all.
    bool membersShown = false;
    // The members dialog is matched by its template number; the action ticks C, deletes G over the
    // other connection, queues the gone-group box and clicks Apply.
    modal::queueAnswer(Answer::action(QString::number(CGroupMembersDlg::kTemplate), [&](QDialog& d) {
        membersShown = true;
        auto& members = static_cast<CGroupMembersDlg&>(d);
        members.setTicked(members.rowOf(joins), true);
        {
            auto other = vez::test::TestServer::instance().secondConnection();
            other->query("DELETE FROM groups_rec WHERE gr_name = 'G'").execute();
        }
        modal::queueAnswer(Answer::button(formatLangText(loadLangString(2921), QStringLiteral("G")), IDOK));
        QTest::mouseClick(members.findChild<QPushButton*>(QStringLiteral("c%1").arg(CGroupMembersDlg::Apply)),
                          Qt::LeftButton);
        if (members.isVisible())
            members.done(IDCANCEL);  // stayed open: the test fails below
    }));
    QTest::mouseClick(dialog->control(CGroupsDlg::Members), Qt::LeftButton);
    ASSERT_TRUE(membersShown);
    EXPECT_EQ(modal::queuedAnswers(), 0) << "nothing was said";
    modal::takeUnusedAnswers();
    EXPECT_EQ(clusterOf(joins), "H");
    // After the members dialog ends with its group gone, the groups tree is read again without G.
    EXPECT_EQ(item("G"), nullptr) << "the groups dialog still lists the deleted group";
    ASSERT_NE(item("H"), nullptr);
    // The selection falls back to the root, whose only member is C.
    EXPECT_EQ(tree().currentItem(), tree().rootItem());
    EXPECT_EQ(surnames(), std::vector<std::string>{"C"});
    // An empty date field shows the window no longer displays G's date.
    EXPECT_EQ(dialog->control<QLineEdit>(CGroupsDlg::DateEdit)->text(), "") << "the deleted group's date stays";
}

// A group given a subgroup on another workstation while a dialog of the groups window would put a
// student into it: the refusal says so, and the tree shows the subgroup at once, the group still
// selected, its date shown and its members dialog no longer offered (it led into the same refusal
// again). The same for the members dialog and for the student dialog of Изменить...
TEST_F(GroupsDlgTest, AGroupGivenASubgroupElsewhereShowsItOnceAStudentIsRefused)
{
    // Inserts Sub under the named parent through a second connection, taking the parent's id in
    // the same statement.
    const auto subgroupUnder = [](const char* parent) {
        auto other = vez::test::TestServer::instance().secondConnection();
        other->query(std::string("INSERT INTO groups_rec (gr_name, gr_parent_id) SELECT 'Sub', gr_id FROM groups_rec "
                                 "WHERE gr_name = '") +
                     parent + "'")
            .execute();
    };
    // The refusal box text, shared by both cases.
    const QString refused = loadLangString(2852);
    const struct {
        const char* what;
        std::function<void(int student)> refuse;  // from the group G selected
    } cases[] = {
        {"Состав группы...",
         [&](int student) {
             // Inner action: ticks the student, adds the subgroup, queues the refusal and clicks
             // Apply, then checks the tree behind the dialog that is still open.
             modal::queueAnswer(Answer::action(QString::number(CGroupMembersDlg::kTemplate), [&, student](QDialog& d) {
                 auto& members = static_cast<CGroupMembersDlg&>(d);
                 const QModelIndex at = members.list()->model()->index(members.rowOf(student), 1);
                 QTest::mouseClick(members.list()->viewport(), Qt::LeftButton, {},
                                   members.list()->visualRect(at).center());
                 subgroupUnder("G");
                 modal::queueAnswer(Answer::button(refused, IDOK));
                 QTest::mouseClick(members.findChild<QPushButton*>(QStringLiteral("c%1").arg(CGroupMembersDlg::Apply)),
                                   Qt::LeftButton);
                 EXPECT_NE(item("Sub"), nullptr) << "the tree behind the dialog is read again at once";
                 // Escape with a changed tick asks first; OK closes the dialog without writing.
                 modal::queueAnswer(Answer::button(loadLangString(183), IDOK));
                 QTest::keyClick(&members, Qt::Key_Escape);
                 if (members.isVisible())
                     members.done(IDCANCEL);
             }));
             QTest::mouseClick(dialog->control(CGroupsDlg::Members), Qt::LeftButton);
         }},
        {"Изменить...",
         [&](int) {
             // The student is in H, so the edit starts there and the dialog tries to move him into
             // G.
             select(item("H"));
             dialog->memberList()->selectOnly({0});
             modal::queueAnswer(Answer::action("165", [&](QDialog& d) {
                 // The combo is reached here by control id 1046 through CDialogBase, the same box
                 // other tests find by the object name c1046.
                 auto* groups = static_cast<CDialogBase&>(d).control<QComboBox>(1046);
                 groups->setCurrentIndex(groups->findText("G"));
                 subgroupUnder("G");
                 modal::queueAnswer(Answer::button(refused, IDOK));
                 QTest::mouseClick(d.findChild<QPushButton*>("c1"), Qt::LeftButton);
                 EXPECT_NE(item("Sub"), nullptr) << "the tree behind the dialog is read again at once";
                 // c2 closes the student dialog after the refusal.
                 QTest::mouseClick(d.findChild<QPushButton*>("c2"), Qt::LeftButton);
                 if (d.isVisible())
                     d.done(IDCANCEL);
             }));
             QTest::mouseClick(dialog->control(CGroupsDlg::EditMember), Qt::LeftButton);
             // Back on G for the checks that follow.
             select(item("G"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbConnection().query("DELETE FROM users").execute();
        dbConnection().query("DELETE FROM groups_rec").execute();
        addGroup("G");
        addGroup("H");
        const int joins = addStudent("C", "H");
        // the student dialog stores a student with his personnel number
        dbConnection().query("UPDATE users SET Inn = '0100000001' WHERE Pupil_ID = " + std::to_string(joins)).execute();
        open();
        select(item("G"));
        // G's date as shown before the refusal; it must be the same afterwards.
        const QString created = dialog->control<QLineEdit>(CGroupsDlg::DateEdit)->text();
        ASSERT_FALSE(created.isEmpty());
        c.refuse(joins);
        EXPECT_EQ(modal::queuedAnswers(), 0) << "nothing was said";
        modal::takeUnusedAnswers();
        EXPECT_EQ(clusterOf(joins), "H");
        ASSERT_NE(item("Sub"), nullptr) << "the tree still shows the group as a leaf";
        EXPECT_EQ(item("Sub")->parent(), item("G"));
        EXPECT_EQ(tree().currentItem(), item("G"));
        // The state is read from G's node now that it has a child.
        EXPECT_EQ(dialog->stateId(), groupstate::HasChildren);
        EXPECT_FALSE(enabled(CGroupsDlg::Members)) << "the members dialog would be refused again";
        EXPECT_EQ(dialog->control<QLineEdit>(CGroupsDlg::DateEdit)->text(), created);
        dialog.reset();
    }
}

// A group given a subgroup at another workstation while its delete question is shown (with
// members and without): Yes is refused with the "has subgroups" message, nothing is deleted and
// nobody moves, and the tree shows the subgroup at once.
TEST_F(GroupsDlgTest, AGroupGivenASubgroupWhileItsDeleteIsAskedIsNotDeleted)
{
    const struct {
        const char* what;
        bool members;
        // question is the text of the delete question, one for a group with members and one for an
        // empty group.
        int question;
    } cases[] = {
        {"with members", true, 553},
        {"empty", false, 2602},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbConnection().query("DELETE FROM users").execute();
        dbConnection().query("DELETE FROM groups_rec").execute();
        addGroup("G");
        addGroup("H");
        const int member = c.members ? addStudent("C", "G") : 0;
        open();
        select(item("G"));
        // While the question is open, the other connection adds Sub under G; the has-subgroups
        // refusal is queued and then Yes is clicked.
        modal::queueAnswer(Answer::action(loadLangString(c.question), [&](QDialog& box) {
            auto other = vez::test::TestServer::instance().secondConnection();
            other->query("INSERT INTO groups_rec (gr_name, gr_parent_id) SELECT 'Sub', gr_id FROM groups_rec "
                         "WHERE gr_name = 'G'")
                .execute();
            modal::queueAnswer(Answer::button(loadLangString(554), IDOK));
            QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("c%1").arg(IDYES)), Qt::LeftButton);
        }));
        // Runs the delete through the tree's context menu on G.
        ASSERT_TRUE(vez::test::chooseFromContextMenu(tree(), item("G"), groupcmd::DeleteGroup));
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
        modal::takeUnusedAnswers();
        // Each entry reads as name, '<', parent name: G and H at the top and Sub under G, so G was
        // not deleted.
        EXPECT_EQ(storedTree(), (std::vector<std::string>{"G<", "H<", "Sub<G"}));
        if (c.members)
            EXPECT_EQ(clusterOf(member), "G");
        ASSERT_NE(item("Sub"), nullptr) << "the tree was not read again";
        EXPECT_EQ(item("Sub")->parent(), item("G"));
        EXPECT_EQ(dialog->stateId(), groupstate::HasChildren);
        dialog.reset();
    }
}

// Another workstation deletes the group a new group goes under while the dialog still shows it:
// the add inside it, or beside its subgroup, is refused with a word, no group is stored under the
// gone id, and the tree is read again with the branches that were open still open.
TEST_F(GroupsDlgTest, AGroupAddedUnderAGroupDeletedElsewhereIsRefusedAndTheTreeKeepsItsShape)
{
    // selected is the node whose menu adds the new group, as a subgroup inside G or beside H1
    // under H, and deleted is the group the other connection removes together with its children.
    const struct {
        const char* what;
        const char* selected;
        int command;
        const char* deleted;  // with its subgroups
    } cases[] = {
        {"inside", "G", groupcmd::AddSubgroup, "G"},
        {"beside its subgroup", "H1", groupcmd::AddGroup, "H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbConnection().query("DELETE FROM groups_rec").execute();
        addGroup("G");
        addGroup("H1", addGroup("H"));
        addGroup("K1", addGroup("K"));
        open();
        // Opens both branches so the test can check they are open again after the tree is
        // reloaded.
        item("H")->setExpanded(true);
        item("K")->setExpanded(true);
        auto other = vez::test::TestServer::instance().secondConnection();
        // MySQL does not let a DELETE select from its own table in a subquery, so the ids are read
        // through the derived table d.
        other->query(std::string("DELETE FROM groups_rec WHERE gr_name = '") + c.deleted + "' OR gr_parent_id IN "
                     "(SELECT gr_id FROM (SELECT gr_id FROM groups_rec WHERE gr_name = '" + c.deleted + "') d)")
            .execute();

        // The properties dialog of the new group: its name is replaced by New and OK is clicked.
        modal::queueAnswer(Answer::action(QString::number(CGropPropDlg::kTemplate), [](QDialog& props) {
            auto* name = props.findChild<QLineEdit*>("c1243");
            name->selectAll();
            QTest::keyClicks(name, "New");
            QTest::mouseClick(props.findChild<QPushButton*>("c1"), Qt::LeftButton);
        }));
        // The refusal box, matched by a text that names the gone group.
        modal::queueAnswer(Answer::button(q("Группу «%1»").arg(QString::fromUtf8(c.deleted)), IDOK));
        ASSERT_TRUE(vez::test::chooseFromContextMenu(tree(), item(c.selected), c.command));
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
        modal::takeUnusedAnswers();

        // Groups whose parent id points at no row; a new group stored under the gone id would show
        // up here.
        const mysqlpp::StoreQueryResult orphans =
            dbConnection()
                .query("SELECT g.gr_id FROM groups_rec g LEFT JOIN groups_rec p ON p.gr_id = g.gr_parent_id "
                       "WHERE g.gr_parent_id > 0 AND p.gr_id IS NULL")
                .store();
        EXPECT_EQ(orphans.num_rows(), 0u) << "a group was stored under a group that is gone";
        EXPECT_EQ(item(c.deleted), nullptr) << "the tree was not read again";
        ASSERT_NE(item("K"), nullptr);
        EXPECT_TRUE(item("K")->isExpanded()) << "an open branch was closed";
        // In the inside case H survives and must still be open; in the beside case H was deleted
        // and is skipped.
        if (item("H"))
            EXPECT_TRUE(item("H")->isExpanded()) << "an open branch was closed";
        dialog.reset();
    }
}

// A group renamed in place with a name over the limit is refused naming the field, as every other
// refusal does: a longer stored name changed, and a paste over the name.
TEST_F(GroupsDlgTest, ANameOverTheLimitTypedInPlaceIsRefusedNamingTheField)
{
    // A stored name already past the limit, so appending one character is a change that is still
    // over it.
    const std::string longName = "Depot group of the northern region, shift 12";
    addGroup(longName);
    addGroup("G");
    open();
    // The expected refusal text names the field and carries the limit taken from kMaxNameLength.
    const QString refused = formatLangText(loadLangString(3002), QString::fromUtf8("Группы"),
                                           formatLangText(loadLangString(2841), CTreeCtrlGroup::kMaxNameLength));
    // Returns the visible in-place editor among the viewport's line edits, since hidden ones from
    // earlier edits may still be around.
    const auto editor = [this]() -> QLineEdit* {
        for (QLineEdit* e : tree().viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    const struct {
        const char* group;
        std::function<void(QLineEdit*)> type;
    } cases[] = {
        {longName.c_str(),
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_End);
             QTest::keyClicks(e, "x");
         }},
        {"G",
         [](QLineEdit* e) {
             // 31 characters, pasted over the whole name with Ctrl+A and then Ctrl+V.
             QApplication::clipboard()->setText(QString(31, QLatin1Char('n')));
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // Deletes editors scheduled for deletion by the previous case, so editor() cannot pick one
        // of them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        select(item(c.group));
        tree().setFocus();
        // F2 starts the in-place edit on the current node.
        QTest::keyClick(&tree(), Qt::Key_F2);
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr);
        modal::queueAnswer(Answer::button(refused, IDOK));
        c.type(e);
        // Return is pressed only while the editor is still shown, in case typing has already ended
        // the edit.
        if (e->isVisible())
            QTest::keyClick(e, Qt::Key_Return);
        // A few event loop passes let a box opened from a queued event appear and take its answer.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(modal::queuedAnswers(), 0) << "not refused, or the field not named";
        modal::takeUnusedAnswers();
        // If the refusal left the editor open, Escape cancels it so the next case starts without
        // one.
        if (QLineEdit* again = editor())
            QTest::keyClick(again, Qt::Key_Escape);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // The group is still found under its old name, so the over-long name was not stored.
        EXPECT_NE(item(c.group), nullptr);
    }
}
