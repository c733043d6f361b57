/*
 * Exercises the section list window (CRazdelList) against sections and specialities that the
 * fixture writes to the test database: the speciality combo and the bold marking it drives, which
 * nodes may open the question editor, the tree's context menu, deletes and drops that another
 * connection undercuts, replacing an open editor, reloads, the modal list modes, and opening the
 * list through the main frame's setup. The question editor's document template is pointed at
 * FakeEditorFrame, so every open increments `opened` and leaves the newest frame in `editor`.
 * Message boxes are answered by answers queued with modal::queueAnswer. A test proves that a box
 * was shown by checking that no queued answer is left over.
 */
#include "SectionDbFixture.h"

#include "bank/QuestListForm.h"
#include "bank/RazdelList.h"
#include "bank/TreeTexts.h"
#include "data/DataCall.h"
#include "data/QuestionDocumentCheck.h"
#include "data/Speciality.h"
#include "shell/ComboBox.h"
#include "shell/DocTemplates.h"
#include "shell/LangLibrary.h"
#include "bank/BankWindows.h"
#include "shell/CommandEnabling.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"
#include "shell/SplashWnd.h"
#include "platform/qt/PopupMenuSeam.h"
#include "support_qt/RccWriter.h"
#include "support_qt/TreeDrag.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFile>
#include <QComboBox>
#include <QMenu>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

using modal::Answer;

namespace {

// A question editor as the section list sees it: a frame whose form is registered for mode 5 and
// whose close may be refused (its save question cancelled).
class FakeEditorForm : public QWidget, public IQuestListForm {
public:
    using QWidget::QWidget;
    // Records the section id that the instructor singleton holds at the moment of the reload, so a
    // test can tell which section the editor was told to show.
    void reloadQuestionList() override
    {
        CRazdelRec rec;
        CInstructor::getInstance().getSectionInfo(rec);
        reloadedSection = rec.id;
    }
    // Stays 0 until a reload happens.
    int reloadedSection = 0;
};

// With `refuse` set, a close is ignored, which stands for a cancelled save question. Otherwise
// WA_DeleteOnClose makes Qt delete the frame once the close is accepted.
class FakeEditorFrame : public QWidget {
public:
    FakeEditorFrame()
    {
        setAttribute(Qt::WA_DeleteOnClose);
        form = new FakeEditorForm(this);
        // The form is put in the pane registry's formPanes slot. After an open, the tests expect
        // its reloadedSection to hold the opened section.
        CPaneRegistry& panes = paneRegistry();
        panes.setPane(panes.formPanes, form);
    }
    bool refuse = false;
    FakeEditorForm* form;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // An ignored close event leaves the frame shown and alive, so the section list has to
        // treat the editor as still busy.
        if (refuse)
            e->ignore();
    }
};

