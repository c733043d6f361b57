// The section list as the instructor reaches it: opened from the main window's menu, worked by
// mouse and keys, its rows checked on the test server afterwards.

#include "SectionDbFixture.h"
#include "InstructorFrame.h"

#include "bank/BankWindows.h"
#include "bank/DocQuest.h"
#include "bank/QuestFrame.h"
#include "bank/RazdelList.h"
#include "bank/TreeTexts.h"
#include "data/DataCall.h"
#include "data/QuestAttributes.h"
#include "data/QuestionDocumentCheck.h"
#include "platform/qt/TextCodec.h"
#include "shell/CommandEnabling.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"
#include "shell/SplashWnd.h"
#include "support/TestServer.h"
#include "platform/qt/PrintDialog.h"
#include "shell/SharedPrinter.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/PrintQueueCases.h"
#include "support_qt/TypedEntry.h"
#include "platform/qt/TextCodec.h"

#include <QAbstractButton>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <vector>

using modal::Answer;

namespace {

// Глава 1 { Узел { Лист (_db, 3) } }, Глава 2 { Подраздел }; Вопросы (_db, 2) and Другие (_db, 1)
// at the top, each with a stored document, help tags, attributes and two specialities naming it.
class SectionListFrameTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        SectionDbTest::SetUp();
        for (const char* table : {"file_data", "file_info", "help_rec", "critical_complexity_rec", "listquest_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        chapter1 = addSection("Глава 1", -1, 0);
        node = addSection("Узел", chapter1, 1);
        leaf = addSection("Лист", node, 2, 3, "_db");
        chapter2 = addSection("Глава 2", -1, 0);
        sub = addSection("Подраздел", chapter2, 1);
        questions = addSection("Вопросы", -1, 0, 2, "_db");
        others = addSection("Другие", -1, 0, 1, "_db");
        storeQuestions(questions, 2);
        storeQuestions(others, 1);

        CSplashWnd::enableSplash(false);
        ASSERT_NO_FATAL_FAILURE(openInstructorFrame(main));
        main->updateCommands();
        main->resize(1000, 700);
        main->show();
    }
    void TearDown() override
    {
        vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_deletes;\n");
        main.reset();
        clearFrameSetups();
        clearDocTemplates();
        paneRegistry().formPanes.clear();
        paneRegistry().viewPanes.clear();
        paneRegistry().setCurrentMode(0);
        CSplashWnd::enableSplash(true);
        SectionDbTest::TearDown();
    }

    // A header, one item row per question, a help tag and an attribute row per question.
    static void storeQuestions(int section, int n)
    {
        CQuestHeader header;
        header.version = "5.4";
        header.lastQuestNum = n;
        header.objectCount = n;
        ASSERT_EQ(saveFileInfo(header, section), 0);
        for (int q = 1; q <= n; ++q) {
            int row = 0;
            ASSERT_EQ(insertFileData("item", header.infoId, false, 0, row), 0);
            ASSERT_EQ(saveHelpTag(section, q, "topic"), 0);
            CCriticalComplexityRec attr;
            attr.razdel_id = section;
            attr.quest_num = q;
            attr.spec_id = 1;
            attr.complexity = 2;
            attr.flags = kAttrAll;
            ASSERT_EQ(saveQuestAttributesRow(attr), 0);
        }
        execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (1, " + std::to_string(section) +
                      "), (2, " + std::to_string(section) + ")");
    }

    // The node's rows: headers, items, help tags, attributes, specialities naming it.
    static std::string questionRows(int section)
    {
        const std::string id = std::to_string(section);
        std::string out;
        for (const std::string& sql :
             {"SELECT COUNT(*) FROM file_info WHERE razdel_id = " + id,
              "SELECT COUNT(*) FROM file_data JOIN file_info ON file_data.info_id = file_info.id WHERE razdel_id = " + id,
              "SELECT COUNT(*) FROM help_rec WHERE section_id = " + id,
              "SELECT COUNT(*) FROM critical_complexity_rec WHERE razdel_id = " + id,
              "SELECT COUNT(*) FROM listquest_rec WHERE kod_vopros = " + id})
            out += std::string(dbConnection().query(sql).store()[0][0].c_str()) + " ";
        return out;
    }
    static std::string place(int section)
    {
        CRazdelRec rec;
        EXPECT_EQ(loadSectionById(section, rec), 0);
        return rec.id == 0 ? "gone" : std::to_string(rec.id_parent) + "/" + std::to_string(rec.tree_lvl);
    }

    // The section list, opened (again, freshly filled) from the menu.
    CRazdelList* openList()
    {
        EXPECT_TRUE(vez::test::chooseFromMenu(*main, cmd::SectionList));
        auto* list = dynamic_cast<CRazdelList*>(main->sectionListWindow());
        if (list)
            list->tree()->expandAll();
        return list;
    }

    // Presses the mouse on one item, moves past the drag distance and lets go over the other.
    static void drag(CTreeCtrlBase& tree, QTreeWidgetItem* from, QTreeWidgetItem* to)
    {
        QWidget* port = tree.viewport();
        const QPoint a = tree.visualItemRect(from).center();
        const QPoint b = tree.visualItemRect(to).center();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), port->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, b);
    }

    // The real item dialog: the name typed, then OK.
    static void answerItemDialog(const char* name)
    {
        modal::queueAnswer(Answer::action("134", [name](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("c1003"))->setText(QString::fromUtf8(name));
            d.findChild<QPushButton*>(QStringLiteral("c%1").arg(IDOK))->click();
        }));
    }

    static void refuseDeletesOn(const char* table)
    {
        vez::test::TestServer::instance().adminSql(
            std::string("USE vezdm_db;\nCREATE TRIGGER refuse_deletes BEFORE DELETE ON ") + table +
            " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    }

    std::unique_ptr<CMainFrame> main;
    int chapter1 = 0, node = 0, leaf = 0, chapter2 = 0, sub = 0, questions = 0, others = 0;
};

// A node moved by mouse takes its subtree along in the database: edited, filled afresh and asked
// to go, it still has its child, which keeps it from being deleted.
TEST_F(SectionListFrameTest, AMovedNodeKeepsItsSubtreeThroughEditRefillAndDelete)
{
    CRazdelList* list = openList();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->tree();
    drag(*tree, findItem(*tree, "Узел"), findItem(*tree, "Подраздел"));
    EXPECT_EQ(findItem(*tree, "Узел")->parent(), findItem(*tree, "Подраздел"));
    EXPECT_EQ(place(node), std::to_string(sub) + "/2");
    EXPECT_EQ(place(leaf), std::to_string(node) + "/3");

    answerItemDialog("Узел 2");
    ASSERT_TRUE(chooseFromContextMenu(*tree, findItem(*tree, "Узел"), treecmd::EditItem));
    EXPECT_EQ(place(node), std::to_string(sub) + "/2");
    EXPECT_EQ(place(leaf), std::to_string(node) + "/3");

    list = openList();
    ASSERT_NE(list, nullptr);
    tree = list->tree();
    EXPECT_EQ(captions(tree->invisibleRootItem()),
              QString::fromUtf8("Вопросы    [2]\nГлава 1\nГлава 2    [3]\n  Подраздел    [3]\n    Узел 2    [3]\n"
                                "      Лист    [3]\nДругие    [1]\n"));

    tree->setCurrentItem(findItem(*tree, "Узел 2"));
    tree->setFocus();
    modal::queueAnswer(Answer::button(loadLangString(kTextHasChildren), IDOK));
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(place(node), std::to_string(sub) + "/2");
    EXPECT_EQ(place(leaf), std::to_string(node) + "/3");
}

// A drop the database does not take half-way moves nothing: the user is told and the rows stay.
TEST_F(SectionListFrameTest, ARefusedDropMovesNothing)
{
    CRazdelList* list = openList();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->tree();
    QTreeWidgetItem* moved = findItem(*tree, "Узел");
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER refuse_deletes BEFORE UPDATE ON razdel_rec FOR EACH ROW "
        "IF NEW.id = " + std::to_string(leaf) + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF//\n"
        "DELIMITER ;\n");
    modal::queueAnswer(Answer::button(loadLangString(kTextNotStored), IDOK));
    drag(*tree, moved, findItem(*tree, "Подраздел"));
    EXPECT_EQ(findItem(*tree, "Узел"), moved);
    EXPECT_EQ(moved->parent(), findItem(*tree, "Глава 1"));
    EXPECT_FALSE(tree->modified);
    EXPECT_EQ(place(node), std::to_string(chapter1) + "/1");
    EXPECT_EQ(place(leaf), std::to_string(node) + "/2");
}

