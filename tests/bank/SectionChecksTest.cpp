/*
 * Checks the check-box section trees against the test server: how a speciality's stored section
 * list turns into check marks, and how user clicks turn back into saved rows. The fixture builds
 * two chapters holding three question sections, and stores speciality 7's list as the brakes and
 * the doors. specialityTree fills a tree from all sections and applies that list. addTicket and
 * clickBox add ticket rows and make real mouse clicks. Each test then compares item check states,
 * or the ids read back from the database, with the expected ones.
 */
#include "SectionDbFixture.h"

#include "bank/TreeTexts.h"
#include "data/Speciality.h"
#include "shell/LangLibrary.h"

#include <QKeyEvent>

#include <algorithm>
#include <memory>

using modal::Answer;

namespace {

// Глава 2 { 2.10 Тормоза (2), 2.9 Сигналы (3) }, Глава 10 { 10.1 Двери (4) }; speciality 7 lists
// the brakes and the doors.
class SectionChecksTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        SectionDbTest::SetUp();
        // Chapters are top-level nodes with parent -1 and level 0. Each leaf gets its chapter as
        // parent, level 1, a question count and the "_db" file.
        chapter2 = addSection("Глава 2", -1, 0);
        brakes = addSection("2.10 Тормоза", chapter2, 1, 2, "_db");
        signals_ = addSection("2.9 Сигналы", chapter2, 1, 3, "_db");
        chapter10 = addSection("Глава 10", -1, 0);
        doors = addSection("10.1 Двери", chapter10, 1, 4, "_db");
        // The speciality lists only the brakes and the doors, so the signals leaf starts unchecked
        // beside a checked sibling.
        ASSERT_EQ(saveSpecialitySections(kSpeciality, {brakes, doors}), 0);
    }

    std::unique_ptr<CTreeCtrlBase> specialityTree(bool listQuest = true)
    {
        // With listQuest false the plain tree is used; the dialog test passes the default to get
        // the CTreeCtrlListQuest.
        std::unique_ptr<CTreeCtrlBase> tree(listQuest ? new CTreeCtrlListQuest : new CTreeCtrlBase);
        // Check boxes and mode are set before the image lists and the fill. The speciality's
        // checks are applied only once the items exist.
        tree->checkBoxes = true;
        tree->mode = 2;
        tree->initImageLists();
        tree->fillFromSections(allSections());
        tree->applyCheckedSections(kSpeciality);
        tree->refreshTree();
        // The tree is expanded, sized and shown so that visualItemRect returns on-screen
        // rectangles for clickBox to hit.
        tree->expandAll();
        tree->resize(400, 300);
        tree->show();
        return tree;
    }

    // A ticket of the speciality with its rows (section id, selector); its id.
    int addTicket(std::initializer_list<std::pair<int, const char*>> rows, int speciality = kSpeciality)
    {
        dbConnection()
            .query("INSERT INTO bilet_rec (card_name, spec_id, count_vopr) VALUES ('t', " +
                   std::to_string(speciality) + ", 5)")
            .execute();
        // The new ticket's id is taken as MAX(id). This relies on the fixture's SetUp having
        // emptied bilet_rec and on this test being the only writer.
        const int ticket = int(dbConnection().query("SELECT MAX(id) FROM bilet_rec").store()[0][0]);
        for (const auto& [section, selector] : rows)
            dbConnection()
                .query("INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES ('" + std::string(selector) +
                       "', " + std::to_string(ticket) + ", " + std::to_string(section) + ")")
                .execute();
        return ticket;
    }

    // Clicks the item's check box as the user does.
    static void clickBox(CTreeCtrlBase& tree, QTreeWidgetItem* item)
    {
        const QRect r = tree.visualItemRect(item);
        // The cell is probed pixel by pixel across its first 40 pixels along the vertical centre,
        // until a click lands on the box.
        for (int x = r.left(); x < r.left() + 40; ++x) {
            const QPoint p(x, r.center().y());
            const Qt::CheckState before = item->checkState(0);
            const int queued = modal::queuedAnswers();
            sendMouse(tree.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
            sendMouse(tree.viewport(), QEvent::MouseButtonRelease, p, Qt::NoButton);
            // Besides a toggle, a click also counts as a hit if it consumed a queued answer or
            // changed the state. A refused uncheck shows a message and leaves the state as it was,
            // so it is caught by the answer count.
            if (tree.lastClickToggled() || modal::queuedAnswers() != queued || item->checkState(0) != before)
                return;
        }
        ADD_FAILURE() << "no check box hit";
    }

    static constexpr int kSpeciality = 7;
    int chapter2 = 0, brakes = 0, signals_ = 0, chapter10 = 0, doors = 0;
};

