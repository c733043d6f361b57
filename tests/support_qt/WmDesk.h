// A person's desk under a real window manager: input sent through the X server (XTest), as a
// mouse and a keyboard deliver it, and what the window manager reports about the program's
// windows (the active one, the stacking order, each window's owner). For the suites listed in
// VEZ_WM_SUITES, which ctest runs on a virtual display with openbox started in it.
//
// Every call is harmless without a display or a window manager; a test first asks
// `wmdesk::skipReason()` and skips when it names one.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <string>
#include <vector>

class QWidget;

namespace wmdesk {

using XId = unsigned long;

// Empty when the program runs on X with a window manager; else why the test cannot run, opening
// with VEZ_WM_NOT_RUN (tests/CMakeLists.txt), by which ctest reports the suite as not run.
std::string skipReason();

// Input through the X server, at global screen points.
void moveMouse(const QPoint& global);
void clickAt(const QPoint& global, Qt::MouseButton button = Qt::LeftButton);
// A click into a widget, at a point of it (its middle when none is given).
void clickInto(const QWidget* widget, const QPoint& local = QPoint(-1, -1));
// A click on the middle of the title bar the window manager draws for the top-level window.
void clickTitleBar(const QWidget* window);
// A click on the close box the window manager draws at the right end of the window's title bar.
void clickCloseBox(const QWidget* window);
// A click on the minimise box, left of the maximise box left of the close box.
void clickIconifyBox(const QWidget* window);
// One key with modifiers: pressed, released, modifiers last ("Alt+Tab" switches windows on release).
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Alt held while Tab is pressed times times: the window manager's switch to the window that many
// places down its list of the windows last active.
void switchWindows(int times);
// A key sequence in portable text: "Ctrl+S", "F1", "Esc", "Alt+Tab", "Ctrl+F4".
void pressKeys(const char* portable);
// Plain ASCII text, one key per character.
void typeText(const QString& text);
// Input made faster than the program reads it: sent through the X server without the event loop
// turned in between (a click, or a key pressed and released), then `pauseMs` of wall time waited.
// The program takes it all when its loop turns next, as it does after a busy spell.
void clickAtUnread(const QPoint& global, int pauseMs = 0);
void pressKeyUnread(Qt::Key key, int pauseMs = 0);
void typeTextUnread(const QString& text, int pauseMs = 0);

// Turns the event loop until the window manager has handled what the program and the input sent
// so far (however long a loaded machine keeps it waiting, half a minute at most), then until its
// active window and stacking stay unchanged for `quietMs` (at most `maxMs`).
void settle(int quietMs = 200, int maxMs = 4000);
// Waits until the window manager manages (lists) the widget's top-level window.
bool waitManaged(const QWidget* widget, int maxMs = 20000);

// The screen a person has: the work area narrowed to `size` at the display's top-left (a strut of
// the harness's own along the right and bottom edges, as a panel takes room), the whole display for
// an empty size. Waits until the window manager and the program's screen report it; false when they
// do not, or the display is smaller.
bool useScreenArea(const QSize& size);

// A window manager that announces its frame only after the window has taken its place, as a busy
// one may: the window's _NET_FRAME_EXTENTS become `extents`, the window itself stays where it is.
// frameRect reads the frame announced. Waits until the program's native window has read it; false
// when it does not.
bool announceFrame(const QWidget* window, const QMargins& extents, int maxMs = 20000);

// What the window manager reports.
XId idOf(const QWidget* widget);           // the X window of the widget's top-level window
XId activeWindow();                        // _NET_ACTIVE_WINDOW, 0 when none
QWidget* activeWidget();                   // the program's top-level widget that is active, or null
std::vector<XId> stacking();               // _NET_CLIENT_LIST_STACKING, bottom first
// Whether `upper` is stacked above `lower` (both managed); false when either is not listed.
bool isAbove(const QWidget* upper, const QWidget* lower);
// The top-level widget of the program on top at the global point (by the window manager's
// stacking and the frames' extents), or null.
QWidget* onTopAt(const QPoint& global);
// The window's frame on the screen as the window manager has put it; empty while it is not shown.
QRect frameRect(const QWidget* widget);
XId transientFor(const QWidget* widget);   // WM_TRANSIENT_FOR, 0 when unset
QWidget* ownerOf(const QWidget* widget);   // the program's widget it names, or null
// The window's title (_NET_WM_NAME) as the window manager shows it.
QString titleOf(const QWidget* widget);
// Names the program's top-level widgets of the stacking, bottom first, for failure messages.
std::string describeStacking();

}  // namespace wmdesk
