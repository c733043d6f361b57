#pragma once

// The tree item dialog (134): a node's name and kind (section or question node, maybe a
// situation) or, in the study tree, its attached file. The name is checked against the tree.

#include "shell/DialogBase.h"

#include <QString>

class CTreeBase;

// What a mode (0..3) does to the kind controls; a pure table.
struct TreeItemModeControls {
    int kind = -1;              // the kind chosen by the mode, -1: as it is
    bool kindEnabled = true;    // both radios
    bool situationEnabled = true;
    bool situationChecked = false;  // the mode checks the switch
    bool questionFlag = false;
    bool emptyFile = false;     // the file text is emptied
};
// kind: the kind chosen at creation (mode 0 enables the situation switch for a question node only).
TreeItemModeControls treeItemModeControls(int mode, bool inUse, int kind);

class CAddTreeItemDlg : public CDialogBase {
    Q_OBJECT
public:
    CAddTreeItemDlg(CTreeBase* tree, int mode, bool fileMode, QWidget* parent = nullptr);

    // Set by the caller; read back after IDOK.
    bool questionFlag = false;
    QString folder;
    QString name;
    QString file;
    bool fileSwitch = false;
    bool situation = false;
    int kind = 0;
    bool inUse = false;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void chooseKind(int newKind);
    void switchFile(bool on);
    void browse();

    CTreeBase* m_tree;
    int m_mode;
    bool m_fileMode;
    QString m_givenName;
};

// Installs the dialog as the trees' item dialog entry.
void installTreeItemDialog();
