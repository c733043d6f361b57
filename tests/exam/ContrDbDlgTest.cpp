#include "exam/ContrDbDlg.h"
#include "exam/ResultsLists.h"

#include "ReportsFixture.h"
#include "ResultsRows.h"
#include "exam/ProtocolExport.h"
#include "exam/ResultLines.h"
#include "platform/qt/PrintDialog.h"
#include "shell/PdfText.h"
#include "shell/PrintStatus.h"
#include "shell/SelListCtrl.h"
#include "shell/SharedPrinter.h"
#include "support_qt/TypedEntry.h"

#include <QHeaderView>
#include <QAction>
#include <QScrollBar>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <map>
#include <set>
#include <cstdlib>
#include <ctime>

using modal::Answer;
using namespace resultsrows;

namespace {

// 2023-11-14 00:00 UTC; the tests run in UTC so dates and the golden file hold anywhere.
constexpr std::int64_t kDay = 1699920000;

class ContrDbDlgTest : public ResultRowsTest {
protected:
    static CReportFilterRec selection(std::int64_t from, std::int64_t to)
    {
        CReportFilterRec s;
        s.group = cp("Депо");
        s.speciality = "Driver";
        s.dateFrom = from;
        s.dateTo = to;
        return s;
    }
    static QStringList line(const CContrDbDlg& d, int r)
    {
        QStringList texts;
        for (int c = 0; c < 12; ++c)
            texts << d.list()->GetItemText(r, c);
        return texts;
    }
    // Shows the window and prints it through 1098 into folder; the PDF's path.
    static QString printShown(CContrDbDlg& d, const QTemporaryDir& folder)
    {
        d.show();
        const QString pdf = folder.filePath("printed.pdf");
        printTo(d, 1098, pdf);
        return pdf;
    }
    static void setRating(CContrDbDlg& d, bool on)
    {
        auto* check = d.control<QCheckBox>(1006);
        if (check->isChecked() != on)
            check->click();
    }
};

}  // namespace

TEST_F(ContrDbDlgTest, PersonBlocksInStartOrderWithTheirKindsMarksAndStatics)
{
    CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
    ASSERT_TRUE(d.initDialog());
    EXPECT_EQ(d.control<QLabel>(1003)->text(), "Результаты контроля знаний");
    EXPECT_EQ(d.control<QLabel>(1004)->text(), "Депо");
    EXPECT_EQ(d.control<QLabel>(1005)->text(), "Driver");
    EXPECT_EQ(d.control<QLabel>(1033)->text(), "14.11.23 - 15.11.23");
    ASSERT_EQ(d.list()->GetColumnCount(), 12);
    EXPECT_EQ(d.list()->GetColumnHeading(5), "Группа");
    EXPECT_EQ(d.list()->GetColumnHeading(8), "Тема занятия");

    // namesakes apart by id; Петров's runs in start order; the person once a block
    EXPECT_EQ(column(d, 0), QStringList({"1", "2", "3", "", ""}));
    EXPECT_EQ(column(d, 6), QStringList({"1100000002", "1100000003", "1100000001", "", ""}));
    std::vector<qintptr> ids;
    for (int r = 0; r < d.list()->GetItemCount(); ++r)
        ids.push_back(d.list()->GetItemData(r));
    EXPECT_EQ(ids, (std::vector<qintptr>{21, 31, 12, 13, 11}));
    EXPECT_EQ(column(d, 7), QStringList({"Аттестация", "Тренажёр", "Аттестация", "Тренажёр", ""}));
    EXPECT_EQ(column(d, 9), QStringList({"3", "", "4", "", "5"}));
    EXPECT_EQ(line(d, 0), QStringList({"1", "Иванов", "Иван", "Иванович", "Driver", "Депо", "1100000002", "Аттестация",
                                       "T21", "3", "14.11.23", "<b>&"}));

    setRating(d, true);
    EXPECT_EQ(column(d, 9), QStringList({"3", " (3.75)", "4 (5)", " (3.75)", "5 (4.16667)"}));
}

