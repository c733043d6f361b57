// The desk where the X client libraries were missing at the build (Debian's libx11-dev and
// libxtst-dev): every test that needs it skips, saying so.
#include "support_qt/WmDesk.h"

#include <QTest>
#include <QWidget>

namespace wmdesk {

// Each test that calls skipReason skips with this text. VEZ_WM_NOT_RUN is a string literal joined
// to the reason at compile time, so ctest finds its not-run marker at the start.
std::string skipReason()
{
    return VEZ_WM_NOT_RUN "built without the X test extension (install libx11-dev and libxtst-dev, configure again)";
}
void moveMouse(const QPoint&) {}
void clickAt(const QPoint&, Qt::MouseButton) {}
void clickInto(const QWidget*, const QPoint&) {}
void clickTitleBar(const QWidget*) {}
void clickCloseBox(const QWidget*) {}
void clickIconifyBox(const QWidget*) {}
void pressKey(Qt::Key, Qt::KeyboardModifiers) {}
void switchWindows(int) {}
void pressKeys(const char*) {}
void typeText(const QString&) {}
void clickAtUnread(const QPoint&, int) {}
void pressKeyUnread(Qt::Key, int) {}
void typeTextUnread(const QString&, int) {}
// Passes time here: qWait turns the event loop for quietMs, so queued work that a test expects
// settle to let run still runs.
void settle(int quietMs, int) { QTest::qWait(quietMs); }
bool waitManaged(const QWidget*, int) { return false; }
bool useScreenArea(const QSize&) { return false; }
// Answers even without X: the top-level window's native id. It is 0 for a null widget, and Qt also
// gives 0 while no native window has been created.
XId idOf(const QWidget* widget) { return widget ? widget->window()->internalWinId() : 0; }
XId activeWindow() { return 0; }
QWidget* activeWidget() { return nullptr; }
std::vector<XId> stacking() { return {}; }
bool isAbove(const QWidget*, const QWidget*) { return false; }
QWidget* onTopAt(const QPoint&) { return nullptr; }
XId transientFor(const QWidget*) { return 0; }
QWidget* ownerOf(const QWidget*) { return nullptr; }
QString titleOf(const QWidget*) { return {}; }
std::string describeStacking() { return {}; }

}  // namespace wmdesk
