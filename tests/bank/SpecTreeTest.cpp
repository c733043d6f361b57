/*
 * Tests the speciality tree: the helpers that order and default-name specialities, and
 * CTreeCtrlSpec, which builds a tree widget from speciality records, keeps maps from kod and item
 * to records, and writes pending changes back to the database. Most tests seed the database
 * through fixture helpers such as addSpec, build the tree with init or rebuild, act on it, and
 * then check both the displayed shape and the stored rows. Any modal box the tree raises is
 * answered in advance with modal::queueAnswer, in the order the boxes appear.
 */
#include "SpecFixture.h"

#include "bank/SectionOrder.h"
#include "bank/TreeCtrlBase.h"
#include "platform/core/TextOrder.h"
#include "shell/FindDialog.h"
#include "support_qt/TypedText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <random>
#include <set>

using modal::Answer;

namespace {

// Converts a UTF-8 literal to cp1251, so the Cyrillic names in this file reach the functions under
// test as single-byte text.
std::string cp(const char* utf8)
{
    return utf8ToCp1251(utf8);
}

TEST(SpecialityOrder, ComparesNumbersByValueAndCharactersByTheCollation)
{
    // The cases below depend on these two bytes having no collation position: such a byte sorts
    // before every other byte, and two of them compare equal (the last check).
    ASSERT_EQ(sectionCollationPosition('\''), -1);
    ASSERT_EQ(sectionCollationPosition(0xB9), -1);  // the number sign
    // Each expected value is the exact result of compareSpecialityNames, not only its sign, and
    // some pairs are deliberately not mirror images ("x103"/"x13" gives 0 both ways, "" against ""
    // gives -1), so any change in the comparison shows up here. Example: "Машинист 9" against
    // "Машинист 10" compares 9 with 10 by value and gives -1, although as text '1' sorts before
    // '9'.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"Машинист 9", "Машинист 10", -1},
        {"Машинист 10", "Машинист 9", 1},
        {"x103", "x13", 0},  // 3 and 3 from the first difference
        {"x13", "x103", 0},
        {"Abc", "Abcd", 0},   // the shorter first: the end counts as equal
        {"Abcd", "Abc", 1},   // d against the last character c
        {"Abca", "Abc", -1},  // a against c
        {"", "x", -1},
        {"x", "", 1},
        {"", "", -1},
        {"a'", "a!", -1},  // a byte without a position before every other
        {"a!", "a'", 1},
        {"Слесарь", "Машинист", 1},
        {"Abc", "abc", -1},  // capital before small
        {"A0", "A1", -1},    // a zero is no number: characters decide
        {"Ёж", "Жук", -1},
        {"same", "same", 0},
    };
    // Each pair goes through cp, and the failure message names the pair that failed.
    for (const auto& c : cases)
        EXPECT_EQ(compareSpecialityNames(cp(c.a), cp(c.b)), c.expected) << c.a << " / " << c.b;
    // These bytes are passed without cp because "\xB9" is already the cp1251 byte tested at the
    // top, not UTF-8 text.
    EXPECT_EQ(compareSpecialityNames("a'", "a\xB9"), 0) << "two without a position";
}

TEST(SpecialityOrder, DefaultNamesSkipEveryTakenOneWithoutRegardToCase)
{
    // A name nobody has taken comes back unchanged. Taken names are compared without regard to
    // case, so "n" blocks "N", "N[1]" is also taken, and the first free suffix is [2].
    EXPECT_EQ(uniqueSpecialityName("N", {}), "N");
    EXPECT_EQ(uniqueSpecialityName("N", {"n", "N[1]", "x"}), "N[2]");
    // The case folding covers Cyrillic letters too: the upper-case taken name blocks the
    // mixed-case one, giving suffix [1].
    EXPECT_EQ(uniqueSpecialityName(cp("Без имени"), {cp("БЕЗ ИМЕНИ")}), cp("Без имени[1]"));
}

// Adds nothing to SpecTest, so these tests share its database setup and helpers; SpecDeleteTest
// builds on it.
class SpecTreeTest : public SpecTest {};

