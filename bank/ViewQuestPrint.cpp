// Printing the question document: every item, page by page, in question order.

#include "bank/ViewQuest.h"

#include "bank/DocQuest.h"
#include "bank/QuestForms.h"
#include "bank/QuestObject.h"
#include "data/Instructor.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/PrintFileTarget.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/PrintRefusal.h"
#include "shell/PrintRunGuard.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kTextLabel = 462;
constexpr int kTextPosition = 516;
constexpr int kTextOf = 517;
constexpr int kTextNote = 518;
constexpr int kTextKey = 519;
constexpr int kTextTextLabel = 520;
constexpr int kTextHintLabel = 521;
constexpr int kTextJobName = 522;
constexpr int kTextCannotPrint = 357;

constexpr int kSimulator = 2;
constexpr int kTopLine = -80;
constexpr int kItemLeft = 80;
constexpr int kLabelLeft = 70;
constexpr int kPageNumberGap = 40;
// What must fit on the paper: items and labels from x 0 to 800, y 0 to -1120.
constexpr double kFitWidth = 800;
constexpr double kFitDepth = 1120;
// The page's own proportions: 700 device units per 110 logical across, 1100 per 180 down.
constexpr double kUnitsX = 700.0 / 110.0;
constexpr double kUnitsY = 1100.0 / 180.0;

// The order of a question's items: the body, the variants by number, the hint, the text.
int rank(const CQuestClientItem& item)
{
    switch (item.kind) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    case 2: return 3;
    default: return 4;
    }
}

// The logical page mapped onto the printable area by one factor, whatever the resolution.
class PageMapping {
public:
    explicit PageMapping(const QPrinter& printer)
    {
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        const double k = std::min(area.width() / (kFitWidth * kUnitsX), area.height() / (kFitDepth * kUnitsY));
        m_sx = k * kUnitsX;
        m_sy = k * kUnitsY;
    }
    QPoint point(int x, int y) const { return QPoint(qRound(x * m_sx), qRound(-y * m_sy)); }
    QRect rect(int left, int top, int right, int bottom) const
    {
        const QPoint a = point(left, top);
        const QPoint b = point(right, bottom);
        return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
    }

private:
    double m_sx = 1;
    double m_sy = 1;
};

// Lays the pages out and draws them; a dry writer draws nothing and only counts the pages.
class PageWriter {
public:
    PageWriter(QPainter& painter, QPrinter& printer, const PageMapping& map, int pageBottom, int pageWidth, bool dry)
        : m_painter(painter), m_printer(printer), m_map(map), m_bottom(pageBottom), m_width(pageWidth), m_dry(dry)
    {
    }

    bool dry() const { return m_dry; }
    // Told each page ended (the count ended so far); false stops the print.
    void onPageEnded(std::function<bool(int ended)> pageEnded) { m_pageEnded = std::move(pageEnded); }
    bool stopped() const { return m_stopped; }
    int pagesEnded() const { return m_number - 1; }

