#include "shell/PrinterJob.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/PrintFileTarget.h"
#include "platform/qt/WindowOwner.h"
#include "shell/LangLibrary.h"
#include "shell/PrintRefusal.h"
#include "shell/PrintRunGuard.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "shell/VEZApp.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPageDescription = 61508;
constexpr int kCannotStart = 61702;

QRect pageRect(const QPrinter& printer)
{
    return QRect(0, 0, printer.width(), printer.height());
}

}  // namespace

CPrinterJob::CPrinterJob() = default;
CPrinterJob::~CPrinterJob() = default;

void CPrinterJob::onPrint(QPainter&, CPrintInfo&) {}
void CPrinterJob::onEndPrinting(QPainter&, CPrintInfo&) {}
void CPrinterJob::onBeginPrinting(QPainter&, CPrintInfo&) {}

bool CPrinterJob::onPreparePrinting(CPrintInfo& info, bool setupOnly)
{
    if (setupOnly)
        return true;
    info.printer = sharedPrinter(m_orientation);
    if (info.maxPage < info.minPage)
        info.maxPage = info.minPage;
    info.fromPage = info.minPage;
    info.toPage = info.maxPage;
    info.printer->setPrintRange(QPrinter::AllPages);
    // named before the dialog: print to file proposes the document's own name
    info.printer->setDocName(documentName());
    CPrintDialog dialog(info.printer, ownerWindow());
    dialog.setMinMax(info.minPage, info.maxPage);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    if (info.printer->printRange() == QPrinter::PageRange && info.printer->fromPage() > 0) {
        info.fromPage = info.printer->fromPage();
        info.toPage = std::max(info.printer->toPage(), info.fromPage);
    }
    info.pageDesc = loadLangString(kPageDescription);
    return true;
}

QString CPrinterJob::documentName() const
{
    if (!m_docNameSet && m_parent) {
        const QString title = m_parent->window()->windowTitle();
        if (!title.isEmpty())
            return title;
    }
    return m_docName;
}

QWidget* CPrinterJob::mainWindow() const
{
    if (CVEZApp* app = CVEZApp::instance())
        return app->mainWindow();
    return m_parent ? m_parent->window() : nullptr;
}

QWidget* CPrinterJob::ownerWindow() const
{
    if (m_parent)
        return m_parent;
    if (m_front && m_front->isVisible())
        return m_front;
    QWidget* front = owner::ownerFor(nullptr);
    return front ? front : mainWindow();
}

void CPrinterJob::print()
{
    // the window that prints, before the print dialog takes the front
    m_front = owner::ownerFor(nullptr);
    CPrintInfo info;
    if (!onPreparePrinting(info, false) || !info.printer)
        return;
    QPrinter& printer = *info.printer;
    // a queue that is gone or refuses jobs is said before anything is laid out for it
    if (!printerTakesJobs(printer)) {
        forgetIfShared(&printer);
        return;
    }
    const QString file = printer.outputFileName();
    const QString name = documentName();
    printer.setDocName(name);
    info.drawRect = pageRect(printer);

    // the windows open now stay while the pages turn the event loop: a close asked of one
    // cancels the print and closes it afterwards
    CPrintRunGuard guard(name, file);
    // the status window is up before the job lays its pages out
    QWidget* main = mainWindow();
    const bool wasEnabled = main && main->isEnabled();
    if (main)
        main->setEnabled(false);
    auto status = std::make_unique<CPrintStatus>(ownerWindow());
    status->setDocument(name, printer);
    status->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QPainter painter;
    onBeginPrinting(painter, info);
    auto finish = [&] {
        if (main && wasEnabled)
            main->setEnabled(true);
        onEndPrinting(painter, info);
        status.reset();
    };
    // the layout was cancelled: no document at all
    if (!info.continuePrinting || CPrintStatus::aborted()) {
        finish();
        if (CPrintStatus::aborted())
            guard.tellStopped(name, file);
        return;
    }

    // a file is written beside the chosen one until the document is whole
    CPrintFileTarget target(printer);
    if (!painter.begin(&printer)) {
        finish();
        messageBox(kCannotStart, MB_OK);
        return;
    }

    // a job that lays its pages out as they print raises its last page as it comes to it
    auto last = [&info] { return std::max(info.minPage, info.maxPage); };
    const int from = std::clamp(info.fromPage, info.minPage, last());
    const int step = from <= std::clamp(info.toPage, info.minPage, last()) ? 1 : -1;
    status->raise();
    bool aborted = false;
    int count = 1;
    for (int page = from;; page += step, ++count) {
        const int pages = (std::clamp(info.toPage, info.minPage, last()) - from) * step + 1;
        status->setPage(count, std::max(count, pages));
        info.currentPage = page;
        info.drawRect = pageRect(printer);
        if (count > 1 && !printer.newPage()) {
            aborted = true;
            break;
        }
        painter.save();
        onPrint(painter, info);
        painter.restore();
        // the status window's Cancel gets its turn between pages
        QApplication::processEvents();
        if (CPrintStatus::aborted() || !info.continuePrinting) {
            aborted = CPrintStatus::aborted();
            break;
        }
        if (page == std::clamp(info.toPage, info.minPage, last()))
            break;
    }
    if (aborted)
        printer.abort();
    // an aborted document leaves the earlier file as it was and no part of its own
    const bool ended = painter.end() && !aborted && target.keep();
    finish();
    if (aborted) {
        guard.tellStopped(name, file);
        return;
    }
    if (!ended) {
        messageBox(kCannotStart, MB_OK);
        return;
    }
    // the document was handed over: the print system may still have refused it
    if (!printedDocumentTaken(printer))
        forgetIfShared(&printer);
}