// Yes to both questions deletes the node with its stored questions, in one transaction: a failure
// half-way keeps every row, and the rows of other nodes are never touched.
TEST_F(SectionListFrameTest, DeletingAQuestionNodeDeletesItsQuestionsOrNothing)
{
    CRazdelList* list = openList();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->tree();
    const std::string stored = questionRows(questions);
    ASSERT_EQ(stored, "1 2 2 2 2 ");
    const auto deleteQuestions = [&](bool refused) {
        tree->setCurrentItem(findItem(*tree, "Вопросы"));
        tree->setFocus();
        modal::queueAnswer(Answer::button(loadLangString(kTextDeleteQuestion), IDYES));
        modal::queueAnswer(Answer::button(loadLangString(kTextDeleteQuestions), IDYES));
        if (refused)
            modal::queueAnswer(Answer::button(loadLangString(kTextCannotDelete), IDOK));
        QTest::keyClick(tree, Qt::Key_Delete);
    };

    for (const char* table : {"critical_complexity_rec", "listquest_rec", "razdel_rec"}) {
        SCOPED_TRACE(table);
        refuseDeletesOn(table);
        deleteQuestions(true);
        EXPECT_NE(findItem(*tree, "Вопросы"), nullptr);
        EXPECT_EQ(place(questions), "-1/0");
        EXPECT_EQ(questionRows(questions), stored);
        vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER refuse_deletes;\n");
    }

    deleteQuestions(false);
    EXPECT_EQ(findItem(*tree, "Вопросы"), nullptr);
    EXPECT_EQ(place(questions), "gone");
    EXPECT_EQ(questionRows(questions), "0 0 0 0 0 ");
    EXPECT_EQ(questionRows(others), "1 1 1 1 2 ");
}

