/*
 * Tests for the speciality property dialog, the add-speciality dialog and the speciality tree
 * dialog, run against the test database. The fixture stores a folder holding one leaf, a second
 * top-level leaf, and a chapter with two sections, and links only the first leaf to the brakes
 * section. Each test opens a dialog and fills the name edits by control id. It queues one answer
 * per message box the action should raise and then checks the dialog result. It also checks what
 * findSpecialityByKod and the section list read back. queuedAnswers() returning 0 shows that every
 * expected box appeared, and tests that change a row reset it through SQL so the next case starts
 * again from L1 / Leaf one.
 */
#include "SpecFixture.h"

#include "shell/ComboBox.h"
#include "platform/qt/TextCodec.h"
#include "support_qt/TypedEntry.h"

#include <QAbstractButton>

#include <algorithm>

using modal::Answer;

namespace {

class SpecDialogsTest : public SpecTest {
protected:
    // Folder { Leaf one }, Leaf two; Глава 1 { 1.1 Тормоза (2), 1.2 Сигналы (3) }; leaf one lists
    // the brakes.
    void SetUp() override
    {
        SpecTest::SetUp();
        folder = addSpec("F", "Folder");
        leaf1 = addSpec("L1", "Leaf one", int(folder));
        leaf2 = addSpec("L2", "Leaf two");
        chapter = addSection("Глава 1", -1, 0);
        brakes = addSection("1.1 Тормоза", chapter, 1, 2, "_db");
        signals_ = addSection("1.2 Сигналы", chapter, 1, 3, "_db");
        // Only leaf1 starts with a section list, so a list that was copied or replaced can be told
        // apart from this starting one.
        ASSERT_EQ(saveSpecialitySections(int(leaf1), {brakes}), 0);
    }

