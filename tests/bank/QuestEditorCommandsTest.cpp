// The question editor's commands as the main window routes them to the editor in front: the
// edit commands on the focused edit, the form's and the frame's own.

#include "EditorInMainFrame.h"

#include "bank/BankWindows.h"
#include "bank/LayoutDlgs.h"
#include "bank/QuestFrame.h"
#include "bank/QuestObject.h"
#include "data/DataCall.h"
#include "data/SettingsStore.h"
#include "platform/core/Globals.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "bank/RazdelList.h"
#include "bank/TreeCtrlBase.h"
#include "platform/qt/PrintDialog.h"
#include "shell/SharedPrinter.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/PrintQueueCases.h"

#include <QAbstractButton>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using modal::Answer;

TEST(EditCommands, EnablingFollowsTheFocusedEditTheClipboardAndTheLogIn)
{
    struct Case {
        const char* what;
        EditFocus f;
        const char* expected;  // 57634 57635 57637 57642 57643
    };
    const auto with = [](auto change) {
        EditFocus f;
        f.edit = true;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"no edit", EditFocus{}, "00011"},
        {"edit, nothing selected, empty clipboard", with([](EditFocus&) {}), "00011"},
        {"selection", with([](EditFocus& f) { f.selection = true; }), "11011"},
        {"text to paste", with([](EditFocus& f) { f.clipboardText = true; }), "00111"},
        {"read-only: copied, never changed",
         with([](EditFocus& f) { f.readOnly = f.clipboardText = f.selection = true; }), "10010"},
        {"logged out", with([](EditFocus& f) { f.selection = f.clipboardText = true; f.loggedIn = false; }), "10010"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (int id : {57634, 57635, 57637, 57642, 57643})
            got += editCommandEnabled(id, c.f) ? '1' : '0';
        EXPECT_EQ(got, c.expected) << c.what;
    }
    EXPECT_FALSE(editCommandEnabled(57600, EditFocus{}));
}


TEST_F(EditorInMainFrameTest, EditCommandsActOnTheFocusedHelpTag)
{
    EXPECT_EQ(main->client()->currentSubWindow(), editor.data());
    tag->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), tag);
    QTest::keyClicks(tag, QStringLiteral("page.html"));
    EXPECT_TRUE(editor->document()->IsModified());

    EXPECT_FALSE(main->runCommand(57634)) << "nothing selected";
    EXPECT_TRUE(main->runCommand(57642));
    EXPECT_EQ(tag->selectedText(), QStringLiteral("page.html"));
    EXPECT_TRUE(main->runCommand(57634));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("page.html"));
    EXPECT_TRUE(main->runCommand(57635));
    EXPECT_TRUE(tag->text().isEmpty());
    EXPECT_EQ(editor->form()->helpTags().at(0), "") << "a cut changes the tag like typing";
    EXPECT_TRUE(main->runCommand(57643));
    EXPECT_EQ(tag->text(), QStringLiteral("page.html"));

    QApplication::clipboard()->setText(QStringLiteral("other.html"));
    tag->selectAll();
    EXPECT_TRUE(main->runCommand(57637));
    EXPECT_EQ(tag->text(), QStringLiteral("other.html"));
    EXPECT_EQ(editor->form()->helpTags().at(0), "other.html");

    tag->setReadOnly(true);
    EXPECT_FALSE(main->runCommand(57637)) << "read-only";
    tag->setReadOnly(false);

    // logged out: only what changes nothing
    CInstructor::getInstance().loggedIn = false;
    tag->selectAll();
    EXPECT_FALSE(main->runCommand(57637));
    EXPECT_FALSE(main->runCommand(57635));
    EXPECT_FALSE(main->runCommand(57643));
    EXPECT_TRUE(main->runCommand(57634));
    EXPECT_FALSE(main->runCommand(32839)) << "the layout is the instructor's";

    // without the focus in an edit, copy has nothing to act on
    CInstructor::getInstance().loggedIn = true;
    editor->form()->combo()->setFocus();
    EXPECT_FALSE(main->runCommand(57634));
}

TEST_F(EditorInMainFrameTest, TheFormsAndTheFramesCommandsComeThroughTheMainWindow)
{
    // the frame's own: the layout dialog
    modal::queueAnswer(Answer::action("227", [](QDialog& d) { d.done(IDCANCEL); }));
    EXPECT_TRUE(main->runCommand(32839));
    // the form's: its help file (missing here, which is said)
    appGlobals().helpFile = "no-such-help.chm";
    modal::queueAnswer(Answer::result("no-such-help.chm", IDOK));
    EXPECT_TRUE(main->runCommand(32874));
    // a form button follows its enabling: nothing changed, nothing to save
    EXPECT_FALSE(main->runCommand(1019));
    // 32900 closes the editor; afterwards nothing serves the editor's commands, and the main
    // window's title no longer names its node
    main->updateFrameTitle();
    EXPECT_EQ(main->windowTitle(), editor->windowTitle());
    EXPECT_NE(main->windowTitle(), loadLangString(128));
    EXPECT_TRUE(main->runCommand(32900));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(main->windowTitle(), loadLangString(128));
    main->runCommand(32839);  // nothing is queued: a dialog would fail the test
}

