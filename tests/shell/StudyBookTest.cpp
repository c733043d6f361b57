/*
 * Tests CStudyBook and CHelpWindow: which help file the training book resolves to, how showTopic
 * opens a page (start page for an empty topic, anchors, case-insensitive page names, charset
 * decoding), how missing or damaged files and missing topics are reported, and how help windows
 * are reused, closed and parented. Each test calls CStudyBook::showTopic and then inspects
 * CHelpWindow::openWindows(). Both fixtures close every help window and flush deferred deletes in
 * TearDown, so each test starts with none open. Message boxes are answered by modal::queueAnswer
 * before the call that raises them. HelpTagTest adds a database, so a tag stored for a section and
 * question can choose the topic.
 */
#include "shell/StudyBook.h"

#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "shell/HelpWindow.h"

#include "LangFixture.h"
#include "ShellDbFixture.h"
#include "data/DataCall.h"
#include "data/QuestAttributes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace {

// The sound fixture book most tests open; VEZ_SOURCE_DIR anchors it to the source tree rather than
// the working folder.
const std::filesystem::path kBook =
    std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures/studybook.chm";
// Names no existing file, for the cannot-be-opened message.
const std::filesystem::path kMissingBook = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures/absent.chm";

// Reads the literal as UTF-8, so Cyrillic and Latvian expectations compare as text.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

void flushStudyBookDeletes()
{
    // Runs pending deleteLater deletions now, so a QPointer to a closed window reads null; without
    // this, closed windows would linger until the event loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sends press then release synchronously to the widget, as a keyboard would, whether or not it has
// focus.
void press(QWidget* w, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// The 0xFFFFFF mask drops alpha, so only the RGB values must match; used to prove a picture was
// drawn in full.
int countPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

class StudyBookTest : public LangTest {
protected:
    // Closing then flushing keeps one test's windows out of the next test's openWindows() counts.
    void TearDown() override
    {
        closeAllHelpWindows();
        flushStudyBookDeletes();
        LangTest::TearDown();
    }

    // A second, sound help file at another path.
    static std::filesystem::path otherBook()
    {
        // Static, so the copy lives for the whole run and the exists check copies it only once;
        // same content at a different path lets tests tell windows apart by file.
        static QTemporaryDir dir;
        const std::filesystem::path copy = std::filesystem::path(dir.path().toStdString()) / "other.chm";
        if (!std::filesystem::exists(copy))
            std::filesystem::copy_file(kBook, copy);
        return copy;
    }

    // Returns null when no window is open, so callers ASSERT on the result before using it.
    static CHelpWindow* onlyWindow()
    {
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        EXPECT_EQ(windows.size(), 1);
        return windows.isEmpty() ? nullptr : windows.front();
    }
};

}  // namespace

TEST_F(StudyBookTest, DefaultBookLiesInTheProgramFolderAsNamed)
{
    // the executable's folder, never lower-cased
    EXPECT_EQ(CStudyBook().helpFile(), std::filesystem::path(getExeFolder() + "studybook.chm"));
}

// The training centre's book: the file Paths/Studybook names (in the program folder when it names no
// folder), else studybook.chm in the program folder; present only when that file is there.
TEST_F(StudyBookTest, TheBookIsTheSettingsFileElseTheProgramFolders)
{
    const std::string folder = getExeFolder();
    const struct {
        std::string setting;
        std::filesystem::path expected;
    } cases[] = {
        {"NOT_SET", folder + "studybook.chm"},
        {folder + "help/NOT_SET", folder + "studybook.chm"},
        {"", folder + "studybook.chm"},
        {"books/centre.chm", folder + "books/centre.chm"},
        {kBook.string(), kBook},
    };
    // The setting is saved here and restored at the end, so later tests see its original value.
    const std::string kept = appGlobals().studybookFile;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        appGlobals().studybookFile = c.setting;
        EXPECT_EQ(studyBookFile(), c.expected);
        // Presence must follow whether the resolved path is a regular file: true for kBook, false
        // where the program folder has no such file.
        EXPECT_EQ(studyBookPresent(), std::filesystem::is_regular_file(c.expected));
    }
    appGlobals().studybookFile = kBook.parent_path().string();  // a folder is no book
    EXPECT_FALSE(studyBookPresent());
    appGlobals().studybookFile = kept;
}

TEST_F(StudyBookTest, EmptyTopicOpensTheStartPage)
{
    // Section and question 0 with an empty topic select the start page.
    CStudyBook(kBook).showTopic(0, 0, "");
    CHelpWindow* w = onlyWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    // nachstr.html is the start page.
    EXPECT_EQ(w->source().path(), "/nachstr.html");
    // the start page declares no charset: it reads as 1251
    EXPECT_TRUE(w->toPlainText().contains(q("Начальная страница")));
    EXPECT_EQ(w->windowTitle(), q("Учебник"));
}

