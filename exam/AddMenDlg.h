#pragma once

// The student dialog (template 165): adds a student to the register or edits one. OK means the
// student was stored; a write the database refuses keeps the dialog open with what was entered.
// Adding refuses a student already registered under the same full name with the same birth date,
// or with the same speciality (text 307). The personnel number is checked only when it was changed.

#include "data/Records.h"
#include "shell/DialogBase.h"

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QToolButton;

// A date typed as people type one: "dd.mm.yyyy" whole, with or without the dots, or digits into
// any of its three parts (Tab, the arrows or a click choose the part; a part takes what is typed
// into it whole, a full part moves on, a dot after it is no second move). Pasted text is taken
// whole. The text is never turned into another date: what is no date stays as typed, in red, and
// date() is invalid for it.
class CBirthDateEdit : public QLineEdit {
public:
    explicit CBirthDateEdit(QWidget* parent = nullptr);

    QDate date() const;
    void setDate(const QDate& date);
    // The part the next digit goes to: 0 the day, 1 the month, 2 the year.
    int part() const { return m_part; }
    // Shows the parts as typed (after the text the field showed while it held no date).
    void showParts();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void takeEdited(const QString& text);
    void choosePart(int part);
    void typeDigit(QChar digit);
    void step(int by);
    void pasteText(const QString& text);
    void markValidity();

    QString m_parts[3];     // day, month, year as typed
    int m_part = 0;
    bool m_fresh = true;    // the next digit starts the part anew
    bool m_moved = false;   // the last digit filled its part and moved on: a separator now adds nothing
    bool m_loose = false;   // the text is not three parts (pasted): edited as plain text until it is
};

// A birth date that may be left out: a check box (unchecked: no date) beside a date field.
class CBirthDatePicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString noDateText READ noDateText WRITE setNoDateText)
public:
    explicit CBirthDatePicker(QWidget* parent = nullptr);

    bool hasDate() const;
    void setHasDate(bool has);
    QDate date() const;
    void setDate(const QDate& date);

    QString noDateText() const { return m_noDateText; }
    void setNoDateText(const QString& text);

    QCheckBox* checkBox() const { return m_check; }
    CBirthDateEdit* dateEdit() const { return m_edit; }

    // Makes layouts that name "CBirthDatePicker" create one.
    static void registerClass();

signals:
    // The date or whether there is one changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void showCalendar();

    QCheckBox* m_check;
    CBirthDateEdit* m_edit;
    QToolButton* m_calendar;
    QString m_noDateText;
};

class CAddMenDlg : public CDialogBase {
    Q_OBJECT
public:
    // groupName: the group preselected when adding (its shown name; empty: the unnamed group).
    CAddMenDlg(bool addMode, const QString& groupName, QWidget* parent = nullptr);
    ~CAddMenDlg() override;

    // Add mode: the speciality to preselect (set before running); after OK the chosen one's kod.
    int specialityId = 0;
    // Edit mode: the student to edit (set before running); after OK in add mode the new one's id.
    int studentId = 0;
    const bool editMode;
    // After OK, as shown: the group, the education, the speciality's short name, and the names.
    QString groupName;
    bool sex = false;
    QString education;
    QString specialityName;
    QString surnameText, nameText, patronymicText, numberText;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // The groups offered (those without subgroups) as they are now, each with its id; the one
    // with selectId chosen, else none.
    void fillGroups(int selectId);

    std::vector<CSpecRec> m_specialities;
    CUserRec m_stored;  // edit mode: the student as loaded
    int m_initialRoadIndex = -1;
    int m_initialEducation = -1;
    QString m_initialNumberText;
    bool m_initialHasDate = false;  // the birth date as shown on opening
    QDate m_initialDate;
};
