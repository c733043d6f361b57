/*
 * Tests of CTreeCtrlGroup, the group tree widget, shown on screen against the test database. They
 * cover loading the stored hierarchy under a root node, unique names for new and renamed groups,
 * and students' Cluster following renames and deletes. They also cover refusal of blank, too long
 * or unencodable names in the in-place editor and the properties dialog, the context menu's
 * commands reaching FakeTreeOwner, and refused writes leaving tables and tree as they were. Boxes
 * and dialogs are answered by answers queued with modal::queueAnswer before the step that raises
 * them, and queuedAnswers() back at 0 shows each one appeared.
 */
#include "GroupDbFixture.h"
#include "data/DataCall.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/TypedEntry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using modal::Answer;

namespace {

// Ids of the language-library texts that the expected boxes show; a queued answer names its box by
// that text.
constexpr int kTextBlankName = 379;
constexpr int kTextNothingStored = 2601;

// The in-place editor when one is open.
QLineEdit* openEditor(QTreeWidget& tree)
{
    // Editors closed earlier can linger until their deferred deletion, so only a visible one
    // counts; returns null when no edit is open.
    for (QLineEdit* e : tree.viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

}  // namespace

class GroupTreeTest : public GroupDbTest {
protected:
    void SetUp() override
    {
        GroupDbTest::SetUp();
        // The owner is set before any load, since the menu flags and the edit checks ask it.
        tree.setOwner(&owner);
        tree.initImageList();
        tree.resize(300, 400);
        // Shown because the tests open editors in it and send keys to them.
        tree.show();
    }

    // The whole control as text: the root node's caption first, with the groups indented under it.
    QString all() const { return captions(tree.invisibleRootItem()); }
    QString root() const { return loadLangString(552); }
    // Null when no item has that caption.
    QTreeWidgetItem* item(const char* utf8) const { return tree.itemByName(q(utf8)); }

    FakeTreeOwner owner;
    CTreeCtrlGroup tree;
};

TEST_F(GroupTreeTest, LoadingShowsTheStoredHierarchyUnderTheRootNode)
{
    const struct {
        const char* what;
        std::function<void()> store;
        const char* shown;
    } cases[] = {
        {"empty table", [] {}, ""},
        // names sort the grandchild before its parent and the parent before the top group
        {"three levels",
         [] {
             const int c = addGroup("C");
             const int b = addGroup("B", c);
             addGroup("A", b);
         },
         "  C\n    B\n      A\n"},
        // (a row a damaged database holds: the program stores no group under a parent that is gone)
        {"unknown parent",
         [] {
             dbConnection().query("INSERT INTO groups_rec (gr_name, gr_parent_id) VALUES ('Orphan', 9999)").execute();
         },
         "  Orphan\n"},
        {"unnamed group first, natural order",
         [] {
             addGroup(cp(u8"Я"));
             addGroup(cp(u8"А"));
             addGroup(cp(u8"Безымянная"));
         },
         u8"  %U\n  А\n  Я\n"},  // %U: the unnamed group as text 551 shows it
    };
    // Each case starts from an empty table and a fresh load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbConnection().query("DELETE FROM groups_rec").execute();
        c.store();
        EXPECT_EQ(tree.loadGroups(), 0);
        // Every group sits under the one root node, so each expected line gains one indent; %U
        // becomes text 551.
        EXPECT_EQ(all(), root() + "\n" + QString::fromUtf8(c.shown).replace("%U", loadLangString(551)));
        EXPECT_EQ(tree.topLevelItemCount(), 1);
        // The root node is bound to no group.
        EXPECT_EQ(tree.groupOf(tree.rootItem()), nullptr);
    }
}

TEST_F(GroupTreeTest, NewAndRenamedGroupsGetUniqueNames)
{
    tree.loadGroups();
    tree.setCurrentItem(tree.rootItem());
    for (int i = 0; i < 3; ++i) {
        tree.setCurrentItem(tree.rootItem());
        // Three requests for "A" on the root give A, A(1) and A(2).
        ASSERT_EQ(tree.addGroupItem(true, "A"), 0);
    }
    tree.setCurrentItem(tree.rootItem());
    ASSERT_EQ(tree.addGroupItem(true, "B"), 0);
    EXPECT_EQ(all(), root() + "\n  A\n  A(1)\n  A(2)\n  B\n");

    QTreeWidgetItem* b = item("B");
    // A rename to the group's own name is no clash, so the name is kept.
    EXPECT_EQ(tree.renameGroupItem(q("B"), b), 0);
    EXPECT_EQ(b->text(0), q("B"));
    // A(1) is taken by a group: the first free number
    EXPECT_EQ(tree.renameGroupItem(q("A"), b), 0);
    EXPECT_EQ(b->text(0), q("A(3)"));
    // All four are top-level rows under the names shown; "B" is gone.
    EXPECT_EQ(storedTree(), (std::vector<std::string>{"A<", "A(1)<", "A(2)<", "A(3)<"}));

    // a new group is bound to its row, with the server's time
    const CGroup* g = tree.groupOf(item("A(1)"));
    ASSERT_NE(g, nullptr);
    EXPECT_GT(g->getId(), 0);
    // Compared as text with what the server stored in the row.
    EXPECT_EQ(std::to_string(g->getCreateTime()),
              scalar("SELECT gr_create FROM groups_rec WHERE gr_id = " + std::to_string(g->getId())));
}

TEST_F(GroupTreeTest, NamesTheDatabaseTakesAsOneAreMadeUnique)
{
    // the unnamed group shown under another name than it is stored
    setUnnamedGroupDisplayName(cp(u8"Без группы"));
    // Stored before loading, so the clash checks see it.
    addGroup(cp(u8"Группа 1"));
    tree.loadGroups();
    const struct {
        const char* requested;
        const char* shown;
    } cases[] = {
        {u8"группа 1", u8"группа 1(1)"},
        {u8"Группа 1  ", u8"Группа 1(2)"},
        {u8"Безымянная", u8"Безымянная(1)"},
        {u8"Без группы", u8"Без группы(1)"},
    };
    // The database takes names as one regardless of case and trailing spaces. "группа 1" clashes
    // with "Группа 1" and gets (1); "Группа 1  " loses its spaces, clashes with both and gets (2).
    // Both the stored and the shown name of the unnamed group count as taken.
    for (const auto& c : cases) {
        tree.setCurrentItem(tree.rootItem());
        ASSERT_EQ(tree.addGroupItem(true, cp(c.requested)), 0);
        EXPECT_NE(tree.itemByName(q(c.shown)), nullptr) << c.shown << "\n" << all().toStdString();
    }
    // Restores the display name SetUp set.
    setUnnamedGroupDisplayName(loadLangString1251(551));
}

TEST_F(GroupTreeTest, ABlankNameIsRefusedAndTheEditorOpensAgain)
{
    addGroup("G");
    tree.loadGroups();
    QTreeWidgetItem* g = item("G");
    // Edits are allowed, so only the blank name causes the refusal.
    owner.flags.canEditGroup = true;
    tree.setCurrentItem(g);
    for (const char* blank : {"", "   "}) {
        SCOPED_TRACE(std::string("\"") + blank + "\"");
        // Destroys the previous pass's editor so openEditor cannot find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last editor
        tree.editItem(g, 0);
        QLineEdit* typed = openEditor(tree);
        ASSERT_NE(typed, nullptr);
        typed->selectAll();
        QTest::keyClick(typed, Qt::Key_Delete);
        QTest::keyClicks(typed, blank);
        // Queued before Return, because the refusal box shows during the commit.
        modal::queueAnswer(Answer::button(loadLangString(kTextBlankName), IDOK));
        QTest::keyClick(typed, Qt::Key_Return);
        // Three passes let the commit, the refusal and the reopened editor come through the queue
        // before the checks.
        QApplication::processEvents();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(modal::queuedAnswers(), 0);
        QLineEdit* editor = openEditor(tree);
        ASSERT_NE(editor, nullptr) << "the editor opens again";
        // Escape ends the edit; the old caption and the old row stay.
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(g->text(0), q("G"));
        EXPECT_EQ(storedTree(), std::vector<std::string>{"G<"});
    }
    // nor is a blank new group inserted
    EXPECT_EQ(tree.addGroupItem(true, "  "), 1);
    EXPECT_EQ(storedTree(), std::vector<std::string>{"G<"});
}

TEST_F(GroupTreeTest, StudentsFollowTheirGroupsRenameAndDelete)
{
    const int top = addGroup("Top");
    const int sub = addGroup("Sub", top);
    const int inTop = addStudent("T", "Top");
    const int inSub = addStudent("S", "Sub");
    tree.loadGroups();

    // a group with subgroups keeps its students under the new name
    EXPECT_EQ(tree.renameGroupItem(q("Renamed"), item("Top")), 0);
    EXPECT_EQ(clusterOf(inTop), "Renamed");
    // The old caption is gone from the tree.
    EXPECT_EQ(item("Top"), nullptr);

    // deleting the leaf moves its students to the unnamed group; its parent is a leaf again
    tree.setCurrentItem(item("Sub"));
    EXPECT_EQ(tree.deleteSelectedGroup(), 0);
    EXPECT_EQ(clusterOf(inSub), unnamedGroupStoredName());
    // The deleted group's row is gone as well.
    EXPECT_EQ(count("SELECT COUNT(*) FROM groups_rec WHERE gr_id = " + std::to_string(sub)), 0);
    QTreeWidgetItem* parent = item("Renamed");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->childCount(), 0);
    EXPECT_EQ(tree.imageOf(parent), 2);
    // the live parent took the selection
    EXPECT_EQ(tree.currentItem(), parent);
    // Only Renamed is left bound to a group.
    EXPECT_EQ(tree.groupCount(), 1u);
}

