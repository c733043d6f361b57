#pragma once

// The instructor's log-in: one password field (1003, password echo). OK checks the text through
// the session facade; a wrong one empties the field and says so (text 332), the dialog stays open.

#include "shell/DialogBase.h"

#include <QString>

class CPasswordDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CPasswordDlg(QWidget* parent = nullptr);
    ~CPasswordDlg() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
