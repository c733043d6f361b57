#pragma once

// The interface language choice (template 377): the libraries of the language folder by their
// languages' names; after OK the selected library's language id is the choice.

#include "shell/DialogBase.h"

#include <QString>

class QComboBox;

class CLangDlg : public CDialogBase {
    Q_OBJECT
public:
    // folder: the language folder; empty for the program's own.
    explicit CLangDlg(QWidget* parent = nullptr, const QString& folder = QString());

    // The choice: the path and language id of the selected entry; empty and 0 when none is selected.
    const QString& selectedPath() const { return m_selectedPath; }
    int selectedLanguageId() const { return m_selectedId; }

protected:
    bool OnInitDialog() override;

private:
    void applySelection();

    QString m_folder;
    QString m_selectedPath;
    int m_selectedId = 0;
};

// The interface language command: runs the dialog; on OK with a language chosen that differs from
// the stored one, stores it, and when it also differs from the running program's language says
// (text 340) that it takes effect at the next start. folder as for CLangDlg.
void chooseInterfaceLanguage(const QString& folder = QString());
