/*
 * Declares the dialog for a speciality's two names. The caller fills shortName and fullName before
 * showing it and reads them back after IDOK. The dialog itself writes the accepted names into the
 * map entry of its item, so the referenced map must outlive the dialog.
 */
#pragma once

// A speciality's two names (template 107), for the speciality tree's add and edit commands.

#include "bank/SpecialityCommon.h"
#include "data/Records.h"
#include "shell/DialogBase.h"

#include <QString>

#include <map>

class CTreeCtrlSpec;
class QTreeWidgetItem;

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
