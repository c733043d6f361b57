/*
 * Tests the study tree, a CStdTreeView inside CLearningFrame. It lists study items read from a
 * tree file, opens each item's RTF file in the view beside it, records a learning run for each
 * selection while a student session is open, and lets an instructor edit, move, delete and save
 * items. Before each test the fixture writes a study folder, a file outside it and a three-item
 * tree file into a temporary directory, and points appGlobals at them. Modal boxes are answered in
 * advance with modal::queueAnswer, and the database clock is pinned with SET timestamp wherever
 * run times matter.
 */
#include "SectionDbFixture.h"

#include "bank/StdTreeView.h"
#include "bank/TreeTexts.h"
#include "data/DataCall.h"
#include "data/Group.h"
#include "data/Learning.h"
#include "data/SettingsStore.h"
#include "data/Student.h"
#include "platform/core/Globals.h"
#include "platform/core/TraceLog.h"
#include "shell/LangLibrary.h"
#include "shell/StudyPath.h"
#include "shell/VEZAdmin.h"
#include "shell/VEZView.h"

#include <QFocusEvent>
#include <QSplitter>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <filesystem>
#include <fstream>
#include <iterator>

using modal::Answer;
namespace fs = std::filesystem;

namespace {

// A study folder with a.rtf and sub/b.rtf, a file outside it, and a tree file of three items:
// Механика { Рычаги (a.rtf) }, Тормоза (sub/b.rtf).
class StudyTreeTest : public SectionDbTest {
protected:
    // frame() builds the tree only after these paths and files exist, so each test starts from the
    // same folder and tree file.
    void SetUp() override
    {
        SectionDbTest::SetUp();
        root = fs::path(dir.path().toStdString());
        learn = root / "Learn";
        fs::create_directories(learn / "sub");
        write(learn / "a.rtf", "{\\rtf1 Alpha}");
        write(learn / "sub" / "b.rtf", "{\\rtf1 Beta}");
        write(root / "outside.rtf", "{\\rtf1 Out}");
        appGlobals().learnFolder = learn.string() + "/";
        appGlobals().learnTreeFile = (root / "study.tre").string();
        CTreeFile f;
        // Levels 1, 2, 1 put Рычаги under Механика and Тормоза beside Механика at the top.
        f.append(item(1, "Механика", ""));
        f.append(item(2, "Рычаги", "a.rtf"));
        f.append(item(1, "Тормоза", "sub/b.rtf"));
        ASSERT_TRUE(f.save(root / "study.tre"));
        // Removes any stored split width, so each test starts from a width setting of 0.
        execStatement("DELETE FROM keyvalue_rec WHERE key_name = 'splitsize'");
    }
    void TearDown() override
    {
        // Puts the database clock back to real time and ends any session, so the next test starts
        // clean.
        execStatement("SET timestamp = DEFAULT");
        VEZAdmin::getInstance().resetForTests();
        SectionDbTest::TearDown();
    }

    // Item names are stored as cp1251, like the names the tree compares in byName; file names stay
    // ASCII.
    static CTreeItem item(int level, const char* name, const char* file)
    {
        CTreeItem t;
        t.level = level;
        t.name = utf8ToCp1251(name);
        t.file = file;
        return t;
    }
    static void write(const fs::path& p, const std::string& text)
    {
        // Binary mode writes the RTF bytes exactly as given.
        std::ofstream(p, std::ios::binary) << text;
    }

    // Searches the tree's records, whose handle points at the widget item, and returns nullptr
    // when no item has the name. Tests use that to check that an item is gone.
    QTreeWidgetItem* byName(CStdTreeView& tree, const char* name)
    {
        for (const CTreeItem& r : tree.items().items())
            if (r.name == utf8ToCp1251(name))
                return const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(r.handle));
        return nullptr;
    }

