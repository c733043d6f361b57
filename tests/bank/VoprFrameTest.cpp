/*
 * Tests the viewer of one run's answers against a seeded test database. SetUp stores one student
 * with a speciality, runs 100 and 101 (only 100 has answers), section 700's question document and
 * four answers, then loads person 1 and run 100 into the instructor's report, which each
 * CVoprFrame reads when built. A counting parent dialog is registered for the fixture's life, so
 * tests can check that opening a frame hides it once and each way of ending shows it once.
 * VoprServerLog captures the server's general log to count and EXPLAIN the viewer's statements;
 * other tests check rows, colours, selection, the empty run, ending and column widths.
 */
#include "bank/VoprFrame.h"

#include "BankFixture.h"
#include "bank/BankWindows.h"
#include "bank/DocQuest.h"
#include "bank/QuestObject.h"
#include "bank/ViewQuest.h"
#include "data/DataCall.h"
#include "data/Group.h"
#include "data/Instructor.h"
#include "data/Report.h"
#include "platform/qt/TextCodec.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/SplashWnd.h"
#include "support/TestServer.h"
#include "support_qt/RccWriter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>

#include <mysql++.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Database text goes through fromQString, so the Cyrillic values inserted by SetUp must come back
// as the same u() strings the tests expect.
std::string voprCp(const char* text)
{
    return fromQString(u(text));
}

// Returns an empty array when the file cannot be opened, so a missing resource shows up later as a
// failing registration or toolbar rather than here.
QByteArray voprSourceFile(const QString& path)
{
    QFile f(QStringLiteral(VEZ_SOURCE_DIR "/resources/") + path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts calls only; tests reset both counters before each check.
class VoprParentDialog : public IParentDialog {
public:
    int shown = 0;
    int hidden = 0;
    void showDialog() override { ++shown; }
    void hideDialog() override { ++hidden; }
};

class VoprFrameTest : public BankDbTest {
protected:
    void SetUp() override
    {
        BankDbTest::SetUp();
        setUnnamedGroupDisplayName("(no group)");  // students' group names pass through it
        // Tables are emptied so every row has the exact ids inserted below.
        for (const char* table : {"wopr_rec", "kontr_rec", "users", "spec_rec", "razdel_rec", "file_info"})
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (1, '" + voprCp("Машинист") + "', '')");
        execStatement("INSERT INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn, is_deleted) VALUES (1, '" +
                      voprCp("Иванов") + "', '" + voprCp("Иван") + "', '" + voprCp("Иванович") + "', '', 1, '1100000001', 0)");
        execStatement("INSERT INTO razdel_rec (id, razdel) VALUES (700, '" + voprCp("Тормоза") + "'), (701, 'B')");
        // Run 101 gets no answers and serves the empty-list test.
        execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, is_deleted) VALUES (100, 1, 0, 1, 0), "
                      "(101, 1, 0, 1, 0)");
        // right; wrong; wrong only in case; the same question as the first
        execStatement("INSERT INTO wopr_rec (id, id_kontr_rec, razdelID, wopros, true_error, true_otvet, error_otvet) "
                      "VALUES (1, 100, 700, 2, 1, '1+2', ''), (2, 100, 701, 1, 0, '3', '1'), "
                      "(3, 100, 700, 1, 0, 'a', 'A'), (4, 100, 700, 2, 1, '1+2', '')");
        // The question bodies must be stored before a frame opens, since selecting a row looks its
        // question up in section 700's document.
        storeSection();
        // The frame takes the run from this report, so a test can switch runs by calling
        // loadControl again, as the empty-list test does with 101.
        CReport* report = CInstructor::getInstance().getReport();
        ASSERT_EQ(report->createFilter(), 0);
        ASSERT_EQ(report->loadPerson(1), 0);
        ASSERT_EQ(report->loadControl(100), 0);
        // TearDown unregisters it, so the singleton never keeps a pointer to a destroyed fixture.
        VEZAdmin::getInstance().registerParentDialog(&parent);
    }
    void TearDown() override
    {
        VEZAdmin::getInstance().unregisterParentDialog(&parent);
        BankDbTest::TearDown();
    }

    // Section 700 with the bodies of questions 1 and 2.
    static void storeSection()
    {
        CDocQuest doc;
        for (int q : {1, 2}) {
            // Each body is kind 0 with question number q, which is what the selection test expects
            // from currentItem.
            CQuestClientItem* body = add(doc, q, 0, 0, {30, -30}, {200, 40});
            auto text = std::make_unique<CRichTextObject>(richTextClassId());
            text->setHtml(u("<p>Вопрос %1</p>").arg(q));
            body->setObject(std::move(text));
        }
        doc.lastQuestNum = 2;
        ASSERT_EQ(doc.saveToDb(700), 0);
    }

    // Buttons are found by the object name "c" plus the id, e.g. "c1211"; a failed ASSERT here
    // only leaves this helper, and the test goes on.
    static void press(CVoprForm& form, int id)
    {
        auto* b = form.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }

    VoprParentDialog parent;
};

