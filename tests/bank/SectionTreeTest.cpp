/*
 * Checks the section tree control against a database of sections: filling and natural ordering,
 * deleting, adding, editing, sibling name checks, moves by drop and mouse drag, the context menu,
 * single-leaf check boxes, saving and find. The fixture adds two chapters and nested sections in a
 * scrambled order, plus one row far below any reachable level. makeTree sets a tree up as its
 * owners do, then fills, expands and shows it. Commands that open dialogs get their answers queued
 * with modal::queueAnswer beforehand. loseConnection makes stores fail, so tests can check that a
 * refused store leaves both the tree and the rows as they were.
 */
#include "SectionDbFixture.h"

#include "bank/TreeTexts.h"
#include "shell/FindDialog.h"
#include "shell/LangLibrary.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

using modal::Answer;

namespace {

class SectionTreeTest : public SectionDbTest {
protected:
    // Глава 2 { 2.10 Тормоза (12), 2.9 Сигналы (3) }, Глава 10 { Пусто { Тоже пусто } }, added in a
    // scrambled order, and a row at a level no tree can hold.
    void SetUp() override
    {
        SectionDbTest::SetUp();
        // The scrambled insertion order means any order the fill shows comes from its sort, not
        // from the rows. Arguments are parent, level, question count and file.
        chapter10 = addSection("Глава 10", -1, 0);
        chapter2 = addSection("Глава 2", -1, 0);
        empty = addSection("Пусто", chapter10, 1, 0, "NULL");
        brakes = addSection("2.10 Тормоза", chapter2, 1, 12, "_db");
        emptier = addSection("Тоже пусто", empty, 2);
        signals_ = addSection("2.9 Сигналы", chapter2, 1, 3, "_db");
        // Level 120 under a level-2 parent cannot be placed, so the fill must leave it out.
        deep = addSection("Глубоко", emptier, 120);
    }

    // The tree as an owner sets it up and fills it.
    std::unique_ptr<CTreeCtrlBase> makeTree(bool checkBoxes = false, bool menu = true, bool prune = false,
                                           bool listQuest = false)
    {
        // listQuest selects CTreeCtrlListQuest, the type used by the speciality dialog owner
        // below.
        std::unique_ptr<CTreeCtrlBase> tree(listQuest ? new CTreeCtrlListQuest : new CTreeCtrlBase);
        tree->checkBoxes = checkBoxes;
        tree->pruneEmpty = prune;
        tree->setMenuFlag(menu);
        tree->initImageLists();
        tree->fillFromSections(allSections());
        // Checks are applied before refreshTree so that the shown states come from them. expandAll
        // lets findItem reach every item, and show gives the items visual rects for the mouse
        // tests.
        tree->applyCheckedSections(-1);
        tree->refreshTree();
        tree->expandAll();
        tree->resize(400, 400);
        tree->show();
        return tree;
    }

