// Every file dialog the windows open speaks the interface's language: its title, its filters and
// the name it proposes are texts of the Latvian or English library in use, whichever window opened
// it and however (a button, the menu, a double click, a question answered Yes).

#include "ExamFixture.h"
#include "support_qt/LanguageOfDialogs.h"
#include "support_qt/MenuChoice.h"

#include "../shell/LangFixture.h"
#include "bank/BankWindows.h"
#include "bank/QuestFrame.h"
#include "bank/RazdelList.h"
#include "bank/StdTreeView.h"
#include "bank/TreeFile.h"
#include "bank/TreeCtrlBase.h"
#include "bank/ViewQuest.h"
#include "data/SettingsStore.h"
#include "platform/core/Globals.h"
#include "shell/VEZView.h"
#include "shell/LangLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace examtest;

namespace {

// Each case runs against one main window that offers the archive commands, a stored ticket whose
// section can be opened in the question editor, and a temporary study folder. TearDown restores
// the study globals, PATH and the vezrus.lng library that this fixture changes.
class FileDialogLanguageTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        // a main window of a workstation with the local database server: the archive commands shown
        frame.reset();
        // Any existing frame is released before the new one is built, so the windows below are set
        // up on this frame only.
        frame = std::make_unique<CMainFrame>(nullptr, true);
        ASSERT_TRUE(frame->create());
        // The setups are cleared, registered again for the exam and bank windows, and then run on
        // the new frame, in that order.
        clearFrameSetups();
        registerExamWindows();
        registerBankWindows();
        runFrameSetups(*frame);
        // the archive itself is never made: every dialog here is cancelled
        frame->openers().exportDatabase = [](const QString&) { ADD_FAILURE() << "exported"; };
        frame->openers().importDatabase = [](const QString&) { ADD_FAILURE() << "imported"; };
        // rows holds the ids of the section and ticket that makeTicket stores; the cases use
        // rows.section and rows.ticket to find them again.
        rows = makeTicket(3, 3);
        // The ticket's section gets the file value '_db'; the question editor cases open this
        // section.
        execStatement("UPDATE razdel_rec SET file = '_db' WHERE id = " + std::to_string(rows.section));
        frame->show();
        QApplication::setActiveWindow(frame.get());
        // The instructor is logged in and the loggedIn flag is set before updateCommands, so the
        // menu commands are worked out with the instructor present.
        logInInstructor();
        CInstructor::getInstance().loggedIn = true;
        frame->updateCommands();
        // a study folder with one page of its own and one without a file yet
        keptLearnFolder = appGlobals().learnFolder;
        keptLearnTree = appGlobals().learnTreeFile;
        const std::filesystem::path root(studyDir.path().toStdString());
        std::filesystem::create_directories(root / "Learn");
        // Only "Other" refers to a.rtf, so the study tree has one page with a file and one
        // ("Page") with an empty file name.
        std::ofstream(root / "Learn" / "a.rtf", std::ios::binary) << "{\\rtf1 Alpha}";
        // learnFolder is set with a trailing '/', while learnTreeFile names the tree file itself.
        appGlobals().learnFolder = (root / "Learn").string() + "/";
        appGlobals().learnTreeFile = (root / "study.tre").string();
        CTreeFile study;
        // Two level-1 items are created, "Page" with no file and "Other" with a.rtf; studyItem
        // later finds them by these names.
        for (const auto& [name, file] : {std::pair<const char*, const char*>{"Page", ""}, {"Other", "a.rtf"}}) {
            CTreeItem item;
            item.level = 1;
            item.name = name;
            item.file = file;
            study.append(item);
        }
        // The tree is saved to the same path that learnTreeFile now names.
        ASSERT_TRUE(study.save(root / "study.tre"));
    }
    void TearDown() override
    {
        // The editor and the study window are closed before the globals and the language library
        // are restored.
        closeEditor();
        closeLearning();
        appGlobals().learnFolder = keptLearnFolder;
        appGlobals().learnTreeFile = keptLearnTree;
        // keptPath is set only by the test that prepends the tools folder to PATH; otherwise it
        // stays null and PATH is left alone.
        if (!keptPath.isNull())
            qputenv("PATH", keptPath);
        // The test switches between the Latvian and English libraries, so vezrus.lng is loaded
        // again before the base teardown.
        loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng")));
        ExamTest::TearDown();
    }

    // The question editor over the ticket's section, as the section list opens it.
    CQuestFrame* openEditor()
    {
        // The question-editing mode is set, and openSection must return 0, before the template
        // opens the editor.
        paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
        EXPECT_EQ(CInstructor::getInstance().openSection(rows.section), 0);
        // qobject_cast gives null if the template opens some other window, and openEditor then
        // returns null, which the callers assert against.
        editor = qobject_cast<CQuestFrame*>(getDocTemplate(doctemplate::QuestionEditor)->openDocumentFile());
        if (editor)
            editor->form()->reloadQuestionList();
        return editor;
    }
    void closeEditor()
    {
        if (!editor)
            return;
        editor->document()->SetModifiedFlag(false);
        // The editor is deleted directly and flush() runs the pending work; because editor is a
        // QPointer it then reads null, so a second call returns at once.
        delete editor.data();
        flush();
    }
    // The study tree and its page, with the tree's item of that name current.
    CLearningFrame* openLearning(const char* current)
    {
        learning = openLearningFrame(nullptr);
        // expandAll makes every item visible, so visualItemRect can give a point to click on.
        learning->tree()->expandAll();
        learning->tree()->setCurrentItem(studyItem(current));
        return learning;
    }
    QTreeWidgetItem* studyItem(const char* name) const
    {
        // This is a linear search by name over the tree's records. The record's handle is cast
        // back to its QTreeWidgetItem, and null is returned when no record has that name.
        for (const CTreeItem& r : learning->tree()->items().items())
            if (r.name == name)
                return const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(r.handle));
        return nullptr;
    }
    void closeLearning()
    {
        if (!learning)
            return;
        // Both the page document and the tree are marked unmodified before the study window is
        // deleted.
        learning->view()->document()->setModified(false);
        learning->tree()->modified = false;
        delete learning.data();
        flush();
    }
    // A double click on the first question's body in the editor's view.
    void doubleClickFirstBody()
    {
        ASSERT_NE(editor, nullptr);
        auto* view = editor->findChild<CViewQuest*>();
        ASSERT_NE(view, nullptr);
        CQuestClientItem* body = nullptr;
        // The body is the first item with questNum 1 and kind 0; the !body test keeps that first
        // match even if later items also match.
        for (const auto& item : editor->document()->items())
            if (item->questNum == 1 && item->kind == 0 && !body)
                body = item.get();
        ASSERT_NE(body, nullptr);
        // The item is made current before the click, and the click lands on the centre of its rect
        // mapped to device coordinates.
        editor->document()->currentItem = body;
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->deviceRect(body->itemRect()).center());
    }
    void clickEditorButton(int id)
    {
        // Buttons are found by the object name "c" followed by the id; for example, 1253 gives
        // "c1253".
        auto* button = editor ? editor->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id)) : nullptr;
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    sesstest::TicketRows rows;
    QPointer<CQuestFrame> editor;
    QPointer<CLearningFrame> learning;
    QTemporaryDir studyDir;
    std::string keptLearnFolder, keptLearnTree;
    QByteArray keptPath;
};