// "Открыть" is offered exactly for a node it can open: a leaf with questions, never a folder, a
// node with children, an empty tree or a node just added.
TEST_F(SectionListFrameTest, OpenIsOfferedOnlyForANodeItOpens)
{
    CRazdelList* list = openList();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->tree();
    auto* open = list->control<QAbstractButton>(IDOK);
    ASSERT_NE(open, nullptr);
    const struct {
        const char* node;
        bool opens;
    } cases[] = {{"Глава 1", false}, {"Лист", true}, {"Узел", false}, {"Вопросы", true}, {"Подраздел", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(findItem(*tree, c.node)).center());
        EXPECT_EQ(open->isEnabled(), c.opens);
    }

    answerItemDialog("Новый");
    ASSERT_TRUE(chooseFromContextMenu(*tree, findItem(*tree, "Вопросы"), treecmd::AddSibling));
    ASSERT_NE(findItem(*tree, "Новый"), nullptr);
    EXPECT_EQ(open->isEnabled(), tree->currentItem() == findItem(*tree, "Вопросы"))
        << tree->currentItem()->text(0).toStdString();

    execStatement("DELETE FROM razdel_rec");
    list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(list->control<QAbstractButton>(IDOK)->isEnabled()) << "an empty tree opens nothing";
}

constexpr int kPrintAllQuestions = 32850;  // on the question editor's menu only