    int chapter10 = 0, chapter2 = 0, empty = 0, brakes = 0, emptier = 0, signals_ = 0, deep = 0;
};

TEST_F(SectionTreeTest, FillKeepsEachLevelInNaturalOrderAndLeavesUnreachableLevelsOut)
{
    auto tree = makeTree();
    // Counts add up through ancestors: Глава 2 shows 12 + 3 = 15. Sections without questions show
    // no brackets, and 2.9 sorts before 2.10 because numbers compare by value.
    EXPECT_EQ(captions(tree->invisibleRootItem()),
              QString::fromUtf8("Глава 2    [15]\n  2.9 Сигналы    [3]\n  2.10 Тормоза    [12]\n"
                                "Глава 10\n  Пусто\n    Тоже пусто\n"));
    EXPECT_EQ(tree->items().findById(deep), -1);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    // every record follows its parent, bound to its item
    for (const CTreeItem& r : tree->items().items()) {
        ASSERT_NE(r.handle, nullptr);
        if (r.parentId > 0) {
            EXPECT_LT(tree->items().findById(r.parentId), tree->items().findById(r.id));
        }
    }

    // pruning drops the empty chain bottom-up
    auto pruned = makeTree(false, true, true);
    EXPECT_EQ(captions(pruned->invisibleRootItem()),
              QString::fromUtf8("Глава 2    [15]\n  2.9 Сигналы    [3]\n  2.10 Тормоза    [12]\n"));
}

TEST_F(SectionTreeTest, DeletingALeafWithQuestionsLowersEveryAncestorsCount)
{
    instructor(true);
    auto tree = makeTree();
    tree->setCurrentItem(findItem(*tree, "2.10 Тормоза"));
    // Two confirmations are asked, in this order: deleting the section, then deleting its
    // questions.
    modal::queueAnswer(Answer::button(loadLangString(kTextDeleteQuestion), IDYES));
    modal::queueAnswer(Answer::button(loadLangString(kTextDeleteQuestions), IDYES));
    EXPECT_TRUE(tree->runCommand(treecmd::DeleteItem));
    EXPECT_EQ(findItem(*tree, "2.10 Тормоза"), nullptr);
    EXPECT_EQ(tree->items().findById(brakes), -1);
    // The chapter's count falls from 15 to 15 - 12 = 3.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8("Глава 2    [3]"));
    EXPECT_TRUE(tree->modified);
    CRazdelRec rec;
    // The load still returns 0 for a missing row; only rec.id staying 0 shows that the row is
    // gone.
    EXPECT_EQ(loadSectionById(brakes, rec), 0);
    EXPECT_EQ(rec.id, 0);  // no such row

    // No to the questions keeps the node
    tree->setCurrentItem(findItem(*tree, "2.9 Сигналы"));
    modal::queueAnswer(Answer::button(loadLangString(kTextDeleteQuestion), IDYES));
    modal::queueAnswer(Answer::button(loadLangString(kTextDeleteQuestions), IDNO));
    tree->runCommand(treecmd::DeleteItem);
    EXPECT_NE(findItem(*tree, "2.9 Сигналы"), nullptr);

    // a count never goes below 0: the caption then shows none
    tree->addQuestions(findItem(*tree, "2.9 Сигналы"), false, 100);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8("Глава 2"));
}

TEST_F(SectionTreeTest, DeleteOfAnUnusedLeafWorksInEveryOwnerForTheInstructorOnly)
{
    // Four owner setups; only those with a logged-in instructor may delete.
    struct Owner {
        const char* what;
        bool checkBoxes, menu, listQuest, loggedIn;
    } owners[] = {
        {"section list", false, true, false, true},
        {"ticket editor", true, false, false, true},
        {"speciality dialog", true, false, true, true},
        {"fast ticket's student", true, false, false, false},
    };
    for (const Owner& o : owners) {
        SCOPED_TRACE(o.what);
        // A fresh leaf with no questions and no tickets is added each round, so nothing but the
        // login decides whether it is deleted.
        const int leaf = addSection("Лист", chapter10, 1);
        instructor(o.loggedIn);
        auto tree = makeTree(o.checkBoxes, o.menu, false, o.listQuest);
        tree->setCurrentItem(findItem(*tree, "Лист"));
        tree->setFocus();
        // A student gets no confirmation, so queuing one would leave an unused answer.
        if (o.loggedIn)
            modal::queueAnswer(Answer::button(loadLangString(kTextDeleteQuestion), IDYES));
        // The Delete key is sent as an event instead of running the command, covering the key path
        // in each owner.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(tree.get(), &del);
        CRazdelRec rec;
        loadSectionById(leaf, rec);
        EXPECT_EQ(rec.id, o.loggedIn ? 0 : leaf);
        EXPECT_EQ(findItem(*tree, "Лист") == nullptr, o.loggedIn);
        // The student's undeleted leaf is removed directly, so the next round's tree holds only
        // one "Лист".
        if (!o.loggedIn)
            dbConnection().query("DELETE FROM razdel_rec WHERE id = " + std::to_string(leaf)).execute();
    }
}