TEST_F(ContrDbDlgTest, NoValidPeriodLeavesThePeriodEmptyEverywhere)
{
    for (const auto& [from, to] : {std::pair<std::int64_t, std::int64_t>{0, kDay}, {kDay, kDay - 1}}) {
        CContrDbDlg d(selection(from, to), sample(kDay));
        ASSERT_TRUE(d.initDialog());
        EXPECT_TRUE(d.control<QLabel>(1033)->text().isEmpty());
        EXPECT_TRUE(d.periodText().empty());
    }
}

TEST_F(ContrDbDlgTest, RemovingAFirstLineCarriesThePersonAndTheRemovalCommandIsThePopups)
{
    CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
    ASSERT_TRUE(d.initDialog());
    const QStringList petrov = line(d, 2);
    QAction* remove = d.popup()->findChild<QAction*>("c32783");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), "Убрать из списка");
    EXPECT_EQ(d.popup()->actions().size(), 1);

    d.list()->selectOnly({2, 4});  // Петров's first and last run
    remove->trigger();
    ASSERT_EQ(d.list()->GetItemCount(), 3);
    const QStringList carried = line(d, 2);
    EXPECT_EQ(carried.mid(0, 7), petrov.mid(0, 7)) << "group and personnel number too";
    EXPECT_EQ(d.list()->GetItemData(2), 13);

    // a remark on a removed line finds no line; the others take it
    d.list()->selectOnly({0, 1, 2});
    d.control<QLineEdit>(1007)->setText("ok");
    click(d, 1099);
    EXPECT_EQ(column(d, 11), QStringList({"ok", "ok", "ok"}));
}

TEST_F(ContrDbDlgTest, ErasingStoredRemarksAndTheRefillAfterwards)
{
    addRun(1, "Петров", 11, 0, kDay + 300, kDay + 360);
    addRun(1, "Петров", 12, 1, kDay + 100, kDay + 160);
    addRun(2, "Иванов", 21, 1, kDay + 60, kDay + 120);
    execStatement("UPDATE kontr_rec SET prepod_remark = 'stored', ocenka = 4 WHERE id IN (11, 12, 21)");
    std::vector<CUserResultRec> rows = sample(kDay);
    for (CUserResultRec& r : rows)
        r.kontr.detail.prepod_remark = "stored";
    execStatement("UPDATE kontr_rec SET is_deleted = 1 WHERE id = 21");  // refused: the run is gone

    CContrDbDlg d(selection(kDay, kDay + 86400), rows);
    ASSERT_TRUE(d.initDialog());
    // lines: 21, 31, 12, 13, 11
    d.list()->selectOnly({0, 4});
    modal::queueAnswer(Answer::button(loadLangString(2601), IDOK));  // the refusal is said once
    click(d, 1103);
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(column(d, 11), QStringList({"stored", "stored", "stored", "stored", ""}));
    auto stored = [](int id) {
        mysqlpp::StoreQueryResult r = dbConnection().query("SELECT prepod_remark, ocenka FROM kontr_rec WHERE id = " + std::to_string(id)).store();
        return std::string(r[0][0].data(), r[0][0].length()) + "/" + std::string(r[0][1].data(), r[0][1].length());
    };
    EXPECT_EQ(stored(11), "/5") << "the line's own mark is stored with the empty remark";
    EXPECT_EQ(stored(21), "stored/4");

    // a remark put here, a line removed, then the rating toggled: the received rows come back
    d.list()->selectOnly({1});
    d.control<QLineEdit>(1007)->setText("here");
    click(d, 1099);
    d.list()->selectOnly({2});
    d.popup()->findChild<QAction*>("c32783")->trigger();
    ASSERT_EQ(d.list()->GetItemCount(), 4);
    setRating(d, true);
    ASSERT_EQ(d.list()->GetItemCount(), 5);
    EXPECT_EQ(column(d, 11), QStringList({"stored", "stored", "stored", "stored", ""})) << "the erasure stays";

    // every line is known again by its id
    d.control<QLineEdit>(1007)->setText("all");
    click(d, 1100);
    EXPECT_EQ(column(d, 11), QStringList({"all", "all", "all", "all", "all"}));
}

