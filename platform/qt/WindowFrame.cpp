#include "platform/qt/WindowFrame.h"

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace winframe {

QRect frameOnScreen(const QWidget& window)
{
    const QWidget* top = window.window();
    // (a native window not yet where the widget was put, just shown or moved, keeps the widget's)
    if (const QWindow* handle = top->windowHandle(); handle && top->isVisible() && handle->geometry() == top->geometry())
        return handle->frameGeometry();
    return top->frameGeometry();
}

void moveFrameTo(QWidget& window, const QPoint& at)
{
    // move() takes the frame's corner as the widget believes it: shifted by what it misses of the
    // frame, the window lands where asked
    const QPoint missed = window.isVisible() ? window.pos() - frameOnScreen(window).topLeft() : QPoint();
    window.move(at + missed);
}

}  // namespace winframe
