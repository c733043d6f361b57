#include "platform/qt/WindowOwner.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <QWindow>

namespace owner {

namespace {

QWidget* mainWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && !top->parentWidget() && top->isVisible())
            return top;
    return nullptr;
}

}  // namespace

QWidget* ownerFor(const QWidget* window)
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != window && active->isVisible() && !active->isMinimized())
        return active;
    QWidget* main = mainWindow();
    return main != window ? main : nullptr;
}

void giveOwner(QWidget& window)
{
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