TEST_F(ContrDbDlgTest, CancelDuringTheExportLeavesNoFileAndOpensNothing)
{
    CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
    ASSERT_TRUE(d.initDialog());
    const int rows = d.list()->GetItemCount();
    ASSERT_GE(rows, 3);
    QTemporaryDir folder;
    const CancelledWrite seen = cancelWriteAt(d, 2, [&] { exportAs(d, folder, "results"); });
    EXPECT_TRUE(seen.pressed);
    EXPECT_EQ(seen.text, QString("Записано строк: 2 из %1").arg(rows));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ContrDbDlgTest, ExportAfterRemovalsMatchesItsGoldenFileAndIsOpened)
{
    CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
    ASSERT_TRUE(d.initDialog());
    d.list()->selectOnly({0, 2});
    d.popup()->findChild<QAction*>("c32783")->trigger();

    QTemporaryDir folder;
    exportAs(d, folder, "results");
    ASSERT_EQ(opened, QStringList{folder.filePath("results.xls")});
    QFile written(folder.filePath("results.xls"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    expectGolden(written.readAll(), "browser-after-removal.xls");

    modal::queueAnswer(Answer::button("Ошибка сохранения файла", IDOK));
    EXPECT_FALSE(d.exportTo(folder.filePath("missing/results.xls")));
    EXPECT_EQ(opened.size(), 1);

    // no program opens it: the user learns where the file lies
    opens = false;
    exportAs(d, folder, "unopened", savedNotOpened(folder.filePath("unopened.xls")));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(QFile::exists(folder.filePath("unopened.xls")));
}

// The twelve columns print landscape with every word, personnel number and date whole, and the PDF
// is named after the window.
TEST_F(ContrDbDlgTest, PrintIsReadable)
{
    std::vector<CUserResultRec> rows = sample(kDay);
    for (CUserResultRec& r : rows) {
        r.user.Surname = cp("Константинопольский");
        r.user.speciality = cp("Помощник машиниста");
        r.user.Inn = "0312345678";
        r.kontr.card_name = cp("Тормозное оборудование");
        r.kontr.detail.prepod_remark = cp("повторить правила сигнализации");
    }
    CContrDbDlg d(selection(kDay, kDay + 86400), rows);
    ASSERT_TRUE(d.initDialog());
    QTemporaryDir folder;
    const QString pdf = printShown(d, folder);
    EXPECT_TRUE(pdfLandscape(pdf));
    EXPECT_EQ(pdfInfoField(pdf, "Title"), d.windowTitle());
    EXPECT_FALSE(d.windowTitle().isEmpty());
    const QString text = pdfPages(pdf).join('\f');
    for (const char* word : {"№", "Фамилия", "Имя", "Отчество", "Специальность", "Группа", "Табельный", "номер", "Тема",
                             "занятия", "Оценка", "Дата", "Примечание", "Константинопольский", "Помощник", "машиниста",
                             "0312345678", "14.11.23", "Тормозное", "оборудование", "сигнализации"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
}

// The browser's print stopped by a close as every window's print is: the window manager's close of
// the browser (its close box, Alt+F4) or Ctrl+F4 in the print's status window; no file is kept, and
// a browser closed goes once the print has ended, and a box then says why the print stopped (its
// Cancel, which Ctrl+F4 is there, needs no word).
TEST_F(ContrDbDlgTest, AClosedBrowserOrItsStatusWindowStopsThePrint)
{
    std::vector<CUserResultRec> rows;
    for (int i = 0; i < 400; ++i)
        for (const CUserResultRec& r : sample(kDay))
            rows.push_back(r);
    enum class Close { Browser, CtrlF4InStatus };
    for (const Close way : {Close::Browser, Close::CtrlF4InStatus}) {
        SCOPED_TRACE(way == Close::Browser ? "the browser closed" : "Ctrl+F4 in the status window");
        CContrDbDlg d(selection(kDay, kDay + 86400), rows);
        ASSERT_TRUE(d.initDialog());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTemporaryDir folder;
        const QString pdf = folder.filePath("stopped.pdf");
        bool closed = false;
        bool said = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (auto* status : d.findChildren<CPrintStatus*>())
                if (!closed && status->isVisible() && status->control<QLabel>(CPrintStatus::kPageText)->text().contains("2")) {
                    closed = true;
                    if (way == Close::Browser) {
                        modal::queueAnswer(modal::Answer::action(
                            QString::fromUtf8("прервана: во время печати закрыто окно «%1»").arg(d.windowTitle()), [&](QDialog& box) {
                                said = true;
                                EXPECT_FALSE(d.isVisible()) << "the box came before the browser went";
                                box.done(IDOK);
                            }));
                        d.windowHandle()->close();
                    } else {
                        QTest::keyClick(status, Qt::Key_F4, Qt::ControlModifier);
                    }
                }
        });
        poll.start(2);
        printTo(d, 1098, pdf);
        poll.stop();
        ASSERT_TRUE(closed) << "the print's pages were not seen";
        EXPECT_FALSE(QFile::exists(pdf)) << "the print ran to its end";
        if (way == Close::Browser)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible() && said; }, 30000));
        else
            QTest::qWait(50);  // the browser stays: nothing more comes
        EXPECT_EQ(d.isVisible(), way != Close::Browser);
        EXPECT_EQ(said, way == Close::Browser);
    }
}

