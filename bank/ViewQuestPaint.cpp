// The question view's screen drawing and hit test.

#include "bank/ViewQuest.h"

#include "bank/DocQuest.h"
#include "data/Instructor.h"
#include "shell/LangLibrary.h"
#include "shell/VEZTracker.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace {

// Ids passed to loadLangString for the labels drawn beside body, text and hint items.
constexpr int kTextBodyLabel = 514;
constexpr int kTextTextLabel = 520;
constexpr int kTextHintLabel = 521;

// Reads the logged-in flag on every call, so a login change shows in the next paint's frames and
// labels.
bool instructor()
{
    return CInstructor::getInstance().loggedIn;
}

// A logical offset times zoom, truncated toward zero as the labels' offsets are.
int zoomed(int units, double zoom)
{
    return static_cast<int>(units * zoom);
}

}  // namespace

// Picks the frame drawn around an item. For the current item an instructor gets resize handles and
// others a solid line; for the rest an instructor gets a solid line and others a dotted one. The
// open item also gets the hatch, ORed in. drawView and hitTest both use it, so the area that takes
// a click is built the same way as the frame drawn.
int CViewQuest::trackerStyle(const CQuestClientItem& item) const
{
    // With no document, no item counts as current.
    const bool current = m_doc && &item == m_doc->currentItem;
    int style;
    if (current)
        style = instructor() ? CVEZTracker::resizeInside : CVEZTracker::solidLine;
    else
        style = instructor() ? CVEZTracker::solidLine : CVEZTracker::dottedLine;
    if (&item == m_openItem)
        style |= CVEZTracker::hatchInside;
    return style;
}

void CViewQuest::drawLabel(QPainter& painter, const QuestPoint& at, const QString& text) const
{
    // a label's point is its top-left corner
    const QPoint p = mapToDevice(at);
    // The box is only a wide frame anchored at the point; top-left single-line alignment keeps the
    // text at that corner.
    painter.drawText(QRect(p, QSize(4000, 400)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void CViewQuest::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Only the exposed part is cleared before drawView repaints the items over it.
    painter.fillRect(event->rect(), backgroundColor());
    drawView(painter);
}

void CViewQuest::drawView(QPainter& painter)
{
    // Runs before the early return, so it happens even when there is no document or current item.
    resetItemsOnQuestionChange();
    // the hatch of open items lines up with the logical origin whatever the scroll position
    const QPoint origin = mapToDevice({0, 0});
    // Qt keeps the sign of the dividend in %, so a device origin of (21, -13) gives a brush origin
    // of (5, -5).
    painter.setBrushOrigin(origin.x() % 8, origin.y() % 8);
    if (!m_doc || !m_doc->currentItem)
        return;
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));

    const int questNum = m_doc->currentItem->questNum;
    const QTransform transform = logicalToDevice();
    // scrollMax only grows inside the loop, so comparing it with this copy afterwards tells
    // whether any item reached further.
    const QuestSize before = scrollMax;
    for (const auto& owned : m_doc->items()) {
        CQuestClientItem& item = *owned;
        if (item.questNum != questNum || !item.visible)
            continue;
        // Labels sit 10 logical units left of the item, scaled: at zoom 1.5 that is 15.
        const int labelX = item.position.x - zoomed(10, zoom);
        if (item.kind == 0) {
            const QString header = headerLine();
            if (!header.isEmpty()) {
                // The header's offset shrinks at high zoom and grows at low zoom: zoom 0.5 gives
                // 30 × 0.5 = 15, zoom 1.0 gives 25, zoom 2.0 gives 20 × 2 = 40. It is drawn before
                // the kindShown check, so it appears even when the body itself is hidden.
                const double a = zoom < 0.8 ? 30 : zoom > 1.4 ? 20 : 25;
                drawLabel(painter, {labelX, item.position.y + static_cast<int>(a * zoom)}, header);
            }
        }
        if (!kindShown(m_doc->displayMode, item.kind, assessMode))
            continue;
        const QuestRect r = item.itemRect();
        scrollMax.cx = std::max(scrollMax.cx, r.right);
        // Items lie at negative logical y, so the depth is the negated bottom: a bottom of -600
        // makes cy at least 600.
        scrollMax.cy = std::max(scrollMax.cy, -r.bottom);
        const QRect device = deviceRect(r);
        // The save/restore pair keeps the item's pen, brush and font changes from reaching the
        // tracker and labels drawn after it.
        painter.save();
        item.drawItem(painter, device);
        painter.restore();

        CVEZTracker tracker(device, trackerStyle(item));
        tracker.kind = item.kind;
        tracker.selected = item.selected ? 1 : 0;
        tracker.draw(painter, transform);

        // Kind 0 is labelled only for an instructor. Kind 1 shows its variant number 10 units
        // down; kinds 2 and 3 show their text labels 25 units down.
        switch (item.kind) {
        case 0:
            if (instructor())
                drawLabel(painter, {labelX, item.position.y + zoomed(25, zoom)}, loadLangString(kTextBodyLabel));
            break;
        case 1:
            drawLabel(painter, {labelX, item.position.y + zoomed(10, zoom)}, QString::number(item.variantNumber()));
            break;
        case 2:
            drawLabel(painter, {labelX, item.position.y + zoomed(25, zoom)}, loadLangString(kTextTextLabel));
            break;
        case 3:
            drawLabel(painter, {labelX, item.position.y + zoomed(25, zoom)}, loadLangString(kTextHintLabel));
            break;
        default: break;
        }
    }
    // The flag stops further paints from queuing another call while one is already waiting.
    if (!(scrollMax == before) && !m_scrollUpdateQueued) {
        // the range changes after this paint, never inside it
        m_scrollUpdateQueued = true;
        QMetaObject::invokeMethod(this, &CViewQuest::updateScrollRange, Qt::QueuedConnection);
    }
}

// Walks the items in document order and keeps the last one whose tracker reports a hit. The item
// drawn last, on top, therefore wins. Trackers are built with the same style as in drawView.
CQuestClientItem* CViewQuest::hitTest(const QPoint& point) const
{
    if (!m_doc || !m_doc->currentItem)
        return nullptr;
    const int questNum = m_doc->currentItem->questNum;
    CQuestClientItem* hit = nullptr;
    for (const auto& owned : m_doc->items()) {
        CQuestClientItem& item = *owned;
        if (item.questNum != questNum || !itemShown(item))
            continue;
        const CVEZTracker tracker(deviceRect(item.itemRect()), trackerStyle(item));
        if (tracker.hitTest(point) != CVEZTracker::hitNothing)
            hit = &item;
    }
    return hit;
}
