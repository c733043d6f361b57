#include "platform/qt/WindowOwner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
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

namespace {

// The window manager chooses a window of its own when the active one goes (the one active before,
// often the main window), and that choice may come after the program asked for the owner: the
// owner is asked for again until it is active. A click or a key of the person's ends the asking:
// what he chooses next wins, and so does a window the program opens meanwhile. The asking ends once
// the owner has stayed active a moment.
class KeyboardReturn : public QObject {
public:
    static KeyboardReturn& instance()
    {
        static KeyboardReturn* ask = new KeyboardReturn;
        return *ask;
    }

    void start(QWidget* owner)
    {
        m_owner = owner;
        m_steady = 0;
        m_since.start();
        m_retry.start();
        owner->activateWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::NonClientAreaMouseButtonPress:
            if (event->spontaneous())
                stop();
            break;
        case QEvent::Show:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && watched != m_owner)
                stop();
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KeyboardReturn() : QObject(qApp)
    {
        qApp->installEventFilter(this);
        m_retry.setInterval(150);
        connect(&m_retry, &QTimer::timeout, this, [this] { askAgain(); });
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { askAgain(); });
    }

    void stop()
    {
        m_owner.clear();
        m_retry.stop();
    }

    void askAgain()
    {
        if (!m_owner)
            return stop();
        // a loaded machine's window manager may take its time; three seconds are enough for it
        const bool lost = !m_owner->isVisible() || m_owner->isMinimized() || m_since.elapsed() > 3000;
        QWidget* modal = QApplication::activeModalWidget();
        if (lost || (modal && modal != m_owner && modal->isVisible()))
            return stop();
        if (QApplication::activeWindow() == m_owner) {
            if (++m_steady >= 2)
                stop();
            return;
        }
        m_steady = 0;
        m_owner->activateWindow();
    }

    QPointer<QWidget> m_owner;
    QElapsedTimer m_since;
    QTimer m_retry;
    int m_steady = 0;  // checks that found the owner active, one after the other
};

}  // namespace

void returnKeyboard(QWidget* owner)
{
    if (!owner || !owner->isVisible() || owner->isMinimized())
        return;
    // a modal dialog still open elsewhere keeps it
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != owner && modal->isVisible())
        return;
    if (!qApp)
        return owner->activateWindow();
    KeyboardReturn::instance().start(owner);
}

}  // namespace owner
