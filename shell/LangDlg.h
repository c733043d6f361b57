#pragma once

// The interface language choice (template 377): the libraries of the language folder by their
// languages' names; after OK the selected library's language id is the choice.

#include "shell/DialogBase.h"

#include <QString>

#include <functional>

class QComboBox;

class CLangDlg : public CDialogBase {
    Q_OBJECT
public:
    // folder: the language folder; empty for the program's own.
    explicit CLangDlg(QWidget* parent = nullptr, const QString& folder = QString());

    // The choice: the path and language id of the selected entry; empty and 0 when none is selected.
    const QString& selectedPath() const { return m_selectedPath; }
    int selectedLanguageId() const { return m_selectedId; }

    // Called on OK with the chosen id (not 0); 0 closes the dialog, anything else keeps it open.
    std::function<int(int)> store;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void applySelection();

    QString m_folder;
    QString m_selectedPath;
    int m_selectedId = 0;
};

// The interface language command: runs the dialog; on OK with a language chosen that differs from
// the stored one, stores it (a refused store is said and keeps the dialog open), and when it also differs from the running program's language says
// (text 340) that it takes effect at the next start. folder as for CLangDlg.
void chooseInterfaceLanguage(const QString& folder = QString());