TEST_F(GroupTreeTest, DeletingSelectsTheNextSiblingElseThePreviousElseTheParent)
{
    const int p = addGroup("P");
    addGroup("a", p);
    addGroup("b", p);
    addGroup("c", p);
    tree.loadGroups();
    const struct {
        const char* deleted;
        const char* selected;
    } cases[] = {{"b", "c"}, {"c", "a"}, {"a", "P"}};
    // P's children are a, b and c in that order. Deleting b selects its next sibling c; then c,
    // now last, selects the previous a; then a, now alone, selects P.
    for (const auto& c : cases) {
        tree.setCurrentItem(item(c.deleted));
        ASSERT_EQ(tree.deleteSelectedGroup(), 0) << c.deleted;
        EXPECT_EQ(tree.currentItem(), item(c.selected)) << c.deleted;
    }
}

TEST_F(GroupTreeTest, AWriteTheDatabaseRefusesChangesNeitherTablesNorTree)
{
    const int g = addGroup("G");
    addGroup("Sub", g);
    const int member = addStudent("M", "G");
    tree.loadGroups();
    // Snapshots taken before the cases; each refused write must leave them equal.
    const QString before = all();
    const std::vector<std::string> stored = storedTree();
    // The rename and delete cases refuse only the students' update, yet the group rows must stay
    // unchanged too, so neither half of the change stays on its own.
    const struct {
        const char* what;
        const char* table;
        const char* event;
        std::function<int()> call;
        int rc;
    } cases[] = {
        {"insert", "groups_rec", "INSERT",
         [&] {
             tree.setCurrentItem(item("G"));
             return tree.addGroupItem(true, "New");
         },
         2},
        {"rename, students refused", "users", "UPDATE", [&] { return tree.renameGroupItem(q("New"), item("G")); }, 2},
        {"delete, students refused", "users", "UPDATE",
         [&] {
             tree.setCurrentItem(item("G"));
             return tree.deleteSelectedGroup();
         },
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int rc = 0;
        {
            // The trigger is dropped and cerr restored at the end of this block, before the checks
            // read the tables.
            RefusingTrigger refuse(c.table, c.event);
            vez::test::CerrCapture quiet;
            // Queued before the call, whose failure shows the box with text 2601.
            modal::queueAnswer(Answer::button(loadLangString(kTextNothingStored), IDOK));
            rc = c.call();
        }
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(all(), before);
        EXPECT_EQ(storedTree(), stored);
        EXPECT_EQ(clusterOf(member), "G");
        // G and Sub are still both bound.
        EXPECT_EQ(tree.groupCount(), 2u);
        ASSERT_NE(tree.groupOf(item("G")), nullptr);
        EXPECT_EQ(tree.groupOf(item("G"))->getStoredName(), "G");
        // The selection stays on G.
        EXPECT_EQ(tree.currentItem(), item("G"));
    }
}

TEST_F(GroupTreeTest, EditingInPlaceTakesThirtyCharactersWhereTheOwnerAllowsIt)
{
    addGroup("G");
    addGroup(unnamedGroupStoredName());
    tree.loadGroups();
    QTreeWidgetItem* g = item("G");
    // The unnamed group is found by its display name, not its stored one.
    QTreeWidgetItem* unnamed = tree.itemByName(toQString(unnamedGroupDisplayName()));
    ASSERT_NE(unnamed, nullptr);

    owner.flags.canEditGroup = true;
    // Even with edits allowed, neither the root node nor the unnamed group can be renamed in
    // place.
    for (QTreeWidgetItem* refused : {tree.rootItem(), unnamed}) {
        tree.setCurrentItem(refused);
        EXPECT_FALSE(tree.canEditInPlace(refused));
    }
    owner.flags.canEditGroup = false;
    tree.setCurrentItem(g);
    // With the owner's flag off, no group can be renamed in place.
    EXPECT_FALSE(tree.canEditInPlace(g));

    owner.flags.canEditGroup = true;
    tree.editItem(g, 0);
    QLineEdit* editor = openEditor(tree);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 30);
    editor->selectAll();
    // Forty characters typed, thirty kept: the editor's length limit cuts off the rest.
    QTest::keyClicks(editor, QString(40, QLatin1Char('x')));
    EXPECT_EQ(editor->text(), QString(30, QLatin1Char('x')));
    // what 1251 lacks is refused with a message that names it, and the editor opens again
    QTest::keyClick(editor, Qt::Key_Backspace);
    vez::test::typeText(editor, QString::fromUtf8(u8"✓"));
    // The box names the refused character in quotes.
    modal::queueAnswer(Answer::button(QString::fromUtf8(u8"\"✓\""), IDOK));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(storedTree(), (std::vector<std::string>{"G<", unnamedGroupStoredName() + "<"}));
    editor = openEditor(tree);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // 29 x's and the euro sign make 30 characters, the limit, and 1251 holds the sign.
    vez::test::typeText(editor, QString(29, QLatin1Char('x')) + QString::fromUtf8(u8"€"));
    // the text goes to the rename, which stores it
    QTest::keyClick(editor, Qt::Key_Return);
    // the commit and the rename each come through the event queue
    QApplication::processEvents();
    QApplication::processEvents();
    // The sign is stored as the single byte the test expects, thirty bytes in all.
    const std::string stored = std::string(29, 'x') + "\x88";
    EXPECT_EQ(storedTree(), (std::vector<std::string>{stored + "<", unnamedGroupStoredName() + "<"}));
    EXPECT_EQ(tree.groupOf(g)->getStoredName(), stored);
}

