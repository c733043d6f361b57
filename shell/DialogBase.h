#pragma once

// Base of our dialogs: builds the dialog from its layout (the template number's .ui of the
// language library, our control classes created by class name), finds controls by id (the widget
// c<id>), and runs modally through the modal seam. c1 is OK and c2 Cancel; Esc and the close
// button cancel. The result is IDOK, IDCANCEL or what a dialog ends with.

#include "platform/qt/EntryCheck.h"
#include "platform/qt/MessageBoxIds.h"

#include <QDialog>

#include <utility>
#include <vector>

class CDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit CDialogBase(int templateId, QWidget* parent = nullptr);
    ~CDialogBase() override;

    int templateId() const { return m_templateId; }
    // False when the template is missing or could not be built (the dialog is then empty).
    bool isLoaded() const { return m_loaded; }

    QWidget* control(int id) const;
    template <class T>
    T* control(int id) const
    {
        return qobject_cast<T*>(control(id));
    }

    // Runs OnInitDialog once (DoModal does it; a test can call it and then use the controls).
    bool initDialog();
    int DoModal();

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { done(IDOK); }
    virtual void OnCancel() { done(IDCANCEL); }

    void accept() override { pressOk(); }
    // A window that would open beyond the screen's available area opens inside it.
    void setVisible(bool visible) override;
    void reject() override { OnCancel(); }

    // Control id (a line edit) stops at rule's width and is checked when OK is pressed, before
    // OnOK: a text that cannot be stored as typed is refused with a message, the dialog stays open.
    void guardEntry(int id, EntryRule rule);

private:
    void pressOk();

    std::vector<std::pair<int, EntryRule>> m_entries;
    int m_templateId;
    bool m_loaded = false;
    bool m_initialised = false;
};