// Глава 1 { 1.1 Вопросы (_db, 4), 1.2 Пусто (NULL) }, Глава 2 (_db, with a child), specialities
// "Машинист" twice: 11 lists 1.1, 12 lists 1.2.
class SectionListTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        // The tree: Глава 1 holds 1.1 (file _db, 4 questions) and the empty leaf 1.2 (file NULL).
        // Глава 2 has a file and 2 questions but also a child, which is why it cannot open the
        // editor.
        SectionDbTest::SetUp();
        chapter1 = addSection("Глава 1", -1, 0);
        questions = addSection("1.1 Вопросы", chapter1, 1, 4, "_db");
        emptyLeaf = addSection("1.2 Пусто", chapter1, 1, 0, "NULL");
        chapter2 = addSection("Глава 2", -1, 0, 2, "_db");
        below = addSection("2.1 Внутри", chapter2, 1, 1, "_db");
        // Clearing spec_rec leaves exactly the two rows below, so the combo holds 3 entries: "all"
        // and two with the same name.
        dbConnection().query("DELETE FROM spec_rec").execute();
        dbConnection()
            .query("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (11, '" +
                   utf8ToCp1251("Машинист") + "', 'a'), (12, '" + utf8ToCp1251("Машинист") + "', 'b')")
            .execute();
        // saveSpecialitySections returns 0 on success. Speciality 11 covers only 1.1 and
        // speciality 12 covers only 1.2.
        ASSERT_EQ(saveSpecialitySections(11, {questions}), 0);
        ASSERT_EQ(saveSpecialitySections(12, {emptyLeaf}), 0);
        registerDocTemplates();
        // Runs after registerDocTemplates, because it fetches the registered QuestionEditor
        // template.
        useFakeEditor();
        instructor(true);
    }
    // The editor's kind opens a stand-in (the bank's frame setup installs the real editor).
    void useFakeEditor()
    {
        // The QPointer in `editor` becomes null once a frame deletes itself on close, so later
        // checks see a closed editor as gone.
        getDocTemplate(doctemplate::QuestionEditor)->setOpener([this]() -> QWidget* {
            ++opened;
            editor = new FakeEditorFrame;
            editor->show();
            return editor;
        });
    }
    void TearDown() override
    {
        // Only an editor that is still alive is deleted. One that was closed already has nulled
        // the QPointer.
        if (editor)
            delete editor.data();
        clearDocTemplates();
        // An open switches the registry to kQuestionEditing, so the mode is set back for the next
        // test.
        paneRegistry().setCurrentMode(0);
        SectionDbTest::TearDown();
    }

    std::unique_ptr<CRazdelList> makeList(int mode = 1)
    {
        // The second argument is false for these modeless lists. The modal-list test passes true
        // and runs DoModal.
        std::unique_ptr<CRazdelList> list(new CRazdelList(mode, false));
        list->resize(500, 400);
        list->show();
        // Expanding everything gives each item a visible rectangle for clicks and drags.
        list->tree()->expandAll();
        return list;
    }

    // Fetches the OK button through its dialog id.
    static QAbstractButton* okButton(CRazdelList& list) { return list.control<QAbstractButton>(IDOK); }

    // Section ids are set in SetUp and stay 0 before it.
    int chapter1 = 0, questions = 0, emptyLeaf = 0, chapter2 = 0, below = 0;
    int opened = 0;
    QPointer<FakeEditorFrame> editor;
};

TEST_F(SectionListTest, TheComboListsEverySpecialityByPositionAndMarksItsSections)
{
    auto list = makeList();
    mfcx::ComboBox* combo = list->combo();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), loadLangString(kTextAllSpecialities));
    EXPECT_EQ(combo->itemText(1), QString::fromUtf8("Машинист"));
    EXPECT_EQ(combo->itemText(2), QString::fromUtf8("Машинист"));
    EXPECT_EQ(combo->itemData(2, mfcx::ComboBox::TooltipRole).toString(), QString::fromUtf8("Машинист"));
    EXPECT_TRUE(combo->isItemEnabled(0));
    EXPECT_EQ(list->specialityCode(), -1);
    EXPECT_TRUE(findItem(*list->tree(), "1.2 Пусто")->font(0).bold());  // every section

    // Index 2 is the second "Машинист", code 12, which lists only 1.2. So 1.2 and its chapter
    // Глава 1 turn bold, while 1.1 and Глава 2 do not.
    combo->setCurrentIndex(2);
    EXPECT_EQ(list->specialityCode(), 12);
    EXPECT_TRUE(findItem(*list->tree(), "1.2 Пусто")->font(0).bold());
    EXPECT_FALSE(findItem(*list->tree(), "1.1 Вопросы")->font(0).bold());
    EXPECT_TRUE(findItem(*list->tree(), "Глава 1")->font(0).bold());
    EXPECT_FALSE(findItem(*list->tree(), "Глава 2")->font(0).bold());

    // Index 1 is code 11: now 1.1 is bold and 1.2 is not.
    combo->setCurrentIndex(1);
    EXPECT_EQ(list->specialityCode(), 11);
    EXPECT_TRUE(findItem(*list->tree(), "1.1 Вопросы")->font(0).bold());
    EXPECT_FALSE(findItem(*list->tree(), "1.2 Пусто")->font(0).bold());
}

