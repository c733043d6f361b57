#include "bank/SpecialityDlg.h"

#include "bank/SpecTree.h"
#include "bank/TreeCtrlBase.h"
#include "bank/TreeTexts.h"
#include "data/Instructor.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/ComboBox.h"
#include "shell/LangLibrary.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int kTextNeedNames = 179;
constexpr int kTextFullNameTaken = 169;
constexpr int kTextNeedFullName = 333;
constexpr int kTextShortNameTaken = 334;
constexpr int kTextNeedShortName = 148;
constexpr int kTextNamesEmpty = 362;
constexpr int kTextSaveIntoSpeciality = 363;
constexpr int kTextSaveTree = 373;

constexpr int kTree = 1161;
constexpr int kShortNameField = 1004;
constexpr int kFullNameField = 1005;
constexpr int kCopyCombo = 1011;
constexpr int kOpenButton = 1015;
constexpr int kFindButton = 1016;
constexpr int kShortNameShown = 1189;
constexpr int kUncheckAll = 1195;
constexpr int kCloseCommand = 32768;

// Shown for as long as the scope lasts, on every way out of it.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

int withControls(int templateId)
{
    registerSpecialityControls();
    return templateId;
}

QString editText(const CDialogBase& dialog, int id)
{
    auto* edit = dialog.control<QLineEdit>(id);
    return edit ? edit->text() : QString();
}

void setEditText(const CDialogBase& dialog, int id, const QString& text, int maxLength)
{
    if (auto* edit = dialog.control<QLineEdit>(id)) {
        edit->setMaxLength(maxLength);
        edit->setText(text);
    }
}

}  // namespace

void registerSpecialityControls()
{
    registerTreeControls();
    registerSpecTreeControl();
}

// ---- the speciality tree dialog ----------------------------------------------------------------

CSpecialityDlg::CSpecialityDlg(QWidget* parent) : CDialogBase(withControls(kTemplate), parent)
{
    m_tree = control<CTreeCtrlSpec>(kTree);
    for (const AcceleratorEntry& key : loadAcceleratorResource(kTreeAccelerators)) {
        if (key.command != treecmd::FindKey && key.command != kCloseCommand)
            continue;
        auto* action = new QAction(this);
        action->setShortcut(key.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = key.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        addAction(action);
    }
    if (auto* open = control<QAbstractButton>(kOpenButton))
        connect(open, &QAbstractButton::clicked, this, &CSpecialityDlg::openSelected);
    if (auto* find = control<QAbstractButton>(kFindButton))
        connect(find, &QAbstractButton::clicked, this, [this] {
            runCommand(treecmd::FindKey);
            if (m_tree)
                m_tree->setFocus();
        });
    if (m_tree) {
        connect(m_tree, &QTreeWidget::currentItemChanged, this, &CSpecialityDlg::onSelectionChanged);
        connect(m_tree, &CTreeCtrlSpec::openRequested, this, &CSpecialityDlg::openSelected);
        connect(m_tree, &CTreeCtrlSpec::specialityAdded, this, &CSpecialityDlg::updateOkButton);
        m_tree->installEventFilter(this);
    }
    if (auto* shown = control<QLineEdit>(kShortNameShown))
        shown->setReadOnly(true);
}

bool CSpecialityDlg::OnInitDialog()
{
    if (!m_tree)
        return true;
    m_tree->init();
    if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) {
        m_tree->setCurrentItem(first);
        first->setExpanded(true);
    }
    onSelectionChanged();
    m_tree->setFocus();
    return true;
}

void CSpecialityDlg::onSelectionChanged()
{
    if (!m_tree)
        return;
    m_tree->onSelChanged();
    if (auto* shown = control<QLineEdit>(kShortNameShown))
        shown->setText(m_tree->currentName);
    updateOkButton();
}

bool CSpecialityDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::FocusIn && m_tree->currentItem()) {
        if (auto* shown = control<QLineEdit>(kShortNameShown)) {
            shown->setText(m_tree->currentName);
            shown->setEnabled(true);
        }
    }
    return CDialogBase::eventFilter(watched, event);
}

void CSpecialityDlg::updateOkButton()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    if (auto* open = control<QAbstractButton>(kOpenButton))
        open->setEnabled(item && !m_tree->currentName.isEmpty() && item->childCount() == 0);
}

void CSpecialityDlg::openSelected()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item)
        return;
    const int opened = CInstructor::getInstance().openSpeciality(m_tree->getSpecialityId(item));
    if (item->childCount() > 0) {
        m_tree->OnEditItem();
    } else if (opened != 0) {
        langMessageBox(kTextSpecNotOpened, MB_OK | MB_ICONERROR);
    } else {
        m_tree->editSpeciality();
    }
    if (auto* shown = control<QLineEdit>(kShortNameShown))
        shown->setText(m_tree->currentName);
    updateOkButton();
    m_tree->setFocus();
}

bool CSpecialityDlg::runCommand(int id)
{
    if (id == kCloseCommand) {
        done(IDOK);
        return true;
    }
    if (!m_tree)
        return false;
    if (id == treecmd::FindKey || id == treecmd::Find) {
        m_tree->OnFind();
        return true;
    }
    const bool ran = m_tree->runCommand(id);
    onSelectionChanged();
    return ran;
}