TEST_F(GroupTreeTest, TheMenuHoldsTheTreesCommandsGrayedByTheOwnersFlags)
{
    tree.loadGroups();
    const struct {
        GroupMenuFlags flags;
        std::vector<bool> enabled;  // 32785, 32786, 32784, 32783
    } cases[] = {
        {{true, false, false, false}, {true, false, false, false}},
        {{false, true, false, true}, {false, true, false, true}},
        {{true, true, true, true}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        owner.flags = c.flags;
        std::unique_ptr<QMenu> menu(tree.buildContextMenu(&tree));
        ASSERT_TRUE(menu);
        std::vector<int> ids;
        std::vector<bool> enabled;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                ids.push_back(a->data().toInt());
                // Only the first four actions follow the flags; the enabled state of the last two
                // is not checked.
                if (ids.size() <= 4)
                    enabled.push_back(a->isEnabled());
            }
        // Each case expects the same six actions in this order; each flag, in the case's order,
        // enables the matching one of the first four.
        EXPECT_EQ(ids, (std::vector<int>{32785, 32786, 32784, 32783, 32870, 32899}));
        EXPECT_EQ(enabled, c.enabled);
    }
    // The tree forwards these four to its owner in order: 32785 as newGroup, 32786 as newGroup
    // child, 32783 as delete and 32899 as print.
    for (int id : {32785, 32786, 32783, 32899})
        EXPECT_TRUE(tree.runCommand(id));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"newGroup", "newGroup child", "delete", "print"}));
    // An id the tree does not handle returns false.
    EXPECT_FALSE(tree.runCommand(32853));
}