// rec(kod, name, parent) builds a record. The cases show that a parent link is honoured whatever
// order the records come in, that a duplicate kod keeps only its first record, and that a
// self-link or a cycle never loses an item. In the two-cycle, X keeps Y as its parent and Y goes
// to the top level. Within each level the names sort by compareSpecialityNames, so A9 comes before
// A10.
TEST_F(SpecTreeTest, BuildsTheParentLinksWhateverTheirState)
{
    const struct {
        const char* what;
        std::vector<CSpecRec> records;
        const char* shape;
    } cases[] = {
        {"a missing parent: top level", {rec(1, "A", 99), rec(2, "B")}, "A\nB\n"},
        {"a duplicate kod keeps its first record", {rec(1, "First"), rec(1, "Second")}, "First\n"},
        {"a child with a lower kod than its parent", {rec(1, "Child", 2), rec(2, "Parent")}, "Parent\n  Child\n"},
        {"a self-parent at the top", {rec(1, "Self", 1)}, "Self\n"},
        {"a two-cycle ends at the top", {rec(1, "X", 2), rec(2, "Y", 1)}, "Y\n  X\n"},
        {"each level sorted", {rec(1, "B"), rec(2, "A10", 1), rec(3, "A9", 1), rec(4, "A")}, "A\nB\n  A9\n  A10\n"},
    };
    for (const auto& c : cases) {
        CTreeCtrlSpec tree;
        tree.rebuild(c.records);
        EXPECT_EQ(shape(tree), QString::fromUtf8(c.shape)) << c.what;
        // The two maps must match one to one, so the duplicate kod leaves exactly one item and one
        // record.
        EXPECT_EQ(tree.recordsByItem.size(), tree.itemsByKod.size()) << c.what;
        // Every item carries its kod both through getSpecialityId and in kKodRole, is drawn bold,
        // and right after rebuild shows Closed if it has children, otherwise Leaf.
        for (const auto& [kod, item] : tree.itemsByKod) {
            EXPECT_EQ(tree.getSpecialityId(item), int(kod)) << c.what;
            EXPECT_EQ(item->data(0, CTreeCtrlSpec::kKodRole).toUInt(), kod) << c.what;
            EXPECT_TRUE(item->font(0).bold()) << c.what;
            EXPECT_EQ(tree.pictureOf(item), item->childCount() ? CTreeCtrlSpec::Picture::Closed
                                                                : CTreeCtrlSpec::Picture::Leaf)
                << c.what;
        }
    }
}

// Builds 300 random names and checks that sorting them into the tree neither drops nor repeats
// any. Because the comparison is not a mirror image for every pair (see the first test), this
// guards the sort against such pairs. The fixed seed makes each run identical.
TEST_F(SpecTreeTest, SortingRandomNamesKeepsEveryOne)
{
    // The alphabet mixes letters, digits, a space, the apostrophe (which has no collation
    // position) and ё, so random names hit every branch of the comparison.
    const std::string alphabet = cp("a1 9Ж0'ё");
    std::mt19937 rng(12345);
    // Gives 0 to n-1 by taking the remainder, so n must be above zero.
    auto random_index = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<CSpecRec> records;
    for (unsigned kod = 1; kod <= 300; ++kod) {
        std::string name;
        // random_index(6) gives 0 to 5, so names range from empty up to five characters.
        for (int n = random_index(6); n > 0; --n)
            name += alphabet[random_index(int(alphabet.size()))];
        CSpecRec r;
        r.kod = kod;
        r.spec_fullname = name;
        // Kods 1 to 20 stay at the top level with parent 0; every later kod hangs under a random
        // one of them, giving a two-level tree.
        r.parent_id = kod > 20 ? int(1 + random_index(20)) : 0;
        records.push_back(r);
    }
    CTreeCtrlSpec tree;
    tree.rebuild(records);
    // Multisets compare counts, so a repeated name fails the check as surely as a missing one.
    std::multiset<std::string> shown;
    for (QTreeWidgetItem* item : tree.itemsInOrder())
        shown.insert(tree.recordsByItem.at(item).spec_fullname);
    std::multiset<std::string> given;
    for (const CSpecRec& r : records)
        given.insert(r.spec_fullname);
    EXPECT_EQ(shown, given);
}

