// The spreadsheet-readable HTML reports: golden files per body, escaping, the writer's one-save
// rule, replacing a file only once every byte is written, and what a spreadsheet program reads.

#include "exam/XlsReport.h"

#include "platform/core/Cp1251.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string c(const char* utf8)
{
    return utf8ToCp1251(utf8);
}

fs::path goldenDir()
{
    return fs::path(VEZ_SOURCE_DIR) / "tests" / "exam" / "golden";
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The three bodies and the protocol, filled with one Cyrillic row, one with markup and a format text
// (the writer takes UTF-8 and writes 1251).
struct Sample {
    std::vector<CAnswersReportRow> answers;
    std::vector<CTrainingRegisterRow> registerRows;
    std::vector<CResultsListRow> results;
    std::vector<CProtocolRow> protocol;
};

Sample xlsSample()
{
    Sample s;
    CAnswersReportRow a;
    const char* answerCells[12] = {"1", "Иванов Иван Иванович", "Группа 1", "Машинист", "Билет 7", "00:12:05",
        "13.12.26", "42", "00:00:31", "Правильно", "3", "2"};
    for (int i = 0; i < 12; ++i)
        a.cells[i] = std::string(answerCells[i]);
    s.answers.push_back(a);
    CAnswersReportRow b = a;
    b.cells[0] = "2";
    b.cells[1] = "<b>&\"x\"";
    b.cells[2] = "%s";
    s.answers.push_back(b);

    CTrainingRegisterRow r;
    const char* registerCells[11] = {"1", "13.12.26", "Петров П.П.", "Помощник машиниста", "0701234567", "",
        "Сидоров С.С.", "Инструктор", "", "Тормоза", "4.50 зачёт"};
    for (int i = 0; i < 11; ++i)
        r.cells[i] = std::string(registerCells[i]);
    s.registerRows.push_back(r);
    // numbers with a leading zero, a ticket named by digits, a result "07": all text as typed
    const char* zeroCells[11] = {"2", "14.12.26", "Орлов О.О.", "Машинист", "0112345678", "", "Сидоров С.С.",
        "Инструктор", "", "012", "07"};
    for (int i = 0; i < 11; ++i)
        r.cells[i] = std::string(zeroCells[i]);
    s.registerRows.push_back(r);

    CResultsListRow l;
    const char* resultCells[12] = {"1", "Петров", "Пётр", "Петрович", "Машинист", "007", "0112345678",
        "Аттестация", "Билет 3", "5 (4.75)", "13.12.26", "<i>хорошо</i>"};
    for (int i = 0; i < 12; ++i)
        l.cells[i] = std::string(resultCells[i]);
    s.results.push_back(l);
    CResultsListRow next;  // a person's further row leaves the first cell empty
    next.cells[8] = "012";
    next.cells[9] = "4";
    next.cells[10] = "14.12.26";
    next.cells[11] = "07";
    s.results.push_back(next);

    s.protocol = {{std::string("Дата"), "13.12.2026  9:05"}, {std::string("Оценка"), "07"}, {std::string("Рейтинг"), "1.50"}, {"<b>&\"x\"", "%s"}};
    return s;
}

void setHeadings(XlsReport& w)
{
    w.title = std::string("Журнал <занятий>");
    w.periodText = std::string("с 01.12.2026 по 13.12.2026");
    w.groupText = std::string("Группа \"А\" & Б");
}

// Saves each body with a fresh writer into folder; the file names are the golden names.
void saveAll(const fs::path& folder, const Sample& s)
{
    ASSERT_EQ(XlsReport().saveAnswersReport(folder / "answers.xls", s.answers), 0);
    XlsReport reg;
    setHeadings(reg);
    ASSERT_EQ(reg.saveTrainingRegister(folder / "register.xls", s.registerRows), 0);
    XlsReport res;
    setHeadings(res);
    ASSERT_EQ(res.saveResultsList(folder / "results.xls", s.results), 0);
    ASSERT_EQ(XlsReport().saveProtocol(folder / "protocol.xls", s.protocol), 0);
    ASSERT_EQ(XlsReport().saveAnswersReport(folder / "answers-empty.xls", {}), 0);
}

} // namespace

