#pragma once

// Our find dialog: modeless, built in code with the find dialog's control ids (edit 1152, whole
// word 1040, match case 1041, direction group 1072 with up 1056 and down 1057, Find Next c1,
// Cancel c2, label 0xFFFF) and given the language's texts by localizeStandardDialog. It tells its
// owner of each find-next request and of its closing, and deletes itself when closed: by its
// Cancel, or with the window it searches when that one is hidden or closed.

#include <QDialog>
#include <QFlags>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CFindDialog : public QDialog {
    Q_OBJECT
public:
    enum Option {
        NoOption = 0,
        DisableDirection = 1,  // up and down cannot be changed
        DisableWholeWord = 2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit CFindDialog(QWidget* owner, const QString& findWhat = QString(), bool searchDown = true,
                         Options options = NoOption);

    QString findString() const;
    bool matchCase() const;
    bool matchWholeWord() const;
    bool searchDown() const;

signals:
    // Find Next was pressed (or Enter with a text to find).
    void findNext();
    // The dialog is closing (Cancel, Esc or its close button); it is deleted afterwards.
    void closing();

protected:
    // Closes with its owner's window (hidden or closed, not minimised).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Closed while it had the keyboard: gives it back to the window it searches.
    void setVisible(bool visible) override;

private:
    QLineEdit* m_edit;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findNext;
    QWidget* m_ownerWindow = nullptr;
    bool m_closing = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CFindDialog::Options)
