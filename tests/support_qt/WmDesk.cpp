#include "support_qt/WmDesk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace wmdesk {
namespace {

// The harness's own connection to the display the program runs on: XTest input sent through it
// reaches the program as a person's would, through the server and the window manager.
Display* wmDeskDisplay()
{
    static Display* display = [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return static_cast<Display*>(nullptr);
        return XOpenDisplay(nullptr);
    }();
    return display;
}

Atom wmDeskAtom(const char* name)
{
    return XInternAtom(wmDeskDisplay(), name, False);
}

// The property's items (format 32) on the window, as X ids; empty when unset.
std::vector<XId> wmDeskWindowsProperty(Window window, const char* name, Atom type)
{
    std::vector<XId> items;
    Display* d = wmDeskDisplay();
    if (!d || !window)
        return items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, wmDeskAtom(name), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

Window wmDeskRoot()
{
    return DefaultRootWindow(wmDeskDisplay());
}

QWidget* wmDeskWidgetOf(XId id)
{
    if (!id)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == id)
            return w;
    return nullptr;
}

// The window's frame on the screen: its place on the root window and the window manager's extents.
QRect wmDeskFrameRect(XId id)
{
    Display* d = wmDeskDisplay();
    XWindowAttributes a{};
    if (!d || !XGetWindowAttributes(d, id, &a) || a.map_state != IsViewable)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, id, wmDeskRoot(), 0, 0, &x, &y, &child);
    QRect r(x, y, a.width, a.height);
    const std::vector<XId> e = wmDeskWindowsProperty(id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() == 4)
        r.adjust(-static_cast<int>(e[0]), -static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
    return r;
}

unsigned long wmDeskKeySym(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_Tab;  // Shift+Tab
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Alt: return XK_Alt_L;
    case Qt::Key_Control: return XK_Control_L;
    case Qt::Key_Shift: return XK_Shift_L;
    default: break;
    }
    // the printable ASCII keys: the key code is the character, as is the key symbol
    if (key >= 0x20 && key < 0x7f)
        return static_cast<unsigned long>(key);
    return NoSymbol;
}

void wmDeskFakeKey(unsigned long sym, bool down)
{
    Display* d = wmDeskDisplay();
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (!code)
        return;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XFlush(d);
}

// Presses the symbol, with Shift when the keyboard has it on the second level of its key.
void wmDeskStrike(unsigned long sym, Qt::KeyboardModifiers modifiers)
{
    Display* d = wmDeskDisplay();
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (!d || !code)
        return;
    if (XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym)
        modifiers |= Qt::ShiftModifier;
    const struct {
        Qt::KeyboardModifier modifier;
        unsigned long sym;
    } mods[] = {{Qt::ControlModifier, XK_Control_L}, {Qt::AltModifier, XK_Alt_L}, {Qt::ShiftModifier, XK_Shift_L}};
    for (const auto& m : mods)
        if (modifiers & m.modifier)
            wmDeskFakeKey(m.sym, true);
    wmDeskFakeKey(sym, true);
    // released as a person's finger does, whatever the press started: the program may take longer
    // over it than a keystroke lasts (the event loop turned in between would hold the key down, and
    // the X server repeat it, for all that time)
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wmDeskFakeKey(sym, false);
    QTest::qWait(20);
    for (const auto& m : mods)
        if (modifiers & m.modifier)
            wmDeskFakeKey(m.sym, false);
    XSync(d, False);
}

