/*
 * Wraps Qt's print dialog so that it runs through the modal seam and proposes a PDF file name.
 * Also provides a preview dialog that draws one page at a time through a PageDrawer the caller
 * supplies. setPages sets the range and the drawer. setCurrentPage then loops through drawPage
 * until the page shown matches both m_target and the view's fitted size, since the drawer can turn
 * the event loop and change either meanwhile. drawPage keeps recent pictures in m_kept. done()
 * sets m_closed and calls m_stopDrawing to end a drawing in progress.
 */
#include "platform/qt/PrintDialog.h"

#include "platform/qt/FileNameFit.h"
#include "platform/qt/ModalSeam.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CPrintDialog::CPrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
{
    // The identity text is the window title as it is at construction.
    modal::setIdentity(*this, QString::fromLatin1(kKey), windowTitle());
}

int CPrintDialog::DoModal()
{
    return modal::runModal(*this);
}

void CPrintDialog::showEvent(QShowEvent* event)
{
    // The base showEvent runs first, so the proposal replaces whatever Qt filled in.
    QPrintDialog::showEvent(event);
    // the file field of Qt's own dialog: it showed the last file printed to, or the home folder
    if (auto* file = findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(proposedPrintFile(printer()->docName()));
}

QString proposedPrintFile(const QString& documentName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // a name, not a path: no folder separators, nothing a file name cannot hold
    QString name;
    for (const QChar c : documentName.simplified())
        name += c.isPrint() && !QStringLiteral("/\\:*?\"<>|").contains(c) ? c : QChar(u'_');
    if (name.isEmpty())
        name = QStringLiteral("print");
    // a long name (a 255-letter surname in it) is cut to what the folder can take
    return QDir(folder).filePath(fitFileName(name, QStringLiteral(".pdf")));
}

namespace {

// How many drawn pictures m_kept holds. The oldest is dropped first.
constexpr std::size_t kPagesKept = 4;
// Grey border, in pixels, around the page in the view.
constexpr int kMargin = 12;

}  // namespace

// The page shown, fitted into the view on grey. It paints the picture drawn for it; a size that
// changed draws the page again afterwards, never here.
class CPrintPreviewDialog::PageView : public QWidget {
public:
    explicit PageView(CPrintPreviewDialog& dialog) : QWidget(&dialog), m_dialog(dialog)
    {
        setMinimumSize(200, 150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    int page = 0;  // the page shown
    QImage image;  // its picture; null until drawn

    QRect pageArea() const
    {
        const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        // The printer's page size, kept at least 1x1, is scaled into the area with its aspect
        // ratio kept, then centred. A 424x324 view and a 2100x2970 page give 212x300 at (106, 12).
        const QSize paper =
            QSize(std::max(1, m_dialog.m_printer->width()), std::max(1, m_dialog.m_printer->height()))
                .scaled(area.size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio)
                .expandedTo(QSize(1, 1));
        return QRect(QPoint(area.left() + (area.width() - paper.width()) / 2, area.top() + (area.height() - paper.height()) / 2),
                     paper);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (image.isNull())
            return;
        const QRect at = pageArea();
        painter.fillRect(at.translated(3, 3), palette().color(QPalette::Shadow));
        // An exact fit is drawn as is. A picture from before a resize is stretched until the
        // redraw arrives.
        if (image.size() == at.size()) {
            painter.drawImage(at.topLeft(), image);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(at, image);
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Only scheduled, through refreshLater, which merges many resize steps into one redraw.
        if (!image.isNull() && image.size() != pageArea().size())
            m_dialog.refreshLater();
    }

private:
    CPrintPreviewDialog& m_dialog;
};

CPrintPreviewDialog::CPrintPreviewDialog(QPrinter* printer, QWidget* parent)
    : QDialog(parent), m_printer(printer), m_view(new PageView(*this)), m_number(new QSpinBox(this)),
      m_previous(new QToolButton(this)), m_next(new QToolButton(this)), m_print(new QPushButton(this)),
      m_close(new QPushButton(this))
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_previous->setArrowType(Qt::LeftArrow);
    m_next->setArrowType(Qt::RightArrow);
    m_previous->setAutoRepeat(true);
    m_next->setAutoRepeat(true);
    // The page turns when editing ends or an arrow is used, not on every digit typed.
    m_number->setKeyboardTracking(false);
    // Neither push button takes Enter as an automatic default.
    m_print->setAutoDefault(false);
    m_close->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_previous);
    bar->addWidget(m_number);
    bar->addWidget(m_next);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    resize(900, 700);

    connect(m_number, qOverload<int>(&QSpinBox::valueChanged), this, &CPrintPreviewDialog::setCurrentPage);
    // The filter turns pages on PageUp and PageDown before the spin box's own key handling sees
    // them.
    m_number->installEventFilter(this);
    // a held arrow steps on from the page asked for, while the one before it is still drawn
    connect(m_previous, &QToolButton::clicked, this, [this] { setCurrentPage(m_target - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setCurrentPage(m_target + 1); });
    connect(m_print, &QPushButton::clicked, this, [this] { done(kPrint); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Starts with no pages (first 1, last 0) and no drawer.
    setPages(1, 0, {});
    modal::setIdentity(*this, QString::fromLatin1(kKey), windowTitle());
}

void CPrintPreviewDialog::setPages(int first, int last, PageDrawer draw)
{
    m_first = first;
    // last never drops below first - 1, so pageCount() is never negative: setPages(1, 0, ...)
    // means zero pages.
    m_last = std::max(first - 1, last);
    m_draw = std::move(draw);
    // Pictures from the earlier drawer are dropped, and the view shows nothing until the page is
    // drawn.
    m_kept.clear();
    m_view->page = m_target = m_first;
    m_view->image = QImage();
    updateControls();
    // drawn when shown, at the size it is shown at
    if (isVisible())
        refreshLater();
}

void CPrintPreviewDialog::setLastPage(int last)
{
    last = std::max(m_first - 1, last);
    if (last == m_last)
        return;
    m_last = last;
    const int end = std::max(m_first, m_last);
    // A target past the new end is pulled back to it.
    m_target = std::min(m_target, end);
    updateControls();
    // shown past the end: the last page instead (a drawing under way turns to it itself)
    if (!m_drawing && m_view->page > end)
        setCurrentPage(end);
}

void CPrintPreviewDialog::setPagesEstimated(bool estimated)
{
    if (estimated == m_estimated)
        return;
    m_estimated = estimated;
    updateControls();
}

void CPrintPreviewDialog::setEstimateFormat(const QString& format)
{
    m_estimateFormat = format;
    updateControls();
}

void CPrintPreviewDialog::setButtonTexts(const QString& print, const QString& close)
{
    m_print->setText(print);
    m_close->setText(close);
}

int CPrintPreviewDialog::pageCount() const
{
    return m_last - m_first + 1;
}

int CPrintPreviewDialog::currentPage() const
{
    return m_view->page;
}

QSize CPrintPreviewDialog::fittedSize() const
{
    return m_view->pageArea().size();
}

void CPrintPreviewDialog::updateControls()
{
    // Signals are blocked so that setting the range and value does not call setCurrentPage back.
    const QSignalBlocker quiet(m_number);
    m_number->setRange(m_first, std::max(m_first, m_last));
    const QString count = QString::number(pageCount());
    // With an estimated count, a format like "about %1%" turns 12 pages into " / about 12".
    // Without a format, the plain count shows.
    m_number->setSuffix(QStringLiteral(" / ") + (m_estimated && !m_estimateFormat.isEmpty()
                                                     ? QString(m_estimateFormat).replace(QStringLiteral("%1%"), count)
                                                     : count));
    m_number->setValue(m_view->page);
    m_number->setEnabled(pageCount() > 0);
    m_print->setEnabled(pageCount() > 0);
    m_previous->setEnabled(m_view->page > m_first);
    m_next->setEnabled(m_view->page < m_last);
}

void CPrintPreviewDialog::setCurrentPage(int page)
{
    // The target stays within the range even with no pages: with first 1 and last 0, it is 1.
    m_target = std::clamp(page, m_first, std::max(m_first, m_last));
    // asked while a page is drawn (its progress turns the event loop): that drawing goes on to it
    if (m_drawing)
        return;
    if (pageCount() > 0 && m_draw) {
        const QScopedValueRollback<bool> drawing(m_drawing, true);
        // Repeats until the picture shown is the wanted page at the view's current size. A new
        // target, or a resize during a drawing, just sends the loop round again.
        while (!m_closed) {
            const int wanted = m_target;
            const QSize size = fittedSize();
            if (wanted == m_view->page && m_view->image.size() == size)
                break;
            QImage image;
            const Drawing drawn = drawPage(wanted, size, image);
            if (drawn == Drawing::Stopped) {
                // its Cancel: the page it had stays
                m_target = m_view->page;
                break;
            }
            if (drawn == Drawing::PastTheEnd) {
                // the document ended before it: the last page instead (setLastPage moved the target)
                if (m_target == wanted)
                    m_target = std::max(m_first, std::min(wanted - 1, m_last));
                continue;
            }
            m_view->page = wanted;
            m_view->image = image;
        }
    } else {
        // Without a drawer or pages, only the number changes and no picture is drawn.
        m_view->page = m_target;
    }
    updateControls();
    m_view->update();
}

void CPrintPreviewDialog::refreshLater()
{
    // Requests made before the timer fires are merged into one.
    if (m_refreshing)
        return;
    m_refreshing = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshing = false;
        // A hidden dialog draws nothing; showEvent asks again.
        if (isVisible())
            setCurrentPage(m_target);
    });
}

void CPrintPreviewDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_closed = false;
    refreshLater();
}

bool CPrintPreviewDialog::turnPageByKey(const QKeyEvent& key)
{
    // Any modifier except the keypad one leaves the key to the widget.
    if (key.modifiers() & ~Qt::KeypadModifier)
        return false;
    // Steps from m_target, not from the page shown, so repeated presses keep going while a page is
    // still being drawn.
    if (key.key() == Qt::Key_PageDown)
        setCurrentPage(m_target + 1);
    else if (key.key() == Qt::Key_PageUp)
        setCurrentPage(m_target - 1);
    else
        return false;
    return true;
}

bool CPrintPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_number && event->type() == QEvent::KeyPress && turnPageByKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CPrintPreviewDialog::keyPressEvent(QKeyEvent* event)
{
    if (!turnPageByKey(*event))
        QDialog::keyPressEvent(event);
}

void CPrintPreviewDialog::done(int result)
{
    // closed while a page is laid out: that layout stops, and nothing more is drawn
    m_closed = true;
    // m_closed is set first, so the drawing loop ends once the drawer returns. m_stopDrawing is
    // called only while a drawing is in progress.
    if (m_drawing && m_stopDrawing)
        m_stopDrawing();
    QDialog::done(result);
}

CPrintPreviewDialog::Drawing CPrintPreviewDialog::drawPage(int page, const QSize& size, QImage& image)
{
    // A kept picture of the same page at the same size is reused without calling the drawer.
    auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                             [&](const Kept& k) { return k.page == page && k.image.size() == size; });
    if (kept != m_kept.end()) {
        image = kept->image;
        return Drawing::Drawn;
    }
    image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // the printer's resolution, so that fonts in points come out as on the printer
    image.setDotsPerMeterX(std::lround(m_printer->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(std::lround(m_printer->logicalDpiY() / 0.0254));
    // Out of range, or no drawer: the blank paper comes back with PastTheEnd.
    if (!m_draw || page < m_first || page > m_last)
        return Drawing::PastTheEnd;
    bool drawn = false;
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Maps printer device units onto the picture, so the drawer paints as it would on the
        // printer.
        painter.scale(double(size.width()) / std::max(1, m_printer->width()),
                      double(size.height()) / std::max(1, m_printer->height()));
        // Counts real calls to the drawer; pictures reused from m_kept do not count.
        ++m_drawn;
        drawn = m_draw(painter, page);
    }
    if (!drawn)
        return page > m_last ? Drawing::PastTheEnd : Drawing::Stopped;
    // Newest first, so pop_back drops the oldest once five are held.
    m_kept.push_front({page, image});
    if (m_kept.size() > kPagesKept)
        m_kept.pop_back();
    return Drawing::Drawn;
}

QImage CPrintPreviewDialog::pageImage(int page, const QSize& size)
{
    QImage image;
    // m_drawing also guards this entry point, so the drawer is never called while it is already
    // running.
    if (m_drawing) {
        // another page is being drawn: paper for now
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    const QScopedValueRollback<bool> drawing(m_drawing, true);
    // The result is not checked: a page out of range comes back as blank paper. A drawn page is
    // kept in m_kept, like the view's pages.
    drawPage(page, size, image);
    return image;
}

int CPrintPreviewDialog::DoModal()
{
    // Runs through the modal seam, so tests answer it like any other dialog.
    return modal::runModal(*this);
}
