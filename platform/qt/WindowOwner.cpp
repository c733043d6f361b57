#include "platform/qt/WindowOwner.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace owner {

namespace {

QWidget* mainWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && !top->parentWidget() && top->isVisible())
            return top;
    return nullptr;
}

// The windows that had the keyboard, the latest last: between a window's end and the window
// manager's next activation no window is active, and a dialog opened then (the results after
// their progress window) belongs to the one active before.
std::vector<QPointer<QWidget>>& recentlyActive()
{
    static std::vector<QPointer<QWidget>> windows;
    static const bool tracking = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget*) {
            QWidget* active = QApplication::activeWindow();
            if (!active)
                return;
            auto& list = recentlyActive();
            list.erase(std::remove_if(list.begin(), list.end(), [active](const QPointer<QWidget>& w) { return !w || w == active; }),
                       list.end());
            list.emplace_back(active);
            if (list.size() > 8)
                list.erase(list.begin());
        });
        return true;
    }();
    (void)tracking;
    return windows;
}

bool canOwn(const QWidget* candidate, const QWidget* window)
{
    return candidate && candidate != window && candidate->isVisible() && !candidate->isMinimized();
}

}  // namespace

QWidget* ownerFor(const QWidget* window)
{
    QWidget* active = QApplication::activeWindow();
    if (canOwn(active, window))
        return active;
    if (qApp) {
        const auto& recent = recentlyActive();
        for (auto it = recent.rbegin(); it != recent.rend(); ++it)
            if (canOwn(it->data(), window))
                return it->data();
    }
    QWidget* main = mainWindow();
    return main != window ? main : nullptr;
}

void giveOwner(QWidget& window)
{
    if (qApp)
        recentlyActive();  // the activations are followed from the first window on
    if (!window.isWindow() || window.parentWidget())
        return;
    QWidget* owner = ownerFor(&window);
    if (!owner)
        return;
    window.winId();  // the native window, whose owner the window manager reads when it is shown
    QWindow* own = window.windowHandle();
    QWindow* ownerWindow = owner->window()->windowHandle();
    if (own && ownerWindow && own != ownerWindow && !own->isVisible())
        own->setTransientParent(ownerWindow);
}

QWidget* ownerOf(const QWidget& window)
{
    if (window.parentWidget())
        return window.parentWidget()->window();
    const QWindow* own = window.windowHandle();
    const QWindow* parent = own ? own->transientParent() : nullptr;
    if (!parent)
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == parent)
            return top;
    return nullptr;
}

void returnKeyboard(QWidget* owner)
{
    if (!owner || !owner->isVisible() || owner->isMinimized())
        return;
    // a modal dialog still open elsewhere keeps it
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != owner && modal->isVisible())
        return;
    owner->activateWindow();
}

}  // namespace owner
