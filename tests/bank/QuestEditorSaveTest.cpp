// What the question editor stores, as the program runs it: a save that fails keeps the window, a
// node not read whole is never written over, a node deleted or renamed elsewhere meanwhile, and
// the instructor's log-out with the editor open.

#include "EditorInMainFrame.h"

#include "bank/FlashItem.h"
#include "bank/RazdelList.h"
#include "bank/TreeCtrlBase.h"
#include "bank/TreeItemDialog.h"
#include "bank/ViewQuest.h"
#include "bank/archive/QuestArchive.h"
#include "data/QuestionDocumentCheck.h"
#include "data/Section.h"
#include "platform/core/CompoundFile.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/CommandEnabling.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/LangLibrary.h"
#include "shell/VEZAdmin.h"
#include "platform/qt/TextCodec.h"
#include "support/SwfFiles.h"
#include "support/TcpProxy.h"
#include "support/TestServer.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/TypedEntry.h"

#include <QFileDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextDocument>

#include <cstdlib>
#include <fstream>

using modal::Answer;

namespace {

constexpr int kSaveToFile = 1253;

class QuestEditorSaveTest : public EditorInMainFrameTest {
protected:
    // The editor's window is gone once the events of its close have run.
    bool editorClosed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return editor.isNull();
    }
    static std::string storedTag() { return firstText("SELECT help_tag FROM help_rec WHERE section_id = 810"); }
    static long long itemRows()
    {
        return countOf("file_data d JOIN file_info i ON i.id = d.info_id WHERE i.razdel_id = 810");
    }
    // A compound item image of a body of question n.
    static std::string bodyImage(int n)
    {
        QuestItemRecord r;
        r.questNum = n;
        r.answerKey = "1";
        r.object.classId = richTextClassId();
        std::string image;
        EXPECT_TRUE(compound::writeContents(writeItemImage(r), image));
        return image;
    }
    static int infoId()
    {
        CQuestHeader header;
        EXPECT_EQ(selectFileInfo(header, kNode), 0);
        return header.infoId;
    }
    // Another workstation stores the node (its own link to the server): the stored question 1
    // with new bodies of questions 2 to questions. Returns the id of the header it stored.
    static int storeElsewhere(int questions)
    {
        const int read = infoId();
        auto other = vez::test::TestServer::instance().secondConnection();
        mysqlpp::Query q = other->query();
        q << "INSERT INTO file_info (bg_color, last_quest_num, object_count, razdel_id, version) "
             "SELECT bg_color, " << questions << ", " << questions << ", razdel_id, version FROM file_info WHERE id = "
          << read;
        q.execute();
        const mysqlpp::StoreQueryResult last = other->query("SELECT LAST_INSERT_ID()").store();
        const std::string stored(last[0][0].data(), last[0][0].length());
        other->query("INSERT INTO file_data (data, info_id, is_flash, parent_id) SELECT data, " + stored +
                     ", is_flash, parent_id FROM file_data WHERE parent_id = 1 AND info_id = " + std::to_string(read))
            .execute();
        for (int n = 2; n <= questions; ++n) {
            mysqlpp::Query item = other->query();
            item << "INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES (" << mysqlpp::quote
                 << bodyImage(n) << ", " << stored << ", 0, " << n << ")";
            item.execute();
        }
        other->query("DELETE FROM file_info WHERE id = " + std::to_string(read)).execute();
        other->query("UPDATE razdel_rec SET numb_vopr = " + std::to_string(questions) + " WHERE id = 810").execute();
        return std::stoi(stored);
    }
    // Back to the node of one question.
    static void resetNode()
    {
        execStatement("DELETE FROM file_info WHERE razdel_id = 810");
        execStatement("DELETE FROM help_rec WHERE section_id = 810");
        execStatement("UPDATE razdel_rec SET numb_vopr = 1 WHERE id = 810");
        int row = 0;
        CQuestHeader header;
        header.version = "v3.1";
        header.lastQuestNum = 1;
        header.objectCount = 1;
        ASSERT_EQ(saveFileInfo(header, kNode), 0);
        ASSERT_EQ(insertFileData(bodyImage(1), header.infoId, false, 1, row), 0);
    }
    // This editor adds a question to its node of one.
    void addQuestionHere()
    {
        editor->document()->SetModifiedFlag(false);
        editor->form()->reloadQuestionList();
        ASSERT_EQ(editor->document()->lastQuestNum, 1);
        editor->form()->selectQuestion(0);
        modal::queueAnswer(Answer::result(QStringLiteral("7100"), IDCANCEL));
        ASSERT_TRUE(clickButton(CQuestFormView::kAddQuestion));
        editor->document()->currentItem->answerKey = "2";
    }
};

}  // namespace

