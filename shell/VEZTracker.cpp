/*
 * Implements a rectangle tracker for question editing: it hit-tests the corner and side handles,
 * chooses cursors, draws the outline, hatch, handles and a coloured frame, and runs a modal drag.
 * track starts a nested event loop with a filter on the whole application, and the filter passes
 * each mouse position to trackedRect. trackedRect moves the edges of the saved start rectangle by
 * the offset from the press, and a rubber band shows the normalised result. Escape, the right
 * button, deactivation of the application or destruction of the view cancel the drag and restore
 * the rectangle. Cursors and outline drawing happen only in question-editing mode, but the
 * coloured frame is drawn in any mode.
 */
#include "shell/VEZTracker.h"

#include "shell/PaneRegistry.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

// Left, top and the exclusive right and bottom edges: sizing moves edges, not a corner and a size.
struct Edges {
    int l, t, r, b;
};

Edges edgesOf(const QRect& q)
{
    // Example: x 10 and width 20 give l 10 and r 30, so r is the first column outside the
    // rectangle.
    return {q.x(), q.y(), q.x() + q.width(), q.y() + q.height()};
}

QRect rectOf(const Edges& e)
{
    return QRect(e.l, e.t, e.r - e.l, e.b - e.t);
}

Edges normalised(Edges e)
{
    // A drag can carry one edge past the other, for example l 30 and r 10; swapping gives 10 and
    // 30, so rectOf yields a positive width again.
    if (e.r < e.l)
        std::swap(e.l, e.r);
    if (e.b < e.t)
        std::swap(e.t, e.b);
    return e;
}

bool contains(const Edges& e, const QPoint& p)
{
    // Right and bottom are exclusive, matching QRect's width and height.
    return p.x() >= e.l && p.x() < e.r && p.y() >= e.t && p.y() < e.b;
}

bool editing()
{
    return paneRegistry().currentMode() == CPaneRegistry::kQuestionEditing;
}

// The frame's light (left, top) and dark (right, bottom) colours.
std::pair<QColor, QColor> frameColours(int kind, bool selected)
{
    // Question bodies are always red, whatever their selection state; only answer variants change
    // colour with selection, and any other kind gets the last pair.
    if (kind == CVEZTracker::questionBody)
        return {QColor(250, 0, 0), QColor(200, 0, 0)};
    if (kind == CVEZTracker::answerVariant && selected)
        return {QColor(0, 250, 0), QColor(0, 200, 0)};
    if (kind == CVEZTracker::answerVariant)
        return {QColor(50, 100, 150), QColor(5, 55, 105)};
    return {QColor(0, 250, 200), QColor(0, 200, 100)};
}

// Watches every event of the application while the user drags: the drag owns mouse and keyboard.
class TrackFilter : public QObject {
public:
    TrackFilter(QWidget* view, QEventLoop& loop, std::function<void(const QPoint&)> onMove)
        : m_view(view), m_loop(loop), m_onMove(std::move(onMove))
    {
    }

    // track reads this after the loop ends to choose between restoring and storing the rectangle.
    bool cancelled = false;

    void cancel()
    {
        cancelled = true;
        m_loop.quit();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Returning true swallows the event, so nothing under the drag receives clicks, keys, the
        // wheel or shortcuts; deactivation cancels the drag but still passes on to the others.
        switch (e->type()) {
        case QEvent::MouseMove:
            // m_view is a QPointer, so moves after the view is destroyed are ignored instead of
            // mapped through a dead widget.
            if (m_view)
                m_onMove(m_view->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint()));
            return true;
        case QEvent::MouseButtonRelease:
            // Only a left-button release ends the drag as a commit; other releases are swallowed.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                m_loop.quit();
            return true;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
                cancel();
            return true;
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                cancel();
            return true;
        case QEvent::ApplicationDeactivate:
            cancel();
            return false;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_view;
    QEventLoop& m_loop;
    std::function<void(const QPoint&)> m_onMove;
};

} // namespace