// An account that may insert groups but not read them: the tree cannot tell which student groups
// have rows, so it inserts none (one row per failed read would duplicate every group).
TEST_F(GroupTreeTest, AnUnreadableGroupTableInsertsNoRow)
{
    addGroup("G");
    addStudent("S", "G");
    // "New" has a student but no row, while G has both.
    addStudent("T", "New");
    auto& server = vez::test::TestServer::instance();
    // The account may read users and spec_rec and insert into groups_rec, but may not read
    // groups_rec.
    server.adminSql("CREATE USER IF NOT EXISTS 'group_writer'@'127.0.0.1' IDENTIFIED BY 'pw';\n"
                    "GRANT SELECT ON vezdm_db.users TO 'group_writer'@'127.0.0.1';\n"
                    "GRANT SELECT ON vezdm_db.spec_rec TO 'group_writer'@'127.0.0.1';\n"
                    "GRANT INSERT ON vezdm_db.groups_rec TO 'group_writer'@'127.0.0.1';\n");
    CDBServerRec rec;
    getDbSettings(rec);
    rec.user = "group_writer";
    rec.password = "pw";
    // Reconnected under the new account before loading.
    disconnectDb(dbConnection());
    setDbSettings(rec);
    ASSERT_EQ(connectDb(dbConnection()), 0);
    {
        vez::test::CerrCapture quiet;
        // The load fails, and since nothing was read from groups_rec, no row is inserted for
        // "New".
        EXPECT_EQ(tree.loadGroups(), 10) << "a tree of no group read says so";
    }
    // Back on the admin connection before dropping the user and checking.
    server.connectGlobal();
    server.adminSql("DROP USER 'group_writer'@'127.0.0.1';\n");
    // Only G's row, which was stored before the switch.
    EXPECT_EQ(storedTree(), std::vector<std::string>{"G<"});
    EXPECT_EQ(all(), root() + "\n");
    // The tree holds the root node alone, and no group is bound.
    EXPECT_EQ(tree.groupCount(), 0u);
}