TEST_F(QuestEditorSaveTest, YesSavesOrTheWindowStaysWhateverModeIsCurrent)
{
    // the editor in front, and behind a window of another mode (which the log-out also left current)
    for (const int mode : {int(CPaneRegistry::kQuestionEditing), int(CPaneRegistry::kMainWindow)}) {
        SCOPED_TRACE(mode);
        if (!editor) {
            ASSERT_NO_FATAL_FAILURE(openEditor());
        }
        const std::string before = storedTag();
        typeTag(QStringLiteral("m%1").arg(mode));
        paneRegistry().setCurrentMode(mode);

        // the server refuses the items: the box says so, nothing is stored, the window stays modified
        refuseItemRows();
        {
            vez::test::CerrCapture err;
            modal::queueAnswer(Answer::button(loadLangString(325), IDYES));
            modal::queueAnswer(Answer::button(loadLangString(2304), IDOK));
            ASSERT_TRUE(clickButton(32900));
        }
        EXPECT_FALSE(editorClosed());
        EXPECT_TRUE(editor->document()->IsModified());
        EXPECT_EQ(storedTag(), before);
        EXPECT_EQ(itemRows(), 1);

        // accepted: stored, and the window closes
        acceptItemRows();
        modal::queueAnswer(Answer::button(loadLangString(325), IDYES));
        ASSERT_TRUE(clickButton(32900));
        EXPECT_TRUE(editorClosed());
        EXPECT_EQ(storedTag(), (before == "-" ? std::string() : before) + "m" + std::to_string(mode));
        EXPECT_EQ(itemRows(), 1);
    }
}