// After the editor it opened closes, the list is in front again; while it is, Ctrl+S and the menu
// bar reach the list's commands, not those of an editor behind it.
TEST_F(SectionListFrameTest, TheListComesBackInFrontAndKeepsTheEditorsCommandsFromIt)
{
    CRazdelList* list = openList();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->tree();
    const auto openQuestions = [&] {
        QCoreApplication::processEvents();  // the list is up and active, as the user finds it
        tree->setCurrentItem(findItem(*tree, "Лист"));
        QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
        QCoreApplication::processEvents();
        return qobject_cast<CQuestFrame*>(main->client()->currentSubWindow());
    };
    QPointer<CQuestFrame> editor = openQuestions();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(list->inFront());
    EXPECT_TRUE(main->documentTarget()) << "the editor's commands while it is in front";
    EXPECT_TRUE(vez::test::menuHolding(main->menuBar()->actions(), kPrintAllQuestions).second);

    QTest::mouseClick(editor->form()->control(32900), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(list->isVisible());
    // the activation comes back from the X server, late on a loaded machine
    QTest::qWaitFor([&] { return QApplication::activeWindow() == list; }, 30000);
    EXPECT_EQ(QApplication::activeWindow(), list);
    EXPECT_TRUE(list->inFront());

    // an editor with a change behind the list: the list's Ctrl+S saves its tree (asking where),
    // and the bar offers the main menu, not the editor's save
    editor = openQuestions();
    ASSERT_TRUE(editor);
    editor->document()->SetModifiedFlag(true);
    QApplication::setActiveWindow(list);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->inFront());
    EXPECT_EQ(main->documentTarget(), nullptr);
    bool asked = false;
    modal::queueAnswer(Answer::action(QStringLiteral("file"), [&asked](QDialog& d) {
        asked = true;
        d.reject();
    }));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(asked) << "the tree's save";
    EXPECT_TRUE(editor->document()->IsModified()) << "the editor behind saved nothing";
    EXPECT_FALSE(vez::test::menuHolding(main->menuBar()->actions(), kPrintAllQuestions).second)
        << "the editor's menu is not on the bar";
    EXPECT_TRUE(vez::test::menuHolding(main->menuBar()->actions(), cmd::SectionList).second);
    editor->document()->SetModifiedFlag(false);
}

// The tree's "Печать..." says what the print system did with the document, as every print does: a
// refusal before anything is laid out (the printer then asked for again), a refusal as it is handed
// over, a paused printer where the job waits.
TEST_F(SectionListFrameTest, ThePrintSaysWhatBecameOfIt)
{
    CRazdelList* list = openList();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->tree();
    setSectionPagePrinter([](int id, QPainter& painter, QPrinter& printer, bool firstInJob) {
        if (!firstInJob)
            printer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("section %1").arg(id));
        return true;
    });
    printcases::printThroughEachQueue(
        [&] { ASSERT_TRUE(chooseFromContextMenu(*tree, findItem(*tree, "Глава 1"), treecmd::Print)); }, true);
}

// A rename in the list's tree of the node open in the editor renames the editor's window, also from
// a list opened again from the menu.
TEST_F(SectionListFrameTest, TheEditorsTitleFollowsARenameInTheTree)
{
    CRazdelList* list = openList();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->tree();
    tree->setCurrentItem(findItem(*tree, "Лист"));
    QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
    QPointer<CQuestFrame> editor = qobject_cast<CQuestFrame*>(main->client()->currentSubWindow());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Лист"));

    answerItemDialog("Лист ПТЭ");
    ASSERT_TRUE(chooseFromContextMenu(*tree, findItem(*tree, "Лист"), treecmd::EditItem));
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Лист ПТЭ"));
    EXPECT_EQ(editor->document()->title, fromQString(QString::fromUtf8("Лист ПТЭ")));
    EXPECT_EQ(main->windowTitle(), QString::fromUtf8("Лист ПТЭ"));

    // another node's rename leaves it
    answerItemDialog("Иные");
    ASSERT_TRUE(chooseFromContextMenu(*tree, findItem(*tree, "Другие"), treecmd::EditItem));
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Лист ПТЭ"));

    // the list reached again from the menu did not open the editor, and finds it all the same
    CRazdelList* again = openList();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(editor);
    answerItemDialog("Лист 3");
    ASSERT_TRUE(chooseFromContextMenu(*again->tree(), findItem(*again->tree(), "Лист ПТЭ"), treecmd::EditItem));
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Лист 3"));
    EXPECT_EQ(editor->document()->title, fromQString(QString::fromUtf8("Лист 3")));
    EXPECT_EQ(main->windowTitle(), QString::fromUtf8("Лист 3"));
}

}  // namespace