    // A text with its top-left corner at the logical point.
    void text(int x, int y, const QString& s)
    {
        open();
        if (!m_dry)
            m_painter.drawText(QRect(m_map.point(x, y), QSize(100000, 10000)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
    }
    // Begins the page when none is open: the job's current page at first, later a new one.
    void open()
    {
        if (m_open)
            return;
        if (m_started && !m_dry)
            m_printer.newPage();
        m_started = true;
        m_open = true;
        m_itemsOnPage = 0;
    }
    // Numbers and leaves the page; the next drawing begins the next one.
    void close()
    {
        if (!m_open)
            return;
        text(m_width + kPageNumberGap, m_bottom, QString::number(m_number));
        m_open = false;
        ++m_number;
        if (m_pageEnded && !m_pageEnded(pagesEnded()))
            m_stopped = true;
    }
    bool isOpen() const { return m_open; }
    int itemsOnPage() const { return m_itemsOnPage; }
    void itemDrawn() { ++m_itemsOnPage; }
    // A later run in the same job starts on a fresh page.
    void startedBefore() { m_started = true; }

private:
    QPainter& m_painter;
    QPrinter& m_printer;
    const PageMapping& m_map;
    int m_bottom;
    int m_width;
    bool m_dry;
    std::function<bool(int)> m_pageEnded;
    bool m_stopped = false;
    bool m_started = false;
    bool m_open = false;
    int m_number = 1;
    int m_itemsOnPage = 0;
};

}  // namespace

bool CViewQuest::printQuestions(QPainter& painter, QPrinter& printer, bool firstInJob, const PrintProgress& progress)
{
    if (!m_doc)
        return true;
    const PageMapping map(printer);

    std::vector<CQuestClientItem*> items;
    for (const auto& item : m_doc->items())
        items.push_back(item.get());
    std::stable_sort(items.begin(), items.end(), [](const CQuestClientItem* a, const CQuestClientItem* b) {
        if (a->questNum != b->questNum)
            return a->questNum < b->questNum;
        if (rank(*a) != rank(*b))
            return rank(*a) < rank(*b);
        return a->kind == 1 && a->variantNumber() < b->variantNumber();
    });

    const bool instructor = CInstructor::getInstance().loggedIn;
    const IExamQuestForm* exam = examForm();
    // the labels' texts looked up once, not per item
    const QString label = loadLangString(kTextLabel);
    const QString positionText = loadLangString(kTextPosition);
    const QString ofText = loadLangString(kTextOf);
    const QString noteText = loadLangString(kTextNote);
    const QString keyText = loadLangString(kTextKey);
    const QString textLabel = loadLangString(kTextTextLabel);
    const QString hintLabel = loadLangString(kTextHintLabel);
    // the pages laid out once without drawing (a count to show), then drawn; reader is null when dry
    const auto walk = [&](PageWriter& pages, CStoredObjectReader* reader) {
        pages.text(100, -20, toQString(m_doc->title));
        int cursor = kTopLine;
        for (CQuestClientItem* item : items) {
            if (pages.stopped())
                return;
            if (!instructor && item->kind == 0 && exam) {
                const bool simulator = assessMode == kSimulator;
                const int index = exam->currentQuestionIndex();
                const int count = exam->getQuestionCount() - (simulator ? 1 : 0);
                pages.text(item->position.x - 10, item->position.y + 25,
                           label + positionText + QString::number(simulator ? index : index + 1) + ofText +
                               QString::number(count));
            }
            const int width = std::min(item->size().cx, pageWidth - 10);
            const int height = item->size().cy;
            // an item that does not fit starts the next page, unless it is the page's first
            if (pages.isOpen() && pages.itemsOnPage() > 0 && cursor + height < pageBottom) {
                pages.close();
                cursor = kTopLine;
            }
            if (pages.stopped())
                return;
            pages.open();
            const QuestRect r{kItemLeft, cursor, kItemLeft + width, cursor + height};
            if (reader) {
                const bool snapshot = item->snapshotMode;
                item->snapshotMode = item->isFlash || snapshot;
                if (!item->isFlash)
                    reader->ready(item->object());
                painter.save();
                item->drawItem(painter, map.rect(r.left, r.top, r.right, r.bottom));
                painter.restore();
                item->snapshotMode = snapshot;
            }
            pages.itemDrawn();

            const int top = r.top;
            cursor = r.bottom - 30;
            switch (item->kind) {
            case 0:
                if (instructor) {
                    QString line = label + QString::number(item->questNum);
                    if (!item->noteText.empty())
                        line += noteText + toQString(item->noteText);
                    pages.text(kLabelLeft, top + 15, line);
                    if (!item->answerKey.empty()) {
                        pages.text(kLabelLeft, cursor + 10, keyText + toQString(item->answerKey));
                        cursor -= 30;
                    }
                }
                break;
            case 1: pages.text(kLabelLeft, top + 10, QString::number(item->variantNumber())); break;
            case 2: pages.text(kLabelLeft, top + 15, textLabel); break;
            case 3: pages.text(kLabelLeft, top + 15, hintLabel); break;
            default: break;
            }
            if (cursor < pageBottom) {
                pages.close();
                cursor = kTopLine;
            }
        }
    };

    int pageCount = 0;
    if (progress) {
        PageWriter counted(painter, printer, map, pageBottom, pageWidth, true);
        walk(counted, nullptr);
        counted.close();
        pageCount = counted.pagesEnded();
        if (!progress(0, pageCount))
            return false;
    }

    PageWriter pages(painter, printer, map, pageBottom, pageWidth, false);
    if (!firstInJob)
        pages.startedBefore();
    if (progress)
        pages.onPageEnded([&](int ended) { return progress(ended, pageCount); });

    painter.save();
    painter.setBackground(backgroundColor());
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11);
    painter.setFont(font);
    painter.setPen(Qt::black);

