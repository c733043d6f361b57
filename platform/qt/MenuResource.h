#pragma once

// Menus, accelerator tables and toolbars of the libraries, read from their JSON form:
//   menu:        {"items": [{"text": "&File", "items": [{"id": 57601, "text": "&Open...\tCtrl+O"},
//                                                         {"separator": true}]}]}
//   accelerator: {"keys": [{"key": "Ctrl+F", "command": 32910}]}
//   toolbar:     {"buttonSize": [34, 34], "buttons": [32771, 0, 32772]}   (0: a separator) with a
//                picture strip of the same number holding one image per button, left to right.

#include <QKeySequence>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

struct MenuEntry {
    int command = 0;  // 0 for a popup or a separator
    QString text;
    bool separator = false;
    std::vector<MenuEntry> items;  // a popup's entries
};

// Null when the menu is missing or not a menu.
std::optional<std::vector<MenuEntry>> parseMenu(const QByteArray& json);
std::optional<std::vector<MenuEntry>> loadMenuResource(int number);
// Adds the entries to a QMenu or QMenuBar: commands become actions named "c<id>" with the id as
// their data, popups become submenus.
void fillMenu(QWidget* menuOrBar, const std::vector<MenuEntry>& entries);

struct AcceleratorEntry {
    QKeySequence key;
    int command = 0;
};

// Keys that do not read as a key sequence are left out.
std::vector<AcceleratorEntry> parseAccelerators(const QByteArray& json);
std::vector<AcceleratorEntry> loadAcceleratorResource(int number);

struct ToolbarResource {
    QSize buttonSize;
    std::vector<int> buttons;  // command ids, 0 for a separator
    QPixmap strip;
    // The picture of the n-th button that is no separator; null when there is none.
    QPixmap image(int index) const;
};

std::optional<ToolbarResource> loadToolbarResource(int number);