TEST_F(SectionTreeTest, DeleteIsRefusedForParentsUsedSectionsAndWithoutTheServer)
{
    instructor(true);
    auto tree = makeTree();
    // A section with children is refused with a message and stays.
    tree->setCurrentItem(findItem(*tree, "Глава 2"));
    modal::queueAnswer(Answer::button(loadLangString(kTextHasChildren), IDOK));
    tree->runCommand(treecmd::DeleteItem);

    // A ticket row plus a link to signals_ marks that section as used by a ticket.
    dbConnection().query("INSERT INTO bilet_rec (card_name) VALUES ('t')").execute();
    dbConnection()
        .query("INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) SELECT '*', MAX(id), " +
               std::to_string(signals_) + " FROM bilet_rec")
        .execute();
    tree->setCurrentItem(findItem(*tree, "2.9 Сигналы"));
    modal::queueAnswer(Answer::button(loadLangString(kTextCannotDelete), IDOK));
    tree->runCommand(treecmd::DeleteItem);
    EXPECT_NE(findItem(*tree, "2.9 Сигналы"), nullptr);

    // the server is gone: the use cannot be checked, so nothing is deleted
    tree->setCurrentItem(findItem(*tree, "Тоже пусто"));
    // Without the server, use cannot be checked, so the same refusal is shown and the tree stays
    // unmodified.
    loseConnection();
    modal::queueAnswer(Answer::button(loadLangString(kTextCannotDelete), IDOK));
    tree->runCommand(treecmd::DeleteItem);
    EXPECT_NE(findItem(*tree, "Тоже пусто"), nullptr);
    EXPECT_FALSE(tree->modified);
}

TEST_F(SectionTreeTest, AddedSectionsAreStoredShownBoldAndGoneWhenTheServerRefuses)
{
    instructor(true);
    auto tree = makeTree();
    tree->setCurrentItem(findItem(*tree, "Глава 2"));
    // An empty name keeps the default new-section name, which is looked up below; seen captures
    // the request the dialog was opened with.
    TreeItemDialogRequest seen;
    answerDialog("", false, "", &seen);
    tree->runCommand(treecmd::AddSibling);
    EXPECT_FALSE(seen.tree->childMode);
    EXPECT_EQ(seen.mode, 0);
    QTreeWidgetItem* added = findItem(*tree, cp1251ToUtf8(fromQString(loadLangString(kTextNewSection))).c_str());
    ASSERT_NE(added, nullptr);
    // A sibling of a top-level chapter is top-level too, stored with parent -1 at level 0; bold
    // marks a node changed in this session.
    EXPECT_EQ(added->parent(), nullptr);
    EXPECT_TRUE(added->font(0).bold());
    const int id = tree->getItemId(added);
    ASSERT_GT(id, 0);
    CRazdelRec rec;
    ASSERT_EQ(loadSectionById(id, rec), 0);
    EXPECT_EQ(rec.id_parent, -1);
    EXPECT_EQ(rec.tree_lvl, 0);
    EXPECT_TRUE(tree->modified);

    // a child question node under an empty section: stored with the parent's id, "_db"
    tree->setCurrentItem(findItem(*tree, "Тоже пусто"));
    answerDialog("Вопросы", true);
    tree->runCommand(treecmd::AddChild);
    QTreeWidgetItem* child = findItem(*tree, "Вопросы");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), findItem(*tree, "Тоже пусто"));
    ASSERT_EQ(loadSectionById(tree->getItemId(child), rec), 0);
    EXPECT_EQ(rec.id_parent, emptier);
    // Level 3 is the parent's level 2 plus one; the "_db" file is required for a node that holds
    // questions.
    EXPECT_EQ(rec.tree_lvl, 3);
    EXPECT_EQ(rec.file, "_db");

    // without the server nothing is added, not even a record to hang children on
    const int before = tree->items().size();
    loseConnection();
    answerDialog("Никуда");
    modal::queueAnswer(Answer::button(loadLangString(kTextNotStored), IDOK));
    tree->runCommand(treecmd::AddSibling);
    EXPECT_EQ(findItem(*tree, "Никуда"), nullptr);
    EXPECT_EQ(tree->items().size(), before);
}