    // INSERT IGNORE lets repeated calls share speciality 1. The new student's id is the highest
    // Pupil_ID, the row just inserted.
    static int newStudent()
    {
        execStatement("INSERT IGNORE INTO spec_rec (speciality, kod) VALUES ('S1', 1)");
        setUnnamedGroupDisplayName("\xC1\xE5\xE7 \xE3\xF0\xF3\xEF\xEF\xFB");
        CUserRec r;
        r.Surname = "Ivanov";
        r.Name = "Ivan";
        r.kod_spec = 1;
        r.birthYear = 1980;
        r.birthMonth = 1;
        r.birthDay = 1;
        EXPECT_EQ(insertStudent(r), 0);
        return int(dbConnection().query("SELECT MAX(Pupil_ID) FROM users").store()[0][0]);
    }

    // The frame is sized and shown so items have on-screen rectangles for the mouse tests. Its
    // children are expanded so every item is reachable. Destroying the returned frame closes the
    // view.
    std::unique_ptr<CLearningFrame> frame()
    {
        std::unique_ptr<CLearningFrame> f(new CLearningFrame);
        f->resize(800, 500);
        f->show();
        f->tree()->initialUpdate();
        f->tree()->expandAll();
        return f;
    }

    QTemporaryDir dir;
    fs::path root, learn;
};

// A focus event makes an item current, but firstSelection stays true, so no run starts. Each later
// selection is a run; they start 20 seconds apart, and closing the frame stops the last one.
// Cancelling the save question on a changed document keeps Механика current and records nothing,
// so exactly three runs come back, in selection order.
TEST_F(StudyTreeTest, EachSelectionIsALearningRunStoppedWhenTheViewCloses)
{
    const std::int64_t t0 = 1800000000;
    ASSERT_EQ(VEZAdmin::getInstance().openSession(newStudent()), 0);
    execStatement("SET timestamp = " + std::to_string(t0));
    auto f = frame();
    CStdTreeView& tree = *f->tree();
    // the focus makes an item current without choosing it
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&tree, &focus);
    EXPECT_NE(tree.currentItem(), nullptr);
    EXPECT_TRUE(tree.firstSelection());
    const char* names[] = {"Рычаги", "Тормоза", "Механика"};
    for (int i = 0; i < 3; ++i) {
        execStatement("SET timestamp = " + std::to_string(t0 + 20 * i));
        tree.setCurrentItem(byName(tree, names[i]));
    }
    EXPECT_EQ(f->view()->toPlainText(), QString());  // Механика has no file
    EXPECT_EQ(f->view()->title(), QString::fromUtf8("Механика"));
    // a cancelled change of item records nothing
    execStatement("SET timestamp = " + std::to_string(t0 + 50));
    f->view()->insertPlainText(QStringLiteral("notes"));
    modal::queueAnswer(Answer::button(QString::fromUtf8("Механика"), IDCANCEL));
    tree.setCurrentItem(byName(tree, "Рычаги"));
    EXPECT_EQ(tree.currentItem(), byName(tree, "Механика"));
    execStatement("SET timestamp = " + std::to_string(t0 + 60));
    f.reset();
    std::vector<CObutsRec> runs;
    ASSERT_EQ(VEZAdmin::getInstance().getLearnings(runs), 0);
    ASSERT_EQ(runs.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runs[i].razdel, utf8ToCp1251(names[i]));
}

// Choosing an item loads its RTF file and titles the view with the file name. Cancelling the save
// question keeps both the old item and the edited text. Answering Yes writes the file, and
// re-reading it shows the edit.
TEST_F(StudyTreeTest, AnItemOpensItsFileAndCancellingTheSaveQuestionKeepsTheSelection)
{
    auto f = frame();
    CStdTreeView& tree = *f->tree();
    tree.setCurrentItem(byName(tree, "Рычаги"));
    EXPECT_EQ(f->view()->toPlainText(), QStringLiteral("Alpha"));
    EXPECT_EQ(f->view()->title(), QStringLiteral("a.rtf"));
    f->view()->moveCursor(QTextCursor::Start);
    f->view()->insertPlainText(QStringLiteral("changed "));
    modal::queueAnswer(Answer::button("a.rtf", IDCANCEL));
    tree.setCurrentItem(byName(tree, "Тормоза"));
    EXPECT_EQ(tree.currentItem(), byName(tree, "Рычаги"));
    EXPECT_TRUE(f->view()->toPlainText().startsWith(QStringLiteral("changed")));

    // Yes saves the document back in the form it was read
    modal::queueAnswer(Answer::button("a.rtf", IDYES));
    tree.setCurrentItem(byName(tree, "Тормоза"));
    EXPECT_EQ(f->view()->toPlainText(), QStringLiteral("Beta"));
    QTextDocument saved;
    ASSERT_TRUE(richtext::loadFile(QString::fromStdString((learn / "a.rtf").string()), saved));
    EXPECT_EQ(saved.toPlainText(), QStringLiteral("changed Alpha"));
}