TEST_F(SectionChecksTest, TheSpecialitysSectionsAreMarkedAndTheirAncestorsFollow)
{
    auto tree = specialityTree(false);
    EXPECT_EQ(findItem(*tree, "2.10 Тормоза")->checkState(0), Qt::Checked);
    EXPECT_EQ(findItem(*tree, "2.9 Сигналы")->checkState(0), Qt::Unchecked);
    // Глава 2 is partly checked because one of its two children is checked. Глава 10 is fully
    // checked because its only child is.
    EXPECT_EQ(findItem(*tree, "Глава 2")->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(findItem(*tree, "Глава 10")->checkState(0), Qt::Checked);
    EXPECT_TRUE(findItem(*tree, "Глава 2")->font(0).bold());
    EXPECT_FALSE(findItem(*tree, "2.9 Сигналы")->font(0).bold());

    // a speciality whose rows cannot be read shows nothing checked; a negative one everything
    tree->applyCheckedSections(-1);
    tree->refreshTree();
    // After -1 every item is checked. Once the connection is lost, re-applying speciality 7 leaves
    // everything unchecked.
    EXPECT_EQ(findItem(*tree, "2.9 Сигналы")->checkState(0), Qt::Checked);
    loseConnection();
    tree->applyCheckedSections(kSpeciality);
    tree->refreshTree();
    EXPECT_EQ(findItem(*tree, "2.10 Тормоза")->checkState(0), Qt::Unchecked);
}

TEST_F(SectionChecksTest, OnlyChangedChecksAreSavedAndOnlySectionsWithQuestions)
{
    auto tree = specialityTree(false);
    // Re-applying the stored list clears any change, so the next save has nothing to write.
    tree->applyCheckedSections(kSpeciality);
    EXPECT_EQ(tree->saveCheckedSections(kSpeciality), 0);
    dbConnection().query("DELETE FROM listquest_rec").execute();
    // The listquest rows were deleted in between, yet the second save still writes nothing. That
    // shows an unchanged tree skips the write entirely.
    EXPECT_EQ(tree->saveCheckedSections(kSpeciality), 0);
    std::vector<int> ids;
    loadSpecialitySectionIds(kSpeciality, ids);
    EXPECT_TRUE(ids.empty());  // nothing was written
    // the list as the tree read it again: a save over a list changed meanwhile asks first
    ASSERT_EQ(saveSpecialitySections(kSpeciality, {brakes, doors}), 0);

    clickBox(*tree, findItem(*tree, "Глава 2"));  // partly checked: the click unchecks the chapter
    clickBox(*tree, findItem(*tree, "Глава 2"));  // and checks it whole
    EXPECT_TRUE(tree->checksChanged);
    ASSERT_EQ(tree->saveCheckedSections(kSpeciality), 0);
    ids.clear();
    loadSpecialitySectionIds(kSpeciality, ids);
    std::sort(ids.begin(), ids.end());
    // After the two clicks the chapter is whole. Only sections holding questions are stored, so
    // the chapter ids never appear. The ids are sorted because the load order is not relied on.
    EXPECT_EQ(ids, (std::vector<int>{brakes, signals_, doors}));
}

TEST_F(SectionChecksTest, TheSpecialityDialogKeepsSectionsItsTicketsUse)
{
    addTicket({{doors, "*"}});
    addTicket({{brakes, "*"}}, kSpeciality + 1);  // another speciality's ticket does not count
    auto tree = specialityTree();
    modal::queueAnswer(Answer::button(loadLangString(kTextUsedBySpeciality), IDOK));
    // The doors are used by one of this speciality's tickets. The answered message keeps Глава 10
    // and its leaf checked and leaves checksChanged false.
    clickBox(*tree, findItem(*tree, "Глава 10"));
    EXPECT_EQ(findItem(*tree, "Глава 10")->checkState(0), Qt::Checked);
    EXPECT_EQ(findItem(*tree, "10.1 Двери")->checkState(0), Qt::Checked);
    EXPECT_FALSE(tree->checksChanged);

    // The brakes are used only by speciality 8's ticket, so they uncheck freely. Глава 2 then
    // becomes unchecked, since 2.9 was already off.
    clickBox(*tree, findItem(*tree, "2.10 Тормоза"));
    EXPECT_EQ(findItem(*tree, "2.10 Тормоза")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(findItem(*tree, "Глава 2")->checkState(0), Qt::Unchecked);

    // the space key toggles the selected item as a click does
    tree->setCurrentItem(findItem(*tree, "2.9 Сигналы"));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(tree.get(), &space);
    EXPECT_EQ(findItem(*tree, "2.9 Сигналы")->checkState(0), Qt::Checked);
    // Checking 2.9 leaves Глава 2 with one of its two children checked again, which is partial.
    EXPECT_EQ(findItem(*tree, "Глава 2")->checkState(0), Qt::PartiallyChecked);
}

TEST_F(SectionChecksTest, TheTicketEditorsTreeCountsTheTicketsSelections)
{
    // a count of 5 on the chapter itself, all of the doors
    dbConnection().query("REPLACE INTO spec_rec (kod, speciality, spec_fullname) VALUES (7, 'S7', 'S7')").execute();
    // The ticket takes 5 questions from Глава 2 as a whole and all 4 questions of the doors.
    const int ticket = addTicket({{chapter2, "5"}, {doors, "*"}});
    ASSERT_EQ(CInstructor::getInstance().openCard(ticket), 0);
    CTreeCtrlBase tree;
    tree.checkBoxes = true;
    tree.initImageLists();
    // every section: the speciality is negative
    EXPECT_EQ(tree.load(-1, ticket, 0), 9);
    tree.expandAll();
    const QString selected = loadLangString(kTextSelectedOf);
    EXPECT_EQ(findItem(tree, "Глава 2")->text(0),
              QString::fromUtf8("Глава 2    [5] ") + selected + QStringLiteral(" [5]"));
    // drawn from the whole subtree: the sections below show unchecked
    EXPECT_EQ(findItem(tree, "Глава 2")->checkState(0), Qt::Checked);
    EXPECT_EQ(findItem(tree, "2.9 Сигналы")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(findItem(tree, "10.1 Двери")->checkState(0), Qt::Checked);
    EXPECT_EQ(tree.countSelectedQuestions(doors, "1,2!3"), 3);

    // the speciality's sections only (and their ancestors)
    CTreeCtrlBase narrow;
    narrow.checkBoxes = true;
    narrow.load(kSpeciality, ticket, 0);
    // findById returns -1 for a section the narrowed load left out.
    EXPECT_EQ(narrow.items().findById(signals_), -1);
    EXPECT_NE(narrow.items().findById(chapter2), -1);
}

}  // namespace