TEST_F(FileDialogLanguageTest, EveryFileDialogShowsOnlyTheInterfacesLanguage)
{
    // the archiver found on the path, as the commands want it
    QTemporaryDir tools;
    {
        // An executable script named 7zz is written that only exits with 0. Its folder is put
        // ahead of the rest of PATH with a ':' separator.
        QFile archiver(tools.filePath(QStringLiteral("7zz")));
        ASSERT_TRUE(archiver.open(QIODevice::WriteOnly));
        archiver.write("#!/bin/sh\nexit 0\n");
        archiver.setPermissions(archiver.permissions() | QFile::ExeOwner);
    }
    keptPath = qgetenv("PATH");
    qputenv("PATH", tools.path().toLocal8Bit() + ":" + keptPath);

    // none is used for the cases that need nothing prepared.
    const auto none = [] {};
    const struct {
        const char* what;
        std::function<void()> prepare;  // the window opened, the dialogs before the file dialog answered
        std::function<void()> open;     // what a person does to open it
    } dialogs[] = {
        {"the question editor's picture put into a question's text",
         [this] {
             storeDocument(rows.section, 3);
             ASSERT_NE(openEditor(), nullptr);
             // the text's editor opens, and in it the picture is taken from a file
             modal::queueAnswer(Answer::action(QStringLiteral("7100"), [](QDialog& d) {
                 auto* fromFile = d.findChild<QAbstractButton*>(QStringLiteral("c1015"));
                 ASSERT_NE(fromFile, nullptr);
                 QTest::mouseClick(fromFile, Qt::LeftButton);
                 d.done(IDCANCEL);
             }));
         },
         [this] { doubleClickFirstBody(); }},
        {"the question editor's picture question replaced from a file",
         [this] {
             // the first question is a picture
             CDocQuest doc;
             // A question body that holds a 40x40 white picture is saved for the section, so the
             // first question the editor loads is this picture.
             CQuestClientItem* body = addItem(doc, 1, 0, 0, "1", 0);
             QImage image(40, 40, QImage::Format_RGB32);
             image.fill(Qt::white);
             auto picture = std::make_unique<CPictureObject>();
             picture->setImage(image);
             body->setObject(std::move(picture));
             ASSERT_EQ(doc.saveToDb(rows.section), 0);
             ASSERT_NE(openEditor(), nullptr);
         },
         [this] { doubleClickFirstBody(); }},
        {"the question editor's Flash clip for a new question",
         [this] {
             // The setting is turned on before the editor opens and back to 0 right after the add
             // click, so the following cases run with it off.
             ASSERT_EQ(setKeyInt(1, "nInsertFlashObject"), 0);
             ASSERT_NE(openEditor(), nullptr);
         },
         [this] {
             clickEditorButton(CQuestFormView::kAddQuestion);
             ASSERT_EQ(setKeyInt(0, "nInsertFlashObject"), 0);
         }},
        {"the question editor's questions saved to a file", [this] { ASSERT_NE(openEditor(), nullptr); },
         [this] { clickEditorButton(1253); }},
        {"the section list's tree saved under a name", none,
         [this] {
             ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SectionList));
             auto* list = dynamic_cast<CRazdelList*>(frame->sectionListWindow());
             ASSERT_NE(list, nullptr);
             // Pending events are processed before the tree takes focus and receives Ctrl+S.
             QCoreApplication::processEvents();  // up and active, as the user finds it
             list->tree()->setFocus();
             QTest::keyClick(list->tree(), Qt::Key_S, Qt::ControlModifier);
         }},
        {"the study page written and left: its RTF document saved",
         [this] {
             // Typing into the page marks its document modified. The answer queued under "box"
             // then says Yes when clicking "Other" leaves the page.
             CVEZView* view = openLearning("Page")->view();
             view->setFocus();
             QTest::keyClicks(view, QStringLiteral("new page"));
             ASSERT_TRUE(view->document()->isModified());
             modal::queueAnswer(Answer::button(QStringLiteral("box"), IDYES));  // its changes saved
         },
         [this] {
             CStdTreeView* tree = learning->tree();
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                               tree->visualItemRect(studyItem("Other")).center());
         }},
        {"the study tree item's file chosen",
         [this] {
             openLearning("Other");
             // When c1015 is disabled, c1006 is clicked before c1015 is clicked; the dialog is
             // cancelled after the file dialog has been answered.
             modal::queueAnswer(Answer::action(QStringLiteral("134"), [](QDialog& d) {
                 auto* browse = d.findChild<QAbstractButton*>(QStringLiteral("c1015"));
                 ASSERT_NE(browse, nullptr);
                 if (!browse->isEnabled())
                     QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("c1006")), Qt::LeftButton);
                 QTest::mouseClick(browse, Qt::LeftButton);
                 d.done(IDCANCEL);
             }));
         },
         [this] { ASSERT_TRUE(vez::test::chooseFromContextMenu(*learning->tree(), studyItem("Other"), treecmd::EditItem)); }},
        {"the study tree saved under a name", [this] { openLearning("Other"); },
         [this] { ASSERT_TRUE(vez::test::chooseFromContextMenu(*learning->tree(), studyItem("Other"), treecmd::SaveTreeAs)); }},
        {"the main menu's database export", none,
         [this] { ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::ExportDatabase)); }},
        {"the main menu's database import", none,
         [this] { ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::ImportDatabase)); }},
    };
    // Every case runs once with the Latvian library and then once with the English one, for
    // example Languages/vezlat.lng and then Languages/vezeng.lng.
    for (const char* language : {"lat", "eng"}) {
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vez%1.lng").arg(QLatin1String(language)))));
        for (const auto& dialog : dialogs) {
            SCOPED_TRACE(testing::Message() << dialog.what << ", " << language);
            dialog.prepare();
            // asked stays false unless a dialog matched by "file" appears while the case is
            // opened.
            bool asked = false;
            modal::queueAnswer(Answer::action(QStringLiteral("file"), [&](QDialog& d) {
                asked = true;
                // The texts found outside the language are joined with " | ", so a failure lists
                // each offending text; an empty string means none were found.
                EXPECT_EQ(languagecheck::textsOutsideLanguage(d, QLatin1String(language)).join(" | ").toStdString(), "");
                // The dialog is rejected, so the export and import hooks set in SetUp must never
                // run.
                d.reject();
            }));
            dialog.open();
            EXPECT_TRUE(asked) << "no file dialog";
            // Every answer queued by prepare must have been used up, so a dialog that never
            // appeared also fails the case.
            EXPECT_EQ(modal::takeUnusedAnswers().join(" | ").toStdString(), "");
            // Both windows are closed after every case, so each case starts without an editor or
            // study window.
            closeEditor();
            closeLearning();
        }
    }
}

}  // namespace
