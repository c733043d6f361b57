#pragma once

// The student dialog (template 165): adds a student to the register or edits one. OK means the
// student was stored; a write the database refuses keeps the dialog open with what was entered.
// Adding refuses a student already registered under the same full name with the same birth date,
// or with the same speciality (text 307). The personnel number is checked only when it was changed.

#include "data/Records.h"
#include "shell/DialogBase.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QDateEdit;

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
    QDateEdit* dateEdit() const { return m_edit; }

    // Makes layouts that name "CBirthDatePicker" create one.
    static void registerClass();

signals:
    // The date or whether there is one changed.
    void changed();

private:
    void update();

    QCheckBox* m_check;
    QDateEdit* m_edit;
    QString m_noDateText;
    QDate m_keptDate;  // the date shown before it was switched off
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
