// vez_print_bench: prints a long results list to PDF with the program's list printer, and draws the
// same texts into the same kind of PDF with Qt alone (each cell's text at its place, a new page when
// one is full, no layout of ours), and prints both times side by side with their ratio. It
// measures; it never judges.
//
//   vez_print_bench [ROWS...]      (default: 1000 10000)
//
// With VEZ_PRINT_BENCH_KEEP set to a folder, the printed files stay there to be looked at.

#include "platform/qt/ListCtrl.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/PrintDialog.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"
#include "shell/SharedPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The results browser's twelve columns, its widths on a list 1200 pixels wide, rows as it fills
// them: a person's block of three runs, remarks on some.
void fill(CListCtrl& list, int rows)
{
    const int w = 1200;
    const struct {
        const char* title;
        int width;
    } columns[] = {{"№", w / 18 - 15},          {"Фамилия", w / 10 + 10}, {"Имя", w / 10 - 2},
                   {"Отчество", w / 10 + 10},    {"Должность", w / 10 + 10}, {"Группа", w / 10 + 10},
                   {"Табельный номер", w / 10}, {"Вид", w / 10},           {"Тема занятия", w / 10 + 10},
                   {"Оценка", w / 10 - 20},      {"Дата", w / 10 - 2},     {"Примечание", w / 9 + 17}};
    int c = 0;
    for (const auto& column : columns)
        list.InsertColumn(c++, QString::fromUtf8(column.title), LVCFMT_LEFT, column.width);
    std::vector<CListModel::Row> lines;
    lines.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        CListModel::Row row;
        const bool first = r % 3 == 0;
        const int person = r / 3 + 1;
        if (first) {
            row.texts << QString::number(person) << QStringLiteral("Константинопольский") << QStringLiteral("Александр")
                      << QStringLiteral("Владимирович") << QStringLiteral("Помощник машиниста")
                      << QStringLiteral("Депо 7") << QStringLiteral("0%1").arg(312345000 + person);
        } else {
            for (int k = 0; k < 7; ++k)
                row.texts << QString();
        }
        row.texts << (r % 3 == 1 ? QStringLiteral("Аттестация") : QString()) << QStringLiteral("Тормоза, билет %1").arg(r % 40)
                  << QStringLiteral("%1 (4.75)").arg(r % 5 + 1) << QStringLiteral("14.11.23")
                  << (r % 7 == 0 ? QStringLiteral("повторить правила сигнализации") : QString());
        lines.push_back(std::move(row));
    }
    list.listModel()->setRows(std::move(lines));
}

QPrinter* pdfPrinter(QPrinter& printer, const QString& file, QPageLayout::Orientation orientation)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(orientation);
    return &printer;
}

// Qt alone: every cell's text at the columns' printed places in the rows font the list printer
// chose, one line a row, a new page when one is full.
void drawPlain(QPrinter& printer, CListCtrl& list, const std::vector<int>& widths, qreal points)
{
    QPainter painter(&printer);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    const int line = metrics.height() + 4;
    const int margin = static_cast<int>(10 * printer.logicalDpiX() / 25.4);
    const int bottom = printer.height() - margin;
    const QAbstractItemModel* model = list.model();
    int y = margin;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (y + line > bottom) {
            printer.newPage();
            y = margin;
        }
        int x = margin;
        for (int c = 0; c < model->columnCount(); ++c) {
            painter.drawText(QPoint(x, y + metrics.ascent()), model->data(model->index(r, c)).toString());
            x += widths[static_cast<std::size_t>(c)];
        }
        y += line;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000};

    loadLanguageLibrary(QStringLiteral(VEZ_BIN_DIR "/Languages/vezrus.lng"));
    // the print dialog is answered as a user would: print
    modal::enableAnswers([](const QString& message) { std::fprintf(stderr, "%s\n", qPrintable(message)); });

    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("VEZ_PRINT_BENCH_KEEP");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    std::printf("%8s %7s %12s %6s %10s %12s %7s\n", "rows", "pages", "orientation", "pt", "ours s", "Qt alone s", "ratio");
    for (int rows : counts) {
        CListCtrl list;
        list.resize(1200, 600);
        fill(list, rows);

        QPrinter ours(QPrinter::HighResolution);
        pdfPrinter(ours, dir.filePath(QStringLiteral("ours-%1.pdf").arg(rows)), QPageLayout::Portrait);
        setSharedPrinterForTests(&ours);
        modal::queueAnswer(modal::Answer::result(QString::fromLatin1(CPrintDialog::kKey), QDialog::Accepted));
        CListCtrlPrint job;
        job.setList(&list);
        job.pageHeader = QStringLiteral("Результаты контроля знаний");
        job.pageFormat = QStringLiteral("Страница %1% из %2%");
        const double oursTime = seconds([&] { job.print(); });
        const QPageLayout::Orientation orientation = ours.pageLayout().orientation();
        setSharedPrinterForTests(nullptr);

        QPrinter plain(QPrinter::HighResolution);
        pdfPrinter(plain, dir.filePath(QStringLiteral("plain-%1.pdf").arg(rows)), orientation);
        std::vector<int> widths = job.printedWidths();
        widths.resize(static_cast<std::size_t>(list.model()->columnCount()), 0);
        const double plainTime = seconds([&] { drawPlain(plain, list, widths, job.printedRowsSize()); });

        std::printf("%8d %7d %12s %6.1f %10.2f %12.2f %7.2f\n", rows, job.pageCount(),
                    orientation == QPageLayout::Landscape ? "landscape" : "portrait", job.printedRowsSize(), oursTime,
                    plainTime, plainTime > 0 ? oursTime / plainTime : 0.0);
        std::fflush(stdout);
    }
    modal::disableAnswers();
    return 0;
}