    static std::vector<int> sectionsOf(unsigned kod)
    {
        std::vector<int> ids;
        EXPECT_EQ(loadSpecialitySectionIds(int(kod), ids), 0);
        // The ids are sorted, so the comparisons do not depend on the order the database returns
        // them in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The dialog's result after OK: 0 while it stays open.
    static int pressOk(CDialogBase& d)
    {
        click(d, 1);
        return d.result();
    }

    unsigned folder = 0, leaf1 = 0, leaf2 = 0;
    // The trailing underscore keeps the member name clear of Qt's signals keyword macro.
    int chapter = 0, brakes = 0, signals_ = 0;
};

TEST_F(SpecDialogsTest, PropertiesOkChecksTheNamesInTurn)
{
    // s and f are typed into the short-name (1004) and full-name (1005) edits of a dialog holding
    // L1 / Leaf one. For example, "LEAF TWO" clashes with leaf2's "Leaf two" and is refused with
    // box 169, while "LEAF ONE" matches the leaf's own name and gives IDOK. The full-name
    // comparison therefore ignores case but skips the speciality itself.
    const struct {
        const char* what;
        const char* s;
        const char* f;
        int box;  // the text shown, 0 for none
        int result;
    } cases[] = {
        {"both empty", "", "", 179, 0},
        {"nothing changed", "L1", "Leaf one", 0, IDCANCEL},
        {"another's full name", "L1", "LEAF TWO", 169, 0},
        {"full name empty", "L1", "", 333, 0},
        {"short name empty", "", "Leaf one", 148, 0},
        {"another's short name", "L2", "Leaf new", 334, 0},
        {"another's short name in other case", "l2", "Leaf new", 334, 0},
        {"a case change of its own full name", "L1", "LEAF ONE", 0, IDOK},
        {"only the full name", "L1", "Leaf new", 0, IDOK},
        {"only the short name", "L9", "Leaf one", 0, IDOK},
    };
    for (const auto& c : cases) {
        // A fresh tree and dialog are built for each case, so a rename accepted in one case does
        // not reach the records of the next.
        CTreeCtrlSpec tree;
        tree.init();
        QTreeWidgetItem* item = tree.itemsByKod.at(leaf1);
        CPropertSpec d(tree.recordsByItem, item, &tree);
        // The names are set before initDialog, and after an accepted OK the test expects
        // d.shortName to hold the typed value.
        d.shortName = QStringLiteral("L1");
        d.fullName = QStringLiteral("Leaf one");
        d.initDialog();
        fill(d, 1004, c.s);
        fill(d, 1005, c.f);
        if (c.box)
            modal::queueAnswer(Answer::button(text(c.box), IDOK));
        EXPECT_EQ(pressOk(d), c.result) << c.what;
        EXPECT_EQ(modal::queuedAnswers(), 0) << c.what;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what << ": the wait cursor ended";
        // Leftover answers are cleared so that a case whose box never appeared cannot feed its
        // answer to the next case.
        modal::takeUnusedAnswers();
        const CSpecRec& r = tree.recordsByItem.at(item);
        // Only IDOK changes the tree's record; a refusal or IDCANCEL leaves L1 / Leaf one.
        if (c.result == IDOK) {
            EXPECT_EQ(r.speciality, c.s) << c.what;
            EXPECT_EQ(r.spec_fullname, c.f) << c.what;
            EXPECT_EQ(d.shortName, QString::fromUtf8(c.s)) << c.what;
        } else {
            EXPECT_EQ(r.speciality, "L1") << c.what;
            EXPECT_EQ(r.spec_fullname, "Leaf one") << c.what;
        }
    }
    // the editors hold no more than the columns' widths
    CTreeCtrlSpec tree;
    tree.init();
    CPropertSpec d(tree.recordsByItem, tree.itemsByKod.at(leaf1), &tree);
    d.initDialog();
    EXPECT_EQ(d.control<QLineEdit>(1004)->maxLength(), 50);
    EXPECT_EQ(d.control<QLineEdit>(1005)->maxLength(), 80);
}

class AddSpecialityTest : public SpecDialogsTest {
protected:
    std::unique_ptr<CAddSpeciality> open(unsigned kod)
    {
        // The dialog shows the speciality opened just before it is built; the first check in the
        // loop, that edit 1004 reads L1, depends on this.
        EXPECT_EQ(CInstructor::getInstance().openSpeciality(int(kod)), 0);
        auto d = std::make_unique<CAddSpeciality>();
        d->initDialog();
        return d;
    }
};

TEST_F(AddSpecialityTest, OkStoresTheNamesAndSectionsWhereTheShortNameSays)
{
    // Box pairs are queued in the order listed, and checkAll clicks 1015 so every section is
    // checked. For example, "f" matches the folder's short name in another case and is refused
    // with box 334, while "l1" is leaf1's own name and is stored without any box.
    const struct {
        const char* what;
        const char* s;
        const char* f;
        std::vector<std::pair<int, int>> boxes;  // text, button
        bool checkAll;
        int result;
    } cases[] = {
        {"a name empty", "", "Leaf one", {{362, IDOK}}, false, 0},
        {"a folder's short name", "f", "Leaf one", {{334, IDOK}}, false, 0},
        {"its own short name: stored unasked", "L1", "Leaf one X", {}, true, IDOK},
        {"its own short name in another case", "l1", "Leaf one X", {}, false, IDOK},
        {"a new short name", "L1new", "Leaf one new", {}, false, IDOK},
    };
    for (const auto& c : cases) {
        {
            auto d = open(leaf1);
            EXPECT_EQ(d->control<QLineEdit>(1004)->text(), QStringLiteral("L1")) << c.what;
            fill(*d, 1004, c.s);
            fill(*d, 1005, c.f);
            if (c.checkAll)
                click(*d, 1015);
            for (const auto& [box, button] : c.boxes)
                modal::queueAnswer(Answer::button(text(box), button));
            EXPECT_EQ(pressOk(*d), c.result) << c.what;
            EXPECT_EQ(modal::queuedAnswers(), 0) << c.what;
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what << ": the wait cursor ended";
            if (c.result == 0) {
                // A refused OK leaves the typed short name in the edit instead of restoring the
                // stored one.
                EXPECT_EQ(d->control<QLineEdit>(1004)->text(), QString::fromUtf8(c.s)) << c.what;
            }
        }
        const CSpecRec r = stored(leaf1);
        if (c.result == IDOK) {
            EXPECT_EQ(r.speciality, c.s) << c.what;
            EXPECT_EQ(r.spec_fullname, c.f) << c.what;
        }
        EXPECT_EQ(r.parent_id, int(folder)) << c.what << ": the parent stays";
        const std::vector<int> sections =
            c.checkAll ? std::vector<int>{brakes, signals_} : std::vector<int>{brakes};
        EXPECT_EQ(sectionsOf(leaf1), sections) << c.what;
        // no speciality stays open
        CSpecRec left;
        CInstructor::getInstance().getSpecialityInfo(left);
        EXPECT_NE(left.kod, leaf1) << c.what;
        // Names and section list go back to L1 / Leaf one with brakes only, written straight
        // through SQL, so every case starts from the same row.
        dbConnection().query("UPDATE spec_rec SET speciality = 'L1', spec_fullname = 'Leaf one' WHERE kod = " +
                             std::to_string(leaf1)).execute();
        ASSERT_EQ(saveSpecialitySections(int(leaf1), {brakes}), 0);
    }
}

// Both names are stored as typed or pasted, or refused with a message; nothing is cut.
TEST_F(AddSpecialityTest, TheNamesAreStoredAsEnteredOrRefusedWithAMessage)
{
    const struct {
        int id, width;
        const char* other;  // the other name, new
        int otherId;
    } entries[] = {{1004, 50, "Full new", 1005}, {1005, 80, "Lnew", 1004}};
    for (const auto& e : entries) {
        for (const vez::test::TypedCase& c : vez::test::typedCases(e.width, true, QStringLiteral("K"))) {
            SCOPED_TRACE(std::to_string(e.id) + ": " + c.what);
            // When the case is refused on store, OK must keep the dialog open (result 0) and the
            // stored name stays the seed; otherwise the stored text must equal c.stored exactly.
            const bool refusedOnOk = vez::test::refusedOnStore(c);
            {
                auto d = open(leaf1);
                fill(*d, e.otherId, e.other);
                auto* edit = d->control<QLineEdit>(e.id);
                edit->setText(QStringLiteral("K"));
                // enterCase is given the caption of whichever edit is under test, chosen by
                // comparing e.id with 1004.
                vez::test::enterCase(edit, c, e.id == 1004 ? QStringLiteral("Краткое название") : QStringLiteral("Полное название"));
                EXPECT_EQ(pressOk(*d), refusedOnOk ? 0 : IDOK);
                EXPECT_EQ(modal::queuedAnswers(), 0);
            }
            const CSpecRec r = stored(leaf1);
            EXPECT_EQ(toQString(e.id == 1004 ? r.speciality : r.spec_fullname),
                      refusedOnOk ? QString::fromUtf8(e.id == 1004 ? "L1" : "Leaf one") : c.stored);
            dbConnection().query("UPDATE spec_rec SET speciality = 'L1', spec_fullname = 'Leaf one' WHERE kod = " +
                                 std::to_string(leaf1)).execute();
        }
    }
}

TEST_F(AddSpecialityTest, AnotherLeafsShortNameTakesTheNamesAndSections)
{
    {
        auto d = open(leaf1);
        // "l2" is leaf2's short name in another case. Yes to box 363 moves the save onto leaf2:
        // leaf2 gets the typed names and every section, and its parent stays 0. leaf1 keeps L1 and
        // brakes.
        fill(*d, 1004, "l2");
        fill(*d, 1005, "Taken over");
        click(*d, 1015);
        modal::queueAnswer(Answer::button(text(363), IDYES));
        EXPECT_EQ(pressOk(*d), IDOK);
        EXPECT_EQ(d->speciality.kod, leaf2);
    }
    EXPECT_EQ(shortOf(leaf2), "l2");
    EXPECT_EQ(fullOf(leaf2), "Taken over");
    EXPECT_EQ(stored(leaf2).parent_id, 0);
    EXPECT_EQ(sectionsOf(leaf2), (std::vector<int>{brakes, signals_}));
    EXPECT_EQ(shortOf(leaf1), "L1");
    EXPECT_EQ(sectionsOf(leaf1), (std::vector<int>{brakes}));
}

// Kept unchanged, a short name that another leaf shares asks about that leaf alone, not about the
// speciality being edited.
TEST_F(AddSpecialityTest, AShortNameSharedWithAnotherLeafAsksAboutThatLeafOnly)
{
    const unsigned dup1 = addSpec("DUP", "Dup one");
    const unsigned dup2 = addSpec("DUP", "Dup two");
    // Both leaves have the short name DUP. Editing only dup1's full name asks box 363 about dup2,
    // and No keeps the dialog open and stores nothing. A second OK answered Yes writes into dup2.
    auto d = open(dup1);
    fill(*d, 1005, "Dup one new");
    modal::queueAnswer(Answer::button(text(363), IDNO));
    EXPECT_EQ(pressOk(*d), 0) << "asked once, about the other leaf";
    EXPECT_EQ(fullOf(dup1), "Dup one");

    modal::queueAnswer(Answer::button(text(363), IDYES));
    EXPECT_EQ(pressOk(*d), IDOK);
    EXPECT_EQ(d->speciality.kod, dup2);
    EXPECT_EQ(fullOf(dup2), "Dup one new");
    EXPECT_EQ(fullOf(dup1), "Dup one");
}

TEST_F(AddSpecialityTest, ARefusedUpdateKeepsTheDialogAndTheSections)
{
    // The fixture's trigger is in place for leaf1, and TearDown drops it. The update must raise
    // kTextSpecNotSaved and keep the typed name in the dialog. Neither the stored short name nor
    // the section list may change, even though every section was checked.
    refuseUpdateOf(leaf1);
    auto d = open(leaf1);
    fill(*d, 1004, "L1new");
    click(*d, 1015);
    modal::queueAnswer(Answer::button(text(kTextSpecNotSaved), IDOK));
    {
        vez::test::CerrCapture err;
        EXPECT_EQ(pressOk(*d), 0);
    }
    EXPECT_EQ(d->control<QLineEdit>(1004)->text(), QStringLiteral("L1new"));
    EXPECT_EQ(shortOf(leaf1), "L1");
    EXPECT_EQ(sectionsOf(leaf1), (std::vector<int>{brakes}));
}

TEST_F(AddSpecialityTest, EverySectionUncheckedLeavesAnEmptyList)
{
    auto d = open(leaf1);
    // After control 1195 is clicked, OK must store an empty section list and write no error lines.
    click(*d, 1195);
    vez::test::CerrCapture err;
    EXPECT_EQ(pressOk(*d), IDOK);
    EXPECT_TRUE(sectionsOf(leaf1).empty());
    EXPECT_EQ(err.errorLines(), 0) << err.text();
}

TEST_F(AddSpecialityTest, TheComboCopiesOnlyTheUsersChoiceByItsPosition)
{
    // two leaves of one short name with different sections
    const unsigned dup1 = addSpec("DUP", "Dup one");
    const unsigned dup2 = addSpec("DUP", "Dup two");
    ASSERT_EQ(saveSpecialitySections(int(dup1), {signals_}), 0);
    ASSERT_EQ(saveSpecialitySections(int(dup2), {brakes, signals_}), 0);
    auto d = open(leaf2);  // lists nothing
    mfcx::ComboBox* combo = d->copyCombo();
    ASSERT_NE(combo, nullptr);
    // The combo starts with no selection and filling the tree checks nothing, so any checks seen
    // later can come only from activated.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->count(), int(d->specialities.size()));
    CTreeCtrlListQuest* tree = d->sectionTree();
    EXPECT_FALSE(tree->checksChanged);
    EXPECT_EQ(tree->items().items()[tree->items().findById(brakes)].checkState, 0) << "filling checks nothing";

    // dup2 is found by its position in d->specialities, because both entries carry the same short
    // name and text cannot tell them apart.
    int second = -1;
    for (int i = 0; i < int(d->specialities.size()); ++i)
        if (d->specialities[i].kod == dup2)
            second = i;
    ASSERT_GE(second, 0);
    // activated is the signal Qt sends for a user's choice. It copies dup2's two sections, both at
    // check state 2 (Qt::Checked), while specialityId and the short-name edit stay those of leaf2.
    emit combo->activated(second);
    EXPECT_TRUE(tree->checksChanged);
    EXPECT_EQ(tree->items().items()[tree->items().findById(brakes)].checkState, 2);
    EXPECT_EQ(tree->items().items()[tree->items().findById(signals_)].checkState, 2);
    EXPECT_EQ(tree->specialityId(), int(leaf2)) << "the open speciality's tickets still guard";
    EXPECT_EQ(d->control<QLineEdit>(1004)->text(), QStringLiteral("L2"));
}

class SpecialityDlgTest : public SpecDialogsTest {
protected:
    void SetUp() override
    {
        SpecDialogsTest::SetUp();
        // A leaf with an empty short name, for which Open must stay disabled.
        empty = addSpec("", "No short name");
        dlg = std::make_unique<CSpecialityDlg>();
        dlg->initDialog();
        // Resizing, showing and expanding give every item a real visual rect, which centre() and
        // the mouse helpers need.
        dlg->resize(460, 440);
        dlg->show();
        tree().expandAll();
    }
    void TearDown() override
    {
        if (dlg && tree().modified)
            tree().modified = false;
        dlg.reset();
        SpecDialogsTest::TearDown();
    }
    CTreeCtrlSpec& tree() { return *dlg->tree(); }
    QTreeWidgetItem* item(unsigned kod) { return tree().itemsByKod.at(kod); }
    bool openEnabled() { return dlg->control<QAbstractButton>(1015)->isEnabled(); }
    QPoint centre(unsigned kod) { return tree().visualItemRect(item(kod)).center(); }