TEST_F(EditorInMainFrameTest, AnotherNodeFromTheSectionListRunsTheEditorsSaveQuestionFirst)
{
    execStatement("INSERT INTO razdel_rec (id, razdel, file, situation, numb_vopr) VALUES (811, 'other', 'o.qst', 0, 1)");
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::SectionList));
    auto* list = dynamic_cast<CRazdelList*>(main->sectionListWindow());
    ASSERT_NE(list, nullptr);
    auto* ok = list->findChild<QAbstractButton*>(QStringLiteral("c1"));
    ASSERT_NE(ok, nullptr);
    const auto openNode = [&](const char* name) {
        list->tree()->expandAll();
        const QList<QTreeWidgetItem*> found =
            list->tree()->findItems(QString::fromLatin1(name), Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name;
        list->tree()->setCurrentItem(found.front());
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto editorOn = [&]() -> CQuestFrame* {
        auto* f = qobject_cast<CQuestFrame*>(main->client()->currentSubWindow());
        return f && f->form()->section().id > 0 ? f : nullptr;
    };

    struct Case {
        const char* what;
        int answer;
        bool editorStays;
        const char* storedTag;
    };
    const Case cases[] = {
        {"Cancel", IDCANCEL, true, ""},
        {"No", IDNO, false, ""},
        {"Yes", IDYES, false, "page.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!editorOn() || editorOn()->form()->section().id != kNode)
            openNode("node");
        QPointer<CQuestFrame> first = editorOn();
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->form()->section().id, kNode);
        auto* tagEdit = first->form()->findChild<QLineEdit*>(QStringLiteral("c1246"));
        tagEdit->setFocus();
        tagEdit->clear();
        QTest::keyClicks(tagEdit, QStringLiteral("page.html"));
        ASSERT_TRUE(first->document()->IsModified());

        modal::queueAnswer(Answer::button(loadLangString(325), c.answer));
        openNode("other");
        EXPECT_TRUE(main->isVisible()) << "the program goes on";
        EXPECT_EQ(main->client()->subWindowList().size(), 1) << "one editor at a time";
        EXPECT_EQ(!first.isNull(), c.editorStays);
        ASSERT_NE(editorOn(), nullptr);
        EXPECT_EQ(editorOn()->form()->section().id, c.editorStays ? kNode : 811);
        const mysqlpp::StoreQueryResult tags =
            dbConnection().query("SELECT help_tag FROM help_rec WHERE section_id = 810").store();
        EXPECT_EQ(tags.num_rows() > 0 ? std::string(tags[0][0].data(), tags[0][0].length()) : std::string(), c.storedTag);
        if (first)
            first->document()->SetModifiedFlag(false);
    }
    editor = editorOn();
}

// A refused store of the insert class keeps the dialog open with what was chosen, says so, and
// leaves the document's class as it was; the store goes through once the server takes it.
TEST_F(EditorInMainFrameTest, ARefusedInsertClassStoreKeepsTheDialogOpenAndSaysSo)
{
    auto& server = vez::test::TestServer::instance();
    for (const char* when : {"INSERT", "UPDATE"})
        server.adminSql(std::string("USE vezdm_db;\nCREATE TRIGGER refuse_setting_") + when + " BEFORE " + when +
                        " ON keyvalue_rec FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    CDocQuest* doc = editor->document();
    ASSERT_FALSE(doc->insertFlash);
    bool stillOpen = false;
    bool flashStillOn = false;
    modal::queueAnswer(Answer::action("250", [&](QDialog& d) {
        auto& dialog = static_cast<CDialogBase&>(d);
        dialog.control<QAbstractButton>(1170)->click();  // Flash on
        modal::queueAnswer(Answer::button(loadLangString(2601), IDOK));
        dialog.control<QAbstractButton>(IDOK)->click();
        stillOpen = d.isVisible() && d.result() == 0;
        flashStillOn = dialog.control<QAbstractButton>(1170)->isChecked();
        for (const char* when : {"INSERT", "UPDATE"})
            server.adminSql(std::string("DROP TRIGGER IF EXISTS vezdm_db.refuse_setting_") + when);
        dialog.control<QAbstractButton>(IDOK)->click();
    }));
    EXPECT_TRUE(chooseFromMenu(32799));
    for (const char* when : {"INSERT", "UPDATE"})
        server.adminSql(std::string("DROP TRIGGER IF EXISTS vezdm_db.refuse_setting_") + when);
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was said";
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(flashStillOn) << "the choice stays shown";
    EXPECT_EQ(getKeyInt("nInsertFlashObject"), 1) << "stored at the second OK";
    EXPECT_TRUE(doc->insertFlash);
    modal::takeUnusedAnswers();
}

// The question editor's "print all questions", chosen from the menu bar, says what the print system
// did with the document: refused before it was laid out or as it was handed over (the printer then
// asked for again), or taken by a paused printer where it waits.
TEST_F(EditorInMainFrameTest, PrintingAllQuestionsSaysWhatBecameOfIt)
{
    constexpr int kPrintAllQuestions = 32850;
    printcases::printThroughEachQueue([&] { ASSERT_TRUE(chooseFromMenu(kPrintAllQuestions)); });
}