// resolveStudyPath allows only paths inside the study folder. The upper-case name still resolves
// to sub/b.rtf. Parent steps, absolute paths, a route through a missing folder and a symlink
// pointing outside are all refused. A directory is allowed but not deleted, and a missing file
// counts as deleted.
TEST_F(StudyTreeTest, StudyPathsStayInsideTheStudyFolder)
{
    fs::create_symlink(root / "outside.rtf", learn / "link.rtf");
    fs::create_directory(learn / "folder.rtf");
    struct Case {
        std::string name;
        bool allowed;
        bool deleted;
        fs::path file;  // what must be gone, or stay
    } cases[] = {
        {"a.rtf", true, true, learn / "a.rtf"},
        {"SUB/B.RTF", true, true, learn / "sub" / "b.rtf"},
        {"../outside.rtf", false, false, root / "outside.rtf"},
        {(root / "outside.rtf").string(), false, false, root / "outside.rtf"},
        {learn.string() + "x/../../outside.rtf", false, false, root / "outside.rtf"},
        {"link.rtf", false, false, root / "outside.rtf"},
        {"folder.rtf", true, false, learn / "folder.rtf"},
        {"missing.rtf", true, true, learn / "missing.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveStudyPath(c.name).allowed, c.allowed);
        EXPECT_EQ(deleteStudyFile(c.name), c.deleted);
        // file is what must be gone when the case deletes, and what must remain otherwise.
        EXPECT_EQ(fs::exists(c.file), !c.deleted);
    }
    // a refused open leaves the document empty
    CVEZView view;
    // Opening a refused path leaves both the document and the file path empty.
    view.loadLearnFile("../outside.rtf");
    EXPECT_TRUE(view.document()->isEmpty());
    EXPECT_TRUE(view.filePath().isEmpty());
}

// An item with children is refused with a message. No removes the item but keeps its file, Cancel
// keeps both, and Yes removes both. Each removal marks the tree modified.
TEST_F(StudyTreeTest, DeleteWithNoKeepsTheFileAndWithYesRemovesIt)
{
    instructor(true);
    auto f = frame();
    CStdTreeView& tree = *f->tree();
    tree.setCurrentItem(byName(tree, "Механика"));
    modal::queueAnswer(Answer::button(loadLangString(kTextStudyHasChildren), IDOK));
    tree.runCommand(treecmd::DeleteItem);
    EXPECT_NE(byName(tree, "Механика"), nullptr);

    tree.setCurrentItem(byName(tree, "Рычаги"));
    modal::queueAnswer(Answer::button(loadLangString(kTextStudyDelete), IDNO));
    tree.runCommand(treecmd::DeleteItem);
    EXPECT_EQ(byName(tree, "Рычаги"), nullptr);
    EXPECT_TRUE(fs::exists(learn / "a.rtf"));
    EXPECT_TRUE(tree.modified);

    tree.setCurrentItem(byName(tree, "Тормоза"));
    modal::queueAnswer(Answer::button(loadLangString(kTextStudyDelete), IDCANCEL));
    tree.runCommand(treecmd::DeleteItem);
    EXPECT_NE(byName(tree, "Тормоза"), nullptr);
    modal::queueAnswer(Answer::button(loadLangString(kTextStudyDelete), IDYES));
    tree.runCommand(treecmd::DeleteItem);
    EXPECT_EQ(byName(tree, "Тормоза"), nullptr);
    EXPECT_FALSE(fs::exists(learn / "sub" / "b.rtf"));

    // a file outside the folder is not deleted, and the user is told; the item goes
    answerDialog("Наружу", false, "../outside.rtf");
    tree.setCurrentItem(byName(tree, "Механика"));
    tree.runCommand(treecmd::AddSibling);
    tree.setCurrentItem(byName(tree, "Наружу"));
    modal::queueAnswer(Answer::button(loadLangString(kTextStudyDelete), IDYES));
    modal::queueAnswer(Answer::button(loadLangString(kTextFileRefused), IDOK));
    tree.runCommand(treecmd::DeleteItem);
    EXPECT_EQ(byName(tree, "Наружу"), nullptr);
    EXPECT_TRUE(fs::exists(root / "outside.rtf"));

    // a student changes nothing
    instructor(false);
    tree.setCurrentItem(byName(tree, "Механика"));
    // With no instructor logged in, runCommand returns false and the item stays.
    EXPECT_FALSE(tree.runCommand(treecmd::DeleteItem));
}

// An item that names no file is deleted through the menu with Yes and nothing more is said: there
// is no file to refuse; the study folder and its files stay.
TEST_F(StudyTreeTest, DeletingAnItemWithoutAFileAsksOnlyTheDeleteQuestion)
{
    CTreeFile f;
    f.append(item(1, "Механика", ""));
    f.append(item(2, "Рычаги", "a.rtf"));
    f.append(item(1, "Без файла", ""));
    ASSERT_TRUE(f.save(root / "study.tre"));
    instructor(true);
    auto frameWindow = frame();
    CStdTreeView& tree = *frameWindow->tree();
    // A real click selects the item before the context menu is used. Only the delete question is
    // queued.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree.visualItemRect(byName(tree, "Без файла")).center());
    ASSERT_EQ(tree.currentItem(), byName(tree, "Без файла"));
    modal::queueAnswer(Answer::button(loadLangString(kTextStudyDelete), IDYES));
    ASSERT_TRUE(chooseFromContextMenu(tree, byName(tree, "Без файла"), treecmd::DeleteItem));
    EXPECT_EQ(byName(tree, "Без файла"), nullptr);
    EXPECT_TRUE(tree.modified);
    EXPECT_TRUE(fs::exists(learn / "a.rtf"));
    EXPECT_TRUE(fs::exists(learn / "sub" / "b.rtf"));
}

// The edit dialog receives mode 0 for a leaf, file mode on, the item's file and the study folder.
// The folder is compared through weakly_canonical, because it may arrive written another way.
// After the rename the item keeps its file and the view still shows it.
TEST_F(StudyTreeTest, EditKeepsTheFileAndSavedTreesReadBack)
{
    instructor(true);
    auto f = frame();
    CStdTreeView& tree = *f->tree();
    tree.setCurrentItem(byName(tree, "Рычаги"));
    TreeItemDialogRequest seen;
    answerDialog("Рычаги и блоки", false, "a.rtf", &seen);
    tree.runCommand(treecmd::EditItem);
    EXPECT_EQ(seen.mode, 0);
    EXPECT_TRUE(seen.fileMode);
    EXPECT_EQ(seen.file, QStringLiteral("a.rtf"));
    EXPECT_EQ(QString::fromStdString(fs::path(seen.folder.toStdString()).string()),
              QString::fromStdString(fs::weakly_canonical(learn).string()));
    QTreeWidgetItem* item = byName(tree, "Рычаги и блоки");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.items().items()[tree.recordIndex(item)].file, "a.rtf");
    EXPECT_EQ(f->view()->toPlainText(), QStringLiteral("Alpha"));

    // an item with children edits in mode 1
    tree.setCurrentItem(byName(tree, "Механика"));
    answerDialog("Механика", false, "", &seen);
    tree.runCommand(treecmd::EditItem);
    EXPECT_EQ(seen.mode, 1);

    // drop onto its own child: nothing; then under Тормоза and saved
    EXPECT_FALSE(tree.dropOn(byName(tree, "Механика"), byName(tree, "Рычаги и блоки")));
    EXPECT_TRUE(tree.dropOn(byName(tree, "Механика"), byName(tree, "Тормоза")));
    EXPECT_EQ(byName(tree, "Механика")->parent(), byName(tree, "Тормоза"));
    tree.runCommand(treecmd::SaveTree);
    EXPECT_FALSE(tree.modified);
    CTreeFile back;
    ASSERT_TRUE(back.load(root / "study.tre"));
    // Written in display order: Тормоза at level 1, Механика at 2, and the renamed item at 3,
    // still holding a.rtf.
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.items()[0].name, utf8ToCp1251("Тормоза"));
    EXPECT_EQ(back.items()[1].level, 2);
    EXPECT_EQ(back.items()[2].level, 3);
    EXPECT_EQ(back.items()[2].file, "a.rtf");
}

