/*
 * Tests the sessions list dialog: the list of a student's runs and learning sessions with its
 * columns, caption, shared sort state, hide and show, protocol windows and widths in each
 * language. The fixture clears the stored sort before each test and seeds two tickets. It swaps in
 * a protocol opener that records which run the report had current and returns an empty dialog.
 * Tests that set the opener to null get the program's own protocol window. Each test adds rows,
 * loads student 1 into the report, opens the list through openSessionsList and deletes the dialog
 * itself.
 */
#include "exam/SessionRuns.h"
#include "exam/TimeDbDlg.h"

#include "ReportsFixture.h"
#include "../shell/LangFixture.h"
#include "exam/ProtocolDlgs.h"
#include "data/Instructor.h"
#include "data/Report.h"
#include "platform/qt/ListCtrl.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QPointer>

#include <cstdlib>
#include <ctime>

namespace {

constexpr std::int64_t kTimeDbStart = 1699920000;  // 2023-11-14 00:00 UTC

class TimeDbDlgTest : public ReportsDbTest {
protected:
    // The sort key and direction are static and kept between windows, so without resetSort one
    // test's column clicks would reorder the next test's rows.
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        CTimeDbDlg::resetSort();
        // Only these two tickets exist afterwards; runs added with 1 as their last argument fall
        // on the control ticket, as the first test's comments show.
        execStatement("DELETE FROM bilet_rec");
        // ticket 1 is a control ticket by its flag; ticket 2's name says "control" but it is not one
        sql1251("INSERT INTO bilet_rec (id, card_name, is_control_blt) VALUES (1, 'Билет 1', 1), "
                "(2, 'Контрольный билет', 0)");
        // The stub reads the report's current control at call time, so openedFor shows which run
        // each OK or openProtocol made current. Protocols holds QPointers, so a window the dialog
        // destroys reads as null.
        CTimeDbDlg::setProtocolWindowOpener([this](QWidget* parent) -> QWidget* {
            CReport* report = CInstructor::getInstance().getReport();
            CKontrRec current;
            report->getControl(current);
            openedFor.push_back(current.id);
            auto* window = new QDialog(parent);
            protocols.push_back(window);
            return window;
        });
    }
    void TearDown() override
    {
        // Clearing the opener keeps the stub, which captures this fixture, from outliving it.
        CTimeDbDlg::setProtocolWindowOpener(nullptr);
        ReportsDbTest::TearDown();
    }

    // The report's current student is student 1.
    static void loadStudent()
    {
        // ASSERT in a void helper only returns from the helper, so a failed load does not stop the
        // calling test.
        CReport* report = CInstructor::getInstance().getReport();
        ASSERT_NE(report, nullptr);
        ASSERT_EQ(report->createFilter(), 0);
        ASSERT_EQ(report->loadPerson(1), 0);
    }
    // A learning row hangs off a session through id_time_rec; start and end are epoch seconds,
    // like the runs'.
    static void addLearning(int id, int session, std::int64_t start, std::int64_t end, const char* section)
    {
        sql1251("INSERT INTO obuts_rec (id, id_time_rec, tonach, tokon, razdel) VALUES (" + n(id) + ", " + n(session) +
                ", " + n(start) + ", " + n(end) + ", '" + section + "')");
    }
    // Collects column c from top to bottom, one text per row GetItemCount reports.
    static QStringList column(const CTimeDbDlg& d, int c)
    {
        QStringList texts;
        for (int r = 0; r < d.list()->GetItemCount(); ++r)
            texts << d.list()->GetItemText(r, c);
        return texts;
    }

    std::vector<int> openedFor;
    std::vector<QPointer<QDialog>> protocols;
    // Held for the fixture's life; the expected start 00:01:40 for kTimeDbStart + 100 is that
    // offset read in UTC.
    UtcZone utc;
};

}  // namespace

