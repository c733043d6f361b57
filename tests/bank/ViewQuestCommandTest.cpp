// The question view's commands and loads: forwarding to the editor, the item's three files, the
// background colour, and loading a question node from the database or from its file.

#include "ViewFixture.h"

#include "bank/QuestObject.h"
#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/ResultCode.h"
#include "platform/core/CompoundFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/ColorDialog.h"
#include "platform/qt/MessageBoxIds.h"

#include <QDir>
#include <QTextEdit>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

using modal::Answer;

namespace {

// Reads the whole file as bytes, for comparison with the expected images.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Changes the current folder for the scope.
struct InFolder {
    // Stores the current folder and restores it on destruction, so files the view writes by bare
    // name land in the given folder only while the object lives.
    explicit InFolder(const std::filesystem::path& to) : saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(to);
    }
    ~InFolder() { std::filesystem::current_path(saved); }
    std::filesystem::path saved;
};

int addSection(const std::string& file)
{
    // Adds a section row with the given file name; the new id is taken as the largest id
    // afterwards.
    execStatement("INSERT INTO razdel_rec (razdel, file) VALUES ('node', " + sqlQuoted(file) + ")");
    mysqlpp::StoreQueryResult r = dbConnection().query("SELECT MAX(id) FROM razdel_rec").store();
    return static_cast<int>(r[0][0]);
}

}  // namespace

TEST_F(ViewQuestTest, EditorCommandsGoToTheEditorForm)
{
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {300, -60});
    doc->currentItem = body;
    // without an editor form they do nothing
    for (int id : {CViewQuest::kAddVariant, CViewQuest::kAddHint, CViewQuest::kAddText, CViewQuest::kReplaceBody})
        EXPECT_TRUE(questView->onCommand(id));
    EXPECT_EQ(questView->setFormPaneFlag(false), nullptr);

    useForm(&editor);
    for (int id : {CViewQuest::kAddVariant, CViewQuest::kAddHint, CViewQuest::kAddText, CViewQuest::kReplaceBody})
        questView->onCommand(id);
    // kReplaceBody goes to replaceQuestionBody instead of runFormCommand, so three ids are
    // recorded and one replace is counted.
    EXPECT_EQ(editor.commands,
              (std::vector<int>{IQuestEditorForm::kAddVariant, IQuestEditorForm::kAddHint, IQuestEditorForm::kAddText}));
    EXPECT_EQ(editor.replaces, 1);
    // setFormPaneFlag hands back the registered form and passes its flag on: suppress was true and
    // is now false.
    EXPECT_EQ(questView->setFormPaneFlag(false), &editor);
    EXPECT_FALSE(editor.suppress);

    // the properties sheet is a hook: disabled until it is set (the bank's windows set it)
    CViewQuest::propertiesHook() = nullptr;
    EXPECT_FALSE(questView->commandEnabled(CViewQuest::kItemProperties));
    EXPECT_FALSE(questView->onCommand(CViewQuest::kItemProperties));
    CQuestClientItem* seen = nullptr;
    CViewQuest::propertiesHook() = [&](CViewQuest&, CQuestClientItem& item) {
        seen = &item;
        return true;
    };
    EXPECT_TRUE(questView->onCommand(CViewQuest::kItemProperties));
    CViewQuest::propertiesHook() = nullptr;
    EXPECT_EQ(seen, body);
}

TEST_F(ViewQuestTest, Command32832WritesTheItemsThreeFiles)
{
    CQuestClientItem* body = addItem(*doc, 3, 0, 2, {30, -30}, {300, -60});
    body->answerKey = "1+2";
    auto text = std::make_unique<CRichTextObject>(richTextClassId());
    text->setHtml(QStringLiteral("<p>Тело</p>"));
    body->setObject(std::move(text));
    doc->currentItem = body;
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    {
        InFolder here(folder);
        // The files go by bare name into the current folder. File 1 holds the item image, file 2
        // the object envelope, and file 3 a compound file whose contents are again the item image.
        EXPECT_TRUE(questView->onCommand(CViewQuest::kSaveItemFiles));
    }
    const QuestItemRecord record = body->toRecord();
    EXPECT_EQ(readAll(folder / "saveOleItem1.dat"), writeItemImage(record));
    EXPECT_EQ(readAll(folder / "saveOleItem2.dat"), writeObjectEnvelope(record.object));
    std::string contents;
    ASSERT_EQ(compound::readContents(readAll(folder / "saveOleItem3.dat"), contents), compound::ReadStatus::Ok);
    EXPECT_EQ(contents, writeItemImage(record));

    // a folder that cannot be written: a message naming the file
    std::filesystem::remove(folder / "saveOleItem1.dat");
    // A folder under the first file's name makes its write fail; the queued answer closes the
    // message that names that file.
    std::filesystem::create_directory(folder / "saveOleItem1.dat");
    modal::queueAnswer(Answer::result(QStringLiteral("saveOleItem1.dat"), IDOK));
    InFolder here(folder);
    questView->onCommand(CViewQuest::kSaveItemFiles);
}

