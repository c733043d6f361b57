#include "platform/qt/WaitCursor.h"

#include "platform/qt/WindowFrame.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

namespace {

// Marks the part of widget under the screen area, and of each child shown there.
void markUncovered(QWidget& widget, const QRect& area)
{
    const QRect own(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    const QRect under = own.intersected(area);
    if (under.isEmpty())
        return;
    widget.update(QRect(widget.mapFromGlobal(under.topLeft()), under.size()));
    for (QObject* child : widget.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && w->isVisible())
            markUncovered(*w, area);
    }
}

}  // namespace

void hideBeforeWork(QWidget& window)
{
    const QRect covered = winframe::frameOnScreen(window);
    const bool shown = window.isVisible();
    window.hide();
    if (!shown)
        return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &window || !top->isVisible() || top->isMinimized() || !covered.intersects(winframe::frameOnScreen(*top)))
            continue;
        markUncovered(*top, covered);
        // painted and sent to the screen now, with every widget marked above
        const QRect under = covered.intersected(winframe::frameOnScreen(*top));
        top->repaint(QRect(top->mapFromGlobal(under.topLeft()), under.size()));
    }
}
