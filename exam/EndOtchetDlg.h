#pragma once

// The report of a student's session at its end (template 213): the student, his learning runs and
// one block per finished test run, in two columns, printable. OK ends the session: the parent
// dialogs are forgotten and the student's lock released (the caller closes the session). Any other
// close keeps session and lock.

#include "shell/DialogBase.h"

class CListCtrl;

class CEndOtchetDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CEndOtchetDlg(QWidget* parent = nullptr);
    ~CEndOtchetDlg() override;

    CListCtrl* reportList() const;
    // Prints the report through the shared printer (button 1098).
    void print();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;

private:
    void sizeColumns();
};
