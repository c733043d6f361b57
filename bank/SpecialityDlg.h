#pragma once

// The specialities dialog (template 149): the speciality tree, the selected speciality's short
// name, and opening a speciality for editing. Opened by the frame, modal, without a parent.

#include "bank/SpecialityCommon.h"
#include "shell/DialogBase.h"

class CTreeCtrlSpec;

class CSpecialityDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 149;
    explicit CSpecialityDlg(QWidget* parent = nullptr);

    CTreeCtrlSpec* tree() const { return m_tree; }
    void updateOkButton();
    // Opens the selected speciality: a folder's names, a leaf's names and sections.
    void openSelected();
    // A command of the tree's menu or of the accelerators.
    Q_INVOKABLE bool runCommand(int id);

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSelectionChanged();
    CTreeCtrlSpec* m_tree = nullptr;
};
