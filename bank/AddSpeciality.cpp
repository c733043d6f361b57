/*
 * Edits the open speciality's short and full names and which sections belong to it. OnInitDialog
 * reads the open speciality and fills the copy combo with the leaf specialities, kept in
 * specialities in the same order as the combo. It then fills the section tree with that
 * speciality's checks. The combo and the two check buttons then change the tree's checks. OnOK
 * checks the names and handles a short name that matches another leaf by asking whether to save
 * into it. It then writes the record and the checked sections, and retries the sections after a
 * conflict only when the user agrees. The destructor closes any open speciality.
 */
#include "bank/AddSpeciality.h"

#include "bank/PropertSpec.h"
#include "bank/TreeCtrlBase.h"
#include "data/Instructor.h"
#include "data/ResultCode.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/ComboBox.h"
#include "shell/LangLibrary.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int kTextShortNameTaken = 334;
constexpr int kTextNamesEmpty = 362;
constexpr int kTextSaveIntoSpeciality = 363;
constexpr int kTextSectionsChangedElsewhere = 2923;
constexpr int kTree = 1161;
constexpr int kShortNameField = 1004;
constexpr int kFullNameField = 1005;
constexpr int kCopyCombo = 1011;
constexpr int kCheckAll = 1015;
constexpr int kUncheckAll = 1195;

}  // namespace

CAddSpeciality::CAddSpeciality(QWidget* parent) : CDialogBase(specialityTemplate(kTemplate), parent)
{
    // Each control can be missing from the template; every later use checks its pointer first.
    m_sectionTree = control<CTreeCtrlListQuest>(kTree);
    m_copyCombo = control<mfcx::ComboBox>(kCopyCombo);
    if (m_copyCombo)
        connect(m_copyCombo, qOverload<int>(&QComboBox::activated), this, &CAddSpeciality::copySectionsOf);
    if (auto* all = control<QAbstractButton>(kCheckAll))
        connect(all, &QAbstractButton::clicked, this, [this] { checkAll(2); });
    if (auto* none = control<QAbstractButton>(kUncheckAll))
        connect(none, &QAbstractButton::clicked, this, [this] { checkAll(0); });
}

CAddSpeciality::~CAddSpeciality()
{
    // no speciality stays open after the dialog
    CInstructor::getInstance().openSpeciality(-1);
}

bool CAddSpeciality::OnInitDialog()
{
    {
        WaitCursor wait;
        CInstructor::getInstance().getSpecialityInfo(speciality);
        shortName = toQString(speciality.speciality);
        fullName = toQString(speciality.spec_fullname);
        specialities.clear();
        loadLeafSpecialities(true, specialities);
        if (m_copyCombo) {
            // The blocker keeps the fill and the reset to no choice from emitting the combo's
            // signals.
            const QSignalBlocker block(m_copyCombo);
            for (const CSpecRec& r : specialities)
                m_copyCombo->addItem(toQString(r.speciality), 1, toQString(r.speciality));
            // No speciality shows as chosen until the user picks one, so nothing is copied on
            // opening.
            m_copyCombo->setCurrentIndex(-1);
        }
        if (m_sectionTree) {
            m_sectionTree->checkBoxes = true;
            m_sectionTree->mode = 2;
            m_sectionTree->initImageLists();
            std::vector<CRazdelRec> sections;
            loadSectionList(kSectionListAll, sections);
            m_sectionTree->fillFromSections(sections);
            // The tree starts with the sections of the speciality being edited.
            m_sectionTree->applyCheckedSections(static_cast<int>(speciality.kod));
            m_sectionTree->refreshTree();
        }
    }
    setSpecialityEditText(*this, kShortNameField, shortName, CPropertSpec::kMaxShortName);
    setSpecialityEditText(*this, kFullNameField, fullName, CPropertSpec::kMaxFullName);
    guardEntry(kShortNameField, {CPropertSpec::kMaxShortName, true});
    guardEntry(kFullNameField, {CPropertSpec::kMaxFullName, true});
    return true;
}

void CAddSpeciality::checkAll(int state)
{
    // An empty tree has nothing to check.
    if (!m_sectionTree || !m_sectionTree->firstTopLevelItem())
        return;
    m_sectionTree->setSubtreeChecked(m_sectionTree->firstTopLevelItem(), state);
    m_sectionTree->refreshTree();
    m_sectionTree->checksChanged = true;
}