QRect CVEZTracker::handleRect(int hit) const
{
    // Handles lie inside the normalised rectangle. With a handle size of 8 and a width of 40, 40 -
    // 24 = 16 > 4, so side handles exist and midX is l + 16; a width of 28 gives exactly 4, so the
    // top and bottom handles are empty.
    const Edges n = normalised(edgesOf(rect));
    const int s = handleSize;
    const int w = n.r - n.l;
    const int h = n.b - n.t;
    // Side handles only where the side has room for them beside the corners.
    const bool sidesX = w - 3 * s > 4;
    const bool sidesY = h - 3 * s > 4;
    const int midX = n.l + (w - s) / 2;
    const int midY = n.t + (h - s) / 2;
    switch (hit) {
    case hitTopLeft: return QRect(n.l, n.t, s, s);
    case hitTopRight: return QRect(n.r - s, n.t, s, s);
    case hitBottomRight: return QRect(n.r - s, n.b - s, s, s);
    case hitBottomLeft: return QRect(n.l, n.b - s, s, s);
    case hitTop: return sidesX ? QRect(midX, n.t, s, s) : QRect();
    case hitRight: return sidesY ? QRect(n.r - s, midY, s, s) : QRect();
    case hitBottom: return sidesX ? QRect(midX, n.b - s, s, s) : QRect();
    case hitLeft: return sidesY ? QRect(n.l, midY, s, s) : QRect();
    default: return QRect();
    }
}

int CVEZTracker::hitTest(const QPoint& point) const
{
    Edges outer = normalised(edgesOf(rect));
    // An outline is drawn one pixel around the rectangle, so a click on it still hits.
    if (style & (solidLine | dottedLine)) {
        // the outline lies one pixel around the rectangle
        --outer.l;
        --outer.t;
        ++outer.r;
        ++outer.b;
    }
    if (!contains(outer, point))
        return hitNothing;
    if (style & resizeInside) {
        // The first handle in this range that contains the point wins, which decides the result
        // where the handles of a small rectangle overlap.
        for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
            const QRect h = handleRect(hit);
            if (!h.isEmpty() && h.contains(point))
                return hit;
        }
    }
    // A point inside the rectangle but on no handle moves the whole rectangle.
    return hitMiddle;
}