// Records: a and b have empty short names, c has both names empty. The display sorts by full name,
// so the order is c (empty), b ("A first"), a ("B second"), then named. Defaults are handed out in
// that order: c gets the base name, b gets [1], a gets [2]. c's empty full name receives the same
// default.
TEST_F(SpecTreeTest, SaveGivesEmptyNamesDistinctDefaultsInDisplayOrder)
{
    const unsigned a = addSpec("", "B second");
    const unsigned b = addSpec("", "A first");
    const unsigned c = addSpec("", "");
    const unsigned named = addSpec("S", "C third");
    CTreeCtrlSpec tree;
    tree.init();
    // OnSave returns 0 on success and clears modified.
    ASSERT_EQ(tree.OnSave(), 0);
    EXPECT_FALSE(tree.modified);
    // Language string 551, which the save uses as the base of the default names.
    const std::string unnamed = text(551).toStdString();
    // display order: the empty full name first, then A, B, C
    EXPECT_EQ(shortOf(c), unnamed);
    EXPECT_EQ(fullOf(c), unnamed);
    EXPECT_EQ(shortOf(b), unnamed + "[1]");
    EXPECT_EQ(shortOf(a), unnamed + "[2]");
    EXPECT_EQ(shortOf(named), "S");
    // Still four rows: the save only updates rows, it adds none.
    EXPECT_EQ(specCount(), 4);
}

// refuseUpdateOf makes the stored update of b fail. The save is all or nothing, so a's rename,
// written before b's, is not kept either. modified stays true, so both renames can still be saved
// later.
TEST_F(SpecTreeTest, ARefusedRowLeavesEveryStoredRowAndTheChangesPending)
{
    const unsigned a = addSpec("A", "Alpha");
    const unsigned b = addSpec("B", "Beta");
    refuseUpdateOf(b);
    CTreeCtrlSpec tree;
    tree.init();
    tree.renameItem(tree.itemsByKod.at(a), QStringLiteral("Alpha renamed"));
    tree.renameItem(tree.itemsByKod.at(b), QStringLiteral("Beta renamed"));
    // Answers the box that reports the failed save. CerrCapture keeps the error line out of the
    // test output.
    modal::queueAnswer(Answer::button(text(kTextSpecTreeNotSaved), IDOK));
    {
        vez::test::CerrCapture err;
        EXPECT_NE(tree.OnSave(), 0);
    }
    EXPECT_TRUE(tree.modified);
    EXPECT_EQ(fullOf(a), "Alpha");
    EXPECT_EQ(fullOf(b), "Beta");
}

