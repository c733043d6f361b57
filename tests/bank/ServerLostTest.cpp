// The server stopped under the question bank's windows: every store and load command takes the
// failed-call path (the connection check, the failure box) and the window stays with its edits;
// no database exception reaches the event loop.

#include "BankFixture.h"
#include "TicketEditorFixture.h"
#include "support/CheckCount.h"

#include "bank/LayoutDlgs.h"
#include "bank/QuestFrame.h"
#include "bank/QuestObject.h"
#include "data/DataCall.h"
#include "data/SettingsStore.h"
#include "shell/LangLibrary.h"

#include <mysql++.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>

using modal::Answer;
using vez::test::CheckCount;
using vez::test::TestServer;

namespace {

// The section id the fixture inserts into razdel_rec and saves the document under; storedTags and
// the INSERT repeat 820 as a literal, so all three must change together.
constexpr int kServerLostNode = 820;
// kEditorSaveFailed and kSaveChanges are passed to loadLangString, and the queued answers must
// match those box texts: one for the failed-save box, one for the save-changes question.
constexpr int kEditorSaveFailed = 2304;
constexpr int kSaveChanges = 325;

// The server is stopped for the object's life and started again after.
struct StoppedServer {
    // Because the restart is in the destructor, the server comes back up even when an ASSERT
    // inside the scope returns from the test early.
    StoppedServer() { TestServer::instance().stop(); }
    ~StoppedServer()
    {
        TestServer::instance().start();
        // connectGlobal follows start, so code after the scope, such as storedTags and the resave,
        // runs with the server reachable again.
        TestServer::instance().connectGlobal();
    }
};

class EditorServerLostTest : public BankDbTest {
public:
    void SetUp() override
    {
        BankDbTest::SetUp();
        emptyQuestionBank();
        logInInstructor();
        CInstructor::getInstance().loggedIn = true;
        execStatement("INSERT INTO razdel_rec (id, razdel, file, situation, numb_vopr) VALUES (820, 'node', 'n.qst', 0, 2)");
        CDocQuest doc;
        // Two questions, numbered 1 and 2, each with answer key 1 and a rich-text object;
        // lastQuestNum is set to 2 to match the highest number added.
        for (int q = 1; q <= 2; ++q) {
            CQuestClientItem* body = add(doc, q, 0, 1, {30, -30}, {200, 40});
            body->answerKey = "1";
            body->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
        }
        doc.lastQuestNum = 2;
        // A return of 0 from saveToDb and from openSection is taken as success, and the frame is
        // built only after the section is open.
        ASSERT_EQ(doc.saveToDb(kServerLostNode), 0);
        ASSERT_EQ(CInstructor::getInstance().openSection(kServerLostNode), 0);
        frame = new CQuestFrame();
        frame->show();
        form = frame->form();
        form->reloadQuestionList();
    }
    void TearDown() override
    {
        // frame is a QPointer, which Qt nulls when the window destroys itself, so this delete does
        // nothing in that case instead of freeing it twice.
        delete frame.data();
        BankDbTest::TearDown();
    }

    // An edit as the user makes it: the help tag of the shown question typed.
    void edit(const QString& tag)
    {
        // The help-tag editor is found by the object name "c" plus its control id; selectAll
        // before keyClicks makes the typed text replace the old tag, so shownTag can equal the
        // typed tag exactly.
        auto* e = form->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CQuestFormView::kHelpTag));
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, tag);
    }
    QString shownTag() const
    {
        auto* e = form->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CQuestFormView::kHelpTag));
        return e ? e->text() : QString();
    }
    static std::string storedTags()
    {
        // Each help_tag of section 820 is joined in question order with a trailing space, so tags
        // "a" and "b" give "a b "; an unchanged string means nothing was stored, and find() shows
        // a new tag reached the database.
        std::string out;
        for (const mysqlpp::Row& row :
             dbConnection().query("SELECT help_tag FROM help_rec WHERE section_id = 820 ORDER BY question_num").store())
            out += std::string(row[0].data(), row[0].length()) + " ";
        return out;
    }

    QPointer<CQuestFrame> frame;
    CQuestFormView* form = nullptr;
};

}  // namespace

