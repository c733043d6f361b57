// A section dragged in the ticket editor to another folder: the ticket stays as it was, in the
// editor, in what its save stores, and in a student's run of it.

#include "BankWindowsFixture.h"

#include "bank/AddBltFormView.h"
#include "bank/AddBltFrame.h"
#include "bank/BiletsList.h"
#include "bank/TreeCtrlBase.h"
#include "bank/ViewQuest.h"
#include "platform/core/Cp1251.h"
#include "shell/BiletCtrl.h"
#include "shell/CommandEnabling.h"
#include "shell/MFrameClient.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/TreeDrag.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace examtest;

namespace {

// Раздел 1 { Раздел 2 (6), Раздел 7 (6), the empty folder Empty B }, all of the student's
// speciality; Билет 1 takes 3 questions of Раздел 2 and 3 of Раздел 7.
class TicketEditorDropRunTest : public BankWindowsExamTest {
protected:
    // Builds Раздел 1 at level 0 (parent -1) with three level-1 children. Раздел 2 and Раздел 7
    // each get six stored documents, and Билет 1 is stored with count_vopr 6: its two
    // bilet_razdel_rec rows ask 3 questions each, 3 + 3 = 6.
    void SetUp() override
    {
        BankWindowsExamTest::SetUp();
        const long long spec = sesstest::specOf(pupil);
        folder = addNode("Раздел 1", -1, 0, 0);
        second = addNode("Раздел 2", folder, 1, 6);
        seventh = addNode("Раздел 7", folder, 1, 6);
        emptyB = addNode("Empty B", folder, 1, 0);
        // Every node, the folder and the empty one included, is linked to the pupil's speciality.
        for (int id : {folder, second, seventh, emptyB})
            execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(spec) + ", " +
                          std::to_string(id) + ")");
        storeDocument(second, 6);
        storeDocument(seventh, 6);
        execStatement("INSERT INTO bilet_rec (card_name, spec_id, count_vopr, simulator, is_control_blt) VALUES ('" +
                      utf8ToCp1251("Билет 1") + "', " + std::to_string(spec) + ", 6, 0, 0)");
        // The id comes from lastId right after the ticket's insert, before the section rows are
        // added.
        ticket = static_cast<int>(sesstest::lastId());
        execStatement("INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES ('3', " +
                      std::to_string(ticket) + ", " + std::to_string(second) + "), ('3', " + std::to_string(ticket) +
                      ", " + std::to_string(seventh) + ")");
    }
    void TearDown() override
    {
        // Puts the card edit state back to stored and signs the instructor out, so whatever the
        // test left open does not carry over.
        CInstructor::getInstance().setCardEditState(kCardStored);
        CInstructor::getInstance().loggedIn = false;
        BankWindowsExamTest::TearDown();
    }

    static int addNode(const char* name, int parent, int level, int questions)
    {
        // Only a node with questions gets "_db" in file, and its numb_vopr holds the count; names
        // are stored converted to cp1251.
        execStatement("INSERT INTO razdel_rec (razdel, file, situation, id_parent, tree_lvl, numb_vopr) VALUES ('" +
                      utf8ToCp1251(name) + "', '" + (questions > 0 ? "_db" : "") + "', 0, " + std::to_string(parent) +
                      ", " + std::to_string(level) + ", " + std::to_string(questions) + ")");
        return static_cast<int>(sesstest::lastId());
    }

    // Билеты -> the ticket's row -> Открыть, as the instructor opens it; the editor's form.
    CAddBltFormView* openTicket()
    {
        // Commands are refreshed before the menu is used. Each failed step returns nullptr, so the
        // caller's ASSERT is what reports it.
        frame->updateCommands();
        if (!vez::test::chooseFromMenu(*frame, cmd::TicketsList))
            return nullptr;
        auto* tickets = qobject_cast<CBiletsList*>(frame->ticketsListWindow());
        if (!tickets)
            return nullptr;
        CBiletCtrl* list = tickets->ticketList();
        const int row = rowWithData(*list, ticket);
        if (row < 0)
            return nullptr;
        // A click on the centre of column 1 selects the ticket's row, then the list's Open button
        // opens it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
        QTest::mouseClick(tickets->control<QAbstractButton>(CBiletsList::kOpen), Qt::LeftButton);
        // The first CAddBltFrame among the sub-windows is taken as the ticket's editor.
        for (QMdiSubWindow* sub : frame->client()->subWindowList())
            if (auto* editor = qobject_cast<CAddBltFrame*>(sub))
                return editor->form();
        return nullptr;
    }

