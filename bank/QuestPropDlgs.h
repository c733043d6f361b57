#pragma once

// The question editor's property dialogs: the question's number and answer key (155), its
// attributes per speciality (396), and which questions to copy from another node (389).

#include "data/QuestAttributes.h"
#include "data/Records.h"
#include "shell/DialogBase.h"

#include <string>
#include <vector>

class QComboBox;

// ---- answer keys (Qt-free) ------------------------------------------------------------------------
// A key lists distinct variant numbers 1..variantCount joined by '+' or by ',' (never both, never
// two separators in a row). The empty key is valid here; the dialog's OK refuses a key without a
// number when the question has variants.
bool isAnswerKeyValid(const std::string& key, int variantCount);

// What typing may leave in a key: '+', ',' and the digits 1..variantCount (1..9 at most). removed
// counts the characters dropped.
std::string filterAnswerKey(const std::string& key, int variantCount, int& removed);

// ---- 155 ----------------------------------------------------------------------------------------
class CAboutQuest : public CDialogBase {
    Q_OBJECT
public:
    explicit CAboutQuest(QWidget* parent = nullptr);

    // In and out, as decimal texts and the key.
    QString questNumber;
    QString variantCount;
    QString key;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void readFields();
    void filterKey();
    void noteKeyShown();
    void noteKeyPlace();
    void restoreKeyShown();

    // The key as the field showed it before the edit being filtered, with its caret and selection.
    QString m_keyShown;
    int m_keyCursor = 0;
    int m_keySelectionStart = -1;
    int m_keySelectionLength = 0;
};

// ---- 389 ----------------------------------------------------------------------------------------
class CQuestFromSectionSlctDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CQuestFromSectionSlctDlg(QWidget* parent = nullptr);

    long sourceSectionId = 0;
    int firstQuestion = 0;  // 0..255
    int lastQuestion = 0;   // 0..255

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

// ---- 396 ----------------------------------------------------------------------------------------
// What the attributes dialog keeps between openings, for the whole process.
struct CriticalComplexityMemory {
    std::string specialityName;  // 1251; empty: the first speciality
    bool allQuestions = false;   // 1006
    bool allSpecialities = false;  // 1009
    int complexityIndex = 0;     // 0..2 for complexity 1..3
    int criticalIndex = 0;       // 0 not critical, 1 critical
    void reset() { *this = CriticalComplexityMemory(); }
};
CriticalComplexityMemory& criticalComplexityMemory();

class CCriticalComplexityDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CCriticalComplexityDlg(QWidget* parent = nullptr);

    int sectionId = 0;
    int questNum = 0;
    int questCount = 0;

    unsigned specialityCode() const { return m_code; }
    // Stores the shown choice; false (after its box) when a store failed.
    bool apply();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QComboBox* combo() const;
    void selectSpeciality(const std::string& name);
    void readControls();
    void showControls();

    std::vector<CSpecRec> m_specialities;
    unsigned m_code = 0;
};
