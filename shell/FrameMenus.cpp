/*
 * Finds the document window in front and puts the menu resource it names on the main window's bar,
 * keeping every bar it loads. A command the frame has no action for gets one disabled action,
 * created the first time a menu or key needs it and run through the frame. refresh sets the
 * enabling of those actions from the window in front: loosely while menus are closed, and exactly
 * while a non-main popup is open.
 */
#include "shell/FrameMenus.h"

#include "shell/CommandTarget.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

QMdiSubWindow* frontDocumentWindow(const QMdiArea* area)
{
    if (!area)
        return nullptr;
    if (QMdiSubWindow* current = area->currentSubWindow())
        return current;
    // StackingOrder lists the windows bottom to top, so walking backwards finds the topmost one
    // that is not hidden.
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!(*it)->isHidden())
            return *it;
    return nullptr;
}

ICommandTarget* frontCommandTarget(const QMdiArea* area)
{
    // Null when no window is in front, or when that window does not implement ICommandTarget.
    return dynamic_cast<ICommandTarget*>(frontDocumentWindow(area));
}

CFrameMenus::CFrameMenus(CMainFrame& frame) : QObject(&frame), m_frame(frame)
{
}

QAction* CFrameMenus::actionFor(int id)
{
    // The frame's own action comes first, so such a command never gets a document action.
    if (QAction* own = m_frame.action(id))
        return own;
    if (auto it = m_documentActions.find(id); it != m_documentActions.end())
        return it->second;
    // For example, id 32845 gets the object name "c32845" and carries 32845 as its data; it stays
    // disabled until refresh finds a window that serves it.
    auto* a = new QAction(&m_frame);
    a->setObjectName(QStringLiteral("c%1").arg(id));
    a->setData(id);
    a->setEnabled(false);
    m_frame.addAction(a);  // its keys work wherever the main window has the focus
    connect(a, &QAction::triggered, &m_frame, [this, id] { m_frame.runCommand(id); });
    m_documentActions.emplace(id, a);
    return a;
}

QAction* CFrameMenus::documentAction(int id) const
{
    const auto it = m_documentActions.find(id);
    return it == m_documentActions.end() ? nullptr : it->second;
}

const QList<QAction*>& CFrameMenus::barOf(int resource)
{
    // Each resource is loaded once, and an empty result is stored too, so a missing menu is not
    // loaded again.
    if (auto it = m_bars.find(resource); it != m_bars.end())
        return it->second;
    QList<QAction*> bar;
    if (const auto menu = loadMenuResource(resource)) {
        bar = buildMenuActions(m_frame, *menu, [this](int id) { return actionFor(id); });
        for (QAction* entry : bar) {
            QMenu* popup = entry->menu();
            if (!popup || resource == kMainMenu)
                continue;
            // an opened menu shows what the window in front allows now
            connect(popup, &QMenu::aboutToShow, this, [this] {
                m_frame.updateCommands();
                refresh(true);
            });
            connect(popup, &QMenu::aboutToHide, this, [this] { refresh(false); });
        }
    }
    // References into a std::map survive later insertions, so the returned list stays valid as
    // m_bars grows.
    return m_bars.emplace(resource, bar).first->second;
}

void CFrameMenus::applyKeys(const std::vector<AcceleratorEntry>& keys)
{
    applyAccelerators(keys, [this](int id) { return actionFor(id); });
    // The keys just applied may have created new actions, so their enabling is set at once.
    refresh(false);
}

void CFrameMenus::follow()
{
    const ICommandTarget* target = m_frame.documentTarget();
    // A menuResource of 0 counts as naming no menu.
    int resource = target && target->menuResource() ? target->menuResource() : kMainMenu;
    if (barOf(resource).isEmpty())
        resource = kMainMenu;
    // m_shown starts at 0, so the first call always fills the bar; after that, the bar is rebuilt
    // only when the resource changes.
    if (resource != m_shown) {
        QMenuBar* bar = m_frame.menuBar();
        bar->clear();
        bar->addActions(barOf(resource));
        m_shown = resource;
    }
    refresh(false);
}

void CFrameMenus::refresh(bool exact)
{
    ICommandTarget* target = m_frame.documentTarget();
    for (auto& [id, a] : m_documentActions) {
        bool enabled = false;
        const bool served = target && target->commandState(id, enabled);
        // A command not served is disabled. One served but disabled now is enabled when exact is
        // false and disabled when it is true. One served and enabled is enabled either way.
        a->setEnabled(served && (enabled || !exact));
    }
}
