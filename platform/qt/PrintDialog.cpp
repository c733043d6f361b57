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
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CPrintDialog::CPrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
{
    modal::setIdentity(*this, QString::fromLatin1(kKey), windowTitle());
}

int CPrintDialog::DoModal()
{
    return modal::runModal(*this);
}

void CPrintDialog::showEvent(QShowEvent* event)
{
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

constexpr std::size_t kPagesKept = 4;
constexpr int kMargin = 12;

}  // namespace

// The current page, fitted into the view on grey.
class CPrintPreviewDialog::PageView : public QWidget {
public:
    explicit PageView(CPrintPreviewDialog& dialog) : QWidget(&dialog), m_dialog(dialog)
    {
        setMinimumSize(200, 150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    int page = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (page < m_dialog.m_first || page > m_dialog.m_last)
            return;
        const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        const QSize paper = QSize(std::max(1, m_dialog.m_printer->width()), std::max(1, m_dialog.m_printer->height()))
                                .scaled(area.size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
        const QImage image = m_dialog.pageImage(page, paper.expandedTo(QSize(1, 1)));
        const QPoint at(area.left() + (area.width() - image.width()) / 2, area.top() + (area.height() - image.height()) / 2);
        painter.fillRect(QRect(at + QPoint(3, 3), image.size()), palette().color(QPalette::Shadow));
        painter.drawImage(at, image);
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
    m_number->setKeyboardTracking(false);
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
    connect(m_previous, &QToolButton::clicked, this, [this] { setCurrentPage(currentPage() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setCurrentPage(currentPage() + 1); });
    connect(m_print, &QPushButton::clicked, this, [this] { done(kPrint); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    setPages(1, 0, {});
    modal::setIdentity(*this, QString::fromLatin1(kKey), windowTitle());
}

void CPrintPreviewDialog::setPages(int first, int last, PageDrawer draw)
{
    m_first = first;
    m_last = std::max(first - 1, last);
    m_draw = std::move(draw);
    m_kept.clear();
    const QSignalBlocker quiet(m_number);
    m_number->setRange(m_first, std::max(m_first, m_last));
    m_number->setSuffix(QStringLiteral(" / %1").arg(pageCount()));
    m_number->setEnabled(pageCount() > 0);
    m_print->setEnabled(pageCount() > 0);
    setCurrentPage(m_first);
}

void CPrintPreviewDialog::setLastPage(int last)
{
    last = std::max(m_first - 1, last);
    if (last == m_last)
        return;
    m_last = last;
    const QSignalBlocker quiet(m_number);
    m_number->setRange(m_first, std::max(m_first, m_last));
    m_number->setSuffix(QStringLiteral(" / %1").arg(pageCount()));
    m_number->setEnabled(pageCount() > 0);
    m_print->setEnabled(pageCount() > 0);
    if (currentPage() > std::max(m_first, m_last))
        setCurrentPage(m_last);  // shown past the end: the last page instead
    m_previous->setEnabled(currentPage() > m_first);
    m_next->setEnabled(currentPage() < m_last);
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

void CPrintPreviewDialog::setCurrentPage(int page)
{
    page = std::clamp(page, m_first, std::max(m_first, m_last));
    m_view->page = page;
    {
        const QSignalBlocker quiet(m_number);
        m_number->setValue(page);
    }
    m_previous->setEnabled(page > m_first);
    m_next->setEnabled(page < m_last);
    m_view->update();
}

QImage CPrintPreviewDialog::pageImage(int page, const QSize& size)
{
    auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                             [&](const Kept& k) { return k.page == page && k.image.size() == size; });
    if (kept != m_kept.end())
        return kept->image;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // the printer's resolution, so that fonts in points come out as on the printer
    image.setDotsPerMeterX(std::lround(m_printer->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(std::lround(m_printer->logicalDpiY() / 0.0254));
    if (m_drawing) {
        // a page being drawn may let the window repaint (a progress shown): paper for now, the
        // page when it is done
        m_view->update();
        return image;
    }
    if (m_draw && page >= m_first && page <= m_last) {
        const QScopedValueRollback<bool> drawing(m_drawing, true);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(double(size.width()) / std::max(1, m_printer->width()),
                      double(size.height()) / std::max(1, m_printer->height()));
        ++m_drawn;
        m_draw(painter, page);
    }
    m_kept.push_front({page, image});
    if (m_kept.size() > kPagesKept)
        m_kept.pop_back();
    return image;
}

int CPrintPreviewDialog::DoModal()
{
    return modal::runModal(*this);
}