// The statements the server took from every link while this lives (its general log).
class VoprServerLog {
public:
    // Logging is stopped and the log table emptied before it is turned back on, so the table holds
    // only statements sent while this object lives.
    VoprServerLog()
    {
        vez::test::TestServer::instance().adminSql("SET GLOBAL general_log = 0;\nTRUNCATE TABLE mysql.general_log;\n"
                                                   "SET GLOBAL log_output = 'TABLE';\nSET GLOBAL general_log = 1;\n");
    }
    ~VoprServerLog() { vez::test::TestServer::instance().adminSql("SET GLOBAL general_log = 0;\n"); }
    // Those that name table, one a line (the log is stopped first, so this read is not among them).
    static std::vector<std::string> naming(const std::string& table)
    {
        const vez::test::TestServer& server = vez::test::TestServer::instance();
        std::string out;
        vez::test::runProgram({"mariadb", "--no-defaults", "--protocol=socket", "--socket=" + server.socket(),
                               "--user=" + vez::test::adminUser(), "-N", "-B", "-r", "-e",
                               "SET GLOBAL general_log = 0; SELECT REPLACE(CONVERT(argument USING latin1), '\\n', ' ') "
                               "FROM mysql.general_log WHERE command_type = 'Query' AND LOCATE('" + table +
                                   "', CONVERT(argument USING latin1)) > 0"},
                              &out);
        std::vector<std::string> lines;
        for (std::size_t from = 0; from < out.size();) {
            // find gives npos for a last line with no newline, and min turns that into the end;
            // for "a\nb" this yields "a", then "b", then the loop stops at 4.
            const std::size_t end = std::min(out.find('\n', from), out.size());
            if (end > from)
                lines.push_back(out.substr(from, end - from));
            from = end + 1;
        }
        return lines;
    }
};

}  // namespace

