// The indexes a database of an older version lacks, built at the start so that the program never
// looks hung: against the test server whose items table lacks them, with another workstation's
// open transaction on the table as the stand-in for a large table (the build waits for it).

#include "shell/IndexBuild.h"

#include "ShellDbFixture.h"
#include "data/DataCall.h"
#include "data/SchemaUpkeep.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <mysql++/mysql++.h>

#include <memory>
#include <string>
#include <thread>

namespace indexbuild {

using modal::Answer;
using vez::test::TestServer;

constexpr int kTextWhat = 2751;
constexpr int kTextFailed = 2753;

// What the test saw of the program while the build ran: the looks of a timer of its own (so the
// loop turned), the window and whether it was painted, the cursor.
struct Seen {
    int looks = 0;
    int busyCursorLooks = 0;
    bool shown = false;
    bool painted = false;
    QString text;
};

class PaintSpy : public QObject {
public:
    explicit PaintSpy(Seen& seen) : m_seen(seen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("indexBuild"))
            m_seen.painted = true;
        return false;
    }

private:
    Seen& m_seen;
};

CIndexBuildDlg* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CIndexBuildDlg*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class IndexBuildTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        execStatement("ALTER TABLE file_data DROP INDEX IF EXISTS file_data_item, DROP INDEX IF EXISTS file_data_flash");
        forgetSchemaIndexes();
        ASSERT_EQ(missingSchemaIndexes().size(), 2u);
        setIndexBuildWindowDelayForTests(200);
        qApp->installEventFilter(&spy);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&spy);
        setIndexBuildWindowDelayForTests(-1);
        other.reset();
        if (dbConnection().ping()) {
            execStatement("ALTER TABLE file_data ADD INDEX IF NOT EXISTS file_data_item (info_id, parent_id), "
                          "ADD INDEX IF NOT EXISTS file_data_flash (info_id, is_flash)");
            forgetSchemaIndexes();
        }
        ShellDbTest::TearDown();
    }

    // Another workstation reads the table in a transaction it keeps open: the build waits for it.
    void holdTheTable()
    {
        other = TestServer::instance().secondConnection();
        other->query("START TRANSACTION").execute();
        other->query("SELECT COUNT(*) FROM vezdm_db.file_data").store();
    }
    void releaseTheTable() { other->query("COMMIT").execute(); }

    // The build, while a timer of the test looks every 50 ms and acts once at each given look.
    IndexBuildEnd build(const std::function<void(int look)>& act = {})
    {
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            ++seen.looks;
            if (QCursor* c = QGuiApplication::overrideCursor(); c && c->shape() == Qt::WaitCursor)
                ++seen.busyCursorLooks;
            if (CIndexBuildDlg* w = shownWindow()) {
                seen.shown = true;
                seen.text = w->text();
            }
            if (act)
                act(seen.looks);
        });
        look.start(50);
        return buildMissingIndexes();
    }

    static bool buildRunsOnTheServer()
    {
        auto c = TestServer::instance().secondConnection();
        return c->query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'ALTER TABLE file_data%'")
                   .store()[0][0]
                   .conv<int>(0) > 0;
    }

    Seen seen;
    PaintSpy spy{seen};
    std::unique_ptr<mysqlpp::Connection> other;
};

