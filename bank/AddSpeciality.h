#pragma once

// The names and the sections of the speciality the instructor has open (template 150). No
// speciality stays open after it.

#include "bank/SpecialityCommon.h"
#include "data/Records.h"
#include "shell/DialogBase.h"

#include <QString>

#include <vector>

class CTreeCtrlListQuest;
namespace mfcx {
class ComboBox;
}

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
