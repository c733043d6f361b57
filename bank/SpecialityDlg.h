#pragma once

// The speciality dialogs: the speciality tree (149), a speciality's two names (107), and the names
// and sections of the speciality the instructor has open (150).

#include "data/Records.h"
#include "shell/DialogBase.h"

#include <QString>

#include <map>
#include <vector>

class CTreeCtrlSpec;
class CTreeCtrlListQuest;
class QTreeWidgetItem;
namespace mfcx {
class ComboBox;
}

// Texts of the speciality dialogs that the language library adds.
inline constexpr int kTextSpecNotSaved = 2401;    // a speciality (row or sections) could not be saved
inline constexpr int kTextSpecTreeNotSaved = 2402; // the tree's changes could not be saved
inline constexpr int kTextSpecNotOpened = 2403;   // the speciality could not be opened

class CSpecialityDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 149;
    explicit CSpecialityDlg(QWidget* parent = nullptr);

    CTreeCtrlSpec* tree() const { return m_tree; }
    void updateOkButton();
    // Opens the selected speciality: a folder's names, a leaf's names and sections.
    void openSelected();
    // A command of the tree's menu or of the accelerators.
    Q_INVOKABLE bool runCommand(int id);

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSelectionChanged();
    CTreeCtrlSpec* m_tree = nullptr;
};

class CPropertSpec : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 107;
    static constexpr int kMaxShortName = 50;
    static constexpr int kMaxFullName = 80;
    CPropertSpec(std::map<QTreeWidgetItem*, CSpecRec>& records, QTreeWidgetItem* item, CTreeCtrlSpec* parentTree);

    QString shortName;
    QString fullName;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CTreeCtrlSpec* m_parentTree;
    std::map<QTreeWidgetItem*, CSpecRec>& m_records;
    QTreeWidgetItem* m_item;
};

class CAddSpeciality : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 150;
    explicit CAddSpeciality(QWidget* parent = nullptr);
    ~CAddSpeciality() override;

    QString shortName;
    QString fullName;
    // The open speciality; after OK, the one written.
    CSpecRec speciality;
    std::vector<CSpecRec> specialities;

    CTreeCtrlListQuest* sectionTree() const { return m_sectionTree; }
    mfcx::ComboBox* copyCombo() const { return m_copyCombo; }
    // Checks the sections of specialities[index] (the user's choice in the combo).
    void copySectionsOf(int index);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void checkAll(int state);
    CTreeCtrlListQuest* m_sectionTree = nullptr;
    mfcx::ComboBox* m_copyCombo = nullptr;
};

void registerSpecialityControls();