TEST(XlsReport, BodiesMatchTheirGoldenFiles)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    saveAll(folder, xlsSample());
    // VEZ_WRITE_GOLDEN=1 writes the golden files anew (then read them by hand before committing)
    const bool rewrite = std::getenv("VEZ_WRITE_GOLDEN") != nullptr;
    for (const char* name : {"answers.xls", "register.xls", "results.xls", "protocol.xls", "answers-empty.xls"}) {
        SCOPED_TRACE(name);
        if (rewrite) {
            fs::create_directories(goldenDir());
            fs::copy_file(folder / name, goldenDir() / name, fs::copy_options::overwrite_existing);
        }
        EXPECT_EQ(readAll(folder / name), readAll(goldenDir() / name));
    }
}

TEST(XlsReport, DocumentShape)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    saveAll(folder, xlsSample());
    const std::string answers = readAll(folder / "answers.xls");
    // the wrapper's lines end in LF CR CR, the others in LF CR; no byte-order mark
    EXPECT_EQ(answers.rfind("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n\r\r", 0), 0u);
    EXPECT_NE(answers.find("</tr>\n\r"), std::string::npos);
    for (std::size_t at = answers.find('\n'); at != std::string::npos; at = answers.find('\n', at + 1))
        ASSERT_EQ(answers[at + 1], '\r') << "line feed without carriage return at " << at;
    EXPECT_NE(answers.find("<o:LastSaved>2009-09-18T09:46:47Z</o:LastSaved>"), std::string::npos);
    EXPECT_EQ(count(answers, "href=\"report.files/"), 3u);
    EXPECT_NE(answers.find(c("<x:Name>Лист1</x:Name>")), std::string::npos);
    // every rendered row's first cell carries x:num, an empty one too
    EXPECT_EQ(count(answers, " x:num>"), 2u);
    EXPECT_EQ(count(readAll(folder / "results.xls"), " x:num></td>"), 1u);
    // an empty vector still gives the fixed rows and the hidden row
    const std::string empty = readAll(folder / "answers-empty.xls");
    EXPECT_EQ(count(empty, " x:num>"), 0u);
    EXPECT_NE(empty.find(c("Критичность")), std::string::npos);
    EXPECT_NE(empty.find("display:none"), std::string::npos);
    EXPECT_NE(empty.find("</html>"), std::string::npos);
}

TEST(XlsReport, TypedTextNeverBecomesMarkupOrFormat)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    saveAll(folder, xlsSample());
    for (const char* name : {"answers.xls", "protocol.xls"}) {
        SCOPED_TRACE(name);
        const std::string text = readAll(folder / name);
        EXPECT_NE(text.find(">&lt;b&gt;&amp;&quot;x&quot;</td>"), std::string::npos);
        EXPECT_EQ(text.find("<b>&"), std::string::npos);
        EXPECT_NE(text.find(">%s</td>"), std::string::npos);
    }
    const std::string results = readAll(folder / "results.xls");
    EXPECT_NE(results.find(c("Журнал &lt;занятий&gt;")), std::string::npos);
    EXPECT_NE(results.find(c("Группа &quot;А&quot; &amp; Б")), std::string::npos);
    EXPECT_NE(results.find(c("&lt;i&gt;хорошо&lt;/i&gt;")), std::string::npos);
}