TEST_F(TimeDbDlgTest, TheRunsOldestFirstWithTheirColumnsAndCaption)
{
    // Ends 90 seconds after it starts, so its duration reads 00:01:30.
    addRun(1, "Петров", 10, 0, kTimeDbStart + 100, kTimeDbStart + 190, 0, 1);  // control ticket
    addRun(1, "Петров", 11, 1, kTimeDbStart + 200, 0, 0, 2);              // no end
    execStatement("UPDATE kontr_rec SET ocenka = 4, rating = 3.5, prepod_remark = 'r' WHERE id IN (10, 11)");
    // Both learning rows belong to session 10, yet the expected list has one learning line, the
    // one-day one shown as 24:00:00.
    addLearning(1, 10, kTimeDbStart + 300, kTimeDbStart + 300 + 86400, "one day");
    addLearning(2, 10, kTimeDbStart + 400, kTimeDbStart + 400 + 86401, "longer");
    loadStudent();

    CReportFilterRec all;
    CTimeDbDlg* d = openSessionsList(all, nullptr);
    EXPECT_EQ(d->windowTitle(), "Сеансы: Петров Иван Петрович  Driver  Группа 1");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(column(*d, 2), QStringList({"00:01:30", "", "24:00:00"}));
    EXPECT_EQ(column(*d, 3), QStringList({"Контрольное тестирование", "Аттестация", "Обучение"}));
    EXPECT_EQ(column(*d, 4), QStringList({"4", "4", ""}));
    // The run on ticket 1 shows no rating and the run on ticket 2 shows 3.50, although only ticket
    // 2's name says control.
    EXPECT_EQ(column(*d, 5), QStringList({"", "3.50", "0.00"})) << "by the ticket's flag, not its name";
    EXPECT_EQ(column(*d, 6), QStringList({"r", "r", "one day"}));
    EXPECT_EQ(column(*d, 0).value(0), "14.11.2023");
    EXPECT_EQ(column(*d, 1).value(0), "00:01:40");
    // The learning line carries 0 as its item data, unlike the runs.
    EXPECT_EQ(d->list()->GetItemData(2), 0);
    EXPECT_TRUE(d->control(IDOK)->isEnabled());
    EXPECT_TRUE(d->control(1015)->isHidden());
    EXPECT_TRUE(d->control(1204)->isHidden());
    // Opening registers the dialog with the facade exactly once.
    auto parents = VEZAdmin::getInstance().parentDialogs();
    EXPECT_EQ(std::count(parents.begin(), parents.end(), static_cast<IParentDialog*>(d)), 1);

    // With nothing selected there is no protocol to open, so OK goes off.
    d->list()->selectOnly({});
    EXPECT_FALSE(d->control(IDOK)->isEnabled());

    // a replaced window leaves the facade's list
    delete d;
    parents = VEZAdmin::getInstance().parentDialogs();
    EXPECT_EQ(std::count(parents.begin(), parents.end(), static_cast<IParentDialog*>(d)), 0);
}