// The viewer reads the run's answers with their sections' names in one statement, not a read per
// line, and that read goes by the index of the run's answers, in their order without a sort; the
// settings once.
TEST_F(VoprFrameTest, TheRunsAnswersAreReadInOneStatementByTheIndexOfTheirRun)
{
    // a section renamed since the protocol read the run: the viewer shows the name as it is now
    execStatement("UPDATE razdel_rec SET razdel = 'Brakes' WHERE id = 700");
    std::vector<std::string> answerReads;
    std::vector<std::string> sectionReads;
    std::vector<std::string> settingsReads;
    {
        // The log is started before the frame, so the reads made while it is built are captured.
        VoprServerLog log;
        CVoprFrame frame;
        ASSERT_EQ(frame.form()->list()->GetItemCount(), 4);
        // Rows 0, 2 and 3 are answers in section 700, so they show the name given by the UPDATE
        // above.
        for (int row : {0, 2, 3})
            EXPECT_EQ(frame.form()->list()->GetItemText(row, 0), QStringLiteral("Brakes")) << row;
        EXPECT_EQ(frame.form()->list()->GetItemText(1, 0), QStringLiteral("B"));
        answerReads = VoprServerLog::naming("wopr_rec");
        sectionReads = VoprServerLog::naming("razdel_rec");
        settingsReads = VoprServerLog::naming("keyvalue_rec");
    }
    // the settings the question document takes are read once, not once a key
    EXPECT_LE(settingsReads.size(), 1u);
    // The viewer must read all answers in exactly one statement.
    ASSERT_EQ(answerReads.size(), 1u);
    // The only statement naming razdel_rec is that same answer read.
    EXPECT_EQ(sectionReads, answerReads);  // the names come with the answers

    // The logged statement is explained on the test's connection; each plan row is one table of
    // the statement, under the aliases s and m that it uses.
    const mysqlpp::StoreQueryResult plan = dbConnection().query("EXPLAIN " + answerReads.front()).store();
    bool answersByRun = false;
    for (const mysqlpp::Row& step : plan) {
        // Built from data and length, so a NULL field gives an empty string rather than a crash.
        const std::string table(step["table"].data(), step["table"].length());
        const std::string key(step["key"].data(), step["key"].length());
        const std::string extra(step["Extra"].data(), step["Extra"].length());
        EXPECT_EQ(extra.find("filesort"), std::string::npos) << table << ": " << extra;
        EXPECT_EQ(extra.find("join buffer"), std::string::npos) << table << ": " << extra;
        // eq_ref means at most one row of s is read for each row joined to it.
        if (table == "s")
            EXPECT_EQ(std::string(step["type"].data(), step["type"].length()), "eq_ref");
        if (table == "m") {
            // m must be read through the run index, a ref lookup, with no sort or join buffer on
            // any step.
            answersByRun = key == "wopr_rec_id_kontr_rec";
            EXPECT_EQ(std::string(step["type"].data(), step["type"].length()), "ref");
        }
    }
    EXPECT_TRUE(answersByRun) << answerReads.front();
}

TEST_F(VoprFrameTest, RowsShowTheAnswersColouredByTheirTwoTexts)
{
    // The comparison is case-sensitive: "A" against "a" is red, just like different answers.
    EXPECT_EQ(CVoprCtrl::rowColour("a", "a"), QColor(255, 255, 255));
    EXPECT_EQ(CVoprCtrl::rowColour("A", "a"), QColor(250, 0, 0));
    EXPECT_EQ(CVoprCtrl::rowColour("1", "3"), QColor(250, 0, 0));

    CVoprFrame frame;
    // Building the frame hides the parent dialog once and makes the viewer the registry's current
    // mode.
    EXPECT_EQ(parent.hidden, 1);
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kQuestionViewer);
    EXPECT_EQ(paneRegistry().getPane(paneRegistry().viewPanes), frame.view());
    CVoprCtrl* list = frame.form()->list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 4);
    // The columns are section, question number, the given answer and the right answer; for a right
    // answer (true_error 1, empty error_otvet) both text columns show the right text.
    const QStringList expected[] = {{u("Тормоза"), "2", "1+2", "1+2"},
                                    {"B", "1", "1", "3"},
                                    {u("Тормоза"), "1", "A", "a"},
                                    {u("Тормоза"), "2", "1+2", "1+2"}};
    const QColor colours[] = {Qt::white, QColor(250, 0, 0), QColor(250, 0, 0), Qt::white};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(list->GetItemText(r, c), expected[r][c]) << r << "," << c;
        EXPECT_EQ(list->rowBackground(r), colours[r]) << r;
    }
    // The item data of row 1 is its section id, 701.
    EXPECT_EQ(list->GetItemData(1), 701);
    EXPECT_EQ(frame.form()->headerText(), u("Иванов Иван Иванович") + loadLangString(442) + u("Машинист"));

    // drawn as well as computed
    frame.resize(800, 700);
    frame.show();
    QCoreApplication::processEvents();
    // The grab may be scaled by the device pixel ratio, so viewport coordinates are scaled by the
    // image-to-viewport size ratio; x is 3 pixels inside column 3's right edge to keep off the
    // grid line.
    const QImage image = list->viewport()->grab().toImage();
    const int y1 = list->visualRect(list->model()->index(1, 0)).center().y();
    const int y0 = list->visualRect(list->model()->index(0, 0)).center().y();
    const int x = list->visualRect(list->model()->index(0, 3)).right() - 3;
    EXPECT_EQ(QColor(image.pixel(x * image.width() / list->viewport()->width(),
                                 y1 * image.height() / list->viewport()->height())),
              QColor(250, 0, 0));
    EXPECT_EQ(QColor(image.pixel(x * image.width() / list->viewport()->width(),
                                 y0 * image.height() / list->viewport()->height())),
              QColor(Qt::white));
}

