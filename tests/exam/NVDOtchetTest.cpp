/*
 * Tests the register dialog CNVDOtchet, built from a report filter and a list of result rows. The
 * tests cover its heading labels, the columns of each line, removing lines through the popup
 * action, building the result column from a typed text, the mark and the rating, filling the
 * leader columns, the .xls export checked against a golden file, and the printed text. Each test
 * calls initDialog before it touches any control, then drives controls by id. The helpers column,
 * click, sample, exportAs, opened and opens come from ResultRowsTest.
 */
#include "exam/NVDOtchet.h"

#include "ReportsFixture.h"
#include "ResultsRows.h"
#include "exam/ProtocolExport.h"
#include "platform/qt/PrintDialog.h"
#include "shell/PdfText.h"
#include "shell/SelListCtrl.h"
#include "shell/SharedPrinter.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

using modal::Answer;
using namespace resultsrows;

namespace {

constexpr std::int64_t kOtchetDay = 1699920000;  // 2023-11-14 00:00 UTC

class NVDOtchetTest : public ResultRowsTest {
protected:
    // A one-day window: dateTo is dateFrom plus 86400 seconds, which the dialog shows as "14.11.23
    // - 15.11.23".
    static CReportFilterRec selection()
    {
        CReportFilterRec s;
        s.group = cp("Депо");
        s.dateFrom = kOtchetDay;
        s.dateTo = kOtchetDay + 86400;
        return s;
    }
    // Sets the text directly rather than through key events; fromUtf8 keeps the Cyrillic literals
    // intact.
    static void type(CNVDOtchet& d, int id, const char* text) { d.control<QLineEdit>(id)->setText(QString::fromUtf8(text)); }
};

}  // namespace

TEST_F(NVDOtchetTest, EmployeeBlocksAndTheRemovalThatCarriesThePerson)
{
    CNVDOtchet d(selection(), sample(kOtchetDay));
    ASSERT_TRUE(d.initDialog());
    EXPECT_EQ(d.control<QLabel>(1004)->text(), "Депо");
    EXPECT_EQ(d.control<QLabel>(1005)->text(), "14.11.23 - 15.11.23");
    EXPECT_FALSE(d.control(1020)->isEnabled());
    EXPECT_FALSE(d.control(1021)->isEnabled());
    // The sample gives five lines, and the last two carry no person, so their name and number
    // columns are empty.
    EXPECT_EQ(column(d, 0), QStringList(5, "14.11.23"));
    EXPECT_EQ(column(d, 1), QStringList({"Иванов Иван Иванович", "Иванов Иван Иванович", "Петров Иван Иванович", "", ""}));
    EXPECT_EQ(column(d, 3), QStringList({"1100000002", "1100000003", "1100000001", "", ""}));
    EXPECT_EQ(column(d, 8), QStringList({"T21", "T31", "T12", "T13", "T11"}));

    // The third line is removed. Петров's name and number then appear on a line that had none, and
    // the list shrinks from five lines to four.
    d.list()->selectOnly({2});
    d.popup()->findChild<QAction*>("c32783")->trigger();
    EXPECT_EQ(column(d, 1), QStringList({"Иванов Иван Иванович", "Иванов Иван Иванович", "Петров Иван Иванович", ""}));
    EXPECT_EQ(column(d, 2), QStringList({"Driver", "Driver", "Driver", ""}));
    EXPECT_EQ(column(d, 3), QStringList({"1100000002", "1100000003", "1100000001", ""}));
}