// A node's name, typed or pasted into the item dialog, is stored as it stands or refused with a
// message: one line of what the column holds in 1251.
TEST_F(SectionListFrameTest, ANodeNameIsStoredAsEnteredOrRefusedWithAMessage)
{
    const auto name = [this] {
        CRazdelRec rec;
        EXPECT_EQ(loadSectionById(node, rec), 0);
        return toQString(rec.razdel);
    };
    for (const vez::test::TypedCase& c : vez::test::typedCases(255, true, QStringLiteral("K"))) {
        SCOPED_TRACE(c.what);
        const bool refusedOnOk = vez::test::refusedOnStore(c);
        execStatement("UPDATE razdel_rec SET razdel = 'Node' WHERE id = " + std::to_string(node));
        CRazdelList* list = openList();
        ASSERT_NE(list, nullptr);
        modal::queueAnswer(Answer::action("134", [&c, refusedOnOk](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("c1003"));
            edit->setText(QStringLiteral("K"));
            vez::test::enterCase(edit, c, QStringLiteral("Название"));
            d.findChild<QPushButton*>(QStringLiteral("c%1").arg(IDOK))->click();
            if (refusedOnOk)
                d.findChild<QPushButton*>(QStringLiteral("c%1").arg(IDCANCEL))->click();
        }));
        ASSERT_TRUE(chooseFromContextMenu(*list->tree(), findItem(*list->tree(), "Node"), treecmd::EditItem));
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(name(), refusedOnOk ? QStringLiteral("Node") : c.stored);
    }
}

// A node added inside or beside is stored with the situation switch as the dialog shows it when
// OK is pressed: ticked by the user, or left at the parent's flag; the ordinary list then leaves it out.
TEST_F(SectionListFrameTest, AnAddedNodeKeepsTheSituationSwitchAsTheDialogShowsIt)
{
    struct Case {
        const char* what;
        const char* on;  // the item right-clicked
        int command;
        bool parentIsSituation;
        bool tickQuestion, tickSituation;
        int stored;
    };
    const Case cases[] = {
        {"inside, ticked", "Глава 2", treecmd::AddChild, false, true, true, 1},
        {"beside, ticked", "Подраздел", treecmd::AddSibling, false, true, true, 1},
        {"inside, left off", "Глава 2", treecmd::AddChild, false, true, false, 0},
        {"inside a situation parent, left as it is", "Глава 2", treecmd::AddChild, true, true, false, 1},
        {"inside a situation parent, unticked", "Глава 2", treecmd::AddChild, true, true, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execStatement("UPDATE razdel_rec SET situation = " + std::string(c.parentIsSituation ? "1" : "0") +
                      " WHERE id = " + std::to_string(chapter2));
        CRazdelList* list = openList();
        ASSERT_NE(list, nullptr);
        const QString name = QStringLiteral("Situation %1").arg(++n);
        modal::queueAnswer(Answer::action("134", [&c, &name](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("c1003"));
            edit->setFocus();
            QTest::keyClicks(edit, name);
            const auto click = [&d](const char* control) {
                auto* b = d.findChild<QAbstractButton*>(QString::fromLatin1(control));
                ASSERT_NE(b, nullptr) << control;
                QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
            };
            if (c.tickQuestion)
                click("c1231");
            if (c.tickSituation)
                click("c1223");
            d.findChild<QPushButton*>(QStringLiteral("c%1").arg(IDOK))->click();
        }));
        ASSERT_TRUE(chooseFromContextMenu(*list->tree(), findItem(*list->tree(), c.on), c.command));
        EXPECT_EQ(modal::queuedAnswers(), 0);

        const std::string typed = fromQString(name);
        const auto named = [&typed](const CRazdelRec& r) { return r.razdel == typed; };
        std::vector<CRazdelRec> all, ordinary;
        ASSERT_EQ(loadSectionList(kSectionListAll, all), 0);
        ASSERT_EQ(std::count_if(all.begin(), all.end(), named), 1);
        EXPECT_EQ(std::find_if(all.begin(), all.end(), named)->situation, c.stored == 1);
        // the ordinary list, the one a situation node is kept out of
        ASSERT_EQ(loadSectionList(kSectionListOrdinary, ordinary), 0);
        EXPECT_EQ(std::any_of(ordinary.begin(), ordinary.end(), named), c.stored == 0);
    }
}