TEST_F(QuestEditorSaveTest, ANodeNotReadWholeIsShownReadOnlyAndNeverWrittenOver)
{
    // three questions stored; a ".qst" of one question beside them, which the editor falls back on
    for (int n : {2, 3}) {
        int row = 0;
        ASSERT_EQ(insertFileData(bodyImage(n), infoId(), false, n, row), 0);
    }
    execStatement("UPDATE razdel_rec SET numb_vopr = 3 WHERE id = 810");
    execStatement("UPDATE file_info SET last_quest_num = 3, object_count = 3 WHERE razdel_id = 810");
    QTemporaryDir dir;
    const std::string qst = dir.filePath(QStringLiteral("node.qst")).toStdString();
    {
        CDocQuest one;
        add(one, 1, 0, 0, {30, -30}, {200, -40})->answerKey = "1";
        one.lastQuestNum = 1;
        ASSERT_TRUE(one.saveQstFile(qst));
    }
    execStatement("UPDATE razdel_rec SET file = " + sqlQuoted(qst) + " WHERE id = 810");
    const long long rows = itemRows();
    ASSERT_EQ(rows, 3);

    struct Case {
        const char* what;
        const char* damage;
        const char* repair;
        bool rowSaid;  // the damaged row has its own word
        int missing;   // a listed question number that has no body now (0: none)
    };
    const Case cases[] = {
        {"a row that cannot be read", "UPDATE vezdm_db.file_data SET data = 'junk' WHERE parent_id = 2",
         "UPDATE vezdm_db.file_data SET data = %1 WHERE parent_id = 2", true, 0},
        {"the rows' table cannot be read", "RENAME TABLE vezdm_db.file_data TO vezdm_db.file_data_away",
         "RENAME TABLE vezdm_db.file_data_away TO vezdm_db.file_data", false, 0},
        {"the rows stop short of the header's last question",
         "UPDATE vezdm_db.file_info SET last_quest_num = 4 WHERE razdel_id = 810",
         "UPDATE vezdm_db.file_info SET last_quest_num = 3 WHERE razdel_id = 810", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vez::test::TestServer::instance().adminSql(std::string(c.damage) + ";\n");
        {
            vez::test::CerrCapture err;
            // said in the program's language, and when the node opens, not first at a save
            if (c.rowSaid)
                modal::queueAnswer(Answer::button(loadLangString(2854), IDOK));
            modal::queueAnswer(Answer::button(loadLangString(2853), IDOK));
            editor->form()->reloadQuestionList();  // the section list opens the node again
        }
        CDocQuest& doc = *editor->document();
        EXPECT_TRUE(doc.incomplete);
        EXPECT_FALSE(editor->form()->control(CQuestFormView::kAddQuestion)->isEnabled()) << "read-only";
        EXPECT_FALSE(clickButton(CQuestFormView::kAddQuestion));
        EXPECT_FALSE(clickButton(kSaveToFile)) << "a part is never written out as the node";

        // every entry is read-only: the help tag takes neither typing nor a paste
        const QString shown = tag->text();
        typeTag(QStringLiteral("x"));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(tag, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(tag->text(), shown);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(editor->form()->control(CQuestFormView::kSave)->isEnabled());
        if (c.missing > 0) {
            // its number shows nothing, never another question's items
            ASSERT_GE(editor->form()->combo()->count(), c.missing);
            editor->form()->selectQuestion(c.missing - 1);
            EXPECT_EQ(doc.currentItem, nullptr);
        }

        std::string repair = c.repair;
        if (const auto at = repair.find("%1"); at != std::string::npos) {
            const std::string image = bodyImage(2);
            std::string hex;
            for (unsigned char ch : image) {
                static const char digits[] = "0123456789ABCDEF";
                hex += digits[ch >> 4];
                hex += digits[ch & 15];
            }
            repair.replace(at, 2, "X'" + hex + "'");
        }
        vez::test::TestServer::instance().adminSql(repair + ";\n");
        EXPECT_EQ(itemRows(), rows);
        EXPECT_EQ(countOf("razdel_rec WHERE id = 810 AND numb_vopr = 3"), 1);

        // read whole again: editable, without a word
        editor->form()->reloadQuestionList();
        EXPECT_FALSE(doc.incomplete);
        EXPECT_EQ(editor->form()->combo()->count(), 3);
        EXPECT_TRUE(editor->form()->control(CQuestFormView::kAddQuestion)->isEnabled());
        EXPECT_TRUE(editor->form()->control(kSaveToFile)->isEnabled());
        EXPECT_FALSE(tag->isReadOnly());
    }
}

TEST_F(QuestEditorSaveTest, ANodeWhoseReadTheLinkCutIsShownReadOnlyAndNothingUnreadIsDeleted)
{
    // a node of many questions: its items are far more than the sockets' buffers hold
    constexpr int kQuestions = 400;
    {
        mysqlpp::Query q = dbConnection().query();
        q << "INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES ";
        for (int n = 2; n <= kQuestions; ++n)
            q << (n > 2 ? ", (" : "(") << mysqlpp::quote << bodyImage(n) << ", " << infoId() << ", 0, " << n << ")";
        q.execute();
    }
    execStatement("UPDATE razdel_rec SET numb_vopr = " + std::to_string(kQuestions) + " WHERE id = 810");
    execStatement("UPDATE file_info SET last_quest_num = " + std::to_string(kQuestions) +
                  ", object_count = " + std::to_string(kQuestions) + " WHERE razdel_id = 810");
    const auto storedNode = [] {
        std::string out;
        for (const char* sql : {"SELECT id, last_quest_num, object_count FROM file_info WHERE razdel_id = 810",
                                "SELECT d.id, d.parent_id, d.is_flash, MD5(d.data) FROM file_data d JOIN file_info i "
                                "ON i.id = d.info_id WHERE i.razdel_id = 810 ORDER BY d.id",
                                "SELECT numb_vopr FROM razdel_rec WHERE id = 810",
                                "SELECT question_num, help_tag FROM help_rec WHERE section_id = 810 ORDER BY 1"}) {
            for (const mysqlpp::Row& row : dbConnection().query(sql).store()) {
                for (std::size_t i = 0; i < row.size(); ++i)
                    out += std::string(row[i].data(), row[i].length()) + "|";
                out += "\n";
            }
            out += "--\n";
        }
        return out;
    };
    const std::string before = storedNode();
    ASSERT_EQ(itemRows(), kQuestions);
    const long long bytes = std::stoll(firstText("SELECT SUM(LENGTH(data)) FROM file_data"));

    // the link is cut half-way through the node's items, as the section list opens it again
    vez::test::TcpProxy proxy(vez::test::TestServer::instance().port());
    vez::test::TestServer::instance().connectGlobal(proxy.port());
    proxy.cutClientsAfter(bytes / 2);
    {
        vez::test::CerrCapture err;
        modal::queueAnswer(Answer::button(loadLangString(2853), IDOK));
        editor->form()->reloadQuestionList();
    }
    ASSERT_TRUE(proxy.cutDone());
    CDocQuest& doc = *editor->document();
    EXPECT_TRUE(doc.incomplete);
    EXPECT_LT(doc.items().size(), std::size_t(kQuestions)) << "the cut landed while the items arrived";

    // nothing takes an edit, and no save writes the part over the node
    typeTag(QStringLiteral("help.html"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(clickButton(CQuestFormView::kSave));
    doc.SetModifiedFlag(true);
    modal::queueAnswer(Answer::button(loadLangString(7003), IDOK));
    EXPECT_NE(doc.saveToDb(kNode), 0);
    doc.SetModifiedFlag(false);
    vez::test::TestServer::instance().connectGlobal();
    EXPECT_EQ(storedNode(), before);

    // read whole on the next opening: every question, editable
    editor->form()->reloadQuestionList();
    EXPECT_FALSE(doc.incomplete);
    EXPECT_EQ(editor->form()->combo()->count(), kQuestions);
    EXPECT_EQ(doc.items().size(), std::size_t(kQuestions));
}

// The node's question count is stored from the questions the save stores, not from the list the
// editor showed: a header that listed fewer than its rows hold leaves no count that disagrees.
TEST_F(QuestEditorSaveTest, TheStoredCountIsTheQuestionsTheSaveStores)
{
    for (int n : {2, 3}) {
        int row = 0;
        ASSERT_EQ(insertFileData(bodyImage(n), infoId(), false, n, row), 0);
    }
    execStatement("UPDATE razdel_rec SET numb_vopr = 2 WHERE id = 810");
    execStatement("UPDATE file_info SET last_quest_num = 2, object_count = 3 WHERE razdel_id = 810");
    editor->form()->reloadQuestionList();
    ASSERT_FALSE(editor->document()->incomplete);
    typeTag(QStringLiteral("t"));
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    EXPECT_FALSE(editor->document()->IsModified());
    EXPECT_EQ(itemRows(), 3);
    EXPECT_EQ(firstText("SELECT last_quest_num FROM file_info WHERE razdel_id = 810"), "3");
    EXPECT_EQ(firstText("SELECT numb_vopr FROM razdel_rec WHERE id = 810"), "3");
}

TEST_F(QuestEditorSaveTest, ASaveOfANodeDeletedElsewhereFailsAndWritesNothing)
{
    const int info = infoId();
    typeTag(QStringLiteral("orphan"));
    execStatement("DELETE FROM razdel_rec WHERE id = 810");  // another workstation
    modal::queueAnswer(Answer::button(loadLangString(2308), IDOK));
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    EXPECT_TRUE(editor->document()->IsModified());
    EXPECT_TRUE(editor->form()->control(CQuestFormView::kSave)->isEnabled());
    EXPECT_EQ(countOf("help_rec WHERE section_id = 810"), 0);
    EXPECT_EQ(countOf("file_info WHERE razdel_id = 810 AND id = " + std::to_string(info)), 1) << "the old header";
    EXPECT_EQ(countOf("file_info"), 1);
    EXPECT_EQ(countOf("file_data"), 1);
}

TEST_F(QuestEditorSaveTest, TheSaveKeepsARenameMadeMeanwhileInTheSectionTree)
{
    ASSERT_TRUE(chooseFromMenu(cmd::SectionList));
    auto* list = main->sectionListWindow();
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->findChild<CTreeCtrlBase*>();
    ASSERT_NE(tree, nullptr);
    const int index = tree->items().findById(kNode);
    ASSERT_GE(index, 0);
    QTreeWidgetItem* node = tree->itemOf(tree->items().items()[index].handle);
    tree->setCurrentItem(node);
    setTreeItemDialogEntry([](const TreeItemDialogRequest& r) {
        TreeItemDialogResult a;
        a.accepted = true;
        a.name = QStringLiteral("renamed");
        a.file = QStringLiteral("n.qst");
        a.questionNode = true;
        a.situation = r.situation;
        return a;
    });
    ASSERT_TRUE(vez::test::chooseFromContextMenu(*tree, node, treecmd::EditItem));
    setTreeItemDialogEntry(nullptr);
    ASSERT_EQ(firstText("SELECT razdel FROM razdel_rec WHERE id = 810"), "renamed");

    // the editor, open all along, adds a question and saves
    editor->form()->selectQuestion(0);
    modal::queueAnswer(Answer::result(QStringLiteral("7100"), IDCANCEL));
    ASSERT_TRUE(clickButton(CQuestFormView::kAddQuestion));
    editor->document()->currentItem->answerKey = "2";
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    EXPECT_FALSE(editor->document()->IsModified());
    EXPECT_EQ(firstText("SELECT CONCAT(razdel, ':', numb_vopr) FROM razdel_rec WHERE id = 810"), "renamed:2");
}

TEST_F(QuestEditorSaveTest, ASingleNewVariantGoesBelowTheBody)
{
    CDocQuest& doc = *editor->document();
    ASSERT_EQ(doc.lastQuestNum, 1);
    editor->form()->selectQuestion(0);
    modal::queueAnswer(Answer::result(QStringLiteral("7100"), IDCANCEL));
    ASSERT_TRUE(clickButton(1017));
    CQuestClientItem* body = nullptr;
    CQuestClientItem* variant = nullptr;
    for (const auto& item : doc.items())
        (item->kind == 0 ? body : variant) = item.get();
    ASSERT_TRUE(body && variant);
    EXPECT_EQ(variant->kind, 1);
    // y grows upwards: the variant's top lies below the body's bottom
    EXPECT_LT(variant->position.y, body->position.y + body->size().cy) << "laid over the body";
}

// Variants added by the button leave the view where the user had it while the new one is in
// sight, and move it only as far as the next one needs to be seen whole.
TEST_F(QuestEditorSaveTest, NewVariantsKeepTheViewWhereItWasWhileTheyAreInSight)
{
    main->resize(900, 420);
    QCoreApplication::processEvents();
    CDocQuest& doc = *editor->document();
    CViewQuest* view = editor->view();
    editor->form()->selectQuestion(0);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const int before = bar->value();
        modal::queueAnswer(Answer::result(QStringLiteral("7100"), IDCANCEL));
        ASSERT_TRUE(clickButton(1017));
        const CQuestClientItem* added = nullptr;
        for (const auto& item : doc.items())
            if (item->kind == 1 && item->variantCount == n)
                added = item.get();
        ASSERT_NE(added, nullptr);
        const QRect shown = view->deviceRect(added->itemRect());
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), view->viewport()->height());
        if (n == 1)
            EXPECT_EQ(bar->value(), before) << "the first variant is in sight below the body";
        else
            EXPECT_GE(bar->value(), before) << "never back up over the question";
    }
}

TEST_F(QuestEditorSaveTest, AnItemOfAnotherBuildGoesToAQstFileThatReadsBack)
{
    QuestItemRecord r;
    r.questNum = 1;
    r.kind = 1;
    r.variantValue = 1;
    r.object.foreignForm = true;
    r.object.fields = std::string("\x01\x05\x00\x00\x02\x00\x00\x00 OLE stream bytes", 26);
    std::string image;
    ASSERT_TRUE(compound::writeContents(writeItemImage(r), image));
    int row = 0;
    ASSERT_EQ(insertFileData(image, infoId(), false, 1, row), 0);
    editor->form()->reloadQuestionList();
    ASSERT_EQ(editor->document()->items().size(), 2u);

    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("export"));
    modal::queueAnswer(Answer::action(QStringLiteral("file"), [chosen](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(chosen);
        d.accept();
    }));
    ASSERT_TRUE(clickButton(1253));
    CDocQuest back;
    ASSERT_TRUE(back.openQstFile((chosen + ".qst").toStdString()));
    ASSERT_EQ(back.items().size(), 2u);
    const QuestItemRecord again = back.items()[1]->toRecord();
    EXPECT_TRUE(again.object.foreignForm);
    EXPECT_EQ(again.object.fields, r.object.fields);
    EXPECT_EQ(again.kind, 1);
}