TEST_F(GroupTreeTest, ThePropertiesDialogStaysOpenWithARefusedName)
{
    addGroup("G");
    const int member = addStudent("M", "G");
    tree.loadGroups();
    tree.setCurrentItem(item("G"));
    const std::vector<std::string> stored = storedTree();
    // Builds the answer for dialog "386": it types "New" into the name field and clicks "c1". When
    // refused, the box is queued first, the dialog must stay open with the name kept, and "c2"
    // closes it.
    const auto rename = [](bool refused) {
        return Answer::action("386", [refused](QDialog& d) {
            auto* name = d.findChild<QLineEdit*>("c1243");
            name->selectAll();
            QTest::keyClicks(name, "New");
            if (refused)
                modal::queueAnswer(Answer::button(loadLangString(kTextNothingStored), IDOK));
            d.findChild<QPushButton*>("c1")->click();
            if (!refused)
                return;
            EXPECT_TRUE(d.isVisible()) << "closed as if renamed";
            EXPECT_EQ(name->text(), "New");
            d.findChild<QPushButton*>("c2")->click();
        });
    };
    // One refusing table at a time: first the group row's update, then the students'.
    for (const char* table : {"groups_rec", "users"}) {
        SCOPED_TRACE(table);
        RefusingTrigger refuse(table, "UPDATE");
        vez::test::CerrCapture quiet;
        modal::queueAnswer(rename(true));
        EXPECT_TRUE(tree.runCommand(groupcmd::Properties));
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(storedTree(), stored);
        EXPECT_EQ(clusterOf(member), "G");
        // G stays in the tree under its old name.
        ASSERT_NE(item("G"), nullptr);
    }
    // Without a trigger the same rename goes through, and the student follows it.
    modal::queueAnswer(rename(false));
    EXPECT_TRUE(tree.runCommand(groupcmd::Properties));
    ASSERT_NE(item("New"), nullptr);
    EXPECT_EQ(clusterOf(member), "New");
}

