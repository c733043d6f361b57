#pragma once

// The instructor's settings: a sheet of five pages (automatic mark, sign-in and tickets,
// attestation feedback, instructor password, limits), each a layout of the language library by
// template number. A page reads its settings when it is first shown and writes them when applied;
// a page never shown writes nothing.
//
// Every page can be turned to whatever another page holds. OK and Apply first validate every page
// shown so far, each turned to while it is checked; a refusal stores nothing and keeps the sheet
// open on that page. Then they apply those pages in order; a page that refuses becomes the active
// one and the sheet stays open. The password changes only on its own page:
// when it holds a pending change while another page shows, OK and Apply turn to it first.

#include <QDialog>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QAbstractButton;
class QTabWidget;

class CSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit CSettingsPage(int templateId, QWidget* parent = nullptr);

    int templateId() const { return m_templateId; }
    bool isLoaded() const { return m_loaded; }
    QWidget* control(int id) const;
    template <class T>
    T* control(int id) const
    {
        return qobject_cast<T*>(control(id));
    }

    // Reads the settings and shows them, the first time only.
    void initialise();
    bool isInitialised() const { return m_initialised; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified = true);

    // Reads the controls with their range checks; false after the message when a value is out of
    // range (the control gets the focus).
    virtual bool validate() { return true; }
    // Writes the page's settings; false refuses (nothing of this page written).
    virtual bool apply() { return true; }
    // OK or Apply on a shown page left as it was stored: nothing is checked or written.
    virtual void keepAsStored() {}
    // Whether OK or Apply on another page must turn to this page first.
    virtual bool needsOwnPage() const { return false; }

signals:
    void modifiedChanged(bool modified);

protected:
    virtual void onInitialise() {}
    // The framework's range message: text 921 with the limits; false.
    bool rangeRefused(QWidget* control, int low, int high);

private:
    int m_templateId;
    bool m_loaded = false;
    bool m_initialised = false;
    bool m_modified = false;
};

// 391: thresholds of the automatic mark and its switch.
class CSetPage4 : public CSettingsPage {
    Q_OBJECT
public:
    explicit CSetPage4(QWidget* parent = nullptr);
    bool validate() override;
    bool apply() override;

    int bound2 = 50;
    int bound3 = 70;
    int bound4 = 90;
    int autoMark = 0;

    // A slider moved: the three positions kept in order (bound4 >= 3 > bound3 > bound2 >= 1).
    void onSliderMoved();

protected:
    void onInitialise() override;

private:
    void show3();
};

// 233: sign-in and ticket options.
class CSetPage1 : public CSettingsPage {
    Q_OBJECT
public:
    explicit CSetPage1(QWidget* parent = nullptr);
    bool apply() override;

protected:
    void onInitialise() override;
};

// 379: feedback in attestations.
class CSetPage3 : public CSettingsPage {
    Q_OBJECT
public:
    explicit CSetPage3(QWidget* parent = nullptr);
    bool apply() override;

protected:
    void onInitialise() override;
};

// 234: the instructor password.
class CSetPage2 : public CSettingsPage {
    Q_OBJECT
public:
    explicit CSetPage2(QWidget* parent = nullptr);
    // The OK step: changes the password when all three fields are filled, the page is on show
    // and was edited. False when the change was refused (message 344) or failed.
    bool apply() override;
    bool needsOwnPage() const override;

    std::string oldPassword, newPassword, confirmation;

private:
    void readControls();
    bool changePassword();
    bool m_edited = false;
};

// 602: control tests and attestation limits.
class SetPage5 : public CSettingsPage {
    Q_OBJECT
public:
    explicit SetPage5(QWidget* parent = nullptr);
    bool validate() override;
    bool apply() override;
    void keepAsStored() override;

    int controlMode = 0;
    int attestLimit = 0;
    int disableAnswerCode = 0;
    int attempts = 0;

protected:
    void onInitialise() override;
};

class VEZPropertySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kApplyButton = 12321;

    explicit VEZPropertySheet(const QString& title, QWidget* parent = nullptr);
    // Takes the page.
    void addPage(CSettingsPage* page);
    // The five pages in their order.
    void addStandardPages();

    int pageCount() const;
    CSettingsPage* page(int index) const;
    CSettingsPage* activePage() const;
    // Turns to a page; false for an index without a page.
    bool setActivePage(int index);
    QAbstractButton* button(int id) const;

    // Initialises the first page (DoModal does it; tests call it before show()).
    void initDialog();
    int DoModal();

    // The Apply button; false when a page refused.
    bool onApply();
    void onOK();

protected:
    // Esc and the close button: Cancel
    void reject() override;

private:
    bool applyAll();
    int indexOf(const CSettingsPage* page) const;

    QTabWidget* m_tabs = nullptr;
    std::vector<CSettingsPage*> m_pages;
    int m_current = 0;
    bool m_switching = false;
};

// Runs the settings sheet with text 3211 as its title; its result.
int runSettingsSheet();