TEST_F(VoprFrameTest, TheChosenRowShowsItsQuestionAndRowsOfOneQuestionShowTheSame)
{
    CVoprFrame frame;
    CVoprCtrl* list = frame.form()->list();
    CDocQuest* doc = frame.document();
    // Set to 3 first so that the later checks show a selection resets it to 0.
    doc->displayMode = 3;
    // Rows 0 and 3 are both question 2, so both must bring up the same body.
    for (int row : {0, 3}) {
        list->selectOnly({row});
        emit list->doubleClicked(list->model()->index(row, 0));
        ASSERT_NE(doc->currentItem, nullptr) << row;
        EXPECT_EQ(doc->currentItem->questNum, 2);
        EXPECT_EQ(doc->currentItem->kind, 0);
        EXPECT_EQ(doc->displayMode, 0);
    }
    list->selectOnly({2});
    // The mode is reset to 0 first, so the check after pressing 1211 shows the button brings the
    // viewer mode back.
    paneRegistry().setCurrentMode(0);
    press(*frame.form(), 1211);
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kQuestionViewer);
    ASSERT_NE(doc->currentItem, nullptr);
    EXPECT_EQ(doc->currentItem->questNum, 1);
}

TEST_F(VoprFrameTest, AnEmptyListShowsNothing)
{
    // Run 101 has no answers, so the list is empty.
    ASSERT_EQ(CInstructor::getInstance().getReport()->loadControl(101), 0);
    CVoprFrame frame;
    CVoprCtrl* list = frame.form()->list();
    EXPECT_EQ(list->GetItemCount(), 0);
    // Pressing the show button and double-clicking an invalid index must not create or select a
    // document item.
    press(*frame.form(), 1211);
    emit list->doubleClicked(QModelIndex());
    EXPECT_TRUE(frame.document()->items().empty());
    EXPECT_EQ(frame.document()->currentItem, nullptr);
}