// The server lost under an edit and given up in its dialog: a document that then keeps the program
// open keeps it as it was, and the edit stores once the server is back.
TEST_F(QuestEditorSaveTest, GivingUpTheServerWhileAnEditKeepsTheProgramLeavesAWayToStoreIt)
{
    installConnectionCheck();
    ConnectionCheckHooks hooks;
    hooks.mainWindowExists = [] { return true; };
    hooks.closeProgram = [this] { main->closeProgram(); };
    installConnectionCheckHooks(hooks);
    const QString program = QStringLiteral("Program will be closed, Y/N?");

    typeTag(QStringLiteral("given"));
    vez::test::TestServer::instance().stop();
    {
        vez::test::CerrCapture err;
        // the editor's close: save, the server dialog given up, and the program's close
        modal::queueAnswer(Answer::button(loadLangString(325), IDYES));
        modal::queueAnswer(Answer::action(QStringLiteral("390"), [&](QDialog& d) {
            static_cast<CDBServerAdressDlg&>(d).control<QAbstractButton>(IDCANCEL)->click();
        }));
        modal::queueAnswer(Answer::button(program, IDYES));
        modal::queueAnswer(Answer::button(loadLangString(2304), IDOK));
        ASSERT_TRUE(clickButton(32900));
        // the program's close asks the editor again; its save fails as well and it stays
        modal::queueAnswer(Answer::button(loadLangString(325), IDYES));
        modal::queueAnswer(Answer::button(loadLangString(2304), IDOK));
        EXPECT_TRUE(QTest::qWaitFor([] { return modal::queuedAnswers() == 0; }, 60000));
        QTest::qWait(500);  // nothing more is asked or said
        EXPECT_EQ(modal::queuedAnswers(), 0);
    }
    ASSERT_FALSE(editorClosed());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(editor->document()->IsModified());
    EXPECT_TRUE(VEZAdmin::getInstance().isInstructorLoggedIn());
    EXPECT_FALSE(serverGivenUp());
    // while the database is out of reach the edit can still go to a file
    EXPECT_TRUE(editor->form()->control(1253)->isEnabled());

    // the server back: the save button stores the edit, no question asked
    vez::test::TestServer::instance().start();
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    EXPECT_EQ(storedTag(), "given");
    EXPECT_FALSE(editor->document()->IsModified());
}