// The group's name, typed or pasted into the properties dialog or the in-place editor, is stored
// as it stands or refused with a message: one line of at most thirty characters 1251 holds.
TEST_F(GroupTreeTest, AGroupNameIsStoredAsEnteredOrRefusedWithAMessage)
{
    owner.flags.canEditGroup = true;
    // Each pass starts from a single group G, loaded and selected.
    const auto fresh = [this] {
        execStatement("DELETE FROM groups_rec");
        addGroup("G");
        tree.loadGroups();
        tree.setCurrentItem(item("G"));
    };
    // The single stored name without its "<", or "?" when the table does not hold exactly one row.
    const auto storedName = [] {
        const std::vector<std::string> rows = storedTree();
        return rows.size() == 1 ? toQString(rows[0].substr(0, rows[0].size() - 1)) : QStringLiteral("?");
    };
    // Each case is tried twice, first in the properties dialog and then in the in-place editor,
    // after a "K" typed into the emptied field; refusedOnStore tells which cases must leave G
    // stored.
    for (const vez::test::TypedCase& c : vez::test::typedCases(30, true, QStringLiteral("K"))) {
        SCOPED_TRACE(c.what);
        const bool refusedOnOk = vez::test::refusedOnStore(c);
        fresh();
        modal::queueAnswer(Answer::action("386", [&c, refusedOnOk](QDialog& d) {
            auto* name = d.findChild<QLineEdit*>("c1243");
            name->selectAll();
            QTest::keyClicks(name, "K");
            vez::test::enterCase(name, c);
            d.findChild<QPushButton*>("c1")->click();
            if (refusedOnOk) {
                // A refusal may keep the dialog open or close it without IDOK; either way nothing
                // is renamed.
                EXPECT_TRUE(d.isVisible() || d.result() != IDOK) << "closed as if renamed";
                d.findChild<QPushButton*>("c2")->click();
            }
        }));
        EXPECT_TRUE(tree.runCommand(groupcmd::Properties));
        EXPECT_EQ(modal::queuedAnswers(), 0);
        // An accepted case stores c.stored; a refused one leaves G.
        EXPECT_EQ(storedName(), refusedOnOk ? QStringLiteral("G") : c.stored);

        fresh();
        tree.editItem(item("G"), 0);
        QLineEdit* editor = openEditor(tree);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "K");
        vez::test::enterCase(editor, c);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(storedName(), refusedOnOk ? QStringLiteral("G") : c.stored);
        if (refusedOnOk) {
            QLineEdit* reopened = openEditor(tree);
            ASSERT_NE(reopened, nullptr) << "the editor opens again";
            // The reopened editor holds the K followed by the case's text.
            EXPECT_EQ(reopened->text(), QStringLiteral("K") + c.text) << "holding what was typed";
            QTest::keyClick(reopened, Qt::Key_Escape);
            QApplication::processEvents();
        }
    }
}

