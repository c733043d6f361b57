#pragma once

// The question editor as the program shows it: a real main frame with the bank's windows, the
// instructor logged in, and the editor opened through its document kind on node 810, which holds
// one question (a body keyed "1"). Commands reach it as a user gives them: the main menu's entries,
// the form's buttons.

#include "BankFixture.h"
#include "InstructorFrame.h"

#include "bank/BankWindows.h"
#include "bank/LayoutDlgs.h"
#include "bank/QuestFrame.h"
#include "bank/QuestObject.h"
#include "data/DataCall.h"
#include "data/SettingsStore.h"
#include "platform/core/Globals.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "support_qt/MenuChoice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <mysql++.h>

namespace {

constexpr int kNode = 810;

class EditorInMainFrameTest : public BankDbTest {
protected:
    void SetUp() override
    {
        BankDbTest::SetUp();
        emptyQuestionBank();
        execStatement("INSERT INTO razdel_rec (id, razdel, file, situation, numb_vopr) VALUES (810, 'node', 'n.qst', 0, 1)");
        CDocQuest doc;
        CQuestClientItem* body = add(doc, 1, 0, 0, {30, -30}, {200, -40});
        body->answerKey = "1";
        body->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
        doc.lastQuestNum = 1;
        ASSERT_EQ(doc.saveToDb(kNode), 0);

        paneRegistry().setPane(paneRegistry().viewPanes, nullptr);
        paneRegistry().setPane(paneRegistry().formPanes, nullptr);
        ASSERT_NO_FATAL_FAILURE(openInstructorFrame(main));
        CInstructor::getInstance().loggedIn = true;
        main->show();
        QApplication::setActiveWindow(main.get());
        ASSERT_NO_FATAL_FAILURE(openEditor());
        ASSERT_NE(tag, nullptr);
    }
    // Opens node 810 in the question editor, as the section list's Open does.
    void openEditor()
    {
        ASSERT_EQ(CInstructor::getInstance().openSection(kNode), 0);
        editor = qobject_cast<CQuestFrame*>(getDocTemplate(doctemplate::QuestionEditor)->openDocumentFile());
        ASSERT_NE(editor, nullptr);
        editor->form()->reloadQuestionList();
        tag = editor->form()->findChild<QLineEdit*>(QStringLiteral("c1246"));
    }
    void TearDown() override
    {
        vez::test::TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.refuse_items");
        if (editor) {
            editor->document()->SetModifiedFlag(false);
            delete editor.data();
        }
        main.reset();
        clearFrameSetups();
        clearDocTemplates();
        QApplication::clipboard()->clear();
        appGlobals().helpFile = helpFile;
        BankDbTest::TearDown();
    }

    // Chooses the main menu's entry of the command as the user does.
    bool chooseFromMenu(int id) { return vez::test::chooseFromMenu(*main, id); }

    // Clicks the editor form's button c<id>; false when it is disabled.
    bool clickButton(int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(editor->form()->control(id));
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Types into the help tag of the question shown: the document is modified.
    void typeTag(const QString& text)
    {
        tag->setFocus();
        QTest::keyClicks(tag, text);
    }

    // Every insert of an item row is refused from now on (until the test ends).
    static void refuseItemRows()
    {
        vez::test::TestServer::instance().adminSql(
            "USE vezdm_db;\nCREATE TRIGGER refuse_items BEFORE INSERT ON file_data FOR EACH ROW SIGNAL SQLSTATE "
            "'45000' SET MESSAGE_TEXT = 'refused';\n");
    }
    static void acceptItemRows() { vez::test::TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.refuse_items"); }

    static long long countOf(const std::string& select)
    {
        const mysqlpp::StoreQueryResult r = dbConnection().query("SELECT COUNT(*) FROM " + select).store();
        return static_cast<long long>(r[0][0]);
    }
    static std::string firstText(const std::string& select)
    {
        const mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
        return r.num_rows() ? std::string(r[0][0].data(), r[0][0].length()) : std::string("-");
    }

    std::unique_ptr<CMainFrame> main;
    QPointer<CQuestFrame> editor;
    QLineEdit* tag = nullptr;
    const std::string helpFile = appGlobals().helpFile;
};

}  // namespace