TEST_F(QuestEditorSaveTest, ANewClipEnablesTheSave)
{
    QTemporaryDir dir;
    const QString swf = dir.filePath(QStringLiteral("clip.swf"));
    std::ofstream(swf.toStdString(), std::ios::binary) << testswf::plain(10);
    CDocQuest& doc = *editor->document();
    auto flash = std::make_unique<CFlashItem>(&doc, false);
    flash->questNum = 1;
    flash->kind = 2;
    CQuestClientItem* item = doc.addItem(std::move(flash));
    editor->form()->OnInitialUpdate();  // the window as it opened: the save button's state kept once
    doc.currentItem = item;
    ASSERT_TRUE(editor->form()->suppressSaveEnable());
    ASSERT_FALSE(editor->form()->control(CQuestFormView::kSave)->isEnabled());

    modal::queueAnswer(Answer::action(QStringLiteral("file"), [swf](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(swf);
        d.accept();
    }));
    ASSERT_TRUE(static_cast<CFlashItem*>(item)->chooseSwfFile());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(editor->form()->control(CQuestFormView::kSave)->isEnabled());
    doc.SetModifiedFlag(false);
}

// The server-address dialog moves the program's link at its test and logs the instructor out when
// another server is confirmed: the editor's closing rule runs before the dialog opens, and Cancel
// there keeps the editor, the log-in and the server as they were.
TEST_F(QuestEditorSaveTest, TheServerAddressDialogRunsTheEditorsClosingRuleFirst)
{
    struct Case {
        const char* what;
        int answer;
        bool dialog;     // the dialog came up
        bool confirmed;  // another server confirmed in it, else cancelled
        std::string stored;
    };
    const Case cases[] = {
        {"cancel", IDCANCEL, false, false, "-"},
        {"no, the dialog cancelled", IDNO, true, false, "-"},
        {"yes, another server confirmed", IDYES, true, true, "kept"},
    };
    const std::string server = CDbSettings::getInstance().server;
    const std::string storedAddress = appGlobals().dbServerAddress;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!editor) {
            ASSERT_NO_FATAL_FAILURE(openEditor());
        }
        // the settings name the server otherwise than the address the dialog will confirm
        setDbServer("localhost");
        typeTag(QStringLiteral("kept"));
        modal::queueAnswer(Answer::button(loadLangString(325), c.answer));
        bool editorOpenUnderDialog = true;
        if (c.dialog)
            modal::queueAnswer(Answer::action(QStringLiteral("390"), [&](QDialog& d) {
                editorOpenUnderDialog = !editorClosed();
                auto& dialog = static_cast<CDBServerAdressDlg&>(d);
                if (!c.confirmed) {
                    dialog.control<QAbstractButton>(IDCANCEL)->click();
                    return;
                }
                dialog.addressControl()->setAddress(0x7F000001u);
                dialog.control<QAbstractButton>(1261)->click();  // test
                dialog.control<QAbstractButton>(1015)->click();  // confirm
            }));
        ASSERT_TRUE(chooseFromMenu(cmd::ServerAddress));
        EXPECT_EQ(editorClosed(), c.dialog);
        EXPECT_FALSE(editorOpenUnderDialog && c.dialog) << "the editor closed before the dialog opened";
        if (!c.dialog) {
            EXPECT_TRUE(editor->document()->IsModified()) << "Cancel keeps the edit";
        }
        EXPECT_EQ(CInstructor::getInstance().loggedIn, !c.confirmed);
        EXPECT_EQ(VEZAdmin::getInstance().isInstructorLoggedIn(), !c.confirmed);
        EXPECT_EQ(CDbSettings::getInstance().server, c.confirmed ? "127.0.0.1" : "localhost");
        EXPECT_EQ(storedTag(), c.stored);
        EXPECT_TRUE(dbConnection().ping());
    }
    setDbServer(server);
    appGlobals().dbServerAddress = storedAddress;
}

