#include "shell/ViewPrinting.h"

#include "platform/qt/PrintDialog.h"
#include "platform/qt/PrintFileTarget.h"
#include "shell/LangLibrary.h"
#include "shell/PrintRefusal.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace viewprint {

namespace {

constexpr int kTextPrint = 2890;
constexpr int kTextClose = 2891;
constexpr int kTextAboutPages = 3232;  // "about %1%"

// Begin, the pages, end, on a painter already drawing on info.printer. Pages drawn, or -1 when a
// new page could not be started.
int runPages(IViewPrinting& view, QPainter& painter, CPrintInfo& info)
{
    info.drawRect = QRect(0, 0, info.printer->width(), info.printer->height());
    view.OnBeginPrinting(painter, info);
    const int last = std::max(info.minPage, std::min(info.maxPage, info.toPage));
    const int first = std::clamp(info.fromPage, info.minPage, last);
    int pages = 0;
    for (int page = first; page <= last && info.continuePrinting; ++page) {
        if (pages > 0 && !info.printer->newPage()) {
            pages = -1;
            break;
        }
        info.currentPage = page;
        painter.save();
        view.OnPrint(painter, info);
        painter.restore();
        ++pages;
    }
    view.OnEndPrinting(painter, info);
    return pages;
}

}  // namespace

bool doPreparePrinting(CPrintInfo& info, QWidget* parent)
{
    if (info.preview || info.directPrint)
        return true;
    CPrintDialog dialog(info.printer, parent);
    dialog.setMinMax(info.minPage, std::max(info.minPage, info.maxPage));
    info.printer->setPrintRange(QPrinter::AllPages);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    if (info.printer->printRange() == QPrinter::PageRange && info.printer->fromPage() > 0) {
        info.fromPage = info.printer->fromPage();
        info.toPage = std::max(info.printer->toPage(), info.fromPage);
    }
    return true;
}

int print(IViewPrinting& view, QPrinter& printer)
{
    CPrintInfo info;
    info.printer = &printer;
    if (!view.OnPreparePrinting(info))
        return 0;
    // a refused printer is not kept as the program's choice
    auto refused = [&printer] {
        forgetIfShared(&printer);
        return 0;
    };
    if (!printerTakesJobs(printer)) {
        QPainter none;
        view.OnEndPrinting(none, info);
        return refused();
    }
    // a file is written beside the chosen one until the document is whole
    CPrintFileTarget target(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        view.OnEndPrinting(painter, info);
        return 0;
    }
    const int pages = runPages(view, painter, info);
    if (pages < 0) {
        printer.abort();
        painter.end();
        return 0;
    }
    if (!painter.end() || !target.keep())
        return 0;
    return printedDocumentTaken(printer) ? pages : refused();
}

int preview(IViewPrinting& view, QPrinter& printer, QWidget* parent, const QString& title,
            const std::function<void()>& printAll)
{
    // the layout once; each page drawn when it shows
    CPrintInfo info;
    info.printer = &printer;
    info.preview = true;
    if (!view.OnPreparePrinting(info))
        return 0;
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter layout(&probe);
    info.drawRect = QRect(0, 0, printer.width(), printer.height());
    view.OnBeginPrinting(layout, info);
    if (!info.continuePrinting) {
        // the layout was cancelled: no preview
        view.OnEndPrinting(layout, info);
        return 0;
    }
    const int last = std::max(info.minPage - 1, std::min(info.maxPage, info.toPage));
    CPrintPreviewDialog dialog(&printer, parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setButtonTexts(loadLangString(kTextPrint), loadLangString(kTextClose));
    dialog.setEstimateFormat(loadLangString(kTextAboutPages));
    dialog.setPagesEstimated(info.pagesEstimated);
    dialog.setPages(info.minPage, last, [&view, &info, &dialog](QPainter& painter, int page) {
        info.currentPage = page;
        info.continuePrinting = true;
        painter.save();
        view.OnPrint(painter, info);
        painter.restore();
        // a view laying its pages out as they are shown knows its last page better now
        dialog.setPagesEstimated(info.pagesEstimated);
        dialog.setLastPage(std::max(info.minPage - 1, std::min(info.maxPage, info.toPage)));
        return info.continuePrinting;
    });
    // closed during a long layout: the layout stops as its Cancel stops it
    dialog.setStopDrawing([] { CPrintStatus::setAborted(true); });
    const int answer = dialog.DoModal();
    view.OnEndPrinting(layout, info);
    layout.end();
    // printing from the preview is the usual print, with its dialog
    if (answer == CPrintPreviewDialog::kPrint) {
        if (printAll)
            printAll();
        else
            print(view, printer);
    }
    return dialog.pageCount();
}

}  // namespace viewprint