// findNextMatch walks the items in display order from findPos, matching the pattern in the full or
// the short name. Past the last match it returns nullptr once, and the following call starts again
// from the top. Setting findPos to nullptr starts the next search at the top.
TEST_F(SpecTreeTest, FindWalksEveryMatchThenStartsAgain)
{
    const unsigned driver = addSpec("M", "Машинист");
    addSpec("PM", "Помощник машиниста");
    addSpec("S", "Слесарь");
    addSpec("MX", "Машинист-инструктор", int(driver));
    CTreeCtrlSpec tree;
    tree.init();
    tree.expandAll();
    auto names = [&](const char* pattern, bool matchCase, int steps) {
        QStringList out;
        for (int i = 0; i < steps; ++i) {
            QTreeWidgetItem* item = tree.findNextMatch(cp(pattern), matchCase);
            out << (item ? item->text(0) : QStringLiteral("-"));
        }
        return out.join(QLatin1Char('|'));
    };
    // display order: Машинист, Машинист-инструктор below it, Помощник машиниста, Слесарь
    EXPECT_EQ(names("машинист", false, 5),
              QString::fromUtf8("Машинист|Машинист-инструктор|Помощник машиниста|-|Машинист"));
    tree.findPos = nullptr;
    EXPECT_EQ(names("МАШИНИСТ", false, 2), QString::fromUtf8("Машинист|Машинист-инструктор"));
    tree.findPos = nullptr;
    // With case matching on, the upper-case pattern matches nothing.
    EXPECT_EQ(names("МАШИНИСТ", true, 1), QStringLiteral("-"));
    // findPos is not reset after the miss on the line above, yet this search begins at the first
    // item: a miss leaves the next search to start from the top.
    EXPECT_EQ(names("Машинист", true, 3), QString::fromUtf8("Машинист|Машинист-инструктор|-"));
    // Only the short name "PM" contains "pm" when case is ignored, so the match comes from the
    // short name.
    EXPECT_EQ(names("pm", false, 1), QString::fromUtf8("Помощник машиниста"));  // the short name

    // through the dialog: the last match, then 185 and the first again
    tree.findPos = nullptr;
    // OnFind opens the find dialog. The search text is typed into its line edit c1152, and each
    // onFindNext moves the current item.
    tree.OnFind();
    ASSERT_NE(tree.findDialog(), nullptr);
    tree.findDialog()->findChild<QLineEdit*>(QStringLiteral("c1152"))->setText(QString::fromUtf8("СЛЕСАРЬ"));
    tree.onFindNext();
    EXPECT_EQ(tree.currentItem()->text(0), QString::fromUtf8("Слесарь"));
    // The second search after Слесарь finds nothing and shows box 185; the third starts over and
    // lands on Слесарь again.
    modal::queueAnswer(Answer::button(text(185), IDOK));
    tree.onFindNext();
    tree.onFindNext();
    EXPECT_EQ(tree.currentItem()->text(0), QString::fromUtf8("Слесарь"));
    // With check box c1041 ticked, the next search is expected to show box 185 again.
    tree.findDialog()->findChild<QCheckBox*>(QStringLiteral("c1041"))->setChecked(true);
    modal::queueAnswer(Answer::button(text(185), IDOK));
    tree.onFindNext();
}

// Starts each test with Folder { Leaf } and Other stored, and the tree loaded and expanded.
// addStudent and addTicket insert rows that refer to a speciality, so the tests can check the
// delete refusals. OnDelete acts on the current item, which select sets.
class SpecDeleteTest : public SpecTreeTest {
protected:
    void SetUp() override
    {
        SpecTreeTest::SetUp();
        folder = addSpec("F", "Folder");
        leaf = addSpec("L", "Leaf", int(folder));
        other = addSpec("O", "Other");
        tree.init();
        tree.expandAll();
    }
    void select(unsigned kod) { tree.setCurrentItem(tree.itemsByKod.at(kod)); }
    void addStudent(unsigned kod)
    {
        dbConnection()
            .query("INSERT INTO users (Surname, kod_spec, is_deleted) VALUES ('s', " + std::to_string(kod) + ", 0)")
            .execute();
    }
    void addTicket(unsigned kod)
    {
        dbConnection()
            .query("INSERT INTO bilet_rec (card_name, spec_id, count_vopr) VALUES ('t', " + std::to_string(kod) +
                   ", 1)")
            .execute();
    }

    unsigned folder = 0, leaf = 0, other = 0;
    CTreeCtrlSpec tree;
};