    void doubleClick(unsigned kod)
    {
        const QPoint p = centre(kod);
        // The double click is sent as one MouseButtonDblClick event at the item's centre, with the
        // global position mapped from the viewport.
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), tree().viewport()->mapToGlobal(QPointF(p)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree().viewport(), &e);
    }
    void drag(unsigned from, unsigned to)
    {
        sendMouse(tree().viewport(), QEvent::MouseButtonPress, centre(from), Qt::LeftButton);
        // The move of 20 pixels down from the press is beyond Qt's default drag start distance, so
        // the view starts a drag before the move onto the target.
        sendMouse(tree().viewport(), QEvent::MouseMove, centre(from) + QPoint(0, 20), Qt::LeftButton);
        sendMouse(tree().viewport(), QEvent::MouseMove, centre(to), Qt::LeftButton);
        sendMouse(tree().viewport(), QEvent::MouseButtonRelease, centre(to), Qt::NoButton);
    }

    unsigned empty = 0;
    std::unique_ptr<CSpecialityDlg> dlg;
};

TEST_F(SpecialityDlgTest, OpenIsForALeafWithAShortNameAndADoubleClickOpensByKind)
{
    // At opening, the first top-level item, the folder, is current. Open (1015) is enabled only
    // for leaf1 here, and edit 1189 shows the current leaf's short name.
    EXPECT_EQ(tree().currentItem(), item(folder)) << "the first top-level item";
    EXPECT_FALSE(openEnabled());
    tree().setCurrentItem(item(leaf1));
    EXPECT_TRUE(openEnabled());
    EXPECT_EQ(dlg->control<QLineEdit>(1189)->text(), QStringLiteral("L1"));
    tree().setCurrentItem(item(empty));
    EXPECT_FALSE(openEnabled());

    // Double-clicking the folder must raise the dialog matched by "107" (answered Cancel), and a
    // leaf the one matched by "150", whose short-name edit reads L2.
    modal::queueAnswer(Answer::result(QStringLiteral("107"), IDCANCEL));
    doubleClick(folder);
    modal::queueAnswer(Answer::action(QStringLiteral("150"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("c1004"))->text(), QStringLiteral("L2"));
        d.done(IDCANCEL);
    }));
    doubleClick(leaf2);
    EXPECT_EQ(modal::queuedAnswers(), 0);

    // a leaf gone from the database behind the tree: a message, no editor
    dbConnection().query("DELETE FROM spec_rec WHERE kod = " + std::to_string(leaf2)).execute();
    // Once leaf2's row is deleted behind the tree, the same double click must show
    // kTextSpecNotOpened instead of an editor.
    modal::queueAnswer(Answer::button(text(kTextSpecNotOpened), IDOK));
    doubleClick(leaf2);

    // the find key and button open the tree's search
    EXPECT_TRUE(dlg->runCommand(32910));
    EXPECT_NE(tree().findDialog(), nullptr);
}