TEST_F(QuestEditorSaveTest, LoggingOutRunsTheEditorsClosingRuleFirst)
{
    struct Case {
        const char* what;
        int answer;
        bool closed;
        std::string stored;
    };
    const Case cases[] = {
        {"cancel", IDCANCEL, false, "-"},
        {"no", IDNO, true, "-"},
        {"yes", IDYES, true, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!editor) {
            logInInstructor();
            CInstructor::getInstance().loggedIn = true;
            ASSERT_NO_FATAL_FAILURE(openEditor());
        }
        typeTag(QStringLiteral("kept"));
        modal::queueAnswer(Answer::button(loadLangString(325), c.answer));
        if (c.closed)
            modal::queueAnswer(Answer::button(loadLangString(329), IDOK));
        ASSERT_TRUE(chooseFromMenu(cmd::InstructorLogOut));
        EXPECT_EQ(editorClosed(), c.closed);
        EXPECT_EQ(CInstructor::getInstance().loggedIn, !c.closed) << "the log-out waits for the editor";
        EXPECT_EQ(storedTag(), c.stored);
    }
    // nobody logged in: the editor's save stores nothing
    EXPECT_EQ(CInstructor::getInstance().saveQuestionCount(kNode, 5), RC_NOT_ALLOWED);
}

// The help tag, typed or pasted, is stored as it stands or refused with a message as it is
// entered; a character 1251 lacks never reaches the stored tag as "?".
TEST_F(QuestEditorSaveTest, TheHelpTagIsStoredAsEnteredOrRefusedWithAMessage)
{
    editor->form()->selectQuestion(0);
    for (vez::test::TypedCase c : vez::test::typedCases(255, true, QStringLiteral("K"))) {
        SCOPED_TRACE(c.what);
        if (!c.pasted() && !c.box.isEmpty()) {
            // typed: refused at the character, which is named; the tag keeps what it held
            c.text = QString::fromUtf8(u8"Jā");
            c.box = QString::fromUtf8(u8"\"ā\"");
            c.stored = QStringLiteral("KJ");
            modal::queueAnswer(Answer::button(c.box, IDOK));
        }
        tag->setFocus();
        tag->selectAll();
        QTest::keyClicks(tag, QStringLiteral("K"));
        vez::test::enterText(tag, c);
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(tag->text(), c.stored);
        ASSERT_TRUE(clickButton(CQuestFormView::kSave));
        EXPECT_FALSE(editor->document()->IsModified());
        EXPECT_EQ(toQString(storedTag()), c.stored);
    }
}

// A question's rich body keeps characters 1251 lacks through a save and a reload.
TEST_F(QuestEditorSaveTest, ARichBodyKeepsCharactersTheCodePageLacks)
{
    const QString text = QString::fromUtf8(u8"x² ≤ 5 €, Jānis Bērziņš ļ ķ ū");
    CDocQuest& doc = *editor->document();
    CQuestClientItem* body = nullptr;
    for (const auto& item : doc.items())
        if (item->kind == 0)
            body = item.get();
    ASSERT_NE(body, nullptr);
    auto* rich = dynamic_cast<CRichTextObject*>(body->object());
    ASSERT_NE(rich, nullptr);
    rich->setHtml(text.toHtmlEscaped());
    doc.SetModifiedFlag();
    editor->form()->selectQuestion(0);
    tag->setFocus();
    QTest::keyClicks(tag, QStringLiteral("t"));
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    EXPECT_FALSE(doc.IsModified());

    CDocQuest reloaded;
    ASSERT_EQ(reloaded.loadFromDb(kNode, 0, nullptr), 0);
    const CRichTextObject* again = nullptr;
    for (const auto& item : reloaded.items())
        if (item->kind == 0)
            again = dynamic_cast<const CRichTextObject*>(item->object());
    ASSERT_NE(again, nullptr);
    QTextDocument shown;
    shown.setHtml(again->html());
    EXPECT_EQ(shown.toPlainText(), text);
}

