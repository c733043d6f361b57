/*
 * Edits a speciality's short and full names for one tree item, and writes them into the shared
 * record map only when both are filled and neither collides with another speciality. OnInitDialog
 * puts the public shortName and fullName into fields 1004 and 1005 under their length limits. OnOK
 * checks in a fixed order: both names empty, names unchanged (closed as IDCANCEL), full name
 * already in the tree, full name empty, short name empty, short name held by another record. Only
 * after all of these pass does it change the record and the public fields. Names are compared
 * case-insensitively in CP1251.
 */
#include "bank/PropertSpec.h"

#include "bank/TreeCtrlSpec.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// Ids of the texts OnOK shows; the last two constants are the ids of the dialog's short-name and
// full-name edits.
constexpr int kTextNeedNames = 179;
constexpr int kTextFullNameTaken = 169;
constexpr int kTextNeedFullName = 333;
constexpr int kTextShortNameTaken = 334;
constexpr int kTextNeedShortName = 148;
constexpr int kShortNameField = 1004;
constexpr int kFullNameField = 1005;

}  // namespace

CPropertSpec::CPropertSpec(std::map<QTreeWidgetItem*, CSpecRec>& records, QTreeWidgetItem* item,
                           CTreeCtrlSpec* parentTree)
    : CDialogBase(specialityTemplate(kTemplate), parentTree), m_parentTree(parentTree), m_records(records), m_item(item)
{
}

bool CPropertSpec::OnInitDialog()
{
    setSpecialityEditText(*this, kShortNameField, shortName, kMaxShortName);
    setSpecialityEditText(*this, kFullNameField, fullName, kMaxFullName);
    guardEntry(kShortNameField, {kMaxShortName, true});
    guardEntry(kFullNameField, {kMaxFullName, true});
    return true;
}

void CPropertSpec::OnOK()
{
    const QString s = specialityEditText(*this, kShortNameField);
    const QString f = specialityEditText(*this, kFullNameField);
    // Only the case where both names are empty puts the focus back on the short-name field.
    if (s.isEmpty() && f.isEmpty()) {
        messageBox(kTextNeedNames, MB_OK);
        if (auto* edit = control<QLineEdit>(kShortNameField))
            edit->setFocus();
        return;
    }
    // Unchanged names close with IDCANCEL, so no record is touched.
    if (s == shortName && f == fullName) {
        done(IDCANCEL);
        return;
    }
    const std::string s1251 = fromQString(s);
    const std::string f1251 = fromQString(f);
    // The tree lookup is skipped when the new full name differs from the old one only in case, so
    // recasing a speciality's own name is not refused; without a parent tree the lookup is skipped
    // entirely.
    if (!cp1251EqualNoCase(f1251, fromQString(fullName)) && m_parentTree && m_parentTree->isNameExists(f)) {
        messageBox(kTextFullNameTaken, MB_OK);
        if (auto* edit = control<QLineEdit>(kFullNameField)) {
            edit->setFocus();
            edit->selectAll();
        }
        return;
    }
    if (f.isEmpty()) {
        langMessageBox(kTextNeedFullName, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (s.isEmpty()) {
        messageBox(kTextNeedShortName, MB_OK | MB_ICONINFORMATION);
        return;
    }
    bool taken = false;
    {
        WaitCursor wait;
        // The scan skips the edited item's own record. For example, if another record holds
        // "Mech", then "mech" typed here counts as taken.
        taken = std::any_of(m_records.begin(), m_records.end(), [&](const auto& entry) {
            return entry.first != m_item && cp1251EqualNoCase(entry.second.speciality, s1251);
        });
    }
    if (taken) {
        langMessageBox(kTextShortNameTaken, MB_OK);
        return;
    }
    auto r = m_records.find(m_item);
    // If the item has no record in the map, the dialog stays open and says nothing.
    if (r == m_records.end())
        return;
    r->second.speciality = s1251;
    r->second.spec_fullname = f1251;
    shortName = s;
    fullName = f;
    done(IDOK);
}