// With a setting of 0 the tree opens 200 wide, and resizing it as a student stores nothing. An
// instructor's splitter change is stored at once, and a later frame opened by a student uses that
// width.
TEST_F(StudyTreeTest, TheSplitWidthIsStoredForTheInstructorOnly)
{
    {
        auto f = frame();
        EXPECT_EQ(f->tree()->width(), 200);  // the setting is 0
        f->tree()->resize(230, 300);
        EXPECT_EQ(getKeyInt("splitsize"), 0);
    }
    instructor(true);
    auto f = frame();
    f->findChild<QSplitter*>()->setSizes({250, 550});
    EXPECT_EQ(getKeyInt("splitsize"), 250);
    f.reset();
    instructor(false);
    auto again = frame();
    EXPECT_EQ(again->tree()->width(), 250);
}

// The width comes from dragging the split; a refused store of it shows no box while the window is
// being sized and goes to the trace log.
TEST_F(StudyTreeTest, ARefusedStoreOfTheSplitWidthGoesToTheTraceLog)
{
    QTemporaryDir logDir;
    const fs::path log = fs::path(logDir.path().toStdString()) / "tracelog.txt";
    setTraceLogPath(log);
    instructor(true);
    auto f = frame();
    auto& server = vez::test::TestServer::instance();
    // These triggers make every insert or update of keyvalue_rec fail, so any store of the width
    // is refused. They are dropped again right after the drag.
    for (const char* when : {"INSERT", "UPDATE"})
        server.adminSql(std::string("USE vezdm_db;\nCREATE TRIGGER refuse_split_") + when + " BEFORE " + when +
                        " ON keyvalue_rec FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    const int before = f->tree()->width();
    QSplitterHandle* handle = f->findChild<QSplitter*>()->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(40, 0);
    // Press, move 40 pixels and release on the handle, the same events a real drag sends. No box
    // is queued, so none may appear.
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    for (const char* when : {"INSERT", "UPDATE"})
        server.adminSql(std::string("DROP TRIGGER IF EXISTS vezdm_db.refuse_split_") + when);
    setTraceLogPath({});
    EXPECT_GT(f->tree()->width(), before) << "the split was dragged";
    // The stored width is still the one written when the frame opened.
    EXPECT_EQ(getKeyInt("splitsize"), before) << "the width stored as the window opened stays";
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("was not stored"), std::string::npos) << text;
}

}  // namespace

// Moving an item by mouse: press, move beyond the drag distance, release over another item. Only
// the logged-in instructor moves items; anybody else's drag moves nothing.
TEST_F(StudyTreeTest, DraggingByMouseMovesOnlyForTheInstructor)
{
    // The same mouse drag runs once without and once with an instructor. Only the second reparents
    // Механика under Тормоза and marks the tree modified.
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn);
        instructor(loggedIn);
        auto f = frame();
        CStdTreeView& tree = *f->tree();
        QWidget* port = tree.viewport();
        const QPoint from = tree.visualItemRect(byName(tree, "Механика")).center();
        const QPoint to = tree.visualItemRect(byName(tree, "Тормоза")).center();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
        // A move to a point outside the drag distance, with the left button held, starts the drag
        // that the release then drops.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), port->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
        QTreeWidgetItem* moved = byName(tree, "Механика");
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->parent() == byName(tree, "Тормоза"), loggedIn);
        EXPECT_EQ(tree.modified, loggedIn);
    }
}