void CAddSpeciality::copySectionsOf(int index)
{
    // An index out of range, including -1 for no choice, changes nothing.
    if (!m_sectionTree || index < 0 || index >= static_cast<int>(specialities.size()))
        return;
    WaitCursor wait;
    m_sectionTree->applyCheckedSections(static_cast<int>(specialities[index].kod));
    // the open speciality's tickets still guard the unchecks
    m_sectionTree->setSpecialityId(static_cast<int>(speciality.kod));
    m_sectionTree->refreshTree();
    m_sectionTree->viewport()->update();
    m_sectionTree->checksChanged = true;
}

void CAddSpeciality::OnOK()
{
    shortName = specialityEditText(*this, kShortNameField);
    fullName = specialityEditText(*this, kFullNameField);
    // Both names are required; the dialog stays open after the warning.
    if (shortName.isEmpty() || fullName.isEmpty()) {
        langMessageBox(kTextNamesEmpty, MB_ICONWARNING);
        return;
    }
    CSpecRec rec = speciality;
    rec.speciality = fromQString(shortName);
    rec.spec_fullname = fromQString(fullName);

    // a folder's short name cannot go to a leaf
    std::vector<CSpecRec> all;
    int read;
    {
        WaitCursor wait;
        // This list also holds the records that are not leaves. A record is treated as a leaf when
        // its kod is among specialities.
        read = loadLeafSpecialities(false, all);
    }
    if (read != 0) {
        langMessageBox(kTextSpecNotSaved, MB_OK | MB_ICONERROR);
        return;
    }
    for (const CSpecRec& r : all) {
        const bool isLeaf = std::any_of(specialities.begin(), specialities.end(),
                                        [&](const CSpecRec& l) { return l.kod == r.kod; });
        // For example, a folder whose short name differs from the typed one only in letter case
        // (compared in cp1251) blocks the save. Only the edited record itself is exempt.
        if (!isLeaf && r.kod != rec.kod && cp1251EqualNoCase(r.speciality, rec.speciality)) {
            langMessageBox(kTextShortNameTaken, MB_OK);
            return;
        }
    }
    // the boxes go without the wait cursor: it shows only while the database works
    bool lastAnswerNo = false;
    // Each other leaf with the same short name is asked about. A Yes opens that leaf and retargets
    // rec to its kod and parent. Each answer replaces lastAnswerNo, so only the last answer
    // decides whether saving goes on.
    for (const CSpecRec& leaf : specialities) {
        // the speciality being edited keeps its own name unasked: the question is about another
        if (leaf.kod == speciality.kod || !cp1251EqualNoCase(leaf.speciality, rec.speciality))
            continue;
        lastAnswerNo = langMessageBox(kTextSaveIntoSpeciality, MB_YESNO | MB_ICONQUESTION) != IDYES;
        if (lastAnswerNo)
            continue;
        int opened;
        {
            WaitCursor wait;
            opened = CInstructor::getInstance().openSpeciality(static_cast<int>(leaf.kod));
        }
        if (opened != 0) {
            langMessageBox(kTextSpecNotSaved, MB_OK | MB_ICONERROR);
            return;
        }
        rec.kod = leaf.kod;
        rec.parent_id = leaf.parent_id;
    }
    // The dialog stays open, and nothing is written.
    if (lastAnswerNo)
        return;
    bool saved;
    int sections = 0;
    {
        WaitCursor wait;
        // the parent as stored: the open speciality's record does not carry it
        CSpecRec stored;
        // findSpecialityByKod returns 0 when found. A record that is not found counts as not
        // saved.
        saved = findSpecialityByKod(static_cast<int>(rec.kod), stored) == 0;
        if (saved) {
            rec.parent_id = stored.parent_id;
            saved = CInstructor::getInstance().saveSpeciality(rec) == 0;
            // Sections are written only after the record itself was saved.
            if (saved && m_sectionTree)
                sections = m_sectionTree->saveCheckedSections(static_cast<int>(rec.kod));
        }
    }
    // The forced write is repeated for as long as it still reports RC_NOT_ALLOWED and the user
    // keeps answering Yes.
    while (saved && sections == RC_NOT_ALLOWED) {
        // another workstation changed the list since this window read it: replaced only when
        // asked, and only as it was when asked (a change while the box was open asks again)
        if (messageBox(formatLangText(loadLangString(kTextSectionsChangedElsewhere), toQString(rec.speciality)),
                       MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        WaitCursor wait;
        sections = m_sectionTree->saveCheckedSections(static_cast<int>(rec.kod), true);
    }
    // Any other nonzero result of the section write counts as a failure.
    saved = saved && sections == 0;
    if (!saved) {
        langMessageBox(kTextSpecNotSaved, MB_OK | MB_ICONERROR);
        return;
    }
    // After IDOK, speciality holds the record as written, including a kod taken over from another
    // leaf.
    speciality = rec;
    done(IDOK);
}