TEST_F(ViewQuestTest, TheBackgroundComesFromTheColourDialog)
{
    modal::queueAnswer(Answer::action(QString::fromLatin1(CColorDialog::kKey), [](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x12, 0x34, 0x56));
        d.accept();
    }));
    questView->chooseBackground();
    // The colour is kept with red in the low byte: red 0x12, green 0x34, blue 0x56 gives 0x563412.
    EXPECT_EQ(doc->bgColor, 0x563412u);
    EXPECT_TRUE(doc->IsModified());
    // The viewport is painted in the chosen colour.
    EXPECT_EQ(grab().pixel(5, 5), qRgb(0x12, 0x34, 0x56));

    doc->SetModifiedFlag(false);
    // Rejecting the dialog keeps the colour and leaves the document unmodified.
    modal::queueAnswer(Answer::result(QString::fromLatin1(CColorDialog::kKey), QDialog::Rejected));
    questView->chooseBackground();
    EXPECT_EQ(doc->bgColor, 0x563412u);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ViewQuestTest, LoadQuestionReadsADatabaseNode)
{
    execStatement("DELETE FROM file_info");
    const int node = addSection("");
    {
        CDocQuest stored;
        CQuestClientItem* body = addItem(stored, 1, 0, 0, {30, -30}, {300, -60});
        body->answerKey = "1";
        addItem(stored, 1, 1, 1, {30, -120}, {100, -40});
        addItem(stored, 2, 0, 0, {30, -30}, {300, -60});
        stored.bgColor = 0x00FF00;
        // The stored document holds three items: two of question 1 and one of question 2.
        ASSERT_EQ(stored.saveToDb(node), RC_OK);
    }
    addItem(*doc, 9, 0, 0, {30, -30}, {300, -60});  // the old content goes
    // With 0, all three items load and replace the old one; with 2, only the single item of
    // question 2 loads.
    EXPECT_TRUE(questView->loadQuestion(node, 0));
    ASSERT_EQ(doc->items().size(), 3u);
    EXPECT_EQ(doc->items()[0]->answerKey, "1");
    EXPECT_EQ(doc->bgColor, 0x00FF00u);
    EXPECT_TRUE(questView->loadQuestion(node, 2));
    EXPECT_EQ(doc->items().size(), 1u);
}

TEST_F(ViewQuestTest, LoadQuestionFileFindsTheStoredNameOnThisSystem)
{
    // the file lies in the program folder under names that differ in case from the stored one
    const std::filesystem::path base = std::filesystem::path(getExeFolder()) / "ViewQuestFiles";
    // The program folder lies outside the temporary folders, so the test folder is removed both
    // before and after.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "Sub");
    {
        CDocQuest stored;
        addItem(stored, 1, 0, 0, {30, -30}, {300, -60});
        addItem(stored, 1, 1, 1, {30, -120}, {100, -40});
        ASSERT_TRUE(stored.saveQstFile(base / "Sub" / "Quest.qst"));
    }
    // The stored name uses backslashes and a different letter case from the files on disk, and it
    // still resolves. The document title keeps the stored name as written.
    const int node = addSection("viewquestfiles\\SUB\\quest.QST");
    EXPECT_EQ(questView->loadQuestionFile(node), RC_OK);
    EXPECT_EQ(doc->items().size(), 2u);
    EXPECT_EQ(doc->title, "viewquestfiles\\SUB\\quest.QST");

    // missing: 63, and the document stays empty
    const int missing = addSection("viewquestfiles\\sub\\gone.qst");
    EXPECT_EQ(questView->loadQuestionFile(missing), RC_FILE_NOT_FOUND);
    // not a question document: 63 after the reader's message
    { std::ofstream(base / "Sub" / "bad.qst") << "not a compound file"; }
    // Forward slashes resolve too. This file is found but fails to read, which gives the same code
    // as a missing one.
    const int bad = addSection("ViewQuestFiles/Sub/bad.qst");
    modal::queueAnswer(Answer::result(QStringLiteral("bad.qst"), IDOK));
    EXPECT_EQ(questView->loadQuestionFile(bad), RC_FILE_NOT_FOUND);
    EXPECT_TRUE(doc->items().empty());
    // a node that does not exist: the look-up's answer
    EXPECT_NE(questView->loadQuestionFile(999999), RC_OK);
    std::filesystem::remove_all(base);
}

TEST_F(ViewQuestTest, EditingAnItemOpensItsEditor)
{
    CInstructor::getInstance().loggedIn = true;
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {300, -60});
    body->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
    doc->currentItem = body;
    // The queued action sets new text in the editor dialog keyed "7100" and accepts it. The body's
    // object then holds that text, and the document is marked modified.
    modal::queueAnswer(Answer::action(QStringLiteral("7100"), [](QDialog& d) {
        d.findChild<QTextEdit*>()->setPlainText(QStringLiteral("Новый текст"));
        d.accept();
    }));
    EXPECT_TRUE(questView->onCommand(CViewQuest::kEditItem));
    EXPECT_EQ(static_cast<CRichTextObject*>(body->object())->document().toPlainText(), QStringLiteral("Новый текст"));
    EXPECT_TRUE(doc->IsModified());

    // a new body at the top: placed, current, and its editor opened
    doc->insertFlash = false;
    // A rich-text item, not a clip. Its editor is cancelled, yet the item stays in the document as
    // the current one.
    doc->insertClsid = richTextClassId();
    modal::queueAnswer(Answer::result(QStringLiteral("7100"), IDCANCEL));
    questView->insertItemAtTop();
    ASSERT_EQ(doc->items().size(), 2u);
    EXPECT_EQ(doc->currentItem, doc->items().back().get());
    // The new item sits at the document's left margin and one step down.
    EXPECT_EQ(doc->currentItem->position.x, doc->marginX);
    EXPECT_EQ(doc->currentItem->position.y, doc->stepY);
}