TEST_F(SectionTreeTest, EditStoresTheNodeAndRecordsItsChangedIdentity)
{
    instructor(true);
    auto tree = makeTree();
    QTreeWidgetItem* item = findItem(*tree, "2.9 Сигналы");
    tree->setCurrentItem(item);
    // a node of a database whose change records were cleared
    dbConnection().query("DELETE FROM uuid_track").execute();
    // Counts change records whose old and new identity are both the section's current one.
    auto tracked = [&] {
        CRazdelRec rec;
        EXPECT_EQ(loadSectionById(signals_, rec), 0);
        return int(dbConnection()
                       .query("SELECT COUNT(*) FROM uuid_track WHERE old_uuid = new_uuid AND new_uuid = '" +
                              rec.sec_uuid + "'")
                       .store()[0][0]);
    };
    // unchanged: stored, no identity change
    answerDialog("2.9 Сигналы", true);
    EXPECT_TRUE(chooseFromContextMenu(*tree, item, treecmd::EditItem));
    EXPECT_EQ(tracked(), 0);
    EXPECT_TRUE(tree->modified);

    TreeItemDialogRequest seen;
    answerDialog("2.11 Сигналы", true, "", &seen);
    EXPECT_TRUE(chooseFromContextMenu(*tree, item, treecmd::EditItem));
    // Mode 2 is the edit request. inUse is set because this section holds questions, and the
    // dialog is handed the old name.
    EXPECT_EQ(seen.mode, 2);
    EXPECT_TRUE(seen.inUse);
    EXPECT_FALSE(seen.tree->childMode);
    EXPECT_EQ(seen.name, QString::fromUtf8("2.9 Сигналы"));
    // The caption keeps the question count after a rename.
    EXPECT_EQ(item->text(0), QString::fromUtf8("2.11 Сигналы    [3]"));
    CRazdelRec rec;
    ASSERT_EQ(loadSectionById(signals_, rec), 0);
    EXPECT_EQ(rec.razdel, utf8ToCp1251("2.11 Сигналы"));
    EXPECT_EQ(rec.numb_vopr, 3);
    EXPECT_EQ(rec.file, "_db");
    EXPECT_EQ(tracked(), 1);

    // a refused store puts the old values back
    loseConnection();
    answerDialog("Другое имя");
    modal::queueAnswer(Answer::button(loadLangString(kTextNotStored), IDOK));
    EXPECT_TRUE(chooseFromContextMenu(*tree, item, treecmd::EditItem));
    EXPECT_EQ(item->text(0), QString::fromUtf8("2.11 Сигналы    [3]"));
    EXPECT_EQ(tree->items().items()[tree->recordIndex(item)].name, utf8ToCp1251("2.11 Сигналы"));
}

TEST_F(SectionTreeTest, NamesAreCheckedAmongTheRightSiblingsWithoutRegardToCase)
{
    auto tree = makeTree();
    tree->setCurrentItem(findItem(*tree, "Глава 10"));
    // Sibling mode compares against Глава 10's siblings, the chapters, ignoring case; Пусто is a
    // child, so it is not found.
    tree->childMode = false;
    EXPECT_TRUE(static_cast<CTreeBase*>(tree.get())->isNameExists(QString::fromUtf8("гЛАВА 2")));
    EXPECT_FALSE(static_cast<CTreeBase*>(tree.get())->isNameExists(QString::fromUtf8("Пусто")));
    // Child mode compares against Глава 10's children instead.
    tree->childMode = true;
    EXPECT_TRUE(static_cast<CTreeBase*>(tree.get())->isNameExists(QString::fromUtf8("ПУСТО")));
    EXPECT_FALSE(static_cast<CTreeBase*>(tree.get())->isNameExists(QString::fromUtf8("Глава 2")));
}

