/*
 * Turns the parsed menu, toolbar and accelerator resources into Qt menus, bars and shortcuts,
 * getting the action of each command id from the caller's callback and skipping any id it returns
 * null for. An entry with sub-items, or with command 0, becomes a popup that addEntries fills
 * recursively; a command entry adds the returned action itself. The same action can be reached
 * from a menu, a toolbar and an accelerator, so text, icon and shortcuts set here all land on that
 * one shared action.
 */
#include "shell/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Tests run in order: a separator first, then a popup (any items, or command 0 even with no
// items), then a command whose action exists.
void addEntries(QMenu& menu, const std::vector<MenuEntry>& entries, const ActionForCommand& actionFor)
{
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            menu.addSeparator();
        } else if (!e.items.empty() || e.command == 0) {
            addEntries(*menu.addMenu(e.text), e.items, actionFor);
        } else if (QAction* a = actionFor(e.command)) {
            // Keeps only the text before the first tab, so "&Open\tCtrl+O" becomes "&Open"; the
            // shortcut shown comes from the action's own shortcuts.
            a->setText(e.text.section(QLatin1Char('\t'), 0, 0));
            menu.addAction(a);
        }
    }
}

}  // namespace

void buildMenuBar(QMenuBar& bar, const std::vector<MenuEntry>& menu, const ActionForCommand& actionFor)
{
    for (const MenuEntry& e : menu) {
        // Same rule as addEntries, except that a top-level command keeps its action's text
        // unchanged.
        if (e.separator)
            bar.addSeparator();
        else if (!e.items.empty() || e.command == 0)
            addEntries(*bar.addMenu(e.text), e.items, actionFor);
        else if (QAction* a = actionFor(e.command))
            bar.addAction(a);
    }
}

QList<QAction*> buildMenuActions(QWidget& owner, const std::vector<MenuEntry>& menu, const ActionForCommand& actionFor)
{
    QList<QAction*> out;
    for (const MenuEntry& e : menu) {
        if (e.separator) {
            auto* separator = new QAction(&owner);
            separator->setSeparator(true);
            out << separator;
        } else if (!e.items.empty() || e.command == 0) {
            // The popup's own menuAction carries its title, so a bar that gets this action shows a
            // menu.
            auto* popup = new QMenu(e.text, &owner);
            addEntries(*popup, e.items, actionFor);
            out << popup->menuAction();
        } else if (QAction* a = actionFor(e.command)) {
            a->setText(e.text.section(QLatin1Char('\t'), 0, 0));
            out << a;
        }
    }
    return out;
}

void fillToolBar(QToolBar& bar, const ToolbarResource& toolbar, const ActionForCommand& actionFor)
{
    bar.setIconSize(toolbar.buttonSize);
    // The picture index advances for every non-separator button, so the strip stays aligned with
    // the ids: for buttons {10, 0, 11}, id 10 gets picture 0 and id 11 gets picture 1.
    int image = 0;
    for (int id : toolbar.buttons) {
        if (id == 0) {
            bar.addSeparator();
            continue;
        }
        // The picture is taken before the action lookup, so an id without an action still uses up
        // its picture.
        const QPixmap picture = toolbar.image(image++);
        QAction* a = actionFor(id);
        if (!a)
            continue;
        // A null picture leaves the action's existing icon in place.
        if (!picture.isNull())
            a->setIcon(QIcon(picture));
        bar.addAction(a);
    }
}

void applyAccelerators(const std::vector<AcceleratorEntry>& keys, const ActionForCommand& actionFor)
{
    for (const AcceleratorEntry& k : keys) {
        QAction* a = actionFor(k.command);
        if (!a)
            continue;
        QList<QKeySequence> shortcuts = a->shortcuts();
        // Keys already present are not added twice, and earlier shortcuts stay, so several
        // accelerators can map to one command.
        if (!shortcuts.contains(k.key))
            shortcuts << k.key;
        a->setShortcuts(shortcuts);
    }
}