TEST(XlsReport, RowsHandedOneByOneMakeTheSameFileAndEachSaveItsOwn)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const Sample s = xlsSample();
    saveAll(folder, s);
    std::vector<std::size_t> told;
    const XlsReport::Progress progress = [&told](std::size_t n) {
        told.push_back(n);
        return true;
    };
    // one writer for two saves: neither doubles the other's rows or head
    XlsReport w;
    setHeadings(w);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        told.clear();
        ASSERT_EQ(w.writeAnswersReport(folder / "a.xls", s.answers.size(),
                      [&](std::size_t i, CAnswersReportRow& row) { row = s.answers[i]; }, progress),
            0);
        EXPECT_EQ(readAll(folder / "a.xls"), readAll(folder / "answers.xls"));
        EXPECT_EQ(told, (std::vector<std::size_t>{1, 2}));
        ASSERT_EQ(w.writeTrainingRegister(folder / "r.xls", s.registerRows.size(),
                      [&](std::size_t i, CTrainingRegisterRow& row) { row = s.registerRows[i]; }),
            0);
        EXPECT_EQ(readAll(folder / "r.xls"), readAll(folder / "register.xls"));
        ASSERT_EQ(w.writeResultsList(folder / "l.xls", s.results.size(),
                      [&](std::size_t i, CResultsListRow& row) { row = s.results[i]; }),
            0);
        EXPECT_EQ(readAll(folder / "l.xls"), readAll(folder / "results.xls"));
        ASSERT_EQ(w.writeProtocol(folder / "p.xls", s.protocol.size(),
                      [&](std::size_t i, CProtocolRow& row) { row = s.protocol[i]; }),
            0);
        EXPECT_EQ(readAll(folder / "p.xls"), readAll(folder / "protocol.xls"));
    }
}

// A long report is written a piece at a time; stopped by its progress it leaves the file that was
// there as it was, and no piece of the new one.
TEST(XlsReport, AStoppedWriteKeepsTheOldFileAndLeavesNothing)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    writeAll(folder / "old.xls", "old bytes");
    CAnswersReportRow big;
    for (std::string& cell : big.cells)
        cell = std::string(100, 'x');
    const auto rows = [&big](std::size_t, CAnswersReportRow& row) { row = big; };
    for (std::size_t stopAt : {std::size_t(1), std::size_t(1500)}) {  // before and after the file had bytes
        SCOPED_TRACE(stopAt);
        std::size_t last = 0;
        EXPECT_EQ(XlsReport().writeAnswersReport(folder / "old.xls", 2000, rows,
                      [&](std::size_t n) {
                          last = n;
                          return n < stopAt;
                      }),
            XlsReport::kCancelled);
        EXPECT_EQ(last, stopAt);
        EXPECT_EQ(readAll(folder / "old.xls"), "old bytes");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    // to the end: every row in the file
    ASSERT_EQ(XlsReport().writeAnswersReport(folder / "old.xls", 2000, rows), 0);
    EXPECT_GT(fs::file_size(folder / "old.xls"), 2000u * 12 * 100);
    std::ifstream in(folder / "old.xls", std::ios::binary);
    in.seekg(-10, std::ios::end);
    std::string tail(10, '\0');
    in.read(tail.data(), 10);
    EXPECT_EQ(tail, "</html>\n\r\r");
}