// Each block queues answers for the boxes in the order they appear. A folder with a child is
// refused with box 134. Answering No to question 351 keeps the leaf. With a student and a ticket,
// Yes is followed by refusal 353. With only the ticket left, the refusal is 352.
TEST_F(SpecDeleteTest, RefusalsKeepTheSpeciality)
{
    select(folder);
    modal::queueAnswer(Answer::button(text(134), IDOK));
    tree.OnDelete();

    select(leaf);
    modal::queueAnswer(Answer::button(text(351), IDNO));
    tree.OnDelete();

    addStudent(leaf);
    addTicket(leaf);
    modal::queueAnswer(Answer::button(text(351), IDYES));
    modal::queueAnswer(Answer::button(text(353), IDOK));
    tree.OnDelete();

    dbConnection().query("DELETE FROM users").execute();
    modal::queueAnswer(Answer::button(text(351), IDYES));
    modal::queueAnswer(Answer::button(text(352), IDOK));
    tree.OnDelete();

    // not known whether students have it: refused, with the error line
    dbConnection().query("DELETE FROM bilet_rec").execute();
    // Renaming the users table away makes the student check fail, so the delete cannot tell
    // whether the speciality is in use. The table is renamed back straight after, so later steps
    // and tests find it.
    vez::test::TestServer::instance().adminSql("RENAME TABLE vezdm_db.users TO vezdm_db.users_away;");
    modal::queueAnswer(Answer::button(text(351), IDYES));
    modal::queueAnswer(Answer::button(text(353), IDOK));
    {
        vez::test::CerrCapture err;
        tree.OnDelete();
        EXPECT_GE(err.errorLines(), 1);
    }
    vez::test::TestServer::instance().adminSql("RENAME TABLE vezdm_db.users_away TO vezdm_db.users;");

    // After every refusal, the stored rows, the maps and the shape are all unchanged.
    EXPECT_EQ(specCount(), 3);
    EXPECT_EQ(tree.recordsByItem.size(), 3u);
    EXPECT_EQ(shape(tree), QStringLiteral("Folder\n  Leaf\nOther\n"));
}

// A delete also saves the pending rename of Other, which clears modified. Folder loses its only
// child, so its picture becomes Leaf, and the deleted kod is gone from both kod maps.
TEST_F(SpecDeleteTest, ADeletedLeafGoesFromTheMapsAndThePendingChangesAreSaved)
{
    tree.renameItem(tree.itemsByKod.at(other), QStringLiteral("Other renamed"));
    QTreeWidgetItem* folderItem = tree.itemsByKod.at(folder);
    select(leaf);
    modal::queueAnswer(Answer::button(text(351), IDYES));
    tree.OnDelete();
    EXPECT_EQ(shape(tree), QStringLiteral("Folder\nOther renamed\n"));
    EXPECT_EQ(tree.pictureOf(folderItem), CTreeCtrlSpec::Picture::Leaf);
    EXPECT_EQ(tree.itemsByKod.count(leaf), 0u);
    EXPECT_EQ(tree.recordsByKod.count(leaf), 0u);
    EXPECT_EQ(tree.recordsByItem.size(), 2u);
    EXPECT_FALSE(tree.modified);
    EXPECT_EQ(specCount(), 2);
    EXPECT_EQ(fullOf(other), "Other renamed");

    // a drop rebuilds from the maps: nothing of the deleted one comes back
    EXPECT_TRUE(tree.dropOn(tree.itemsByKod.at(other), folderItem));
    EXPECT_EQ(shape(tree), QStringLiteral("Folder\n  Other renamed\n"));
}

// A drop onto the item itself or onto one of its descendants returns false and changes nothing. A
// valid drop moves the whole subtree, A1 together with A11, and marks the tree modified without
// storing anything until OnSave.
TEST_F(SpecTreeTest, ADropMovesTheSubtreeOnlyOutsideItself)
{
    const unsigned a = addSpec("A", "A");
    const unsigned a1 = addSpec("A1", "A1", int(a));
    const unsigned a11 = addSpec("A11", "A11", int(a1));
    const unsigned b = addSpec("B", "B");
    CTreeCtrlSpec tree;
    tree.init();
    EXPECT_FALSE(tree.dropOn(tree.itemsByKod.at(a), tree.itemsByKod.at(a)));
    EXPECT_FALSE(tree.dropOn(tree.itemsByKod.at(a), tree.itemsByKod.at(a11)));
    EXPECT_FALSE(tree.modified);
    EXPECT_EQ(shape(tree), QStringLiteral("A\n  A1\n    A11\nB\n"));

    QTreeWidgetItem* aItem = tree.itemsByKod.at(a);
    EXPECT_TRUE(tree.dropOn(tree.itemsByKod.at(a1), tree.itemsByKod.at(b)));
    EXPECT_EQ(shape(tree), QStringLiteral("A\nB\n  A1\n    A11\n"));
    // A lost its only child, so its picture becomes Leaf.
    EXPECT_EQ(tree.pictureOf(aItem), CTreeCtrlSpec::Picture::Leaf);
    EXPECT_TRUE(tree.modified);
    EXPECT_EQ(stored(a1).parent_id, int(a)) << "nothing stored before the save";
    ASSERT_EQ(tree.OnSave(), 0);
    EXPECT_EQ(stored(a1).parent_id, int(b));
    // A11 moved with A1 but its own parent link is unchanged.
    EXPECT_EQ(stored(a11).parent_id, int(a1));
}