TEST_F(NVDOtchetTest, TheResultIsComposedFromTheLinesOwnMarkAndRating)
{
    // As column 9 shows below, the sixth argument is the mark and the seventh is the rating. The
    // last run has mark 0.
    std::vector<CUserResultRec> rows = {row(1, "Петров", 11, 0, kOtchetDay + 100, 4, 4.5f), row(1, "Петров", 12, 0, kOtchetDay + 200, 2, 1.25f),
                                        row(1, "Петров", 13, 0, kOtchetDay + 300, 5, 3.0f),
                                        row(1, "Петров", 14, 0, kOtchetDay + 400, 0, 2.0f)};  // no mark
    CNVDOtchet d(selection(), rows);
    ASSERT_TRUE(d.initDialog());
    // Ticking 1006 enables both radios, with 1020 (the mark) chosen.
    d.control<QCheckBox>(1006)->click();
    EXPECT_TRUE(d.control(1020)->isEnabled());
    EXPECT_TRUE(d.control<QRadioButton>(1020)->isChecked());

    d.list()->selectOnly({0});
    type(d, 1033, "сдал");
    // 1037 appends the typed text to the selected line's mark, giving "4 сдал". 1018 takes the
    // text off again, leaving "4".
    click(d, 1037);
    EXPECT_EQ(d.list()->GetItemText(0, 9), "4 сдал");
    click(d, 1018);
    EXPECT_EQ(d.list()->GetItemText(0, 9), "4");
    // Unticking 1006 empties the result column and disables the rating radio.
    d.control<QCheckBox>(1006)->click();
    EXPECT_EQ(d.list()->GetItemText(0, 9), "");
    EXPECT_FALSE(d.control(1021)->isEnabled());

    // all lines get the text; the first line goes; each line keeps its own values
    click(d, 1017);
    d.list()->selectOnly({0});
    d.popup()->findChild<QAction*>("c32783")->trigger();
    d.control<QCheckBox>(1006)->click();
    // 1021 shows the rating with two decimals: 1.25 becomes "1.25" and 3.0 becomes "3.00".
    d.control<QRadioButton>(1021)->click();
    EXPECT_EQ(column(d, 9), QStringList({"1.25 сдал", "3.00 сдал", "2.00 сдал"}));
    d.control<QRadioButton>(1020)->click();
    // a run without a mark shows none, as every list shows it (never "0")
    EXPECT_EQ(column(d, 9), QStringList({"2 сдал", "5 сдал", "сдал"}));
}

TEST_F(NVDOtchetTest, TheLeaderGoesOnAllOrSelectedLinesAndIsCleared)
{
    CNVDOtchet d(selection(), sample(kOtchetDay));
    ASSERT_TRUE(d.initDialog());
    type(d, 1034, "Сидоров С.С.");
    type(d, 1035, "мастер");
    click(d, 1022);
    EXPECT_EQ(column(d, 5), QStringList(5, "Сидоров С.С."));
    d.list()->selectOnly({1, 3});
    click(d, 1023);
    EXPECT_EQ(column(d, 6), QStringList({"мастер", "", "мастер", "", "мастер"}));
    type(d, 1035, "старший мастер");
    click(d, 1019);
    EXPECT_EQ(column(d, 6), QStringList({"мастер", "старший мастер", "мастер", "старший мастер", "мастер"}));
    EXPECT_EQ(column(d, 4), QStringList(5, "")) << "the signature columns stay empty";
}

TEST_F(NVDOtchetTest, ExportAfterRemovalsIsNumberedFromOneAndMatchesItsGoldenFile)
{
    CNVDOtchet d(selection(), sample(kOtchetDay));
    ASSERT_TRUE(d.initDialog());
    // The angle brackets reach the golden file, which fixes how the heading is written in the
    // export.
    type(d, 1003, "Журнал <занятий>");
    type(d, 1033, "зачёт");
    click(d, 1017);
    d.list()->selectOnly({0, 2});
    d.popup()->findChild<QAction*>("c32783")->trigger();

    QTemporaryDir folder;
    exportAs(d, folder, "register");
    ASSERT_EQ(opened, QStringList{folder.filePath("register.xls")});
    QFile written(folder.filePath("register.xls"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    expectGolden(written.readAll(), "register-after-removal.xls");

    // Exporting into a folder that does not exist fails. The queued error box is answered, and
    // nothing is opened.
    modal::queueAnswer(Answer::button("Ошибка сохранения файла", IDOK));
    EXPECT_FALSE(d.exportTo(folder.filePath("missing/register.xls")));
    EXPECT_EQ(opened.size(), 1);

    // no program opens it: the user learns where the file lies
    opens = false;
    // The opener now reports failure. The file is still written, and the user is told its path.
    exportAs(d, folder, "unopened", savedNotOpened(folder.filePath("unopened.xls")));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(QFile::exists(folder.filePath("unopened.xls")));
}

TEST_F(NVDOtchetTest, PrintCarriesTheHeadingAndTheGroup)
{
    CNVDOtchet d(selection(), sample(kOtchetDay));
    ASSERT_TRUE(d.initDialog());
    type(d, 1003, "Журнал занятий");
    const QString text = printedText(d, 1015);
    EXPECT_TRUE(text.contains("Журнал занятий"));
    EXPECT_TRUE(text.contains("Группа: Депо"));
    // the footer: the period after its caption, the signature line and the page line, in that order
    ASSERT_FALSE(d.periodText().empty());
    // The later searches start at the period's position, so they prove the order of the footer,
    // not just its content.
    const qsizetype at = text.indexOf("Период: " + toQString(d.periodText()));
    EXPECT_GE(at, 0) << text.toStdString();
    EXPECT_GT(text.indexOf("Инструктор: ____", at), at);
    EXPECT_GT(text.indexOf("Страница 1 из 1", at), text.indexOf("Инструктор: ____", at));
}