TEST_F(SpecialityDlgTest, NamesFromTheEditorSurviveTheNextTreeSave)
{
    tree().setCurrentItem(item(leaf1));
    // The editor renames leaf1 and presses OK, and the tree caption and edit 1189 must follow.
    modal::queueAnswer(Answer::action(QStringLiteral("150"), [](QDialog& d) {
        fill(d, 1004, "L1x");
        fill(d, 1005, "Leaf renamed");
        click(d, 1);
    }));
    dlg->openSelected();
    EXPECT_EQ(item(leaf1)->text(0), QStringLiteral("Leaf renamed"));
    EXPECT_EQ(dlg->control<QLineEdit>(1189)->text(), QStringLiteral("L1x"));

    tree().setCurrentItem(item(leaf2));
    // Deleting leaf2, answered Yes to box 351, is expected to store the tree. leaf1 must keep the
    // editor's names and its folder parent rather than names the tree held before the edit.
    modal::queueAnswer(Answer::button(text(351), IDYES));
    tree().OnDelete();
    EXPECT_EQ(shortOf(leaf1), "L1x");
    EXPECT_EQ(fullOf(leaf1), "Leaf renamed");
    EXPECT_EQ(stored(leaf1).parent_id, int(folder));
}

TEST_F(SpecialityDlgTest, ADragMovesTheSpecialityAndClosingAsksToSaveIt)
{
    // instructor(true) lets the drag move items; WithoutTheInstructorNothingIsDragged shows that
    // the same drag does nothing without it.
    instructor(true);
    drag(leaf1, leaf2);
    EXPECT_TRUE(tree().modified);
    EXPECT_EQ(item(leaf1)->parent(), item(leaf2));
    // Closing with OK asks box 373; Yes must store leaf2 as leaf1's new parent and close the
    // dialog.
    modal::queueAnswer(Answer::button(text(373), IDYES));
    dlg->done(IDOK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(stored(leaf1).parent_id, int(leaf2));
}

TEST_F(SpecialityDlgTest, AFailedSaveOnClosingKeepsTheDialogOpen)
{
    instructor(true);
    drag(leaf2, folder);
    // The trigger makes storing leaf2's move fail. Yes to 373 is followed by the
    // kTextSpecTreeNotSaved box, and the dialog stays open with the tree still modified.
    refuseUpdateOf(leaf2);
    modal::queueAnswer(Answer::button(text(373), IDYES));
    modal::queueAnswer(Answer::button(text(kTextSpecTreeNotSaved), IDOK));
    {
        vez::test::CerrCapture err;
        dlg->done(IDOK);
    }
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(tree().modified);
    // Esc closes as well; No leaves the database as it was
    modal::queueAnswer(Answer::button(text(373), IDNO));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc sent to the tree closes the dialog too, and No to box 373 keeps leaf2's stored parent at
    // 0.
    QApplication::sendEvent(&tree(), &esc);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(stored(leaf2).parent_id, 0);
}

TEST_F(SpecialityDlgTest, WithoutTheInstructorNothingIsDragged)
{
    drag(leaf1, leaf2);
    EXPECT_FALSE(tree().modified);
    EXPECT_EQ(item(leaf1)->parent(), item(folder));
}

}  // namespace