// answerNames queues the short and full names for the add dialog. OnAdd(false) adds beside the
// current item, or at the top level when nothing is selected; OnAdd(true) adds under it and
// expands it. Every add is stored at once and leaves the new item current.
TEST_F(SpecTreeTest, AddsBesideUnderAndIntoAnEmptyDatabase)
{
    CTreeCtrlSpec tree;
    tree.init();
    // nothing selected: the first speciality at the top
    answerNames("S1", "Первая");
    tree.OnAdd(false);
    ASSERT_EQ(specCount(), 1);
    // The database was empty, so the only kod in the map belongs to the speciality just added.
    const unsigned first = tree.itemsByKod.begin()->first;
    EXPECT_EQ(tree.currentItem(), tree.itemsByKod.at(first));
    EXPECT_EQ(tree.currentName, QStringLiteral("S1"));

    answerNames("S2", "Вложенная");
    tree.OnAdd(true);
    CSpecRec nested;
    ASSERT_EQ(findSpecialityByName("S2", nested), 0);
    EXPECT_EQ(nested.parent_id, int(first));
    EXPECT_TRUE(tree.itemsByKod.at(first)->isExpanded());

    // The nested item is now current, so an add beside it takes the same parent.
    answerNames("S3", "Рядом");  // beside the nested one
    tree.OnAdd(false);
    CSpecRec beside;
    ASSERT_EQ(findSpecialityByName("S3", beside), 0);
    EXPECT_EQ(beside.parent_id, int(first));
    EXPECT_EQ(shape(tree), QString::fromUtf8("Первая\n  Вложенная\n  Рядом\n"));
    EXPECT_FALSE(tree.modified);
}

// Cancelling the add dialog (queued by its key 107) adds no row and no item, and leaves B without
// a child, so it stays Leaf. The pending rename of A is neither saved nor dropped.
TEST_F(SpecTreeTest, ACancelledAddKeepsAPendingRename)
{
    const unsigned a = addSpec("A", "Alpha");
    const unsigned b = addSpec("B", "Beta");
    CTreeCtrlSpec tree;
    tree.init();
    tree.renameItem(tree.itemsByKod.at(a), QStringLiteral("Alpha renamed"));
    QTreeWidgetItem* bItem = tree.itemsByKod.at(b);
    tree.setCurrentItem(bItem);
    modal::queueAnswer(Answer::result(QStringLiteral("107"), IDCANCEL));
    tree.OnAdd(true);
    EXPECT_EQ(shape(tree), QStringLiteral("Alpha renamed\nBeta\n"));
    EXPECT_EQ(tree.pictureOf(bItem), CTreeCtrlSpec::Picture::Leaf);
    EXPECT_TRUE(tree.modified);
    EXPECT_EQ(tree.recordsByItem.size(), 2u);
    EXPECT_EQ(specCount(), 2);
}

