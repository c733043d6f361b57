#pragma once

// The about box (template 100): the program's version (1297) and the database's (1303).

#include "shell/DialogBase.h"

inline constexpr char kProgramVersion[] = "5.4 build 38";

class CAboutDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
