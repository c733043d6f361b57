/*
 * Fills the about box: label 1297 gets kProgramVersion and label 1303 the stored "db_version"
 * setting, each only when found.
 */
#include "shell/AboutDlg.h"

#include "data/SettingsStore.h"

#include <QLabel>

CAboutDlg::CAboutDlg(QWidget* parent) : CDialogBase(100, parent) {}

bool CAboutDlg::OnInitDialog()
{
    if (auto* version = control<QLabel>(1297))
        version->setText(QLatin1String(kProgramVersion));
    if (auto* database = control<QLabel>(1303))
        database->setText(QString::number(getKeyInt("db_version")));
    return true;
}