TEST_F(EditorServerLostTest, ASaveWithoutTheServerKeepsTheEditorAndItsChanges)
{
    struct Case {
        const char* what;
        std::function<void(EditorServerLostTest&)> act;
        bool asksFirst;  // the close asks whether to save
    };
    // For the close case the Yes answer to the save-changes question is queued ahead of the
    // failure-box answer.
    const Case cases[] = {
        {"the save button",
         [](EditorServerLostTest& t) {
             auto* save = t.form->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(CQuestFormView::kSave));
             ASSERT_NE(save, nullptr);
             ASSERT_TRUE(save->isEnabled());
             save->click();
         },
         false},
        {"closing the window, Yes to saving", [](EditorServerLostTest& t) { t.frame->close(); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = storedTags();
        // ++n gives tag1, then tag2: a different tag for each case, so the find() after the resave
        // cannot be satisfied by a tag the previous case stored.
        const QString tag = QStringLiteral("tag%1").arg(++n);
        edit(tag);
        {
            const StoppedServer stopped;
            // checks.calls counts the connection checks made during the action, and CerrCapture
            // takes the error output the down server causes.
            const CheckCount checks;
            if (c.asksFirst)
                modal::queueAnswer(Answer::button(loadLangString(kSaveChanges), IDYES));
            modal::queueAnswer(Answer::button(loadLangString(kEditorSaveFailed), IDOK));
            vez::test::CerrCapture err;
            c.act(*this);
            EXPECT_GE(checks.calls, 1) << "the connection check ran";
            // The ASSERT stops the case before frame is dereferenced if the close destroyed the
            // window.
            ASSERT_FALSE(frame.isNull()) << "the editor was closed";
            EXPECT_TRUE(frame->isVisible()) << "the editor was closed";
            EXPECT_TRUE(frame->document()->IsModified());
            EXPECT_EQ(shownTag(), tag);
        }
        // This runs after the scope, when StoppedServer's destructor has already restarted the
        // server.
        EXPECT_EQ(storedTags(), before) << "nothing was stored";
        // back on the server the same changes store
        EXPECT_TRUE(form->OnSaveQuestion());
        EXPECT_NE(storedTags().find(tag.toStdString()), std::string::npos) << storedTags();
    }
}

TEST_F(EditorServerLostTest, TheFirstSaveAfterTheServerIsBackStores)
{
    // The server stopped and started under the open editor, the program's link left as the stop
    // broke it: the save finds the new link, and no box says it was not saved.
    const struct {
        const char* what;
        bool failedSaveBetween;  // a save tried while the server was down
    } cases[] = {{"a save tried meanwhile", true}, {"no save meanwhile", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tag = QStringLiteral("back%1").arg(++n);
        edit(tag);
        auto* save = form->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(CQuestFormView::kSave));
        ASSERT_NE(save, nullptr);
        {
            vez::test::CerrCapture err;
            // Here the server is stopped and started directly, not through StoppedServer, so
            // connectGlobal is never called: the link the stop broke is left as it is, and the
            // second click must find the new link by itself.
            TestServer::instance().stop();
            if (c.failedSaveBetween) {
                const CheckCount checks;
                modal::queueAnswer(Answer::button(loadLangString(kEditorSaveFailed), IDOK));
                save->click();
                // The document is still modified after the failed save, so the IsModified check
                // after the second click shows that this second save did the storing.
                ASSERT_TRUE(frame->document()->IsModified());
            }
            TestServer::instance().start();
        }
        const CheckCount checks;
        vez::test::CerrCapture err;
        ASSERT_TRUE(save->isEnabled());
        save->click();
        EXPECT_FALSE(frame->document()->IsModified()) << err.text();
        EXPECT_NE(storedTags().find(tag.toStdString()), std::string::npos) << storedTags();
        EXPECT_EQ(err.errorLines(), 0) << err.text();
    }
}

TEST_F(TicketEditorTest, ASaveWithoutTheServerKeepsTheTicketModified)
{
    check("A");
    ASSERT_TRUE(form->saveBilet());
    // The ticket's id is taken after the first successful save, so rowsOf can read its stored
    // rows.
    const int id = openTicketId();
    check("b1");
    {
        const StoppedServer stopped;
        const CheckCount checks;
        modal::queueAnswer(Answer::button(loadLangString(CAddBltFormView::kTextSaveFailed), IDOK));
        vez::test::CerrCapture err;
        EXPECT_FALSE(form->saveBilet());
        EXPECT_GE(checks.calls, 1);
        EXPECT_EQ(editState(), kCardModified) << "closing still asks";
    }
    // The row string still equals what the first save stored, so the failed save wrote nothing;
    // after the retry it holds one more entry.
    EXPECT_EQ(rowsOf(id), std::to_string(a) + "=*;");
    EXPECT_TRUE(form->saveBilet());
    EXPECT_EQ(rowsOf(id), std::to_string(a) + "=*;" + std::to_string(b1) + "=*;");
}