// A build that waits: the loop turns, the cursor is busy, the window shows painted and says what
// is built; once the other workstation lets the table go, the build ends, the indexes are there
// and the window is gone.
TEST_F(IndexBuildTest, ALongBuildShowsAWindowWhileTheLoopTurns)
{
    holdTheTable();
    bool released = false;
    EXPECT_EQ(build([&](int) {
                  if (!released && seen.painted) {
                      released = true;
                      releaseTheTable();
                  }
              }),
              IndexBuildEnd::Built);
    EXPECT_TRUE(released) << "the window was never painted";
    EXPECT_GT(seen.looks, 4) << "the event loop turned during the build";
    EXPECT_GT(seen.busyCursorLooks, 0);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, loadLangString(kTextWhat));
    EXPECT_EQ(shownWindow(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    forgetSchemaIndexes();
    EXPECT_TRUE(missingSchemaIndexes().empty());
    // built, nothing is left to do: no window, no statement but the catalogue's
    EXPECT_EQ(buildMissingIndexes(), IndexBuildEnd::NothingMissing);
}

// Two workstations started at once: the later one waits for the other's build, however long it
// waits itself for the table (here for longer than a build waits for its lock), and adds only
// what is still missing; no word of a failure.
TEST_F(IndexBuildTest, TheLaterOfTwoStartsWaitsForTheOthersBuild)
{
    holdTheTable();
    auto first = TestServer::instance().secondConnection();
    std::thread firstBuild([&] {
        mysqlpp::Connection::thread_start();
        try {
            first->query("ALTER TABLE file_data ADD INDEX IF NOT EXISTS file_data_item (info_id, parent_id), "
                         "ALGORITHM=INPLACE, LOCK=NONE")
                .execute();
        } catch (const mysqlpp::Exception& e) {
            ADD_FAILURE() << e.what();
        }
        mysqlpp::Connection::thread_end();
    });
    auto firstWaits = [] {
        auto c = TestServer::instance().secondConnection();
        return c->query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'ALTER TABLE file_data%'")
                   .store()[0][0]
                   .conv<int>(0) > 0;
    };
    for (int i = 0; i < 2400 && !firstWaits(); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(firstWaits());
    QElapsedTimer since;
    since.start();
    bool released = false;
    // longer than this build would wait for the table's lock
    EXPECT_EQ(build([&](int) {
                  if (!released && seen.painted && since.elapsed() > 6000) {
                      released = true;
                      releaseTheTable();
                  }
              }),
              IndexBuildEnd::Built);
    firstBuild.join();
    EXPECT_TRUE(released);
    EXPECT_TRUE(seen.shown);
    forgetSchemaIndexes();
    EXPECT_TRUE(missingSchemaIndexes().empty());
}

// Cancel, Esc and the window's close stop the build on the server at once (long before its lock
// wait would run out): the program goes on without the indexes, says nothing more, and the next
// start builds them.
TEST_F(IndexBuildTest, CancelStopsTheBuildOnTheServer)
{
    struct Case {
        const char* name;
        std::function<void(CIndexBuildDlg&)> stop;
    };
    const Case cases[] = {
        {"Cancel", [](CIndexBuildDlg& w) {
             auto* b = w.findChild<QPushButton*>(QStringLiteral("c%1").arg(IDCANCEL));
             ASSERT_NE(b, nullptr);
             QTest::mouseClick(b, Qt::LeftButton);
         }},
        {"Esc", [](CIndexBuildDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close", [](CIndexBuildDlg& w) { w.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen();
        holdTheTable();
        bool stopped = false;
        EXPECT_EQ(build([&](int) {
                      CIndexBuildDlg* w = shownWindow();
                      if (stopped || !w || !seen.painted)
                          return;
                      stopped = true;
                      c.stop(*w);
                      EXPECT_TRUE(shownWindow()) << "the window stays until the build has ended";
                  }),
                  IndexBuildEnd::Cancelled);
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(buildRunsOnTheServer());
        forgetSchemaIndexes();
        EXPECT_EQ(missingSchemaIndexes().size(), 2u);
        releaseTheTable();
    }
    // the next start builds them
    EXPECT_EQ(buildMissingIndexes(), IndexBuildEnd::Built);
    forgetSchemaIndexes();
    EXPECT_TRUE(missingSchemaIndexes().empty());
}

// A build that fails (its lock wait runs out; the server stopped) is told in a word, and the
// program goes on without the indexes.
TEST_F(IndexBuildTest, AFailedBuildIsToldAndTheProgramGoesOn)
{
    holdTheTable();
    modal::queueAnswer(Answer::button(loadLangString(kTextFailed).left(30), IDOK));
    EXPECT_EQ(build(), IndexBuildEnd::Failed);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(shownWindow(), nullptr);
    forgetSchemaIndexes();
    EXPECT_EQ(missingSchemaIndexes().size(), 2u);
    releaseTheTable();

    // the server goes away under the build: the word, then the connection check's own question
    // when the program next reads
    holdTheTable();
    modal::queueAnswer(Answer::button(loadLangString(kTextFailed).left(30), IDOK));
    bool stopped = false;
    EXPECT_EQ(build([&](int) {
                  if (!stopped && seen.painted) {
                      stopped = true;
                      TestServer::instance().stop();
                  }
              }),
              IndexBuildEnd::Failed);
    EXPECT_TRUE(stopped);
    other.reset();
    TestServer::instance().start();
    TestServer::instance().connectGlobal();
}

}  // namespace indexbuild