// A name stored longer than the editors' thirty characters (by an earlier version or another
// program) is shown whole and kept whole when left as it is; a change to it is refused with the
// limit's message and stores nothing, and the in-place editor opens again holding the change.
TEST_F(GroupTreeTest, ANameStoredLongerThanTheLimitIsKeptWholeAndAChangeRefused)
{
    const std::string longName = "Depot group of the northern region, shift 12";
    // 44 characters, over the editors' limit of 30.
    ASSERT_EQ(longName.size(), 44u);
    const QString shown = QString::fromStdString(longName);
    // Stored directly, so the editors' limit is never applied to it.
    const int member = addGroup(longName);
    (void)member;
    owner.flags.canEditGroup = true;
    tree.loadGroups();
    const std::vector<std::string> stored = storedTree();
    ASSERT_EQ(stored, std::vector<std::string>{longName + "<"});
    // The limit's message with kMaxNameLength filled in; every refused change here shows this box.
    const QString tooLong = formatLangText(loadLangString(2841), CTreeCtrlGroup::kMaxNameLength);
    const auto openWithF2 = [this, &shown] {
        // Destroys the last editor; F2 on the selected item then opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tree.setCurrentItem(tree.itemByName(shown));
        tree.setFocus();
        QTest::keyClick(&tree, Qt::Key_F2);
        return openEditor(tree);
    };
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };

    // F2 then Enter: shown whole, nothing stored, nothing said
    QLineEdit* editor = openWithF2();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), shown);
    // Unchanged, the name is accepted as it stands even though it is over the limit.
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(storedTree(), stored);
    EXPECT_EQ(tree.itemByName(shown) ? tree.itemByName(shown)->text(0) : QString(), shown);

    // a change: refused with the limit, the editor back with the change
    editor = openWithF2();
    ASSERT_NE(editor, nullptr);
    // One more character makes it a change, which is refused.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "x");
    EXPECT_EQ(editor->text(), shown + "x");
    modal::queueAnswer(Answer::button(tooLong, IDOK));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(storedTree(), stored);
    QLineEdit* again = openEditor(tree);
    ASSERT_NE(again, nullptr) << "the editor opens again";
    EXPECT_EQ(again->text(), shown + "x");
    QTest::keyClick(again, Qt::Key_Escape);
    settle();
    EXPECT_EQ(storedTree(), stored);

    // the properties dialog: shown whole; a change refused with the limit and the dialog kept open
    tree.setCurrentItem(tree.itemByName(shown));
    modal::queueAnswer(Answer::action("386", [&](QDialog& d) {
        auto* name = d.findChild<QLineEdit*>("c1243");
        EXPECT_EQ(name->text(), shown);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClick(name, Qt::Key_Backspace);
        modal::queueAnswer(Answer::button(tooLong, IDOK));
        d.findChild<QPushButton*>("c1")->click();
        EXPECT_TRUE(d.isVisible()) << "closed as if renamed";
        // Backspace leaves 43 characters: still over 30 and a change, so the dialog refuses it and
        // stays open.
        EXPECT_EQ(name->text(), shown.left(43));
        d.findChild<QPushButton*>("c2")->click();
    }));
    EXPECT_TRUE(tree.runCommand(groupcmd::Properties));
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(storedTree(), stored);

    // right click -> Properties, "x" typed and taken back: the stored name again, accepted as it is
    // (as F2 then Enter takes it), nothing said, nothing stored
    bool accepted = false;
    modal::queueAnswer(Answer::action("386", [&](QDialog& d) {
        auto* name = d.findChild<QLineEdit*>("c1243");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_End);
        // "x" and Backspace bring back the stored text, which counts as unchanged.
        QTest::keyClicks(name, "x");
        QTest::keyClick(name, Qt::Key_Backspace);
        EXPECT_EQ(name->text(), shown);
        QTest::mouseClick(d.findChild<QPushButton*>("c1"), Qt::LeftButton);
        accepted = !d.isVisible();
        if (!accepted)
            d.findChild<QPushButton*>("c2")->click();
    }));
    // Opened from the context menu this time, as a user would open it.
    EXPECT_TRUE(vez::test::chooseFromContextMenu(tree, tree.itemByName(shown), groupcmd::Properties));
    EXPECT_TRUE(accepted) << "the unchanged name was refused";
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(storedTree(), stored);
}

// A paste refused in the in-place editor leaves the edit open as it was: the refusal's box taking
// the focus does not end the edit and store what the editor held.
TEST_F(GroupTreeTest, ARefusedPasteInTheEditorNeitherEndsTheEditNorStores)
{
    owner.flags.canEditGroup = true;
    addGroup("G");
    tree.loadGroups();
    // Each way of pasting in turn.
    for (const vez::test::Way way : vez::test::pasteWays()) {
        SCOPED_TRACE(vez::test::wayName(way));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tree.setCurrentItem(item("G"));
        tree.editItem(item("G"), 0);
        QLineEdit* editor = openEditor(tree);
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "K");
        // The cursor goes after the K, so the paste appends to it.
        editor->end(false);
        QWidget* window = tree.window();
        // the box becomes the active window while it shows, as the window system makes it
        modal::queueAnswer(Answer::action(QString::fromUtf8(u8"\"ā\""), [window](QDialog& box) {
            QApplication::setActiveWindow(&box);
            QApplication::processEvents();
            box.done(IDOK);
            QApplication::setActiveWindow(window);
        }));
        // "Jānis" holds the ā, so the whole paste is refused.
        vez::test::pasteInto(editor, QString::fromUtf8(u8"Jānis"), way);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(storedTree(), std::vector<std::string>{"G<"});
        QLineEdit* still = openEditor(tree);
        ASSERT_NE(still, nullptr) << "the edit goes on";
        // Only the K typed before the paste remains.
        EXPECT_EQ(still->text(), QStringLiteral("K"));
        QTest::keyClick(still, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(storedTree(), std::vector<std::string>{"G<"});
    }
}