TEST(XlsReport, FailedWriteKeepsTheOldFileAndLeavesNothing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "ro";
    fs::create_directories(folder);
    writeAll(folder / "old.xls", "old bytes");
    ::chmod(folder.c_str(), 0555);
    EXPECT_EQ(XlsReport().saveAnswersReport(folder / "old.xls", xlsSample().answers), -1);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(readAll(folder / "old.xls"), "old bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(XlsReport, FailedRenameKeepsTheTargetAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // a folder in the target's place cannot be replaced by a file
    fs::create_directories(folder / "taken.xls" / "inside");
    EXPECT_EQ(XlsReport().saveProtocol(folder / "taken.xls", xlsSample().protocol), -1);
    EXPECT_TRUE(fs::is_directory(folder / "taken.xls" / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // a missing folder
    EXPECT_EQ(XlsReport().saveProtocol(folder / "missing" / "x.xls", xlsSample().protocol), -1);
}

TEST(XlsReport, ReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "r.xls";
    writeAll(file, std::string(100000, 'x'));
    ASSERT_EQ(XlsReport().saveProtocol(file, xlsSample().protocol), 0);
    EXPECT_EQ(readAll(file).rfind("<html", 0), 0u);
}

TEST(XlsReport, FillTemplateTakesValuesInOrderWithoutRescanning)
{
    const struct {
        const char* templ;
        std::vector<std::string> values;
        const char* expected;
    } cases[] = {
        {"a%sb%sc", {"1", "2"}, "a1b2c"},
        {"a%sb", {"%s"}, "a%sb"},
        {"%s%s", {"x"}, "x%s"},
        {"none", {"x"}, "none"},
        {"%s", {""}, ""},
    };
    for (const auto& t : cases)
        EXPECT_EQ(fillTemplate(t.templ, t.values), t.expected) << t.templ;
}

namespace {

// A cell as the spreadsheet program holds it: its value type ("string", "float", ...; empty for an
// empty cell) and its text.
struct SheetCell {
    QString type;
    QString text;
};
using Sheet = std::vector<std::vector<SheetCell>>;

// The first sheet of a flat document the spreadsheet program wrote; rows without any text left out.
Sheet readSheet(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    Sheet sheet;
    if (!in.open(QIODevice::ReadOnly))
        return sheet;
    QXmlStreamReader xml(&in);
    std::vector<SheetCell> row;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("table")) {
            break;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("table-row")) {
            const bool any = std::any_of(row.begin(), row.end(), [](const SheetCell& c) { return !c.text.isEmpty(); });
            if (any)
                sheet.push_back(row);
            row.clear();
        } else if (xml.isStartElement()
            && (xml.name() == QLatin1String("table-cell") || xml.name() == QLatin1String("covered-table-cell"))) {
            SheetCell cell{xml.attributes().value(QLatin1String("office:value-type")).toString(), QString()};
            const int repeated = std::max(1, xml.attributes().value(QLatin1String("table:number-columns-repeated")).toInt());
            const QString element = xml.name().toString();
            bool firstParagraph = true;
            int inParagraph = 0;  // the text is that of the paragraphs; the file's indenting is not
            while (!(xml.isEndElement() && xml.name() == element) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters() && inParagraph > 0) {
                    cell.text += xml.text();
                } else if (xml.isStartElement() && xml.name() == QLatin1String("s")) {
                    cell.text += QString(std::max(1, xml.attributes().value(QLatin1String("text:c")).toInt()), QLatin1Char(' '));
                } else if (xml.isStartElement() && xml.name() == QLatin1String("p")) {
                    ++inParagraph;
                    if (!std::exchange(firstParagraph, false))
                        cell.text += QLatin1Char('\n');
                } else if (xml.isEndElement() && xml.name() == QLatin1String("p")) {
                    --inParagraph;
                }
            }
            for (int k = 0; k < std::min(repeated, 64); ++k)
                row.push_back(cell);
        }
    }
    return sheet;
}

// The row holding a cell of that text, or null.
const std::vector<SheetCell>* rowWith(const Sheet& sheet, const QString& text)
{
    for (const auto& row : sheet)
        for (const SheetCell& cell : row)
            if (cell.text == text)
                return &row;
    return nullptr;
}

// The cells' texts of a row from column first on, up to the last one holding text.
QStringList texts(const std::vector<SheetCell>& row, std::size_t first = 0)
{
    QStringList out;
    for (std::size_t i = first; i < row.size(); ++i)
        out << row[i].text;
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Every cell with text from column 1 on, in the rows below the headings' row (the one opening
// with "№"), is text to the spreadsheet program; the first column holds numbers.
void expectDataRowsAreText(const Sheet& sheet)
{
    bool below = false;
    int rows = 0;
    for (const auto& row : sheet) {
        if (!below) {
            below = !row.empty() && row[0].text == QStringLiteral("№");
            continue;
        }
        ++rows;
        for (std::size_t col = 1; col < row.size(); ++col) {
            if (!row[col].text.isEmpty()) {
                EXPECT_EQ(row[col].type, "string") << "column " << col << ": " << row[col].text.toStdString();
            }
        }
        if (!row[0].text.isEmpty()) {
            EXPECT_EQ(row[0].type, "float") << row[0].text.toStdString();
        }
    }
    EXPECT_EQ(rows, 2);
}

}  // namespace

// A spreadsheet program reads what the writer wrote: "07", "1.50", personnel numbers with a leading
// zero and tickets named by digits stay text as written, markup arrives as typed, the row counts
// match. One headless conversion over every file, into the program's flat document format, which
// tells a text cell from a number.
TEST(XlsReport, SpreadsheetProgramReadsTheFiles)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "soffice is missing: the test command installs libreoffice-calc-nogui";
        GTEST_SKIP() << "install libreoffice-calc-nogui to check the files with a spreadsheet program";
    }
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    saveAll(folder, xlsSample());
    const fs::path out = folder / "converted";
    fs::create_directories(out);
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"),
        QString::fromStdString(out.string())};
    for (const char* name : {"answers.xls", "register.xls", "results.xls", "protocol.xls"})
        args << QString::fromStdString((folder / name).string());
    QProcess p;
    p.start(soffice, args);
    ASSERT_TRUE(p.waitForFinished(180000)) << "conversion did not end";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const Sheet protocol = readSheet(out / "protocol.fods");
    EXPECT_EQ(protocol.size(), 4u);
    // read as numbers they would come back as 7 and 1.5
    for (const char* caption : {"Оценка", "Рейтинг"}) {
        const auto* row = rowWith(protocol, QString::fromUtf8(caption));
        ASSERT_NE(row, nullptr) << caption;
        ASSERT_GE(row->size(), 2u);
        EXPECT_EQ((*row)[1].type, "string") << caption;
    }
    EXPECT_EQ(texts(*rowWith(protocol, QStringLiteral("Оценка"))), QStringList({"Оценка", "07"}));
    EXPECT_EQ(texts(*rowWith(protocol, QStringLiteral("Рейтинг"))), QStringList({"Рейтинг", "1.50"}));
    ASSERT_NE(rowWith(protocol, QStringLiteral("<b>&\"x\"")), nullptr);
    EXPECT_EQ(texts(*rowWith(protocol, QStringLiteral("<b>&\"x\""))), QStringList({"<b>&\"x\"", "%s"}));

    const Sheet answers = readSheet(out / "answers.fods");
    EXPECT_NE(rowWith(answers, QStringLiteral("Иванов Иван Иванович")), nullptr);
    EXPECT_NE(rowWith(answers, QStringLiteral("<b>&\"x\"")), nullptr);
    EXPECT_NE(rowWith(answers, QStringLiteral("Критичность")), nullptr);

    const Sheet results = readSheet(out / "results.fods");
    EXPECT_NE(rowWith(results, QStringLiteral("Журнал <занятий>")), nullptr);
    ASSERT_NE(rowWith(results, QStringLiteral("<i>хорошо</i>")), nullptr);
    EXPECT_EQ(texts(*rowWith(results, QStringLiteral("<i>хорошо</i>"))),
        QStringList({"1", "Петров", "Пётр", "Петрович", "Машинист", "007", "0112345678", "Аттестация", "Билет 3",
            "5 (4.75)", "13.12.26", "<i>хорошо</i>"}));
    ASSERT_NE(rowWith(results, QStringLiteral("012")), nullptr);
    EXPECT_EQ(texts(*rowWith(results, QStringLiteral("012")), 8), QStringList({"012", "4", "14.12.26", "07"}));
    expectDataRowsAreText(results);

    const Sheet reg = readSheet(out / "register.fods");
    EXPECT_NE(rowWith(reg, QStringLiteral("Работник структурного подразделения")), nullptr);
    EXPECT_NE(rowWith(reg, QStringLiteral("4.50 зачёт")), nullptr);
    EXPECT_NE(rowWith(reg, QStringLiteral("0701234567")), nullptr);
    ASSERT_NE(rowWith(reg, QStringLiteral("0112345678")), nullptr);
    EXPECT_EQ(texts(*rowWith(reg, QStringLiteral("0112345678"))),
        QStringList({"2", "14.12.26", "Орлов О.О.", "Машинист", "0112345678", "", "Сидоров С.С.", "Инструктор", "",
            "012", "07"}));
    expectDataRowsAreText(reg);
}