TEST_F(StudyBookTest, TopicWithAnchorOpensThatPageThere)
{
    // topics come from the database as 1251 text and ignore case, as the file's own viewer did
    CStudyBook(kBook).showTopic(3, 7, "PAGE2.html#part");
    CHelpWindow* w = onlyWindow();
    ASSERT_TRUE(w);
    // The path keeps the caller's case even though the page was matched without regard to case.
    EXPECT_EQ(w->source().path(), "/PAGE2.html");
    EXPECT_EQ(w->source().fragment(), "part");
    EXPECT_TRUE(w->toPlainText().contains(q("Раздел ёж")));  // declared UTF-8
    // A scroll position above zero shows the view moved down to the anchor.
    EXPECT_GT(w->verticalScrollBar()->value(), 0);
}

TEST_F(StudyBookTest, LinkAndPictureShow)
{
    CStudyBook(kBook).showTopic(0, 0, "");
    CHelpWindow* w = onlyWindow();
    ASSERT_TRUE(w);

    // Grabbing the viewport renders what is currently shown.
    const QImage shown = w->viewport()->grab().toImage();
    // At least 24 red pixels must be shown.
    EXPECT_GE(countPixels(shown, qRgb(255, 0, 0)), 6 * 4);  // the red picture, whole

    // Tab selects the link, Enter follows it, as a user would
    press(w, Qt::Key_Tab);
    press(w, Qt::Key_Return);
    // The link leads to page2.html at its part anchor.
    EXPECT_EQ(w->source().path(), "/page2.html");
    EXPECT_EQ(w->source().fragment(), "part");
    EXPECT_TRUE(w->toPlainText().contains(q("Вторая страница")));
}

// A missing topic shows its message in the window; a missing or damaged file says so in one box
// and opens no window.
TEST_F(StudyBookTest, MissingFileOrTopicShowsAMessageNamingIt)
{
    // box marks the cases that expect a message box and no window; in the others, expected is the
    // window's whole text.
    struct Case {
        std::filesystem::path file;
        std::string topic;
        const char* language;
        QString expected;
        bool box;
    };
    const QString book = QString::fromStdString(kBook.string());
    const QString missing = QString::fromStdString(kMissingBook.string());
    const Case cases[] = {
        {kMissingBook, "", "eng", "The help file " + missing + " cannot be opened.", true},
        {kMissingBook, "page2.html", "rus", q("Не удаётся открыть файл справки ") + missing + ".", true},
        {kBook, "nosuch.html#a", "eng", "The page nosuch.html is not in the help file " + book + ".", false},
        {kBook, "\xED\xE5\xF2.html", "rus", q("Страницы нет.html нет в файле справки ") + book + ".", false},
        {kBook, "100%.html", "lat", q("Lapas 100%.html nav palīdzības failā ") + book + ".", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        useLanguage(c.language);
        // The queued answer carries the expected message text and presses IDOK.
        if (c.box)
            modal::queueAnswer(modal::Answer::button(c.expected, IDOK));
        CStudyBook(c.file).showTopic(0, 0, c.topic);
        if (c.box) {
            EXPECT_TRUE(CHelpWindow::openWindows().isEmpty());
            continue;
        }
        CHelpWindow* w = onlyWindow();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->toPlainText().trimmed(), c.expected);
        // Closed between cases, so the next case's onlyWindow finds just its own window.
        closeAllHelpWindows();
    }
}