void CSpecialityDlg::done(int result)
{
    // asked however the dialog ends; a failed save keeps it open
    if (m_tree && m_tree->modified) {
        if (langMessageBox(kTextSaveTree, MB_YESNO | MB_ICONQUESTION) == IDYES && m_tree->OnSave() != 0)
            return;
        m_tree->modified = false;
    }
    CDialogBase::done(result);
}

// ---- a speciality's names ----------------------------------------------------------------------

CPropertSpec::CPropertSpec(std::map<QTreeWidgetItem*, CSpecRec>& records, QTreeWidgetItem* item,
                           CTreeCtrlSpec* parentTree)
    : CDialogBase(withControls(kTemplate), parentTree), m_parentTree(parentTree), m_records(records), m_item(item)
{
}

bool CPropertSpec::OnInitDialog()
{
    setEditText(*this, kShortNameField, shortName, kMaxShortName);
    setEditText(*this, kFullNameField, fullName, kMaxFullName);
    return true;
}

void CPropertSpec::OnOK()
{
    const QString s = editText(*this, kShortNameField);
    const QString f = editText(*this, kFullNameField);
    if (s.isEmpty() && f.isEmpty()) {
        messageBox(kTextNeedNames, MB_OK);
        if (auto* edit = control<QLineEdit>(kShortNameField))
            edit->setFocus();
        return;
    }
    if (s == shortName && f == fullName) {
        done(IDCANCEL);
        return;
    }
    const std::string s1251 = fromQString(s);
    const std::string f1251 = fromQString(f);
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
        taken = std::any_of(m_records.begin(), m_records.end(), [&](const auto& entry) {
            return entry.first != m_item && cp1251EqualNoCase(entry.second.speciality, s1251);
        });
    }
    if (taken) {
        langMessageBox(kTextShortNameTaken, MB_OK);
        return;
    }
    auto r = m_records.find(m_item);
    if (r == m_records.end())
        return;
    r->second.speciality = s1251;
    r->second.spec_fullname = f1251;
    shortName = s;
    fullName = f;
    done(IDOK);
}

// ---- the open speciality's names and sections --------------------------------------------------

CAddSpeciality::CAddSpeciality(QWidget* parent) : CDialogBase(withControls(kTemplate), parent)
{
    m_sectionTree = control<CTreeCtrlListQuest>(kTree);
    m_copyCombo = control<mfcx::ComboBox>(kCopyCombo);
    if (m_copyCombo)
        connect(m_copyCombo, qOverload<int>(&QComboBox::activated), this, &CAddSpeciality::copySectionsOf);
    if (auto* all = control<QAbstractButton>(kOpenButton))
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
            const QSignalBlocker block(m_copyCombo);
            for (const CSpecRec& r : specialities)
                m_copyCombo->addItem(toQString(r.speciality), 1, toQString(r.speciality));
            m_copyCombo->setCurrentIndex(-1);
        }
        if (m_sectionTree) {
            m_sectionTree->checkBoxes = true;
            m_sectionTree->mode = 2;
            m_sectionTree->initImageLists();
            std::vector<CRazdelRec> sections;
            loadSectionList(kSectionListAll, sections);
            m_sectionTree->fillFromSections(sections);
            m_sectionTree->applyCheckedSections(static_cast<int>(speciality.kod));
            m_sectionTree->refreshTree();
        }
    }
    setEditText(*this, kShortNameField, shortName, CPropertSpec::kMaxShortName);
    setEditText(*this, kFullNameField, fullName, CPropertSpec::kMaxFullName);
    return true;
}

void CAddSpeciality::checkAll(int state)
{
    if (!m_sectionTree || !m_sectionTree->firstTopLevelItem())
        return;
    m_sectionTree->setSubtreeChecked(m_sectionTree->firstTopLevelItem(), state);
    m_sectionTree->refreshTree();
    m_sectionTree->checksChanged = true;
}

void CAddSpeciality::copySectionsOf(int index)
{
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
    shortName = editText(*this, kShortNameField);
    fullName = editText(*this, kFullNameField);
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
        read = loadLeafSpecialities(false, all);
    }
    if (read != 0) {
        langMessageBox(kTextSpecNotSaved, MB_OK | MB_ICONERROR);
        return;
    }
    for (const CSpecRec& r : all) {
        const bool isLeaf = std::any_of(specialities.begin(), specialities.end(),
                                        [&](const CSpecRec& l) { return l.kod == r.kod; });
        if (!isLeaf && r.kod != rec.kod && cp1251EqualNoCase(r.speciality, rec.speciality)) {
            langMessageBox(kTextShortNameTaken, MB_OK);
            return;
        }
    }
    // the boxes go without the wait cursor: it shows only while the database works
    bool lastAnswerNo = false;
    for (const CSpecRec& leaf : specialities) {
        if (!cp1251EqualNoCase(leaf.speciality, rec.speciality))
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
    if (lastAnswerNo)
        return;
    bool saved;
    {
        WaitCursor wait;
        // the parent as stored: the open speciality's record does not carry it
        CSpecRec stored;
        saved = findSpecialityByKod(static_cast<int>(rec.kod), stored) == 0;
        if (saved) {
            rec.parent_id = stored.parent_id;
            saved = CInstructor::getInstance().saveSpeciality(rec) == 0 &&
                    (!m_sectionTree || m_sectionTree->saveCheckedSections(static_cast<int>(rec.kod)) == 0);
        }
    }
    if (!saved) {
        langMessageBox(kTextSpecNotSaved, MB_OK | MB_ICONERROR);
        return;
    }
    speciality = rec;
    done(IDOK);
}