TEST_F(SectionListTest, OnlyAQuestionNodeWithoutChildrenOpensTheEditor)
{
    auto list = makeList();
    CTreeCtrlBase& tree = *list->tree();
    struct Case {
        const char* name;
        bool okEnabled;
    } cases[] = {{"Глава 1", false}, {"1.2 Пусто", false}, {"Глава 2", false}};  // a file, but children
    for (const Case& c : cases) {
        tree.setCurrentItem(findItem(tree, c.name));
        EXPECT_EQ(okButton(*list)->isEnabled(), c.okEnabled) << c.name;
        // OnOK is also called on each disabled choice, and it must still open nothing.
        list->OnOK();
        EXPECT_EQ(opened, 0) << c.name;
    }
    // The last id is recorded even though nothing opened: the last node tried was Глава 2.
    EXPECT_EQ(list->lastOpenedId(), chapter2);

    tree.setCurrentItem(findItem(tree, "1.1 Вопросы"));
    EXPECT_TRUE(okButton(*list)->isEnabled());
    // A double-click opens the editor just as OK does.
    emit tree.itemDoubleClicked(tree.currentItem(), 0);
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(editor);
    // The new editor's form was reloaded while the instructor held section 1.1.
    EXPECT_EQ(editor->form->reloadedSection, questions);
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kQuestionEditing);
    EXPECT_TRUE(list->isVisible()) << "the modeless list stays";
}

TEST_F(SectionListTest, TheMenuOffersEditAndDeleteOnlyOnASelectionAndAnEditRechecksOpen)
{
    auto list = makeList();
    CTreeCtrlBase& tree = *list->tree();
    // the context menu as a right click shows it; the answer looks at it and chooses
    // a right click on the selected item, or below the last one; answer looks at the menu shown
    // and gives the command to click (0: none, the menu closes)
    const auto rightClick = [&](std::function<int(QMenu&)> answer) {
        // The context-menu event blocks inside the menu's own event loop, so a zero-delay timer is
        // the way to act on the menu while it is shown.
        QTimer timer;  // fires inside the menu's own loop
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            const int command = answer(*menu);
            // Command 0, or a command the menu does not carry, closes the menu without choosing
            // anything.
            QAction* a = command ? popupmenu::findCommand(*menu, command) : nullptr;
            if (a)
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
            else
                menu->close();
        });
        timer.start(0);
        QTreeWidgetItem* current = tree.currentItem();
        const QPoint at = current ? tree.visualItemRect(current).center()
                                  : QPoint(5, tree.viewport()->height() - 3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &event);
    };
    // A command counts as offered only if the menu carries it and it is enabled.
    const auto offered = [](QMenu& menu, int id) {
        QAction* a = popupmenu::findCommand(menu, id);
        return a && a->isEnabled();
    };

    tree.setCurrentItem(nullptr);
    ASSERT_EQ(tree.itemAt(QPoint(5, tree.viewport()->height() - 3)), nullptr) << "room below the items";
    rightClick([&](QMenu& menu) {
        EXPECT_FALSE(offered(menu, treecmd::EditItem)) << "nothing selected";
        EXPECT_FALSE(offered(menu, treecmd::DeleteItem)) << "nothing selected";
        EXPECT_TRUE(offered(menu, treecmd::AddSibling));
        return 0;
    });

    // an empty leaf becomes a question node through the edit: Open is offered at once
    tree.setCurrentItem(findItem(tree, "1.2 Пусто"));
    ASSERT_FALSE(okButton(*list)->isEnabled());
    // The stubbed item dialog accepts with the same name and makes the node a question node of
    // kind 1.
    setTreeItemDialogEntry([](const TreeItemDialogRequest& request) {
        TreeItemDialogResult r;
        r.accepted = true;
        r.name = request.name;
        r.questionNode = true;
        r.kind = 1;
        return r;
    });
    rightClick([&](QMenu& menu) {
        EXPECT_TRUE(offered(menu, treecmd::EditItem));
        EXPECT_TRUE(offered(menu, treecmd::DeleteItem));
        return treecmd::EditItem;
    });
    // After the edit, the former empty leaf carries the _db file and can be opened at once.
    EXPECT_EQ(list->tree()->getItemFile(list->tree()->currentItem()), "_db");
    EXPECT_TRUE(okButton(*list)->isEnabled());
}