// Another workstation stores the node after this editor read it (its own link to the server: the
// node's document replaced by one of three questions). The editor's save writes nothing unasked:
// Yes writes its questions over the stored ones, No reads the stored ones again and drops the edit,
// Cancel stores nothing and offers the edit to a file, the window keeping it.
TEST_F(QuestEditorSaveTest, ANodeStoredElsewhereSinceItWasReadIsNeverReplacedUnasked)
{
    const struct {
        const char* what;
        int answer;
        int storedQuestions;  // in the node's stored document afterwards
        int shownQuestions;   // in the editor afterwards
        bool keepsTheEdit;
    } cases[] = {
        {"over it", IDYES, 2, 2, false},
        {"read again", IDNO, 3, 3, false},
        {"to a file", IDCANCEL, 3, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // this editor adds a question while another workstation stores the node with two new ones
        ASSERT_NO_FATAL_FAILURE(addQuestionHere());
        storeElsewhere(3);
        const int theirs = infoId();

        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("kept"));
        modal::queueAnswer(Answer::button(formatLangText(loadLangString(2922), QStringLiteral("node")), c.answer));
        if (c.answer == IDCANCEL)
            modal::queueAnswer(Answer::action(QStringLiteral("file"), [chosen](QDialog& d) {
                static_cast<QFileDialog&>(d).selectFile(chosen);
                d.accept();
            }));
        tag->setFocus();
        QTest::keyClick(tag, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the save did not ask";
        modal::takeUnusedAnswers();

        EXPECT_EQ(itemRows(), c.storedQuestions);
        EXPECT_EQ(countOf("file_info WHERE razdel_id = 810"), 1);
        EXPECT_EQ(infoId() == theirs, c.answer != IDYES) << "the other workstation's document";
        EXPECT_EQ(editor->document()->lastQuestNum, c.shownQuestions);
        EXPECT_EQ(editor->document()->IsModified(), c.keepsTheEdit);
        if (c.answer == IDCANCEL) {
            CDocQuest file;
            ASSERT_TRUE(file.openQstFile((chosen + ".qst").toStdString()));
            EXPECT_EQ(file.items().size(), 2u) << "the file holds the edit";
        }
        // the next save stores without asking, but after Cancel, which settled nothing
        typeTag(QStringLiteral("t"));
        if (c.answer == IDCANCEL)
            modal::queueAnswer(Answer::button(formatLangText(loadLangString(2922), QStringLiteral("node")), IDYES));
        ASSERT_TRUE(clickButton(CQuestFormView::kSave));
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_FALSE(editor->document()->IsModified());
        EXPECT_EQ(itemRows(), c.shownQuestions);

        ASSERT_NO_FATAL_FAILURE(resetNode());
    }
}

// Yes writes over only the document the box was about: when the other workstation stores the node
// again while the box is open, the user is asked again, and his second answer decides.
TEST_F(QuestEditorSaveTest, YesWritesOverOnlyTheDocumentTheBoxWasAbout)
{
    const struct {
        const char* what;
        int second;           // the answer when asked again
        int storedQuestions;  // in the node's stored document afterwards
    } cases[] = {
        {"over it after all", IDYES, 2},
        {"read again", IDNO, 4},
    };
    const QString asked = formatLangText(loadLangString(2922), QStringLiteral("node"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(addQuestionHere());
        storeElsewhere(3);
        int latest = 0;
        modal::queueAnswer(Answer::action(asked, [&latest](QDialog& box) {
            latest = storeElsewhere(4);
            box.done(IDYES);
        }));
        modal::queueAnswer(Answer::button(asked, c.second));
        tag->setFocus();
        QTest::keyClick(tag, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the save was not asked again";
        modal::takeUnusedAnswers();

        EXPECT_EQ(itemRows(), c.storedQuestions);
        EXPECT_EQ(infoId() == latest, c.second == IDNO) << "the document stored while the box was open";
        EXPECT_EQ(editor->document()->lastQuestNum, c.storedQuestions);
        EXPECT_FALSE(editor->document()->IsModified());
        ASSERT_NO_FATAL_FAILURE(resetNode());
    }
}

// Two editors of one node in one program: the second save learns of the first and asks.
TEST_F(QuestEditorSaveTest, TwoEditorsOfOneNodeInOneProgramNeverUndoEachOther)
{
    QPointer<CQuestFrame> first = editor;
    QLineEdit* firstTag = tag;
    ASSERT_NO_FATAL_FAILURE(openEditor());
    ASSERT_NE(editor, first);
    // the second window adds a question and saves
    editor->form()->selectQuestion(0);
    modal::queueAnswer(Answer::result(QStringLiteral("7100"), IDCANCEL));
    ASSERT_TRUE(clickButton(CQuestFormView::kAddQuestion));
    editor->document()->currentItem->answerKey = "2";
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    ASSERT_EQ(itemRows(), 2);
    QPointer<CQuestFrame> second = editor;

    // the first, open all along, has its own edit: its save asks, and No reads the node again
    editor = first;
    tag = firstTag;
    typeTag(QStringLiteral("first"));
    modal::queueAnswer(Answer::button(formatLangText(loadLangString(2922), QStringLiteral("node")), IDNO));
    ASSERT_TRUE(clickButton(CQuestFormView::kSave));
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the save did not ask";
    modal::takeUnusedAnswers();
    EXPECT_EQ(itemRows(), 2) << "the second window's question stays";
    EXPECT_EQ(first->document()->lastQuestNum, 2);
    EXPECT_FALSE(first->document()->IsModified());

    second->document()->SetModifiedFlag(false);
    delete second.data();
}

// A node without stored questions, opened from the section list, gets its empty header; when
// another workstation is storing the node meanwhile, its questions stay and the editor shows
// them: the opening never gives a node a second, empty document, nor replaces one by it.
TEST_F(QuestEditorSaveTest, OpeningANodeStoredElsewhereMeanwhileKeepsItsQuestions)
{
    constexpr int kFresh = 811;
    execStatement("INSERT INTO razdel_rec (id, razdel, file, situation, numb_vopr) VALUES (811, 'fresh', 'f.qst', 0, 0)");
    ASSERT_TRUE(chooseFromMenu(cmd::SectionList));
    auto* list = dynamic_cast<CRazdelList*>(main->sectionListWindow());
    ASSERT_NE(list, nullptr);
    CTreeCtrlBase* tree = list->findChild<CTreeCtrlBase*>();
    ASSERT_NE(tree, nullptr);
    const int index = tree->items().findById(kFresh);
    ASSERT_GE(index, 0);
    tree->setCurrentItem(tree->itemOf(tree->items().items()[index].handle));

    // the other workstation's save of two questions, not committed yet when the node is opened;
    // it commits once this workstation waits for it, or once the node is open
    auto other = vez::test::TestServer::instance().secondConnection();
    other->query("START TRANSACTION").execute();
    other->query("INSERT INTO file_info (bg_color, last_quest_num, object_count, razdel_id, version) "
                 "VALUES (0, 2, 2, 811, 'v3.1')")
        .execute();
    const mysqlpp::StoreQueryResult last = other->query("SELECT LAST_INSERT_ID()").store();
    const int storedThere = static_cast<int>(last[0][0]);
    for (int n = 1; n <= 2; ++n) {
        mysqlpp::Query item = other->query();
        item << "INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES (" << mysqlpp::quote << bodyImage(n)
             << ", " << storedThere << ", 0, " << n << ")";
        item.execute();
    }
    bool opened = false;
    bool committed = false;
    QTimer commit;
    // a transaction of the server waits for a lock (seen by the server's administrator)
    auto lockWaited = [] {
        const vez::test::TestServer& server = vez::test::TestServer::instance();
        std::string out;
        vez::test::runProgram({"mariadb", "--no-defaults", "--protocol=socket", "--socket=" + server.socket(),
                               "--user=" + vez::test::adminUser(), "-N", "-B", "-e",
                               "SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'"},
                              &out);
        return std::atoi(out.c_str()) > 0;
    };
    QObject::connect(&commit, &QTimer::timeout, [&] {
        if (committed || (!opened && !lockWaited()))
            return;
        other->query("COMMIT").execute();
        committed = true;
    });
    commit.start(50);
    QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
    opened = true;
    QTRY_VERIFY_WITH_TIMEOUT(committed, 10000);
    commit.stop();

    EXPECT_EQ(countOf("file_info WHERE razdel_id = 811"), 1) << "no second header";
    EXPECT_EQ(countOf("file_info WHERE razdel_id = 811 AND id = " + std::to_string(storedThere)), 1)
        << "the header stored elsewhere stays";
    EXPECT_EQ(countOf("file_data WHERE info_id = " + std::to_string(storedThere)), 2) << "and its questions";
    auto* frame = qobject_cast<CQuestFrame*>(main->client()->currentSubWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->document()->lastQuestNum, 2) << "the editor shows what is stored";
    EXPECT_FALSE(frame->document()->incomplete);
}

// The node's help tags and question attributes are stored with its questions: when either cannot
// be read as the node opens (here their table is away for the read, back before the save), the
// editor holds only a part of the node. It says so and stays read-only: a save would store the
// unread tags or attributes as none.
TEST_F(QuestEditorSaveTest, ANodeWhoseTagsOrAttributesWereNotReadIsNotSavedOverThem)
{
    execStatement("INSERT INTO help_rec (section_id, question_num, help_tag) VALUES (810, 1, 'brakes.html')");
    execStatement("INSERT INTO critical_complexity_rec (razdel_id, quest_num, spec_id, is_critical, complexity) "
                  "VALUES (810, 1, 1, 1, 3)");
    const char* const tables[] = {"help_rec", "critical_complexity_rec"};
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        const std::string away = std::string("vezdm_db.") + table;
        vez::test::TestServer::instance().adminSql("RENAME TABLE " + away + " TO " + away + "_away;\n");
        // the section list opens the node again
        ASSERT_TRUE(chooseFromMenu(cmd::SectionList));
        auto* list = dynamic_cast<CRazdelList*>(main->sectionListWindow());
        ASSERT_NE(list, nullptr);
        CTreeCtrlBase* tree = list->findChild<CTreeCtrlBase*>();
        ASSERT_NE(tree, nullptr);
        const int index = tree->items().findById(kNode);
        ASSERT_GE(index, 0);
        tree->setCurrentItem(tree->itemOf(tree->items().items()[index].handle));
        {
            vez::test::CerrCapture err;
            modal::queueAnswer(Answer::button(loadLangString(2853), IDOK));
            QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
        }
        EXPECT_TRUE(modal::takeUnusedAnswers().isEmpty()) << "the editor says it holds a part of the node";
        vez::test::TestServer::instance().adminSql("RENAME TABLE " + away + "_away TO " + away + ";\n");

        editor = qobject_cast<CQuestFrame*>(main->client()->currentSubWindow());
        ASSERT_NE(editor, nullptr);
        tag = editor->form()->findChild<QLineEdit*>(QStringLiteral("c1246"));
        ASSERT_NE(tag, nullptr);
        // a question added and saved
        editor->form()->selectQuestion(0);
        modal::queueAnswer(Answer::result(QStringLiteral("7100"), IDCANCEL));
        const bool added = clickButton(CQuestFormView::kAddQuestion);
        if (added)
            editor->document()->currentItem->answerKey = "2";
        EXPECT_FALSE(added) << "read-only";
        EXPECT_FALSE(clickButton(CQuestFormView::kSave)) << "nothing to save over the node";
        modal::takeUnusedAnswers();
        EXPECT_EQ(storedTag(), "brakes.html");
        EXPECT_EQ(countOf("critical_complexity_rec WHERE razdel_id = 810 AND quest_num = 1 AND complexity = 3"), 1);
        EXPECT_EQ(countOf("file_data d JOIN file_info i ON i.id = d.info_id WHERE i.razdel_id = 810"), 1);
        editor->document()->SetModifiedFlag(false);
    }
}