    {
        // every object is drawn: those never shown are read by other threads ahead of the drawing
        std::vector<const CQuestObject*> objects;
        for (const CQuestClientItem* item : items)
            if (!item->isFlash)
                objects.push_back(item->object());
        CStoredObjectReader reader(objects);
        walk(pages, &reader);
    }
    // a Cancel as the last page ends comes too late: all was drawn
    const bool whole = !pages.stopped();
    pages.close();
    painter.restore();
    return whole;
}

void CViewQuest::printAllQuestions(QPrinter* given)
{
    if (!m_doc)
        return;
    if (IQuestEditorForm* form = editorForm()) {
        // every question holding a Flash clip shown once, so each clip has its picture before
        // printing; the others print as they are (drawing them on screen first would only double
        // the work of a large node)
        std::set<int> withClips;
        for (const auto& item : m_doc->items())
            if (item->isFlash && item->questNum >= 1)
                withClips.insert(item->questNum);
        if (!withClips.empty()) {
            const int remembered = form->selectedQuestionIndex();
            for (const int questNum : withClips) {
                form->selectQuestion(questNum - 1);
                viewport()->repaint();
            }
            form->selectQuestion(remembered);
            viewport()->repaint();
        }
    }
    QPrinter* printer = given ? given : sharedPrinter(1);
    printer->setDocName(loadLangString(kTextJobName));
    if (!given) {
        CPrintDialog dialog(printer, this);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
    }
    if (!printerTakesJobs(*printer))
        forgetIfShared(printer);
    else
        printWithStatus(*printer);
    if (QWidget* form = paneRegistry().getPane(paneRegistry().formPanes))
        form->update();
}

void CViewQuest::printWithStatus(QPrinter& printer)
{
    const QString file = printer.outputFileName();
    const QString name = printer.docName();
    // the windows open now stay while the pages turn the event loop for the status window's
    // Cancel; their input waits, and a close asked of one stops the print
    CPrintRunGuard guard(name, file);
    auto status = std::make_unique<CPrintStatus>(window());
    status->setDocument(name, printer);
    status->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // a file is written beside the chosen one until the document is whole
    CPrintFileTarget target(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        status.reset();
        langMessageBox(kTextCannotPrint, MB_OK | MB_ICONERROR);
        return;
    }
    const bool whole = printQuestions(painter, printer, true, [&status](int ended, int pages) {
        status->setPage(std::min(ended + 1, pages), pages);
        QApplication::processEvents();
        return !CPrintStatus::aborted();
    });
    if (!whole)
        printer.abort();
    // a stopped print leaves the earlier file as it was and no part of its own
    const bool ended = painter.end() && whole && target.keep();
    status.reset();
    if (!whole) {
        guard.tellStopped(name, file);
    } else if (!ended) {
        langMessageBox(kTextCannotPrint, MB_OK | MB_ICONERROR);
    } else if (!printedDocumentTaken(printer)) {
        forgetIfShared(&printer);
    }
}
