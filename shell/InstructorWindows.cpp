#include "shell/InstructorWindows.h"

#include "shell/HelpWindow.h"
#include "shell/VEZAdmin.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QToolBar>

#include <algorithm>

namespace {

// A window a person works in: not a menu, a tip, a splash or a bar of the main window. Help
// windows keep their own rule (closeAllHelpWindows): a study book goes, the program's own help is
// everybody's and stays.
bool isWorkWindow(const QWidget& w)
{
    if (qobject_cast<const QMdiSubWindow*>(&w))
        return true;
    if (!w.isWindow() || qobject_cast<const QToolBar*>(&w) || qobject_cast<const CHelpWindow*>(&w))
        return false;
    switch (w.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

}  // namespace

CInstructorWindows::CInstructorWindows(QWidget* mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow)
{
    qApp->installEventFilter(this);
}

CInstructorWindows::~CInstructorWindows()
{
    qApp->removeEventFilter(this);
}

bool CInstructorWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType() || watched == m_mainWindow)
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!isWorkWindow(*w) || !VEZAdmin::getInstance().isInstructorLoggedIn())
        return false;
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(), [w](const QPointer<QWidget>& p) { return !p || p == w; }),
                    m_windows.end());
    m_windows.emplace_back(w);
    return false;
}

void CInstructorWindows::closeAll()
{
    std::vector<QPointer<QWidget>> windows;
    windows.swap(m_windows);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // one closed before may have taken this one with it
        if (!*it || (*it)->isHidden())
            continue;
        (*it)->close();
        if (*it && !(*it)->isHidden())
            (*it)->hide();
    }
}

QList<QWidget*> CInstructorWindows::windows() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : m_windows)
        if (w)
            out << w.data();
    return out;
}