TEST_F(TimeDbDlgTest, ColumnClicksShareOneDirectionAndTheKeyOutlivesTheWindow)
{
    addRun(1, "Петров", 10, 0, kTimeDbStart + 100, kTimeDbStart + 190, 0, 2);
    addRun(1, "Петров", 11, 1, kTimeDbStart + 200, kTimeDbStart + 210, 0, 2);
    addRun(1, "Петров", 12, 2, kTimeDbStart + 300, kTimeDbStart + 400, 0, 2);
    // ocenka = id - 8 gives run 10 mark 2, run 11 mark 3 and run 12 mark 4.
    execStatement("UPDATE kontr_rec SET ocenka = id - 8");  // marks 2, 3, 4
    loadStudent();
    CReportFilterRec all;
    auto marks = [](const CTimeDbDlg& d) { return column(d, 4); };
    {
        CTimeDbDlg* d = openSessionsList(all, nullptr);
        EXPECT_EQ(marks(*d), QStringList({"2", "3", "4"}));
        d->columnClicked(4);  // direction flips to ascending: shown reversed
        EXPECT_EQ(CTimeDbDlg::sortKey(), 22);
        EXPECT_EQ(marks(*d), QStringList({"4", "3", "2"}));
        d->columnClicked(4);
        EXPECT_EQ(marks(*d), QStringList({"2", "3", "4"}));
        // Durations are 90, 10 and 100 seconds, so longest first puts run 12 (mark 4), then run 10
        // (mark 2), then run 11 (mark 3).
        d->columnClicked(2);  // a new column reverses the direction used last
        EXPECT_FALSE(CTimeDbDlg::sortDescending());
        EXPECT_EQ(marks(*d), QStringList({"4", "2", "3"})) << "the longest first";
        delete d;
    }
    // A new window reads the key and direction left by the deleted one, and orders shortest first:
    // run 11 (10 s), run 10 (90 s), run 12 (100 s).
    CTimeDbDlg* again = openSessionsList(all, nullptr);
    EXPECT_EQ(CTimeDbDlg::sortKey(), 20);
    EXPECT_TRUE(CTimeDbDlg::sortDescending());
    EXPECT_EQ(marks(*again), QStringList({"3", "2", "4"}));
    delete again;

    // fewer than two lines: a click does nothing
    execStatement("DELETE FROM kontr_rec WHERE id > 10");
    // Only run 10 is left, so the click on column 5 must leave the key and the direction as they
    // were.
    CTimeDbDlg* one = openSessionsList(all, nullptr);
    const int key = CTimeDbDlg::sortKey();
    one->columnClicked(5);
    EXPECT_EQ(CTimeDbDlg::sortKey(), key);
    EXPECT_TRUE(CTimeDbDlg::sortDescending());
    delete one;
}

TEST_F(TimeDbDlgTest, HidingAndShowingKeepTheTopLineAndTheSelection)
{
    // Sixty runs make the list scroll at a height of 300, so row 20 can be the top line.
    for (int i = 0; i < 60; ++i)
        addRun(1, "Петров", 100 + i, 0, kTimeDbStart + 100 * i, kTimeDbStart + 100 * i + 50, 0, 2);
    loadStudent();
    CReportFilterRec all;
    CTimeDbDlg* d = openSessionsList(all, nullptr);
    d->resize(700, 300);
    // Lets the resize be laid out before scrolling; rowAt(0) would not reflect the scroll
    // otherwise.
    QCoreApplication::processEvents();
    d->list()->scrollTo(d->list()->model()->index(20, 0), QAbstractItemView::PositionAtTop);
    d->list()->selectOnly({25});
    ASSERT_EQ(d->list()->rowAt(0), 20);

    VEZAdmin::getInstance().hideParentDialogs();
    EXPECT_FALSE(d->isVisible());
    VEZAdmin::getInstance().showParentDialogs();
    EXPECT_TRUE(d->isVisible());
    // The view restores its scroll only once the shown dialog's events are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(d->list()->rowAt(0), 20);
    EXPECT_EQ(d->list()->selectedRows(), std::vector<int>{25});
    delete d;
}

TEST_F(TimeDbDlgTest, ProtocolsOpenOneAtATimeAndCloseAllEndsBoth)
{
    addRun(1, "Петров", 10, 0, kTimeDbStart + 100, kTimeDbStart + 190, 0, 2);
    addRun(1, "Петров", 11, 1, kTimeDbStart + 200, kTimeDbStart + 290, 0, 2);
    addLearning(1, 10, kTimeDbStart + 300, kTimeDbStart + 400, "section");
    loadStudent();
    CReportFilterRec all;
    CTimeDbDlg* d = openSessionsList(all, nullptr);
    // Rows are oldest first, so row 1 is run 11 and row 0 is run 10; this gives openedFor 11 then
    // 10.
    d->list()->selectOnly({1});
    d->control<QAbstractButton>(IDOK)->click();
    d->list()->selectOnly({0});
    d->openProtocol();
    ASSERT_EQ(openedFor, (std::vector<int>{11, 10}));
    ASSERT_EQ(protocols.size(), 2u);
    // Opening the second protocol destroys the first, so only one is kept.
    EXPECT_TRUE(protocols[0].isNull()) << "the window shown before is destroyed";
    EXPECT_EQ(d->protocolWindow(), protocols[1].data());
    EXPECT_EQ(protocols[1]->parentWidget(), d);

    // a learning line opens nothing and leaves the protocol shown
    d->list()->selectOnly({2});
    EXPECT_FALSE(d->control(IDOK)->isEnabled());
    d->openProtocol();
    EXPECT_EQ(openedFor.size(), 2u);
    EXPECT_EQ(d->protocolWindow(), protocols[1].data());

    QPointer<QDialog> last = protocols.back();
    bool cancelled = false;
    // closeAll must reject the open protocol, seen through its rejected signal.
    QObject::connect(last.data(), &QDialog::rejected, [&] { cancelled = true; });
    d->closeAll();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(d->isVisible());
    // Closing everything also takes the dialog out of the facade's list before it is deleted.
    const auto parents = VEZAdmin::getInstance().parentDialogs();
    EXPECT_EQ(std::count(parents.begin(), parents.end(), static_cast<IParentDialog*>(d)), 0);
    delete d;
}