Qt::CursorShape CVEZTracker::cursorFor(int hit)
{
    switch (hit) {
    case hitTopLeft:
    case hitBottomRight: return Qt::SizeFDiagCursor;
    case hitTopRight:
    case hitBottomLeft: return Qt::SizeBDiagCursor;
    case hitTop:
    case hitBottom: return Qt::SizeVerCursor;
    case hitLeft:
    case hitRight: return Qt::SizeHorCursor;
    case hitMiddle: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

bool CVEZTracker::setCursor(QWidget* view, const QPoint& point) const
{
    // False lets the caller keep its own cursor outside editing mode or outside the rectangle.
    if (!view || !editing())
        return false;
    const int hit = hitTest(point);
    if (hit == hitNothing)
        return false;
    view->setCursor(cursorFor(hit));
    return true;
}

void CVEZTracker::draw(QPainter& painter, const QTransform& logicalToDevice) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (editing()) {
        const QRect r = rectOf(normalised(edgesOf(rect)));
        if (style & hatchInside)
            painter.fillRect(r, QBrush(Qt::black, Qt::BDiagPattern));
        if (style & (solidLine | dottedLine)) {
            QPen pen(Qt::black, 0, (style & dottedLine) ? Qt::DotLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // With a cosmetic pen, drawRect covers width + 1 pixels, so shrinking by one keeps the
            // outline on r's last row and column.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (style & resizeInside) {
            // handles invert what lies under them, so they show on any picture
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
                const QRect h = handleRect(hit);
                if (!h.isEmpty())
                    painter.fillRect(h, Qt::white);
            }
            // Restored here because otherwise the coloured frame below would also be XORed.
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }

    bool invertible = false;
    // rect is taken as device coordinates and its corners are mapped to logical ones, so the
    // 5-unit frame scales with the zoom; a transform that cannot be inverted draws no frame.
    const QTransform toLogical = logicalToDevice.inverted(&invertible);
    if (invertible) {
        const Edges e = edgesOf(rect);
        const QPointF lt = toLogical.map(QPointF(e.l, e.t));
        const QPointF rb = toLogical.map(QPointF(e.r, e.b));
        const qreal l = lt.x(), t = lt.y(), r = rb.x(), b = rb.y();
        const auto [light, dark] = frameColours(kind, selected != 0);
        const auto fill = [&](qreal x1, qreal y1, qreal x2, qreal y2, const QColor& colour) {
            const QPointF p1 = logicalToDevice.map(QPointF(x1, y1));
            const QPointF p2 = logicalToDevice.map(QPointF(x2, y2));
            // normalized() keeps the strip valid when the transform flips an axis.
            painter.fillRect(QRectF(p1, p2).normalized(), colour);
        };
        // For a logical rectangle (0,0)-(100,50), the left strip spans x -5..0 and y 5..45,
        // outside the rectangle, while the top strip spans 0..100 by 0..5, inside it.
        fill(l - 5, t + 5, l, b - 5, light);
        fill(r, t + 5, r + 5, b - 5, dark);
        fill(l, t, r, t + 5, light);
        fill(l, b - 5, r, b, dark);
    }
    painter.restore();
}

QRect CVEZTracker::trackedRect(const QRect& start, int hit, const QPoint& delta)
{
    // Always computed from the start rectangle, never cumulatively. Example: hitRight with a delta
    // of (12,-3) on (10,10,20,20) moves r from 30 to 42, giving a width of 32, and ignores dy. The
    // edges may cross; callers normalise them.
    Edges e = edgesOf(start);
    const int dx = delta.x();
    const int dy = delta.y();
    switch (hit) {
    case hitMiddle: e = {e.l + dx, e.t + dy, e.r + dx, e.b + dy}; break;
    case hitTopLeft: e.l += dx; e.t += dy; break;
    case hitTopRight: e.r += dx; e.t += dy; break;
    case hitBottomRight: e.r += dx; e.b += dy; break;
    case hitBottomLeft: e.l += dx; e.b += dy; break;
    case hitTop: e.t += dy; break;
    case hitRight: e.r += dx; break;
    case hitBottom: e.b += dy; break;
    case hitLeft: e.l += dx; break;
    default: break;
    }
    return rectOf(e);
}

bool CVEZTracker::track(QWidget* view, const QPoint& start)
{
    const int hit = hitTest(start);
    if (!view || hit == hitNothing)
        return false;
    // saved is the base for every move and the value restored on cancel.
    const QRect saved = rect;
    QRect current = rect;

    QEventLoop loop;
    // a child of the view: it goes with the view should the view be destroyed meanwhile
    QPointer<QRubberBand> band = new QRubberBand(QRubberBand::Rectangle, view);
    band->setGeometry(rectOf(normalised(edgesOf(rect))));
    band->show();
    TrackFilter filter(view, loop, [&](const QPoint& at) {
        current = trackedRect(saved, hit, at - start);
        if (band)
            band->setGeometry(rectOf(normalised(edgesOf(current))));
    });
    // Destroying the view quits the loop through cancel, so the drag cannot outlive it.
    const QMetaObject::Connection gone =
        QObject::connect(view, &QObject::destroyed, &loop, [&filter] { filter.cancel(); });
    // The press that started the drag holds the mouse for the view until its release; the filter
    // on the application sees the moves and keys wherever they go.
    qApp->installEventFilter(&filter);
    loop.exec();
    qApp->removeEventFilter(&filter);
    QObject::disconnect(gone);
    // band is a QPointer; if the view's destruction already deleted it, this deletes null.
    delete band.data();

    if (filter.cancelled) {
        rect = saved;
        return false;
    }
    const QRect result = rectOf(normalised(edgesOf(current)));
    // Both sides are normalised, so a drag that ends where it began returns false and leaves rect
    // exactly as saved, unnormalised form included.
    const bool changed = result != rectOf(normalised(edgesOf(saved)));
    rect = changed ? result : saved;
    return changed;
}
