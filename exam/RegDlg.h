#pragma once

// The student sign-in list (template 130): the student picks himself; OK opens his session through
// the session facade and takes his lock, so no other workstation signs him in meanwhile. Rows of
// students locked elsewhere are drawn apart. A stored personnel number that is not valid is asked
// for first (TNumDlg, template 600). CInnConfirmDlg (template 592) is a confirmation whose texts its
// caller sets.

#include "shell/DialogBase.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CUserCtrl;

class CRegDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CRegDlg(QWidget* parent = nullptr);
    ~CRegDlg() override;

    // The wait between two tries of opening the session (milliseconds); tests count instead.
    using Pause = std::function<void(int ms)>;
    static void setPauseForTests(Pause pause);

    CUserCtrl* studentList() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Fills the list ordered by the student sort key.
    void fill(unsigned sortKey);
    void onColumnClick(int column);
    void onTypeAhead(const QString& text);
    void onAddStudent();
    void enableControls(bool enable);
    void sizeColumns();
    void showEvent(QShowEvent* event) override;

    std::vector<std::pair<std::string, int>> m_typeAhead;  // lower-cased surname (1251), row
    bool m_sortDescending = false;
    bool m_enableReg = false;
};

class TNumDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit TNumDlg(QWidget* parent = nullptr);

    // The accepted number after OK (1251).
    std::string number;
    // When set, OK stores the number as this student's and stays open when the store is refused.
    int pupilId = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

class CInnConfirmDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CInnConfirmDlg(QWidget* parent = nullptr);

    // Empty texts leave the layout's own.
    QString message;
    QString okCaption;
    QString cancelCaption;

protected:
    bool OnInitDialog() override;
};
