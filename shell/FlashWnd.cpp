/*
 * An invisible overlay that covers its placeholder, forwards left and right button presses to the
 * question view's viewport, and takes one picture of the placeholder. Each paint first checks that
 * the overlay's bottom, plus a scroll bar's extent, lies inside the question view. If it does not,
 * the paint scrolls the view and returns, and a later paint tries again. Once it fits, the
 * placeholder is rendered without its children, encoded by bmpFile and written to the next free
 * numbered file, and the view is scrolled back to its top left. m_taken makes this happen once,
 * and m_wrote decides whether the destructor deletes the file.
 */
#include "shell/FlashWnd.h"

#include "platform/core/ProgramFolder.h"
#include "shell/PaneRegistry.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QtEndian>

#include <charconv>

namespace {

const char kPrefix[] = "flashscreen_";
constexpr int kBorder = 5;  // the bottom and right strip of the placeholder left out of the picture

// Writes v as four little-endian bytes whatever the host's byte order, as BMP header fields
// require.
void putLe32(QByteArray& out, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

void putLe16(QByteArray& out, quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

// For example, n = 7 gives "flashscreen_7.bmp".
QString snapshotName(long long n)
{
    return QStringLiteral("%1%2.bmp").arg(QLatin1String(kPrefix)).arg(n);
}

// The view pictures come from and presses go to: the question view of the current mode.
QAbstractScrollArea* questionView()
{
    return qobject_cast<QAbstractScrollArea*>(paneRegistry().getPane(paneRegistry().viewPanes));
}

}  // namespace

QByteArray bmpFile(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const quint32 width = static_cast<quint32>(image.width());
    const quint32 height = static_cast<quint32>(image.height());
    // Rows of 32-bit pixels are always a multiple of four bytes, so this rounding yields width *
    // 4: a width of 3 gives (96 + 31) / 32 * 4 = 12.
    const quint32 rowBytes = (width * 32 + 31) / 32 * 4;
    const quint32 imageSize = height * rowBytes;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(54 + imageSize));
    out.append("BM", 2);
    // The file size includes the 54 header bytes: a 3x2 picture gives 24 + 54 = 78.
    putLe32(out, imageSize + 54);
    putLe16(out, 0);
    putLe16(out, 0);
    putLe32(out, 54);
    putLe32(out, 40);
    putLe32(out, width);
    putLe32(out, height);  // positive: rows bottom-up
    putLe16(out, 1);
    putLe16(out, 32);
    for (int i = 0; i < 6; ++i)  // no compression, image size, resolution, colours: 0
        putLe32(out, 0);
    // ARGB32 pixels are B, G, R, A in memory on a little-endian machine: the BMP order
    for (int y = image.height() - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        for (quint32 x = 0; x < width; ++x) {
            // p is read as the native 0xAARRGGBB value and written little-endian, so it always
            // comes out as the bytes B, G, R, A.
            const quint32 p = reinterpret_cast<const quint32*>(line)[x];
            putLe32(out, p);
        }
    }
    return out;
}

QString nextSnapshotPath(const QString& current, const QString& folder)
{
    // A name with no file yet is kept, so the first snapshot goes to the flashscreen_1.bmp set by
    // the constructor.
    if (!QFileInfo::exists(current))
        return current;
    // the number of the current file's own name: the folder's name plays no part
    const std::string name = QFileInfo(current).fileName().toStdString();
    const std::size_t underscore = name.find('_');
    // "flashscreen_3.bmp" parses as 3 because from_chars stops at the dot, so the search starts at
    // 4. With no underscore or no digits, n stays 0 and the search starts at 1.
    long long n = 0;
    if (underscore != std::string::npos)
        std::from_chars(name.data() + underscore + 1, name.data() + name.size(), n);
    const QDir dir(folder);
    for (++n;; ++n) {
        const QString path = dir.filePath(snapshotName(n));
        if (!QFileInfo::exists(path))
            return path;
    }
}

CFlashWnd::CFlashWnd(QWidget* placeholder, const QString& programFolder)
    : QWidget(placeholder),
      m_folder(programFolder.isEmpty() ? QString::fromStdString(getExeFolder()) : programFolder)
{
    setObjectName(QStringLiteral("flashOverlay"));
    // With no background of its own and nothing painted, the overlay lets the placeholder show
    // through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_path = QDir(m_folder).filePath(snapshotName(1));
    if (placeholder)
        setGeometry(placeholder->rect());
}

CFlashWnd::~CFlashWnd()
{
    // Only a file this overlay wrote in full is deleted; after a failed or skipped write, any file
    // of that name is left alone.
    if (m_wrote)
        QFile::remove(m_path);
}

void CFlashWnd::mousePressEvent(QMouseEvent* event)
{
    // Middle and extra buttons are dropped, not forwarded.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    QAbstractScrollArea* view = questionView();
    if (!view)
        return;
    QWidget* target = view->viewport();
    const QPointF global = event->globalPosition();
    // The press is mapped from its global position so it lands on the same screen point in the
    // viewport, and both its button and buttons are that single button.
    QMouseEvent forwarded(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, event->button(),
                          event->button(), event->modifiers());
    // sendEvent delivers the press synchronously, before this handler returns.
    QCoreApplication::sendEvent(target, &forwarded);
}

void CFlashWnd::paintEvent(QPaintEvent*)
{
    if (m_taken)
        return;
    QAbstractScrollArea* view = questionView();
    if (!m_inView && view) {
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const int overlayBottom = mapToGlobal(QPoint(0, height())).y();
        const int viewBottom = view->mapToGlobal(QPoint(0, view->height())).y();
        // For example, with the overlay's bottom at 700, an extent of 16 and the view's bottom at
        // 650: 650 < 716, so the view scrolls down by 700 + 16 - 650 = 66 pixels.
        if (viewBottom >= overlayBottom + scrollBar) {
            m_inView = true;
        } else {
            // bring it into view; a later paint tries again
            view->horizontalScrollBar()->setValue(0);
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + overlayBottom + scrollBar - viewBottom);
            view->viewport()->update();
            return;
        }
    }
    // Without a question view, no scrolling is tried and the picture is taken at once.
    takeSnapshot();
    m_taken = true;
    if (view) {
        view->horizontalScrollBar()->setValue(0);
        view->verticalScrollBar()->setValue(0);
        view->viewport()->update();
    }
    m_inView = false;
}

void CFlashWnd::takeSnapshot()
{
    QWidget* placeholder = parentWidget();
    // A 200x150 overlay gives a 195x145 picture. With a width or height of 5 or less no picture is
    // made, yet paintEvent still sets m_taken.
    const int w = width() - kBorder;
    const int h = height() - kBorder;
    if (!placeholder || w <= 0 || h <= 0)
        return;
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        // the placeholder alone: its children (this overlay among them) are not in the picture
        QPainter painter(&picture);
        placeholder->render(&painter, QPoint(), QRegion(0, 0, w, h), QWidget::DrawWindowBackground);
    }
    // The path moves on only when a file with the current name already exists.
    m_path = nextSnapshotPath(m_path, m_folder);
    QFile file(m_path);
    // If the file cannot be opened, m_wrote stays false, so the destructor deletes nothing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QByteArray data = bmpFile(picture);
    // A short write counts as a failure, and the partial file is deleted.
    m_wrote = file.write(data) == data.size();
    file.close();
    if (!m_wrote)
        QFile::remove(m_path);
}
