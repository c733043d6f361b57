#pragma once

// The main window's menu bar follows the document window in front: a window that names a menu of
// its kind shows that menu in place of the main one, as a document frame's menu replaces the main
// menu. The main window's commands keep their own actions on every menu; any other command gets
// one action of its own that sends it to the window in front, which serves it under its own
// enabling. While a menu is closed those actions stay enabled for every command the window
// serves, so that a key reaches it and the window decides then; an opened menu shows each
// command as the window enables it now.

#include "platform/qt/MenuResource.h"

#include <QList>
#include <QObject>

#include <map>
#include <vector>

class CMainFrame;
class ICommandTarget;
class QAction;
class QMdiArea;
class QMdiSubWindow;

// The document window in front: the area's current one, else the topmost one not hidden (a
// hidden or offscreen main window activates none); null when there is none.
QMdiSubWindow* frontDocumentWindow(const QMdiArea* area);
// That window when it serves commands of its own.
ICommandTarget* frontCommandTarget(const QMdiArea* area);

class CFrameMenus : public QObject {
    Q_OBJECT
public:
    static constexpr int kMainMenu = 128;

    explicit CFrameMenus(CMainFrame& frame);

    // Shows the menu of the window in front (the main menu when it names none, or names one the
    // library lacks) and brings the document commands' actions up to date.
    void follow();
    // The menu resource on the bar.
    int shownMenu() const { return m_shown; }
    // Each key to its command: a main window command's action, else a document command's.
    void applyKeys(const std::vector<AcceleratorEntry>& keys);
    // The action of a document command; null while no menu or key has made one.
    QAction* documentAction(int id) const;

private:
    const QList<QAction*>& barOf(int resource);
    QAction* actionFor(int id);
    // exact: as the window in front enables each command now; otherwise every command it serves.
    void refresh(bool exact);

    CMainFrame& m_frame;
    std::map<int, QList<QAction*>> m_bars;
    std::map<int, QAction*> m_documentActions;
    int m_shown = 0;
};