// While the delete question is shown another workstation stores a ticket that uses the node, or a
// child under it: Yes is refused with the message the window's own check gives, nothing is
// deleted (nor recorded as deleted), and the list is read again, showing what changed.
TEST_F(SectionListTest, ADeleteFindsWhatAnotherWorkstationStoredWhileItAsked)
{
    const struct {
        const char* what;
        std::string (*change)(int node);
        int refusal;
        const char* shownAfter;
    } cases[] = {
        {"a ticket uses it",
         [](int node) {
             // Links the node to ticket 1, so the node is in use.
             return "INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES ('*', 1, " + std::to_string(node) +
                    ")";
         },
         kTextCannotDelete, "Глава 1    [4]\n  1.1 Вопросы    [4]\n  1.2 Пусто\n"},
        {"a child was added",
         [](int node) {
             // A child with 5 questions under the node. Parent counts then read 1.2 [5] and Глава
             // 1 [4+5=9], as the expected text shows.
             return "INSERT INTO razdel_rec (razdel, file, id_parent, tree_lvl, numb_vopr) VALUES ('x', '_db', " +
                    std::to_string(node) + ", 2, 5)";
         },
         kTextHasChildren, "Глава 1    [9]\n  1.1 Вопросы    [4]\n  1.2 Пусто    [5]\n    x    [5]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = makeList();
        CTreeCtrlBase& tree = *list->tree();
        tree.setFocus();
        tree.setCurrentItem(findItem(tree, "1.2 Пусто"));
        // Runs while the delete question is shown. It makes the other workstation's change, queues
        // the answer to the refusal, then clicks Yes, the button named "c" followed by IDYES.
        modal::queueAnswer(Answer::action(loadLangString(kTextDeleteQuestion), [&](QDialog& box) {
            vez::test::TestServer::instance().secondConnection()->query(c.change(emptyLeaf)).execute();
            modal::queueAnswer(Answer::button(loadLangString(c.refusal), IDOK));
            QTest::mouseClick(box.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(IDYES)), Qt::LeftButton);
        }));
        // Delete on the focused tree starts the delete question.
        QTest::keyClick(&tree, Qt::Key_Delete);
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
        // Clears any leftover answers, so the next case starts with an empty queue.
        modal::takeUnusedAnswers();
        CRazdelRec rec;
        ASSERT_EQ(loadSectionById(emptyLeaf, rec), 0);
        EXPECT_EQ(rec.id, emptyLeaf) << "the node was deleted";
        mysqlpp::StoreQueryResult deletions =
            dbConnection().query("SELECT 1 FROM uuid_track WHERE new_uuid = '0'").store();
        EXPECT_EQ(deletions.num_rows(), 0u) << "a deletion was recorded";
        tree.expandAll();
        const QString shown = captions(tree.invisibleRootItem());
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.shownAfter))) << shown.toStdString();
        // The reload leaves the tree unmodified.
        EXPECT_FALSE(tree.modified);
        list.reset();
        // Removes this case's change, so the next case starts from the SetUp data.
        dbConnection().query("DELETE FROM bilet_razdel_rec").execute();
        dbConnection().query("DELETE FROM razdel_rec WHERE razdel = 'x'").execute();
    }
}