// An item's picture follows expand and collapse. The context menu is null unless an instructor is
// logged in; with one, its actions carry these command ids in this order.
TEST_F(SpecTreeTest, ImagesFollowExpansionAndTheMenuNeedsTheInstructor)
{
    const unsigned a = addSpec("A", "A");
    addSpec("A1", "A1", int(a));
    CTreeCtrlSpec tree;
    tree.init();
    QTreeWidgetItem* folder = tree.itemsByKod.at(a);
    tree.expandItem(folder);
    EXPECT_EQ(tree.pictureOf(folder), CTreeCtrlSpec::Picture::Open);
    tree.collapseItem(folder);
    EXPECT_EQ(tree.pictureOf(folder), CTreeCtrlSpec::Picture::Closed);

    EXPECT_EQ(tree.buildContextMenu(&tree), nullptr);
    instructor(true);
    std::unique_ptr<QMenu> menu(tree.buildContextMenu(&tree));
    ASSERT_NE(menu, nullptr);
    std::vector<int> ids;
    for (QAction* action : menu->actions())
        ids.push_back(action->data().toInt());
    EXPECT_EQ(ids, (std::vector<int>{32785, 32786, 32784, 32783, 32870}));
}

}  // namespace

namespace {

// The add saves the pending rename of A along with the new record. A's update is refused, so
// nothing is stored, not even the new row. The tree still shows the new item with its short name,
// is not rebuilt from the database, and stays modified.
TEST_F(SpecTreeTest, AnAddWhoseSaveFailsKeepsTheTreeAsItIs)
{
    const unsigned a = addSpec("A", "Alpha");
    CTreeCtrlSpec tree;
    tree.init();
    tree.renameItem(tree.itemsByKod.at(a), QStringLiteral("Alpha renamed"));
    refuseUpdateOf(a);
    tree.setCurrentItem(tree.itemsByKod.at(a));
    answerNames("N", "New one");
    modal::queueAnswer(Answer::button(text(kTextSpecTreeNotSaved), IDOK));
    {
        vez::test::CerrCapture err;
        tree.OnAdd(false);
    }
    EXPECT_EQ(shape(tree), QStringLiteral("Alpha renamed\nNew one\n")) << "no rebuild from the database";
    EXPECT_TRUE(tree.modified);
    EXPECT_EQ(tree.recordsByItem.at(tree.currentItem()).speciality, "N");
    EXPECT_EQ(specCount(), 1) << "all or nothing";
    EXPECT_EQ(fullOf(a), "Alpha");
}

}  // namespace

// A full name refused in the in-place editor (F2) stores nothing, and the editor opens again
// holding what was typed, for the user to correct it.
TEST_F(SpecTreeTest, ARefusedInPlaceNameOpensTheEditorAgainHoldingIt)
{
    // The tree must be shown and sized for F2 to open a visible in-place editor. The editor lambda
    // returns the first visible line edit in the viewport, or nullptr.
    const unsigned a = addSpec("A", "Alpha");
    CTreeCtrlSpec tree;
    tree.init();
    tree.resize(300, 300);
    tree.show();
    const auto editor = [&tree]() -> QLineEdit* {
        for (QLineEdit* e : tree.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    tree.setCurrentItem(tree.itemsByKod.at(a));
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_F2);
    QLineEdit* typed = editor();
    ASSERT_NE(typed, nullptr);
    // ā has no cp1251 byte, so the name is refused; the queued answer expects a box that names the
    // character in quotes.
    vez::test::typeInto(*typed, QString::fromUtf8(u8"Jānis"));
    modal::queueAnswer(Answer::button(QString::fromUtf8(u8"\"ā\""), IDOK));
    QTest::keyClick(typed, Qt::Key_Return);
    // The editor reopens through queued events, so several rounds of event processing run before
    // the check. No answer left in the queue shows the box was shown.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(stored(a).spec_fullname, "Alpha");
    QLineEdit* again = editor();
    ASSERT_NE(again, nullptr) << "the editor opens again";
    EXPECT_EQ(again->text(), QString::fromUtf8(u8"Jānis"));
    // Escape closes the reopened editor; the item text and the stored name both stay Alpha.
    QTest::keyClick(again, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree.itemsByKod.at(a)->text(0), QStringLiteral("Alpha"));
    EXPECT_EQ(stored(a).spec_fullname, "Alpha");
}