TEST_F(SectionTreeTest, DropMovesTheSubtreeWithItsStoredPlacesAndNeverIntoItself)
{
    instructor(true);
    auto tree = makeTree();
    QTreeWidgetItem* source = findItem(*tree, "Пусто");
    // A drop onto the node's own descendant is refused and leaves the tree unmodified.
    EXPECT_FALSE(tree->dropOn(source, findItem(*tree, "Тоже пусто")));
    EXPECT_FALSE(tree->modified);

    // Пусто goes after 2.9 and 2.10, as a word sorts after numbers, and its child comes with it.
    EXPECT_TRUE(tree->dropOn(source, findItem(*tree, "Глава 2")));
    EXPECT_EQ(captions(tree->invisibleRootItem()),
              QString::fromUtf8("Глава 2    [15]\n  2.9 Сигналы    [3]\n  2.10 Тормоза    [12]\n  Пусто\n"
                                "    Тоже пусто\n"
                                "Глава 10\n"));
    EXPECT_TRUE(tree->modified);
    EXPECT_TRUE(findItem(*tree, "Тоже пусто")->font(0).bold());
    // Item levels run one above the stored tree_lvl: Пусто is level 2 in the tree and 1 in its
    // row, and its child is 3 and 2.
    const int index = tree->items().findById(empty);
    EXPECT_EQ(tree->items().items()[index].parentId, chapter2);
    EXPECT_EQ(tree->items().items()[index].level, 2);
    EXPECT_EQ(tree->items().items()[index + 1].level, 3);
    // the rows follow at once: the moved node's parent and level, and every level below it
    CRazdelRec rec;
    ASSERT_EQ(loadSectionById(empty, rec), 0);
    EXPECT_EQ(rec.id_parent, chapter2);
    EXPECT_EQ(rec.tree_lvl, 1);
    ASSERT_EQ(loadSectionById(emptier, rec), 0);
    EXPECT_EQ(rec.id_parent, empty);
    EXPECT_EQ(rec.tree_lvl, 2);

    // a student cannot drop
    instructor(false);
    // A student's drop is refused even onto a valid target.
    EXPECT_FALSE(tree->dropOn(findItem(*tree, "Пусто"), findItem(*tree, "Глава 10")));
}