// A 255-character surname wraps inside its own column: the other columns keep the widths their
// texts need ("Аттестация" whole on its line), and every page has the same columns.
TEST_F(ContrDbDlgTest, ALongSurnameWrapsInItsOwnColumnAndEveryPageHasTheSameColumns)
{
    std::vector<CUserResultRec> rows;
    for (int i = 0; i < 90; ++i)
        rows.push_back(row(1 + i / 3, "Петров", 100 + i, 1, kDay + i, 4, 4.5f, "повторить правила"));
    std::string surname;
    while (surname.size() < 255)
        surname += cp("Константинопольская");
    surname.resize(255);
    rows[0].user.Surname = surname;
    CContrDbDlg d(selection(kDay, kDay + 86400), rows);
    ASSERT_TRUE(d.initDialog());
    QTemporaryDir folder;
    const QString pdf = printShown(d, folder);

    const auto pages = pdfWords(pdf);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_LE(pages.size(), 6u) << "rows one line tall";
    int kinds = 0;
    std::map<QString, std::set<int>> columnAt;  // a column's words: where they start, on any page
    for (const auto& page : pages)
        for (const PdfWord& w : page) {
            kinds += w.text == "Аттестация";
            for (const char* word : {"Аттестация", "Иванович", "Имя", "Тема", "Оценка", "Примечание", "повторить"})
                if (w.text == QString::fromUtf8(word))
                    columnAt[w.text].insert(qRound(w.x));
        }
    EXPECT_EQ(kinds, 90) << "every kind whole on one line";
    EXPECT_EQ(pdfPages(pdf).join('\n').count("повторить правила"), 90) << "every remark on one line";
    ASSERT_EQ(columnAt.size(), 7u);
    for (const auto& [word, at] : columnAt)
        EXPECT_EQ(at.size(), 1u) << word.toStdString() << " stands at the same place on every page";
}