TEST_F(TimeDbDlgTest, TheProtocolWindowIsTheStoredRunsProtocol)
{
    addRun(1, "Петров", 10, 1, kTimeDbStart + 100, kTimeDbStart + 190, 3, 2);
    loadStudent();
    // A null opener makes the dialog build its own CContrDetalDlg for the selected run.
    CTimeDbDlg::setProtocolWindowOpener(nullptr);
    CReportFilterRec all;
    CTimeDbDlg* d = openSessionsList(all, nullptr);
    d->openProtocol();
    auto* protocol = qobject_cast<CContrDetalDlg*>(d->protocolWindow());
    ASSERT_NE(protocol, nullptr);
    EXPECT_TRUE(protocol->isVisible());
    EXPECT_FALSE(protocol->isModal());
    EXPECT_EQ(protocol->parentWidget(), d);
    // Gathers the value beside each row whose label starts with the surname heading; exactly one
    // such row is expected.
    QStringList surname;
    for (int r = 0; r < protocol->list()->GetItemCount(); ++r)
        if (protocol->list()->GetItemText(r, 0).startsWith(QStringLiteral("Фамилия")))
            surname << protocol->list()->GetItemText(r, 1);
    EXPECT_EQ(surname, QStringList{"Петров"});
    d->closeAll();
    EXPECT_FALSE(protocol->isVisible());
    delete d;
}