// Dragged with the mouse as the instructor does: a question node takes no node (its questions
// would be out of reach once it has a child, as adding inside it is refused), and the cursor
// says so while the drag is over it; a drop elsewhere moves the counts of both chains at once.
TEST_F(SectionTreeTest, ADragOntoAQuestionNodeIsRefusedAndADropMovesTheCountsAtOnce)
{
    instructor(true);
    auto tree = makeTree();
    QWidget* viewport = tree->viewport();
    // Scrolling first keeps the item's rect inside the viewport, so its center is a point the
    // mouse can hit.
    const auto at = [&](const char* name) {
        QTreeWidgetItem* item = findItem(*tree, name);
        EXPECT_NE(item, nullptr) << name;
        tree->scrollToItem(item);
        return tree->visualItemRect(item).center();
    };
    const auto send = [&](QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    // drags source over target step by step; the cursor shown over the target before the release
    const auto drag = [&](const char* source, const char* target) {
        // Pending events are handled first so that item rectangles are up to date before positions
        // are taken.
        QCoreApplication::processEvents();
        const QPoint from = at(source), to = at(target);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Four even steps: from (0, 0) to (0, 40) the moves go to 10, 20, 30 and 40.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
        // The cursor is read before the release, while the drag is still over the target.
        const Qt::CursorShape shown = viewport->cursor().shape();
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        return shown;
    };
    const QString before = captions(tree->invisibleRootItem());

    // The refused drop leaves the captions, the modified flag and the stored row as before, and
    // the cursor goes back to an arrow.
    EXPECT_EQ(drag("Пусто", "2.10 Тормоза"), Qt::ForbiddenCursor);
    EXPECT_EQ(captions(tree->invisibleRootItem()), before);
    EXPECT_FALSE(tree->modified);
    CRazdelRec rec;
    ASSERT_EQ(loadSectionById(empty, rec), 0);
    EXPECT_EQ(rec.id_parent, chapter10) << "the refused move was stored";
    EXPECT_EQ(rec.tree_lvl, 1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    // the menu's rule is the same one
    tree->setCurrentItem(findItem(*tree, "2.10 Тормоза"));
    // The same rule grays AddChild for a question node.
    EXPECT_FALSE(tree->commandEnabled(treecmd::AddChild));

    // a question node into a folder: both chapters' counts follow at once
    EXPECT_NE(drag("2.10 Тормоза", "Пусто"), Qt::ForbiddenCursor);
    EXPECT_EQ(captions(tree->invisibleRootItem()),
              QString::fromUtf8("Глава 2    [3]\n  2.9 Сигналы    [3]\n"
                                "Глава 10    [12]\n  Пусто    [12]\n    2.10 Тормоза    [12]\n    Тоже пусто\n"));
    EXPECT_TRUE(tree->modified);
    ASSERT_EQ(loadSectionById(brakes, rec), 0);
    EXPECT_EQ(rec.id_parent, empty);
    EXPECT_EQ(rec.tree_lvl, 2);
    EXPECT_EQ(rec.numb_vopr, 12);
    // and the counts a fresh fill gives are the same
    auto fresh = makeTree();
    EXPECT_EQ(captions(fresh->invisibleRootItem()), captions(tree->invisibleRootItem()));
}

TEST_F(SectionTreeTest, TheMenuHoldsTheSectionTreesCommandsAndGraysAddingBelowQuestions)
{
    instructor(true);
    // A "NULL" section with 5 questions, and brakes set to 5. Only the "_db" question node grays
    // AddChild; the "NULL" one and the empty folder do not.
    const int withNull = addSection("Раздел NULL", chapter10, 1, 5, "NULL");
    dbConnection().query("UPDATE razdel_rec SET numb_vopr = 5 WHERE id = " + std::to_string(brakes)).execute();
    auto tree = makeTree();
    struct Case {
        const char* name;
        bool addChild;
    } cases[] = {{"2.10 Тормоза", false}, {"Раздел NULL", true}, {"Пусто", true}};
    for (const Case& c : cases) {
        tree->setCurrentItem(findItem(*tree, c.name));
        std::unique_ptr<QMenu> menu(tree->buildContextMenu(nullptr));
        ASSERT_TRUE(menu);
        std::map<int, bool> enabled;
        // Separators carry no command, so they are skipped; the remaining actions are keyed by the
        // command id in their data.
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                enabled[a->data().toInt()] = a->isEnabled();
        EXPECT_EQ(enabled.count(32855) + enabled.count(32872), 0u);
        EXPECT_EQ(enabled.size(), 8u);
        EXPECT_EQ(enabled[treecmd::AddChild], c.addChild) << c.name;
        EXPECT_TRUE(enabled[treecmd::AddSibling]);
        EXPECT_TRUE(enabled[treecmd::Print]);
    }
    (void)withNull;
    // Without the menu flag no menu is built.
    tree->setMenuFlag(false);
    EXPECT_EQ(tree->buildContextMenu(nullptr), nullptr);
}

TEST_F(SectionTreeTest, ClicksOnCheckBoxesInSingleLeafModeLeaveOneLeafMarked)
{
    auto tree = makeTree(true, false);
    // Mode 1 keeps at most one leaf checked; applying 0 starts with no checks.
    tree->mode = 1;
    tree->applyCheckedSections(0);  // a speciality without sections: nothing checked
    tree->refreshTree();
    tree->expandAll();
    auto clickBox = [&](QTreeWidgetItem* item) {
        const QRect r = tree->visualItemRect(item);
        // the check box stands first in the item's cell
        for (int x = r.left(); x < r.left() + 40; ++x) {
            const QPoint p(x, r.center().y());
            sendMouse(tree->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
            sendMouse(tree->viewport(), QEvent::MouseButtonRelease, p, Qt::NoButton);
            if (tree->lastClickToggled())
                return;
        }
        FAIL() << "no check box hit";
    };
    QTreeWidgetItem* leaf = findItem(*tree, "2.9 Сигналы");
    clickBox(leaf);
    EXPECT_EQ(leaf->checkState(0), Qt::Checked);
    // The parent shows a partial check, the other leaf stays at 0, and the click also makes the
    // leaf current.
    EXPECT_EQ(findItem(*tree, "Глава 2")->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(CTreeCtrlBase::shownState(findItem(*tree, "2.10 Тормоза")), 0);
    EXPECT_TRUE(tree->checksChanged);
    EXPECT_EQ(tree->currentItem(), leaf);

    // Checking a second leaf unchecks the first.
    clickBox(findItem(*tree, "2.10 Тормоза"));
    EXPECT_EQ(leaf->checkState(0), Qt::Unchecked);
    EXPECT_EQ(findItem(*tree, "2.10 Тормоза")->checkState(0), Qt::Checked);

    // a section with children only clears
    clickBox(findItem(*tree, "Глава 10"));
    for (const CTreeItem& r : tree->items().items())
        EXPECT_EQ(r.checkState, 0) << r.id;
}

TEST_F(SectionTreeTest, SaveWithoutANameAsksForOneAndAFailedSaveStaysModified)
{
    instructor(true);
    QTemporaryDir dir;
    auto tree = makeTree();
    tree->modified = true;
    const QString path = dir.filePath("bank.tre");
    // With no file name set, saving opens a file dialog, answered here with the path.
    modal::queueAnswer(Answer::action("file", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectFile(path);
        d.accept();
    }));
    tree->runCommand(treecmd::SaveTree);
    EXPECT_EQ(tree->fileName, path);
    EXPECT_FALSE(tree->modified);
    CTreeFile back;
    // The file read back matches the tree's own serialization.
    ASSERT_TRUE(back.load(path.toStdString()));
    EXPECT_EQ(back.serialize(), tree->items().serialize());

    tree->modified = true;
    // The directory is missing, so saving fails; the error message is answered, and the tree stays
    // modified.
    tree->fileName = dir.filePath("missing/bank.tre");
    modal::queueAnswer(Answer::button("missing", IDOK));
    tree->runCommand(treecmd::SaveTree);
    EXPECT_TRUE(tree->modified);
}

TEST_F(SectionTreeTest, FindSelectsEachMatchInTurn)
{
    auto tree = makeTree();
    tree->runCommand(treecmd::Find);
    CFindDialog* find = tree->findDialog();
    ASSERT_NE(find, nullptr);
    find->findChild<QLineEdit*>(QStringLiteral("c1152"))->setText(QString::fromUtf8("пусто"));
    // The search ignores case, so "пусто" finds "Пусто" first, then "Тоже пусто".
    emit find->findNext();
    EXPECT_EQ(tree->currentItem(), findItem(*tree, "Пусто"));
    emit find->findNext();
    EXPECT_EQ(tree->currentItem(), findItem(*tree, "Тоже пусто"));
    // With whole word on, both items still match; two more steps, one wrapping past the last
    // match, end on "Пусто" again.
    find->findChild<QCheckBox*>(QStringLiteral("c1040"))->setChecked(true);  // whole word
    emit find->findNext();  // past the last match: the walk starts again
    emit find->findNext();
    EXPECT_EQ(tree->currentItem(), findItem(*tree, "Пусто"));
    find->close();
}

}  // namespace
