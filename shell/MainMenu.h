#pragma once

// The main frame's menu, toolbar and accelerators over the resources' parsed forms, with one
// action per command shared by all three, found by its id.

#include "platform/qt/MenuResource.h"

#include <QList>

#include <functional>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;
class QToolBar;

// The action of a command id; null to leave the command out.
using ActionForCommand = std::function<QAction*(int id)>;

// Adds the menu's popups to the bar; a command entry gives its action the entry's text (an
// accelerator hint after a tab is dropped: the action shows its own shortcuts).
void buildMenuBar(QMenuBar& bar, const std::vector<MenuEntry>& menu, const ActionForCommand& actionFor);
// The menu's bar entries as actions to put on a bar: popups become menus owned by owner (they stay
// when a bar is cleared), a command at the top level is its own action.
QList<QAction*> buildMenuActions(QWidget& owner, const std::vector<MenuEntry>& menu, const ActionForCommand& actionFor);
// Adds the toolbar's buttons; each takes the next picture of the strip as its action's icon.
void fillToolBar(QToolBar& bar, const ToolbarResource& toolbar, const ActionForCommand& actionFor);
// Adds each key to its command's shortcuts.
void applyAccelerators(const std::vector<AcceleratorEntry>& keys, const ActionForCommand& actionFor);