// One 255-character surname among ordinary rows (the 1098 button, the PDF read back): every character
// of it is printed, no ordinary word or heading is broken, and every other row stands whole on one
// page.
TEST_F(ContrDbDlgTest, ALongSurnameIsPrintedWholeAndBreaksNoOtherWord)
{
    std::vector<CUserResultRec> rows;
    for (int i = 0; i < 150; ++i) {
        CUserResultRec r = row(1 + i, "Александров", 100 + i, 1, kDay + i, 4, 4.5f, "повторить правила сигнализации");
        r.user.Name = cp("Александр");
        r.user.Patronymic = cp("Александрович");
        r.user.speciality = cp("Помощник машиниста электровоза");
        r.user.Cluster = cp("Локомотивное депо Москва-Сортировочная");
        r.kontr.card_name = cp("Тормозное оборудование пассажирских вагонов");
        rows.push_back(r);
    }
    rows[70].user.Surname = std::string(255, cp("Щ")[0]);
    CContrDbDlg d(selection(kDay, kDay + 86400), rows);
    ASSERT_TRUE(d.initDialog());
    QTemporaryDir folder;
    const QString pdf = printShown(d, folder);
    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages.join('\n').count(QString::fromUtf8("Щ")), 255) << "every character of the long surname";

    // the ordinary words whole: each as many times as it is in the rows, or in the headings
    const auto words = pdfWords(pdf);
    std::map<QString, int> seen;
    for (const auto& page : words)
        for (const PdfWord& w : page)
            ++seen[w.text];
    for (const char* word : {"Александр", "Александрович", "Помощник", "машиниста", "электровоза", "Локомотивное",
                             "Москва-Сортировочная", "Тормозное", "оборудование", "пассажирских", "вагонов", "повторить",
                             "сигнализации", "Аттестация"})
        EXPECT_EQ(seen[QString::fromUtf8(word)], 150) << word;
    EXPECT_EQ(seen[QString::fromUtf8("Александров")], 149);
    for (const char* heading : {"Специальность", "Примечание", "Отчество", "Фамилия"})
        EXPECT_EQ(seen[QString::fromUtf8(heading)], int(pages.size())) << heading;

    // a row does not begin on one page and end on the next: each page holds as many first names as
    // remarks and patronymics
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(pages[p].count(QString::fromUtf8("Александрович")), pages[p].count(QString::fromUtf8("сигнализации")));
        EXPECT_EQ(pages[p].count(QString::fromUtf8("Александрович")), pages[p].count(QString::fromUtf8("пассажирских")));
    }
}

TEST_F(ContrDbDlgTest, PrintCarriesTheHeadings)
{
    CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
    ASSERT_TRUE(d.initDialog());
    const QString text = printedText(d, 1098);
    EXPECT_TRUE(text.contains("Результаты контроля знаний"));
    EXPECT_EQ(text.count("Группа: Депо"), 1);
    EXPECT_EQ(text.count("Специальность: Driver"), 1) << "the header's lines once on page 1";
    // the footer: the period, the signature line and the page line, in that order
    const QString period = toQString(d.periodText());
    ASSERT_FALSE(period.isEmpty());
    const qsizetype at = text.indexOf(period);
    EXPECT_GE(at, 0) << text.toStdString();
    EXPECT_GT(text.indexOf("Инструктор: ____", at), at);
    EXPECT_GT(text.indexOf("Страница 1 из 1", at), text.indexOf("Инструктор: ____", at));
}

TEST_F(ContrDbDlgTest, AHundredThousandLinesFillInSeconds)
{
    std::vector<CUserResultRec> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.push_back(row(1 + i / 4, "Петров", 1 + i, i % 3, kDay + i, i % 6, 2.5f));
    const auto start = std::chrono::steady_clock::now();
    CContrDbDlg d(selection(kDay, kDay + 86400), rows);
    ASSERT_TRUE(d.initDialog());
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(d.list()->GetItemCount(), 100000);
    EXPECT_LT(seconds, 30.0) << "filled line by line it takes minutes";
}