// Through the program's own opener: a learning line's OK is off and its double click, Enter or OK
// opens no blank protocol; a test run's double click opens its own.
TEST_F(TimeDbDlgTest, ALearningLineOpensNoProtocol)
{
    addRun(1, "Петров", 10, 1, kTimeDbStart + 100, kTimeDbStart + 190, 3, 2);
    addLearning(1, 10, kTimeDbStart + 300, kTimeDbStart + 400, "section");
    loadStudent();
    CTimeDbDlg::setProtocolWindowOpener(nullptr);
    CReportFilterRec all;
    CTimeDbDlg* d = openSessionsList(all, nullptr);
    ASSERT_EQ(column(*d, 3), QStringList({"Аттестация", "Обучение"}));
    QAbstractItemView* view = d->list();
    // The single click selects the row first, so the double click acts on a selected line.
    const auto doubleClick = [view](int row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClick(1);
    EXPECT_EQ(d->list()->selectedRows(), std::vector<int>{1});
    EXPECT_FALSE(d->control(IDOK)->isEnabled());
    // Enter and OK are both tried on the learning line; neither may open a protocol or close the
    // list.
    QTest::keyClick(d, Qt::Key_Return);
    d->control<QAbstractButton>(IDOK)->click();
    EXPECT_EQ(d->protocolWindow(), nullptr);
    EXPECT_TRUE(d->isVisible());

    doubleClick(0);
    auto* protocol = qobject_cast<CContrDetalDlg*>(d->protocolWindow());
    ASSERT_NE(protocol, nullptr);
    EXPECT_TRUE(protocol->isVisible());
    doubleClick(1);
    // A double click on the learning line keeps the run's protocol instead of replacing it.
    EXPECT_EQ(d->protocolWindow(), protocol) << "the run's protocol stays";
    d->closeAll();
    delete d;
}

// In Russian and in Latvian the kind column shows each kind's whole name, and the protocol opened
// by a double click shows the whole caption of its mark button.
TEST_F(TimeDbDlgTest, TheKindColumnAndTheMarkButtonShowTheirWholeText)
{
    addRun(1, "Петров", 10, 0, kTimeDbStart + 100, kTimeDbStart + 190, 3, 2);
    addRun(1, "Петров", 11, 1, kTimeDbStart + 200, kTimeDbStart + 290, 3, 2);
    addRun(1, "Петров", 12, 2, kTimeDbStart + 300, kTimeDbStart + 390, 3, 2);
    addLearning(1, 10, kTimeDbStart + 400, kTimeDbStart + 500, "section");
    loadStudent();
    CTimeDbDlg::setProtocolWindowOpener(nullptr);
    // Every check below runs once in each library; SCOPED_TRACE names the library in any failure.
    for (const char* library : {"Languages/vezrus.lng", "Languages/vezlat.lng", "Languages/vezeng.lng"}) {
        SCOPED_TRACE(library);
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(library)));
        CReportFilterRec all;
        CTimeDbDlg* d = openSessionsList(all, nullptr);
        QCoreApplication::processEvents();
        // Widths are compared with the list's own font and must exceed the text's advance, not
        // merely equal it.
        const QFontMetrics metrics(d->list()->font());
        const int width = d->list()->columnWidth(3);
        for (const QString& kind : column(*d, 3))
            EXPECT_GT(width, metrics.horizontalAdvance(kind)) << kind.toStdString();
        // the date, the start and the duration whole (the date was cut to "14.11.2...")
        for (int c = 0; c <= 2; ++c)
            for (const QString& text : column(*d, c))
                EXPECT_GT(d->list()->columnWidth(c), metrics.horizontalAdvance(text)) << text.toStdString();
        // every heading whole, the remark's last one included, and all of them within the list
        const QHeaderView* header = d->list()->horizontalHeader();
        int total = 0;
        for (int c = 0; c < header->count(); ++c) {
            EXPECT_GE(d->list()->columnWidth(c), header->sectionSizeHint(c))
                << d->list()->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            total += d->list()->columnWidth(c);
        }
        // The columns together must fit the viewport, so no heading is pushed out of sight.
        EXPECT_LE(total, d->list()->viewport()->width());
        // in the library's own letters (Latvian ones included), not as 1251 kept them
        EXPECT_TRUE(column(*d, 3).contains(loadLangString(kSessionKindTexts[1])))
            << loadLangString(kSessionKindTexts[1]).toStdString();

        QAbstractItemView* view = d->list();
        // Row 1 is run 11, the second run, whose protocol is opened by the double click.
        const QRect cell = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        auto* protocol = qobject_cast<CContrDetalDlg*>(d->protocolWindow());
        ASSERT_NE(protocol, nullptr);
        QCoreApplication::processEvents();
        auto* mark = protocol->control<QAbstractButton>(1015);
        ASSERT_NE(mark, nullptr);
        EXPECT_GE(mark->width(), mark->sizeHint().width()) << mark->text().toStdString();
        d->closeAll();
        delete d;
    }
    // Puts the Russian library back so tests run after this one see the texts they expect.
    ASSERT_TRUE(loadLanguageLibrary(builtLibrary("Languages/vezrus.lng")));
}

TEST_F(TimeDbDlgTest, NoRunsOrNoReportLeaveTheCommandsOff)
{
    loadStudent();
    CReportFilterRec all;
    CTimeDbDlg* d = openSessionsList(all, nullptr);
    // With no runs for the student, the list is empty and both commands checked below are off.
    EXPECT_EQ(d->list()->GetItemCount(), 0);
    EXPECT_FALSE(d->control(IDOK)->isEnabled());
    EXPECT_FALSE(d->control(1098)->isEnabled());
    delete d;
}