// Help files that crashed or overran chmlib: a message naming the file as damaged, no window, and
// the program runs on.
TEST_F(StudyBookTest, ADamagedHelpFileGivesAMessageNotACrash)
{
    const std::filesystem::path damaged = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures/damaged";
    useLanguage("eng");
    for (const char* name : {"chm-open-fpe.chm", "chm-heap-overflow.chm"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = damaged / name;
        // The expected text names the file as damaged.
        modal::queueAnswer(modal::Answer::button(
            "The help file " + QString::fromStdString(file.string()) + " is damaged.", IDOK));
        CStudyBook(file).showTopic(0, 0, "");
        EXPECT_TRUE(CHelpWindow::openWindows().isEmpty());
    }
    // After both damaged files, the sound book still opens and shows its start page.
    CStudyBook(kBook).showTopic(0, 0, "");
    ASSERT_TRUE(onlyWindow());
    EXPECT_TRUE(onlyWindow()->toPlainText().contains(q("Начальная страница")));
}

TEST_F(StudyBookTest, LaterTopicsReuseTheFilesWindow)
{
    CStudyBook(kBook).showTopic(0, 0, "");
    QPointer<CHelpWindow> first = onlyWindow();
    ASSERT_TRUE(first);

    // A path that reaches the same file through a detour reuses the first window instead of
    // opening another.
    CStudyBook((kBook.parent_path() / "studybook" / ".." / "studybook.chm")).showTopic(0, 0, "page2.html");
    EXPECT_EQ(CHelpWindow::openWindows(), QList<CHelpWindow*>{first.data()});
    EXPECT_EQ(first->source().path(), "/page2.html");

    // A copy at another path gets its own window.
    CStudyBook(otherBook()).showTopic(0, 0, "");
    EXPECT_EQ(CHelpWindow::openWindows().size(), 2);

    // a closed window is not reused, even before it is deleted
    first->close();
    CStudyBook(kBook).showTopic(0, 0, "");
    // Flushing after the new show proves the closed window was deleted and a fresh one made; the
    // count 2 is the other book plus that fresh window.
    flushStudyBookDeletes();
    EXPECT_FALSE(first);
    EXPECT_EQ(CHelpWindow::openWindows().size(), 2);
}

TEST_F(StudyBookTest, CloseAllClosesEveryWindow)
{
    CStudyBook(kBook).showTopic(0, 0, "");
    CStudyBook(otherBook()).showTopic(0, 0, "");
    // QPointers turn null once the windows are deleted, which the loop below checks.
    QList<QPointer<CHelpWindow>> windows;
    for (CHelpWindow* w : CHelpWindow::openWindows())
        windows.append(w);
    ASSERT_EQ(windows.size(), 2);

    closeAllHelpWindows();
    // openWindows() is empty right after closing, before any deletion.
    EXPECT_TRUE(CHelpWindow::openWindows().isEmpty());
    flushStudyBookDeletes();
    for (const auto& w : windows)
        EXPECT_FALSE(w);

    // Closing all windows does not stop the book from opening a new one.
    CStudyBook(kBook).showTopic(0, 0, "");
    ASSERT_TRUE(onlyWindow());
    EXPECT_TRUE(onlyWindow()->isVisible());
}

TEST_F(StudyBookTest, WindowIsOwnedByTheActiveWindow)
{
    // The main window is made active, so the help window takes it as its parent.
    auto main = std::make_unique<QWidget>();
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_EQ(QApplication::activeWindow(), main.get());

    CStudyBook(kBook).showTopic(0, 0, "");
    QPointer<CHelpWindow> help = onlyWindow();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->parentWidget(), main.get());

    // with the help window in front, another book still belongs to the main window
    QApplication::setActiveWindow(help);
    CStudyBook(otherBook()).showTopic(0, 0, "");
    for (CHelpWindow* w : CHelpWindow::openWindows())
        EXPECT_EQ(w->parentWidget(), main.get());

    // the owner takes its help windows with it; the book then opens a new one
    main.reset();
    EXPECT_FALSE(help);
    EXPECT_TRUE(CHelpWindow::openWindows().isEmpty());
    CStudyBook(kBook).showTopic(0, 0, "");
    ASSERT_TRUE(onlyWindow());
    // With the main window gone nothing is active, so the new window has no parent.
    EXPECT_EQ(onlyWindow()->parentWidget(), nullptr);
}

TEST(HelpPageDecoding, DeclaredCharsetOr1251)
{
    struct Case {
        QByteArray bytes;
        const char* expected;
    };
    // In order: no declared charset reads as 1251; a declared utf-8; a declared windows-1251; an
    // unknown charset falls back to 1251; a UTF-8 byte order mark wins over a declared
    // windows-1251.
    const Case cases[] = {
        {"<html><body>\xCF\xF0\xE8\xE2\xE5\xF2</body></html>", "Привет"},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
         "<body>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</body></html>",
         "Привет"},
        {"<meta charset='Windows-1251'><body>\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"<META CHARSET=x-unknown-set><body>\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"\xEF\xBB\xBF<meta charset=windows-1251><body>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "Привет"},
    };
    for (const Case& c : cases) {
        const QString text = decodeHelpPage(c.bytes);
        EXPECT_TRUE(text.contains(q(c.expected))) << text.toStdString();
        // The byte order mark is never kept as a character.
        EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    }
}

namespace {

class HelpTagTest : public ShellDbTest {
protected:
    void TearDown() override
    {
        closeAllHelpWindows();
        flushStudyBookDeletes();
        // Removes stored help tags, so they cannot carry over into other tests.
        execStatement("DELETE FROM help_rec");
        ShellDbTest::TearDown();
    }
};

}  // namespace

// A question with a stored help tag opens that topic; one without, or no question, the start page.
TEST_F(HelpTagTest, AQuestionsStoredTagOpensItsTopic)
{
    // Stores the tag for section 12, question 3; the test requires a return of 0.
    ASSERT_EQ(saveHelpTag(12, 3, "page2.html#part"), 0);
    const struct {
        int section;
        int question;
        const char* path;
        const char* fragment;
    } cases[] = {{12, 3, "/page2.html", "part"}, {12, 4, "/nachstr.html", ""}, {0, 3, "/nachstr.html", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        CStudyBook(kBook).showTopic(c.section, c.question, "");
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(windows.front()->source().path(), c.path);
        EXPECT_EQ(windows.front()->source().fragment(), c.fragment);
    }
    // a topic given by the caller wins over the tag
    CStudyBook(kBook).showTopic(12, 3, "nachstr.html");
    EXPECT_EQ(CHelpWindow::openWindows().front()->source().path(), "/nachstr.html");
}