// Another workstation deletes the folder a node is dragged onto, or added inside of, while the
// list still shows it: nothing is stored under the gone id, the refusal is said, and the list is
// read again with the branches that were open still open and the selection where it was.
TEST_F(SectionListTest, ADropOrAnAddOntoAFolderDeletedElsewhereIsRefusedAndTheListKeepsItsShape)
{
    const int folderA = addSection("Папка A", -1, 0);
    const int folderC = addSection("Папка C", -1, 0);
    const int folderD = addSection("Папка D", -1, 0);
    const struct {
        const char* what;
        const char* source;  // dragged onto the target; none: added inside it
        int target;
        const char* selectedAfter;
    } cases[] = {
        {"an empty folder dropped", "Папка A", folderC, "Папка A"},
        {"a node with questions dropped", "1.1 Вопросы", folderD, "1.1 Вопросы"},
        // the folder selected by the right click is gone: the first node is
        {"a section added inside", nullptr, folderC, "Глава 1"},
    };
    setTreeItemDialogEntry([](const TreeItemDialogRequest&) {
        TreeItemDialogResult r;
        r.accepted = true;
        r.name = QStringLiteral("New");
        return r;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's second connection deleted both folders. INSERT IGNORE brings them
        // back under the same ids and leaves them alone if they still exist.
        for (int id : {folderC, folderD})
            execStatement("INSERT IGNORE INTO razdel_rec (id, razdel, id_parent, tree_lvl, numb_vopr) VALUES (" +
                          std::to_string(id) + ", 'Folder', -1, 0, 0)");
        // The insert writes a placeholder name. The real name goes in as cp1251, like the other
        // section names.
        execStatement("UPDATE razdel_rec SET razdel = '" + utf8ToCp1251("Папка C") + "' WHERE id = " +
                      std::to_string(folderC));
        execStatement("UPDATE razdel_rec SET razdel = '" + utf8ToCp1251("Папка D") + "' WHERE id = " +
                      std::to_string(folderD));
        auto list = makeList();
        CTreeCtrlBase& tree = *list->tree();
        // Глава 2 starts collapsed and selected. Afterwards it must still be collapsed, while
        // Глава 1 stays expanded.
        findItem(tree, "Глава 2")->setExpanded(false);
        tree.setCurrentItem(findItem(tree, "Глава 2"));
        QTreeWidgetItem* target = findItem(tree, c.target == folderC ? "Папка C" : "Папка D");
        ASSERT_NE(target, nullptr);
        // The folders vanish after the list has read them, so the list still shows items for ids
        // that are gone.
        vez::test::TestServer::instance().secondConnection()->query(
            "DELETE FROM razdel_rec WHERE id IN (" + std::to_string(folderC) + ", " + std::to_string(folderD) + ")")
            .execute();

        modal::queueAnswer(Answer::button(loadLangString(kTextGoneElsewhere), IDOK));
        if (c.source)
            vez::test::dragItemOnto(tree, findItem(tree, c.source), target);
        else
            ASSERT_TRUE(chooseFromContextMenu(tree, target, treecmd::AddChild));
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
        modal::takeUnusedAnswers();

        // Finds any node whose positive parent id has no row of its own.
        const mysqlpp::StoreQueryResult orphans =
            dbConnection()
                .query("SELECT r.id FROM razdel_rec r LEFT JOIN razdel_rec p ON p.id = r.id_parent "
                       "WHERE r.id_parent > 0 AND p.id IS NULL")
                .store();
        EXPECT_EQ(orphans.num_rows(), 0u) << "a node was stored under a folder that is gone";
        CRazdelRec rec;
        // Neither dragged node moved: Папка A is still top level and 1.1 is still under Глава 1 at
        // level 1.
        ASSERT_EQ(loadSectionById(folderA, rec), 0);
        EXPECT_EQ(rec.id_parent, -1);
        ASSERT_EQ(loadSectionById(questions, rec), 0);
        EXPECT_EQ(rec.id_parent, chapter1);
        EXPECT_EQ(rec.tree_lvl, 1);
        // the list as it is now, shaped as the user left it
        EXPECT_EQ(findItem(tree, "Папка C"), nullptr) << "the list was not read again";
        EXPECT_EQ(findItem(tree, "Папка D"), nullptr);
        ASSERT_NE(findItem(tree, "Глава 1"), nullptr);
        EXPECT_TRUE(findItem(tree, "Глава 1")->isExpanded()) << "an open branch was closed";
        EXPECT_FALSE(findItem(tree, "Глава 2")->isExpanded());
        ASSERT_NE(tree.currentItem(), nullptr);
        // Items show a count after four spaces, as in "1.1 Вопросы    [4]". Only the part before
        // the spaces is compared.
        EXPECT_EQ(tree.currentItem()->text(0).section(QStringLiteral("    "), 0, 0), QString::fromUtf8(c.selectedAfter));
        EXPECT_FALSE(tree.modified);
        list.reset();
    }
}

TEST_F(SectionListTest, ASecondNodeReplacesTheEditorUnlessItsSaveQuestionIsCancelled)
{
    auto list = makeList();
    CTreeCtrlBase& tree = *list->tree();
    tree.setCurrentItem(findItem(tree, "1.1 Вопросы"));
    // Opens 1.1 in the first editor, which sets the instructor's open section to it.
    list->OnOK();
    QPointer<FakeEditorFrame> first = editor;
    ASSERT_TRUE(first);

    first->refuse = true;
    tree.setCurrentItem(findItem(tree, "2.1 Внутри"));
    // The first editor refuses to close, so the second node cannot replace it.
    list->OnOK();
    EXPECT_EQ(opened, 1) << "the first editor kept its question: nothing opens";
    CRazdelRec open;
    CInstructor::getInstance().getSectionInfo(open);
    EXPECT_EQ(open.id, questions) << "the open section stays the first editor's";

    first->refuse = false;
    // The current item is still 2.1. This time the first editor accepts the close, and a second
    // editor opens.
    list->OnOK();
    EXPECT_EQ(opened, 2);
    // A widget with WA_DeleteOnClose is deleted through a deferred delete, so that event is
    // processed before checking that the first frame is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(editor->form->reloadedSection, below);
}

TEST_F(SectionListTest, AQuestionWithAFlashItemIsAnnouncedAndOpensAllTheSame)
{
    CQuestHeader header;
    header.version = "5.4";
    header.lastQuestNum = 1;
    header.objectCount = 1;
    // Stores a file header for section 1.1 and then one file row, which the following open has to
    // announce. Both calls return 0 on success.
    ASSERT_EQ(saveFileInfo(header, questions), 0);
    int row = 0;
    ASSERT_EQ(insertFileData("clip", header.infoId, true, 1, row), 0);
    auto list = makeList();
    list->tree()->setCurrentItem(findItem(*list->tree(), "1.1 Вопросы"));
    QString caption;
    // The announcement is answered by its text. Its title is kept, and it is closed with IDOK.
    modal::queueAnswer(Answer::action(QString::fromUtf8("flash-ролик"), [&](QDialog& d) {
        caption = d.windowTitle();
        d.done(IDOK);
    }));
    list->OnOK();
    EXPECT_EQ(caption, QString::fromUtf8("Ошибка"));
    // The editor opens even though the announcement appeared.
    EXPECT_EQ(opened, 1);
}

TEST_F(SectionListTest, TheNodeOpenedLastIsFoundAgainByItsIdAfterAReload)
{
    auto list = makeList();
    // Filters by speciality 11, which lists 1.1 only.
    list->combo()->setCurrentIndex(1);
    CTreeCtrlBase& tree = *list->tree();
    tree.setCurrentItem(findItem(tree, "1.1 Вопросы"));
    list->OnOK();
    // new sections before it move every index
    addSection("0 Первая", -1, 0);
    addSection("1.0 Новая", chapter1, 1, 1, "_db");
    list->reloadTree();
    list->selectLastOpenedQuestion();
    EXPECT_EQ(tree.currentItem(), findItem(tree, "1.1 Вопросы"));
    EXPECT_EQ(list->specialityCode(), 11) << "the filter is applied again";
    EXPECT_TRUE(findItem(tree, "1.1 Вопросы")->font(0).bold());
    // The new 1.0 does not belong to speciality 11, so the reapplied filter leaves it plain.
    EXPECT_FALSE(findItem(tree, "1.0 Новая")->font(0).bold());

    // Hiding does not count as opening: `opened` stays 1.
    list->hideWindow();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(opened, 1) << "hiding opens nothing";
}

TEST_F(SectionListTest, ModalListsOfSituationAndOrdinarySectionsCloseOnOpening)
{
    // Marks 2.1 as a situation section.
    dbConnection().query("UPDATE razdel_rec SET situation = 1 WHERE id = " + std::to_string(below)).execute();
    // Mode 2 builds a modal list whose tree runs in mode 1 and holds the situation section 2.1 but
    // not 1.1.
    CRazdelList situations(2, true);
    situations.initDialog();
    EXPECT_EQ(situations.tree()->mode, 1);
    EXPECT_NE(situations.tree()->items().findById(below), -1);
    EXPECT_EQ(situations.tree()->items().findById(questions), -1);

    // Mode 3 prunes empty sections, so the empty leaf 1.2 is absent.
    CRazdelList ordinary(3, true);
    ordinary.initDialog();
    EXPECT_TRUE(ordinary.tree()->pruneEmpty);
    EXPECT_EQ(ordinary.tree()->items().findById(emptyLeaf), -1);
    ordinary.tree()->expandAll();
    ordinary.tree()->setCurrentItem(findItem(*ordinary.tree(), "1.1 Вопросы"));
    // The queued answer calls OnOK from inside DoModal. The dialog then closes with IDOK, and the
    // editor opens once.
    modal::queueAnswer(Answer::action("157", [](QDialog& d) { static_cast<CRazdelList&>(d).OnOK(); }));
    EXPECT_EQ(ordinary.DoModal(), IDOK);
    EXPECT_EQ(opened, 1);
}

QByteArray sourceFile(const QString& path)
{
    // Reads a file from the source tree's resources. It returns an empty array if the file cannot
    // be opened.
    QFile f(QStringLiteral(VEZ_SOURCE_DIR "/resources/") + path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(SectionListTest, TheFrameOpensTheListThroughItsSetupHidesItAndReturnsToIt)
{
    // what the program carries in itself: toolbar 191
    auto program = ResourceLibrary::fromData(rccwriter::makeRcc(
        {{"toolbar/191.json", sourceFile("program/toolbar/191.json")},
         {"toolbar/191.png", sourceFile("program/toolbar/191.png")}}));
    // Only toolbar 191 is packed into an rcc and registered at the program root for the frame to
    // find.
    ASSERT_TRUE(program && program->registerAt(ResourceSearch::kProgramRoot));
    CSplashWnd::enableSplash(false);
    clearFrameSetups();
    registerBankWindows();
    {
        CMainFrame frame(nullptr, true);
        ASSERT_TRUE(frame.create());
        runFrameSetups(frame);
        // Set after runFrameSetups, so the fake opener replaces whatever the setups installed.
        useFakeEditor();
        frame.updateCommands();
        ASSERT_TRUE(frame.runCommand(cmd::SectionList));
        auto* list = dynamic_cast<CRazdelList*>(frame.sectionListWindow());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        // In the frame, the list is shown without a frame of its own.
        EXPECT_TRUE(list->windowFlags() & Qt::FramelessWindowHint);
        list->tree()->expandAll();
        list->tree()->setCurrentItem(findItem(*list->tree(), "1.1 Вопросы"));
        list->OnOK();
        ASSERT_EQ(opened, 1);

        // Moves the selection away, so that returnToSectionList has to put it back on the node
        // opened last.
        list->tree()->setCurrentItem(list->tree()->topLevelItem(0));
        frame.returnToSectionList();
        EXPECT_EQ(list->tree()->currentItem(), findItem(*list->tree(), "1.1 Вопросы"));

        // Closing the modeless windows only hides the list, and no editor is opened on the way.
        frame.closeModelessWindows();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(opened, 1) << "hidden, not confirmed";
    }
    clearFrameSetups();
    CSplashWnd::enableSplash(true);
}

}  // namespace