// The program's requests so far (a window shown, hidden or asked to be active) have reached the
// server: a round trip on the program's own connection.
void wmDeskSyncProgram()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Whether the window manager has handled everything the server sent it so far (the program's
// windows and the harness's input): it answers a request for the frame of a window never shown
// (the harness's own) by setting the frame's extents on it, in turn after what came before.
bool wmDeskCaughtUp(int maxMs)
{
    Display* d = wmDeskDisplay();
    static const Window probe = XCreateSimpleWindow(d, wmDeskRoot(), 0, 0, 1, 1, 0, 0, 0);
    wmDeskSyncProgram();
    XDeleteProperty(d, probe, wmDeskAtom("_NET_FRAME_EXTENTS"));
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = wmDeskAtom("_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(d, wmDeskRoot(), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(d, False);
    QElapsedTimer t;
    t.start();
    while (wmDeskWindowsProperty(probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty()) {
        if (t.elapsed() > maxMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace

std::string skipReason()
{
    // each reason opens with what ctest looks for: the suite did not run, it did not pass
    const std::string notRun = VEZ_WM_NOT_RUN;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return notRun + "needs an X display with a window manager: run through ctest (a VEZ_WM_SUITES suite)";
    if (!wmDeskDisplay())
        return notRun + "the X display cannot be opened";
    // a window manager names its check window on the root window; give a starting one time (a
    // loaded machine starts it slowly)
    QElapsedTimer t;
    t.start();
    while (wmDeskWindowsProperty(wmDeskRoot(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
        if (t.elapsed() > 30000)
            return notRun + "no window manager runs on the display (openbox, started by ctest for VEZ_WM_SUITES)";
        QTest::qWait(50);
    }
    return {};
}

void moveMouse(const QPoint& global)
{
    Display* d = wmDeskDisplay();
    if (!d)
        return;
    XTestFakeMotionEvent(d, -1, global.x(), global.y(), CurrentTime);
    XSync(d, False);
    QTest::qWait(30);
}

void clickAt(const QPoint& global, Qt::MouseButton button)
{
    Display* d = wmDeskDisplay();
    if (!d)
        return;
    const unsigned int number = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    moveMouse(global);
    XTestFakeButtonEvent(d, number, True, CurrentTime);
    XSync(d, False);
    QTest::qWait(30);
    XTestFakeButtonEvent(d, number, False, CurrentTime);
    XSync(d, False);
    QTest::qWait(30);
}

void clickInto(const QWidget* widget, const QPoint& local)
{
    if (!widget)
        return;
    const QPoint at = local.x() < 0 ? widget->rect().center() : local;
    clickAt(widget->mapToGlobal(at));
}

namespace {

// The frame of the window's top-level window and the height of its title bar (0: none).
QRect wmDeskTitledFrame(const QWidget* window, int& titleHeight)
{
    titleHeight = 0;
    if (!window)
        return {};
    const XId id = idOf(window);
    const std::vector<XId> e = wmDeskWindowsProperty(id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    titleHeight = e.size() == 4 ? static_cast<int>(e[2]) : 0;
    return wmDeskFrameRect(id);
}

// From the middle of one of the title bar's buttons to the next one's (openbox's theme: squares a
// little lower than the bar, three pixels apart).
int wmDeskButtonStep(int titleHeight)
{
    return titleHeight - 4 + 3;
}

}  // namespace

void clickTitleBar(const QWidget* window)
{
    int top = 0;
    const QRect frame = wmDeskTitledFrame(window, top);
    if (frame.isEmpty())
        return;
    // the middle of the bar: its ends hold the window manager's buttons
    clickAt(QPoint(frame.center().x(), frame.top() + (top > 0 ? top / 2 : 1)));
}

void clickCloseBox(const QWidget* window)
{
    int top = 0;
    const QRect frame = wmDeskTitledFrame(window, top);
    if (frame.isEmpty() || top <= 0)
        return;
    // openbox's buttons are squares as tall as the bar allows, the close box the last of them
    clickAt(QPoint(frame.right() - top / 2, frame.top() + top / 2));
}

void clickIconifyBox(const QWidget* window)
{
    int top = 0;
    const QRect frame = wmDeskTitledFrame(window, top);
    if (frame.isEmpty() || top <= 0)
        return;
    // two buttons, each with the space between two, left of the close box
    clickAt(QPoint(frame.right() - top / 2 - 2 * wmDeskButtonStep(top), frame.top() + top / 2));
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!wmDeskDisplay())
        return;
    if (key == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    wmDeskStrike(wmDeskKeySym(key), modifiers);
    QTest::qWait(30);
}

void switchWindows(int times)
{
    Display* d = wmDeskDisplay();
    if (!d)
        return;
    wmDeskFakeKey(XK_Alt_L, true);
    for (int i = 0; i < times; ++i) {
        wmDeskFakeKey(XK_Tab, true);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wmDeskFakeKey(XK_Tab, false);
        QTest::qWait(30);
    }
    wmDeskFakeKey(XK_Alt_L, false);
    XSync(d, False);
    QTest::qWait(30);
}

void pressKeys(const char* portable)
{
    const QKeySequence keys = QKeySequence::fromString(QLatin1String(portable), QKeySequence::PortableText);
    for (int i = 0; i < keys.count(); ++i)
        pressKey(keys[i].key(), keys[i].keyboardModifiers());
}

void typeText(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u >= 0x7f)
            continue;
        wmDeskStrike(u, Qt::NoModifier);
    }
    QTest::qWait(30);
}

namespace {

void wmDeskPause(Display* d, int pauseMs)
{
    XSync(d, False);
    if (pauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
}

void wmDeskStrikeUnread(Display* d, unsigned long sym)
{
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (!code)
        return;
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
}

}  // namespace

void clickAtUnread(const QPoint& global, int pauseMs)
{
    Display* d = wmDeskDisplay();
    if (!d)
        return;
    XTestFakeMotionEvent(d, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    wmDeskPause(d, pauseMs);
}

void pressKeyUnread(Qt::Key key, int pauseMs)
{
    Display* d = wmDeskDisplay();
    if (!d)
        return;
    wmDeskStrikeUnread(d, wmDeskKeySym(key));
    wmDeskPause(d, pauseMs);
}

void typeTextUnread(const QString& text, int pauseMs)
{
    Display* d = wmDeskDisplay();
    if (!d)
        return;
    for (QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            wmDeskStrikeUnread(d, c.unicode());
    wmDeskPause(d, pauseMs);
}

void settle(int quietMs, int maxMs)
{
    Display* d = wmDeskDisplay();
    if (!d) {
        QTest::qWait(quietMs);
        return;
    }
    // a window manager that a loaded machine keeps waiting changes nothing for a while: quiet
    // alone would pass for settled
    wmDeskCaughtUp(30000);
    QElapsedTimer all, quiet;
    all.start();
    quiet.start();
    XId active = activeWindow();
    std::vector<XId> order = stacking();
    while (all.elapsed() < maxMs) {
        XSync(d, False);
        QTest::qWait(25);
        const XId nowActive = activeWindow();
        std::vector<XId> nowOrder = stacking();
        if (nowActive != active || nowOrder != order) {
            active = nowActive;
            order = std::move(nowOrder);
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            // quiet, and still so once the window manager has handled what the program asked of
            // it meanwhile (a loaded machine keeps it waiting longer than the quiet lasts)
            wmDeskCaughtUp(30000);
            if (activeWindow() == active && stacking() == order)
                break;
            active = activeWindow();
            order = stacking();
            quiet.restart();
        }
    }
    // and the program has heard which window the window manager made active: a person's keys
    // follow once the window shows it has them, and the program's keys go to the window it
    // believes active
    QWidget* now = wmDeskWidgetOf(activeWindow());
    if (now && now->windowType() != Qt::Popup && now->windowType() != Qt::ToolTip)
        QTest::qWaitFor([now] { return QApplication::activeWindow() == now; }, 10000);
}

bool waitManaged(const QWidget* widget, int maxMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < maxMs) {
        const XId id = idOf(widget);
        if (id) {
            for (XId listed : stacking())
                if (listed == id) {
                    settle();
                    return true;
                }
        }
        QTest::qWait(25);
    }
    return false;
}

bool useScreenArea(const QSize& size)
{
    Display* d = wmDeskDisplay();
    if (!d)
        return false;
    const int width = DisplayWidth(d, DefaultScreen(d));
    const int height = DisplayHeight(d, DefaultScreen(d));
    const QSize area = size.isEmpty() ? QSize(width, height) : size;
    if (area.width() > width || area.height() > height)
        return false;
    // a dock of one pixel in the corner that claims the edges, never the keyboard
    static const Window strut = [d, width, height] {
        const Window w = XCreateSimpleWindow(d, wmDeskRoot(), width - 1, height - 1, 1, 1, 0, 0, 0);
        Atom dock = wmDeskAtom("_NET_WM_WINDOW_TYPE_DOCK");
        XChangeProperty(d, w, wmDeskAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dock), 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(d, w, &hints);
        return w;
    }();
    // left, right, top, bottom, then the start and end of each along its edge
    long partial[12] = {0, width - area.width(), 0, height - area.height(), 0, 0, 0, height - 1, 0, 0, 0, width - 1};
    XChangeProperty(d, strut, wmDeskAtom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(partial), 12);
    XChangeProperty(d, strut, wmDeskAtom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(partial), 4);
    XMapWindow(d, strut);
    XSync(d, False);
    const QRect wanted(QPoint(0, 0), area);
    const bool reported = QTest::qWaitFor(
        [&] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen && screen->availableGeometry() == wanted;
        },
        20000);
    settle();
    return reported;
}

bool announceFrame(const QWidget* window, const QMargins& extents, int maxMs)
{
    Display* d = wmDeskDisplay();
    const XId id = idOf(window);
    if (!d || !id)
        return false;
    // left, right, top, bottom
    long sides[4] = {extents.left(), extents.right(), extents.top(), extents.bottom()};
    XChangeProperty(d, id, wmDeskAtom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(sides), 4);
    XSync(d, False);
    const QWindow* handle = window->window()->windowHandle();
    return handle && QTest::qWaitFor([handle, extents] { return handle->frameMargins() == extents; }, maxMs);
}

XId idOf(const QWidget* widget)
{
    return widget ? widget->window()->internalWinId() : 0;
}

XId activeWindow()
{
    const std::vector<XId> v = wmDeskWindowsProperty(wmDeskRoot(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return v.empty() ? 0 : v.front();
}

QWidget* activeWidget()
{
    return wmDeskWidgetOf(activeWindow());
}

std::vector<XId> stacking()
{
    return wmDeskWindowsProperty(wmDeskRoot(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

bool isAbove(const QWidget* upper, const QWidget* lower)
{
    const XId u = idOf(upper), l = idOf(lower);
    int up = -1, low = -1;
    const std::vector<XId> order = stacking();
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (order[i] == u)
            up = i;
        if (order[i] == l)
            low = i;
    }
    return up >= 0 && low >= 0 && up > low;
}

QWidget* onTopAt(const QPoint& global)
{
    const std::vector<XId> order = stacking();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (wmDeskFrameRect(*it).contains(global))
            return wmDeskWidgetOf(*it);
    return nullptr;
}

QRect frameRect(const QWidget* widget)
{
    return idOf(widget) ? wmDeskFrameRect(idOf(widget)) : QRect();
}

XId transientFor(const QWidget* widget)
{
    Display* d = wmDeskDisplay();
    Window owner = 0;
    if (!d || !idOf(widget) || !XGetTransientForHint(d, idOf(widget), &owner))
        return 0;
    return owner;
}

QWidget* ownerOf(const QWidget* widget)
{
    return wmDeskWidgetOf(transientFor(widget));
}

QString titleOf(const QWidget* widget)
{
    Display* d = wmDeskDisplay();
    QString title;
    if (!d || !idOf(widget))
        return title;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, idOf(widget), wmDeskAtom("_NET_WM_NAME"), 0, 4096, False, wmDeskAtom("UTF8_STRING"),
                           &actual, &format, &count, &after, &data) == Success &&
        data && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
    if (data)
        XFree(data);
    return title;
}

std::string describeStacking()
{
    std::ostringstream out;
    const XId active = activeWindow();
    for (XId id : stacking()) {
        QWidget* w = wmDeskWidgetOf(id);
        out << (w ? w->metaObject()->className() : "other");
        if (w && !w->windowTitle().isEmpty())
            out << " \"" << w->windowTitle().toStdString() << '"';
        if (id == active)
            out << " (active)";
        const QRect r = wmDeskFrameRect(id);
        out << " [" << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << "] < ";
    }
    out << "top";
    return out.str();
}

}  // namespace wmdesk