    // A tree row may show its name followed by counts, so a match is either the whole text or the
    // name plus a space; the space keeps one name from matching a longer name that begins the same
    // way.
    static QTreeWidgetItem* node(CTreeCtrlBase& tree, const char* name)
    {
        const QString wanted = QString::fromUtf8(name);
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if ((*it)->text(0) == wanted || (*it)->text(0).startsWith(wanted + QLatin1Char(' ')))
                return *it;
        return nullptr;
    }

    // The header is built from language strings around position, count and left; for example, (1,
    // 6, 6) is the first of six questions with six left.
    static QString ticketRunHeader(int position, int count, int left)
    {
        return loadLangString(514) + loadLangString(516) + QString::number(position) + loadLangString(517) +
               QString::number(count) + loadLangString(529) + QString::number(left);
    }

    int folder = 0, second = 0, seventh = 0, emptyB = 0, ticket = 0;
};

}  // namespace

TEST_F(TicketEditorDropRunTest, ADroppedSectionKeepsItsCheckAndTheTicketItsCount)
{
    // 0 means the admin password was accepted.
    ASSERT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 0);
    frame->resize(1000, 800);
    CAddBltFormView* form = openTicket();
    ASSERT_NE(form, nullptr);
    CTreeCtrlBase& tree = *form->tree();
    auto* total = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kTotal));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), QStringLiteral("6"));

    // Раздел 1 opened with a click and the right arrow, Раздел 7 dragged onto Empty B
    QTreeWidgetItem* chapter = node(tree, "Раздел 1");
    ASSERT_NE(chapter, nullptr);
    tree.scrollToItem(chapter);
    // The click selects Раздел 1 and the right arrow expands it; without that, its children would
    // have no visible rectangles to drag between.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(chapter).center());
    QTest::keyClick(&tree, Qt::Key_Right);
    ASSERT_TRUE(chapter->isExpanded());
    const QString shownBefore = node(tree, "Раздел 7")->text(0);
    const Qt::CheckState checkBefore = node(tree, "Раздел 7")->checkState(0);
    // A section with 3 of its questions chosen shows " [3] " and then string 517; Раздел 7 must
    // show this before the drag.
    const QString of = QStringLiteral(" [3] ") + loadLangString(517);
    ASSERT_TRUE(shownBefore.contains(of)) << shownBefore.toStdString();
    ASSERT_NE(checkBefore, Qt::Unchecked);
    vez::test::dragItemOnto(tree, node(tree, "Раздел 7"), node(tree, "Empty B"));

    QTreeWidgetItem* moved = node(tree, "Раздел 7");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent(), node(tree, "Empty B")) << "the drop moved nothing";
    EXPECT_EQ(moved->text(0), shownBefore);
    EXPECT_EQ(moved->checkState(0), checkBefore);
    EXPECT_EQ(moved->data(0, Qt::CheckStateRole).isValid(), true) << "the check box is gone";
    // After the drop, Empty B holds Раздел 7, so it shows a check and the same 3 chosen.
    EXPECT_NE(node(tree, "Empty B")->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(node(tree, "Empty B")->text(0).contains(of)) << node(tree, "Empty B")->text(0).toStdString();
    // Раздел 1 still holds both sections: its six of twelve
    const QString chapterOf = QStringLiteral(" [6] ") + loadLangString(517) + QStringLiteral(" [12]");
    EXPECT_TRUE(node(tree, "Раздел 1")->text(0).endsWith(chapterOf)) << node(tree, "Раздел 1")->text(0).toStdString();
    EXPECT_EQ(total->text(), QStringLiteral("6"));

    // saved from the menu: the count stored is what the rows ask
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::TicketSave));
    EXPECT_EQ(CInstructor::getInstance().getCardEditState(), kCardStored);
    EXPECT_EQ(count("bilet_razdel_rec WHERE vopr = '3' AND bilet_id = " + std::to_string(ticket)), 2);
    EXPECT_EQ(count("bilet_rec WHERE count_vopr = 6 AND id = " + std::to_string(ticket)), 1);
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::TicketClose));
    flush();
    // The instructor is signed out before the student's run is opened.
    CInstructor::getInstance().loggedIn = false;

    // the student's run of the ticket counts its six questions
    ASSERT_NE(open(kRunKindControl, ticket), nullptr);
    auto* view = qobject_cast<CViewQuest*>(window->questionView());
    ASSERT_NE(view, nullptr);
    // The run's header expects the first of six questions with all six left, the same count the
    // save stored.
    EXPECT_EQ(view->headerLine(), ticketRunHeader(1, 6, 6));
}
