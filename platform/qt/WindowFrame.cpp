#include "platform/qt/WindowFrame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace winframe {

namespace {

// The frame's edges the window manager announces on the window (_NET_FRAME_EXTENTS: left, right,
// top, bottom), in the widget's pixels; false where there is no X server or no announcement. The
// toolkit's own guess without one walks the window tree, which a window being framed can fool.
bool announcedFrame(const QWidget& top, QMargins& edges)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* link = x11 ? x11->connection() : nullptr;
    if (!link || !top.internalWinId())
        return false;
    static const xcb_atom_t extents = [link] {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(link, xcb_intern_atom(link, 1, sizeof name - 1, name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }();
    if (extents == XCB_ATOM_NONE)
        return false;
    const auto window = static_cast<xcb_window_t>(top.internalWinId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        link, xcb_get_property(link, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool read = reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
                      xcb_get_property_value_length(reply) == 4 * static_cast<int>(sizeof(std::uint32_t));
    if (read) {
        std::uint32_t side[4];
        std::memcpy(side, xcb_get_property_value(reply), sizeof side);
        const double ratio = top.devicePixelRatioF() > 0 ? top.devicePixelRatioF() : 1.0;
        const auto px = [ratio](std::uint32_t v) { return static_cast<int>(v / ratio + 0.5); };
        edges = QMargins(px(side[0]), px(side[2]), px(side[1]), px(side[3]));
    }
    std::free(reply);
    return read;
}

}  // namespace

QRect frameOnScreen(const QWidget& window)
{
    const QWidget* top = window.window();
    QMargins edges;
    if (top->isVisible() && announcedFrame(*top, edges))
        return top->geometry().marginsAdded(edges);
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
