#pragma once

// The one entry through which the trees open the tree item dialog (a node's name and kind, or a
// study item's file). The dialog's window installs the entry; until then, and in tests that do
// not install one, the dialog answers Cancel.

#include <QString>

#include <functional>

class CTreeBase;

struct TreeItemDialogRequest {
    CTreeBase* tree = nullptr;  // whose names must stay unique; its childMode is already set
    // 0 a new node (or a leaf without questions), 1 a node with children, 2 a leaf holding
    // questions, 3 a leaf holding questions marked as a situation
    int mode = 0;
    bool fileMode = false;  // the study tree: file controls instead of the kind controls
    bool inUse = false;     // the node has an id, a file or questions: its kind stays
    QString name;           // the present name when editing
    QString file;
    QString folder;         // where the file chooser opens
    bool situation = false;
};

struct TreeItemDialogResult {
    bool accepted = false;  // OK with a valid name
    QString name;
    QString file;
    bool questionNode = false;  // the question-node choice
    bool fileSwitch = false;    // a file is attached
    bool situation = false;
    int kind = 0;  // 0 section, 1 question node
};

using TreeItemDialogEntry = std::function<TreeItemDialogResult(const TreeItemDialogRequest&)>;

// Installs the dialog (an empty entry puts the Cancel answer back).
void setTreeItemDialogEntry(TreeItemDialogEntry entry);
TreeItemDialogResult runTreeItemDialog(const TreeItemDialogRequest& request);