TEST_F(VoprFrameTest, EveryEndRestoresMenuAndToolBarAndShowsTheParentDialogsOnce)
{
    // The toolbar resources are taken from the source tree and registered at the program root, so
    // the main frame can build the toolbar this test checks.
    auto program = ResourceLibrary::fromData(rccwriter::makeRcc(
        {{"toolbar/191.json", voprSourceFile("program/toolbar/191.json")},
         {"toolbar/191.png", voprSourceFile("program/toolbar/191.png")}}));
    ASSERT_TRUE(program && program->registerAt(ResourceSearch::kProgramRoot));
    CSplashWnd::enableSplash(false);
    // Frame setups are cleared before and after, so other tests start without this window's
    // setups.
    clearFrameSetups();
    registerBankWindows();
    {
        CMainFrame main(nullptr, true);
        ASSERT_TRUE(main.create());
        registerDocTemplates();
        runFrameSetups(main);
        main.show();
        EXPECT_TRUE(getDocTemplate(doctemplate::QuestionEditor)->hasOpener());
        // The toolbar's visibility before any frame opens is what each ending must restore.
        const bool toolBarShown = main.toolBar()->isVisible();

        enum class End { CloseButton, MdiArea, ProgramEnd };
        for (End end : {End::CloseButton, End::MdiArea, End::ProgramEnd}) {
            // The trace shows 0, 1 or 2 for the three endings.
            SCOPED_TRACE(int(end));
            parent.shown = parent.hidden = 0;
            openVoprForm();
            const auto windows = main.client()->subWindowList();
            // The QPointer turns null once the frame is destroyed; the check after the deferred
            // deletes relies on this.
            QPointer<CVoprFrame> frame = windows.empty() ? nullptr : qobject_cast<CVoprFrame*>(windows.back());
            ASSERT_TRUE(frame);
            EXPECT_TRUE(frame->isMaximized());
            EXPECT_FALSE(frame->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(main.menuBar()->isVisible());
            EXPECT_FALSE(main.toolBar()->isVisible());
            EXPECT_EQ(parent.hidden, 1);
            if (end == End::CloseButton) {  // while the instructor works the active window's mode is current
                // With the instructor logged in, reactivating the frame must make its mode current
                // again; the mode is set to 0 first so the change is seen.
                CInstructor::getInstance().loggedIn = true;
                paneRegistry().setCurrentMode(0);
                main.client()->setActiveSubWindow(nullptr);
                main.client()->setActiveSubWindow(frame);
                EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kQuestionViewer);
                CInstructor::getInstance().loggedIn = false;
            }
            switch (end) {
            case End::CloseButton:
                // 1210 is the frame's own close button, since its window has no title-bar close
                // button.
                press(*frame->form(), 1210);
                break;
            case End::MdiArea:
                main.client()->closeAllSubWindows();
                break;
            case End::ProgramEnd:
                // Deleting the frame directly stands for the frame being destroyed when the
                // program ends.
                delete frame.data();
                break;
            }
            // Deletions queued with deleteLater are carried out here, before the checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(frame);
            EXPECT_EQ(parent.shown, 1);
            EXPECT_TRUE(main.menuBar()->isVisible());
            EXPECT_EQ(main.toolBar()->isVisible(), toolBarShown);
        }
    }
    clearFrameSetups();
    CSplashWnd::enableSplash(true);
}

TEST_F(VoprFrameTest, ColumnsFollowTheListsFinalWidthAndKeepTheirHeadingsWhole)
{
    CSplashWnd::enableSplash(false);
    clearFrameSetups();
    registerBankWindows();
    {
        CMainFrame main(nullptr, true);
        ASSERT_TRUE(main.create());
        registerDocTemplates();
        runFrameSetups(main);
        main.resize(1000, 750);
        main.show();
        openVoprForm();
        const auto windows = main.client()->subWindowList();
        ASSERT_FALSE(windows.empty());
        auto* frame = qobject_cast<CVoprFrame*>(windows.back());
        ASSERT_NE(frame, nullptr);
        QCoreApplication::processEvents();
        CVoprCtrl* list = frame->form()->list();
        // The width the list has after the maximised window is laid out.
        const int w = list->viewport()->width();
        ASSERT_GT(w, 600) << "the list has its width in the maximised window";
        // Column shares of 3/8, 1/8, 1/8 and 3/8 of w with offsets of +20, +20 and −60; for w =
        // 800 this gives 300, 120, 120 and 240.
        const int expected[] = {w * 3 / 8, w / 8 + 20, w / 8 + 20, w * 3 / 8 - 60};
        QHeaderView* header = list->horizontalHeader();
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(c);
            // Each column is at least its heading's size hint, so a narrow share never cuts the
            // heading.
            EXPECT_EQ(list->GetColumnWidth(c), std::max(expected[c], header->sectionSizeHint(c)));
            EXPECT_GE(list->GetColumnWidth(c), header->fontMetrics().horizontalAdvance(header->model()->headerData(c, Qt::Horizontal).toString()));
        }
        // a column the user sized stays as he left it
        header->resizeSection(3, 150);
        main.resize(1100, 750);
        QCoreApplication::processEvents();
        EXPECT_EQ(list->GetColumnWidth(3), 150);
        delete frame;
    }
    clearFrameSetups();
    CSplashWnd::enableSplash(true);
}