TEST(FitColumnWidths, TheWidestColumnsComeDownUntilTheTotalFits)
{
    struct Case {
        std::vector<int> widths;
        int available;
        std::vector<int> expected;
        std::vector<int> least = {};
    };
    const Case cases[] = {
        {{50, 100, 80}, 300, {50, 100, 80}},    // fits: unchanged
        {{50, 100, 80}, 200, {50, 75, 75}},     // the two widest at one width
        {{50, 100, 80}, 160, {50, 55, 55}},
        {{5, 100}, 60, {10, 50}},               // at least 10 pixels each
        {{100, 100, 100}, 20, {10, 10, 10}},    // cannot fit: the least widths
        {{}, 100, {}},
        {{50, 100, 80}, 200, {50, 60, 90}, {0, 0, 90}},  // a column's heading keeps it wide
        {{30, 100, 80}, 200, {60, 70, 70}, {60}},        // a narrow column grows to its least
        {{50, 100}, 100, {80, 80}, {80, 80}},            // the leasts alone too wide: the leasts
    };
    for (const Case& c : cases) {
        const std::vector<int> fitted = fitColumnWidths(c.widths, c.available, c.least);
        EXPECT_EQ(fitted, c.expected) << c.available;
    }
}

// The columns take the list's width once it is shown; a heading never gives way: where the
// headings need more than the list has, the list scrolls.
TEST_F(ContrDbDlgTest, TheColumnsFitTheListOnceItIsShownWithEveryHeadingWhole)
{
    for (const int width : {1200, 600}) {
        SCOPED_TRACE(width);
        CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
        ASSERT_TRUE(d.initDialog());
        d.resize(width, 500);
        d.show();
        QCoreApplication::processEvents();
        CListCtrl& list = *d.list();
        const std::vector<int> headings = headingWidths(list);
        int total = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            EXPECT_GE(list.GetColumnWidth(c), headings[std::size_t(c)]) << list.horizontalHeader()->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            total += list.GetColumnWidth(c);
        }
        const int room = list.viewport()->width();
        EXPECT_GT(total, room * 9 / 10) << "the width is used";
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), std::max(0, total - room)) << "nothing past the columns";
    }
}

// The remark typed here goes into the list, its print and its export only: the window says so where
// it is typed, and what it puts is not stored.
TEST_F(ContrDbDlgTest, TheRemarkSaysItIsForTheListOnlyAndStoresNothing)
{
    addRun(1, "Петров", 11, 0, kDay + 300, kDay + 360);
    execStatement("UPDATE kontr_rec SET prepod_remark = 'stored' WHERE id = 11");
    CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
    ASSERT_TRUE(d.initDialog());
    auto* edit = d.control<QLineEdit>(1007);
    EXPECT_EQ(edit->placeholderText(), loadLangString(3164));
    for (int id : {1007, 1099, 1100}) {
        EXPECT_EQ(d.control(id)->toolTip(), loadLangString(3165)) << id;
        EXPECT_TRUE(d.control(id)->toolTip().contains(QStringLiteral("Оценка и замечание..."))) << id;
    }
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("for the list"));
    click(d, 1100);
    EXPECT_EQ(d.list()->GetItemText(0, 11), QStringLiteral("for the list"));
    mysqlpp::StoreQueryResult r = dbConnection().query("SELECT prepod_remark FROM kontr_rec WHERE id = 11").store();
    ASSERT_EQ(r.num_rows(), 1u);
    EXPECT_EQ(std::string(r[0][0].c_str()), "stored") << "the stored remark is the protocol's";
}

// The remark put on the lines is taken as typed or pasted, or refused with a message.
TEST_F(ContrDbDlgTest, TheRemarkIsPutAsEnteredOrRefusedWithAMessage)
{
    addRun(1, "Петров", 11, 0, kDay + 300, kDay + 360);
    CContrDbDlg d(selection(kDay, kDay + 86400), sample(kDay));
    ASSERT_TRUE(d.initDialog());
    auto* edit = d.control<QLineEdit>(1007);
    for (const vez::test::TypedCase& c : vez::test::typedCases(255, false, QStringLiteral("K"))) {
        SCOPED_TRACE(c.what);
        d.list()->selectOnly({0});
        edit->setText(QStringLiteral("before"));
        click(d, 1099);
        edit->setText(QStringLiteral("K"));
        const bool refusedOnPut = vez::test::refusedOnStore(c);
        vez::test::enterCase(edit, c, QStringLiteral("Примечание"));
        click(d, 1099);
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(d.list()->GetItemText(0, 11), refusedOnPut ? QStringLiteral("before") : c.stored);
    }
}