namespace {

TEST_F(SpecialityDlgTest, RenameInPlaceOnF2ChangesTheRecordUnlessCancelled)
{
    auto editor = [&] {
        // F2 on leaf2 starts an in-place edit, and the only visible QLineEdit in the viewport is
        // taken as its editor.
        tree().setCurrentItem(item(leaf2));
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&tree(), &f2);
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : tree().viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                edit = e;  // an ended editor stays hidden until the loop deletes it
        EXPECT_NE(edit, nullptr);
        return edit;
    };
    QLineEdit* edit = editor();
    ASSERT_NE(edit, nullptr);
    // The in-place editor has the same 80-character limit as the full-name edit of the property
    // dialog.
    EXPECT_EQ(edit->maxLength(), 80);
    edit->setText(QStringLiteral("Cancelled"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc cancels the edit: the record and the modified flag stay as they were.
    QApplication::sendEvent(edit, &esc);
    EXPECT_FALSE(tree().modified);
    EXPECT_EQ(tree().recordsByItem.at(item(leaf2)).spec_fullname, "Leaf two");
    EXPECT_TRUE(dlg->isVisible()) << "Esc in the editor ends only the edit";

    edit = editor();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("Renamed"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    // Enter commits the edit into the tree's record and caption only, and sets modified.
    QApplication::processEvents();  // the editor commits on its next turn
    EXPECT_TRUE(tree().modified);
    EXPECT_EQ(tree().recordsByItem.at(item(leaf2)).spec_fullname, "Renamed");
    EXPECT_EQ(item(leaf2)->text(0), QStringLiteral("Renamed"));
    EXPECT_EQ(fullOf(leaf2), "Leaf two") << "stored only by a save";

    // what 1251 lacks is named in a box and the name stays
    edit = editor();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // "Bērziņš" contains letters that cp1251 lacks. The commit must raise a box naming them,
    // matched by its text, and the record keeps "Renamed".
    vez::test::typeText(edit, QString::fromUtf8(u8"Bērziņš"));
    modal::queueAnswer(Answer::button(QString::fromUtf8(u8"\"ē\", \"ņ\", \"š\""), IDOK));
    QApplication::sendEvent(edit, &enter);
    // A second event-loop turn runs before the checks, so that the box raised after the deferred
    // commit has been handled.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(tree().recordsByItem.at(item(leaf2)).spec_fullname, "Renamed");
}

}  // namespace

// Another workstation changes the speciality's question list while its properties are open here:
// OK replaces the list only when the user says so; No stores nothing and keeps the window open.
TEST_F(AddSpecialityTest, AQuestionListChangedOnAnotherWorkstationIsReplacedOnlyWhenAsked)
{
    auto d = open(leaf1);
    click(*d, 1015);  // every section
    {
        // A second connection stands in for another workstation and replaces leaf1's list with
        // signals only after this dialog has opened.
        auto other = vez::test::TestServer::instance().secondConnection();
        other->query("DELETE FROM listquest_rec WHERE kod_spec = " + std::to_string(leaf1)).execute();
        other->query("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(leaf1) + ", " +
                     std::to_string(signals_) + ")").execute();
    }
    const QString asked = formatLangText(text(2923), QStringLiteral("L1"));
    // The question box is matched by text 2923 formatted with the short name L1. No must keep the
    // dialog open and the other workstation's list. The following Yes stores this window's full
    // list.
    modal::queueAnswer(Answer::button(asked, IDNO));
    EXPECT_EQ(pressOk(*d), 0);
    EXPECT_EQ(modal::queuedAnswers(), 0) << "nothing was asked";
    modal::takeUnusedAnswers();
    EXPECT_EQ(sectionsOf(leaf1), std::vector<int>{signals_}) << "the other workstation's list";

    modal::queueAnswer(Answer::button(asked, IDYES));
    EXPECT_EQ(pressOk(*d), IDOK);
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(sectionsOf(leaf1), (std::vector<int>{brakes, signals_}));
}

// Yes replaces the list only as it was when the box was shown: another workstation storing it
// again while the box is open is asked about again, and No keeps what that one stored.
TEST_F(AddSpecialityTest, YesReplacesOnlyTheListTheBoxWasAbout)
{
    auto d = open(leaf1);
    click(*d, 1015);  // every section
    // The lambda rewrites leaf1's list through the second connection: it deletes all rows and
    // inserts one per section given.
    const auto storeElsewhere = [this](std::vector<int> sections) {
        auto other = vez::test::TestServer::instance().secondConnection();
        other->query("DELETE FROM listquest_rec WHERE kod_spec = " + std::to_string(leaf1)).execute();
        for (int section : sections)
            other->query("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(leaf1) + ", " +
                         std::to_string(section) + ")").execute();
    };
    const QString asked = formatLangText(text(2923), QStringLiteral("L1"));
    storeElsewhere({signals_});
    // While the box is open, the other workstation stores an empty list before Yes is pressed. Yes
    // then no longer matches the list the box was about, so a second box comes up; No there keeps
    // the empty list.
    modal::queueAnswer(Answer::action(asked, [&](QDialog& box) {
        storeElsewhere({});
        box.done(IDYES);
    }));
    modal::queueAnswer(Answer::button(asked, IDNO));
    EXPECT_EQ(pressOk(*d), 0);
    EXPECT_EQ(modal::queuedAnswers(), 0) << "not asked again";
    modal::takeUnusedAnswers();
    EXPECT_EQ(sectionsOf(leaf1), std::vector<int>{}) << "the list stored while the box was open";

    // asked again, Yes with nothing stored meanwhile stores this window's list
    modal::queueAnswer(Answer::action(asked, [&](QDialog& box) {
        // This round's box stores signals before Yes. The question is asked again, and a second
        // Yes with nothing changed meanwhile stores brakes and signals.
        storeElsewhere({signals_});
        box.done(IDYES);
    }));
    modal::queueAnswer(Answer::button(asked, IDYES));
    EXPECT_EQ(pressOk(*d), IDOK);
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(sectionsOf(leaf1), (std::vector<int>{brakes, signals_}));
}
