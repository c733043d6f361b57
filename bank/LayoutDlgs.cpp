/*
 * Implements the insert class dialog and the margin and gap dialog of the question editor. The
 * insert class is kept in the settings as data1, data2, data3 and data40 to data47, read by
 * readInsertClassSetting and written all together by storeInsertClassSetting inside one
 * transaction. CEditorDlg starts from the stored class, switches between the Flash class and that
 * class, lets the replaceable classChoice pick another, and on OK stores the choice first and
 * updates the document only when storing worked. CRazdSettingsDlg edits the document's marginX and
 * stepY, showing stepY negated, and re-lays out the items at once on each button.
 */
#include "bank/LayoutDlgs.h"

#include "bank/DocQuest.h"
#include "bank/QuestObject.h"
#include "bank/ViewQuest.h"
#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/ResultCode.h"
#include "data/SettingsStore.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <utility>
#include <vector>

namespace {

constexpr int kFlashSwitch = 1170;
constexpr int kClassText = 1003;
constexpr int kChoose = 1015;
constexpr int kChoiceTitle = 2303;
constexpr int kTextNothingStored = 2601;
constexpr int kRichTextName = 2309;
constexpr int kPictureName = 2310;

constexpr int kLeftSpin = 1111;
constexpr int kTopSpin = 1112;
constexpr int kSetLeft = 1115;
constexpr int kSetTop = 1114;

// A class as a person reads it, its program id beside for whoever knows the ids.
QString classChoiceText(const ObjectClassInfo& c)
{
    // Rich text and picture classes get the language text with the program id in parentheses;
    // other kinds show the id alone.
    const int name = c.kind == ObjectKind::RichText ? kRichTextName : c.kind == ObjectKind::Picture ? kPictureName : 0;
    const QString id = toQString(c.programId);
    return name ? QStringLiteral("%1 (%2)").arg(loadLangString(name), id) : id;
}

// Our kinds a new item may take: every known class but the Flash control, one entry per program id.
int defaultClassChoice(QWidget* parent, ClassId& chosen)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(loadLangString(kChoiceTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    // ids runs parallel to the list rows, so a row number indexes the chosen class.
    std::vector<ClassId> ids;
    for (const ObjectClassInfo& c : objectClasses()) {
        if (c.kind == ObjectKind::Flash || c.programId.empty())
            continue;
        bool seen = false;
        for (const ClassId& id : ids)
            seen = seen || programIdOf(id) == c.programId;
        if (seen)
            continue;
        ids.push_back(c.id);
        list->addItem(classChoiceText(c));
        if (c.id == chosen)
            list->setCurrentRow(list->count() - 1);
    }
    // With no match the first row is preselected; an empty list keeps row -1, which is then
    // treated as a cancel.
    if (list->currentRow() < 0)
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(loadLangString(563));
    buttons->button(QDialogButtonBox::Cancel)->setText(loadLangString(562));
    // The dialog ends with IDOK and IDCANCEL, the codes runModal's result is compared with.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] { dialog.done(IDOK); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&] { dialog.done(IDCANCEL); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&] { dialog.done(IDOK); });
    layout->addWidget(buttons);
    modal::setIdentity(dialog, QStringLiteral("class"), dialog.windowTitle());
    if (modal::runModal(dialog) != IDOK || list->currentRow() < 0)
        return IDCANCEL;
    chosen = ids[std::size_t(list->currentRow())];
    return IDOK;
}

}  // namespace

ClassId readInsertClassSetting()
{
    std::array<std::uint8_t, 8> tail{};
    // Each part is masked to its width, so a stored -1 reads back as the all-ones pattern of that
    // part.
    for (int i = 0; i < 8; ++i)
        tail[std::size_t(i)] = std::uint8_t(getKeyInt("data4" + std::to_string(i)) & 0xFF);
    return makeClassId(std::uint32_t(getKeyInt("data1")), std::uint16_t(getKeyInt("data2") & 0xFFFF),
                       std::uint16_t(getKeyInt("data3") & 0xFFFF), tail);
}

int storeInsertClassSetting(const ClassId& id)
{
    // the class id keeps its parts least significant byte first
    const std::uint32_t data1 = id[0] | std::uint32_t(id[1]) << 8 | std::uint32_t(id[2]) << 16 | std::uint32_t(id[3]) << 24;
    std::vector<std::pair<int, std::string>> writes = {
        {static_cast<std::int32_t>(data1), "data1"}, {id[4] | int(id[5]) << 8, "data2"}, {id[6] | int(id[7]) << 8, "data3"}};
    for (int i = 0; i < 8; ++i)
        writes.emplace_back(id[std::size_t(8 + i)], "data4" + std::to_string(i));
    // all the parts or none: half a class id names another class
    return checkedCall([&] {
        CDbTransaction transaction;
        for (const auto& w : writes)
            if (const int rc = setKeyInt(w.first, w.second); rc != RC_OK)
                return rc;
        transaction.commit();
        return int(RC_OK);
    });
}

ClassId insertClassOrFallback(const ClassId& id)
{
    // A class without a program id counts as unknown; the Flash class is handled by the dialog's
    // switch instead.
    if (programIdOf(id).empty() || id == flashClassId())
        return CViewQuest::fallbackInsertClass();
    return id;
}

std::function<int(QWidget*, ClassId&)>& CEditorDlg::classChoice()
{
    // Shared by every dialog; a caller may replace it, and the default comes back when it is set
    // empty.
    static std::function<int(QWidget*, ClassId&)> choice;
    if (!choice)  // an emptied choice is ours again
        choice = defaultClassChoice;
    return choice;
}

CEditorDlg::CEditorDlg(CDocQuest& doc, QWidget* parent) : CDialogBase(250, parent), m_doc(doc)
{
    flashSwitch = doc.insertFlash;
    // Read even in Flash mode, so turning the switch off brings back the stored class.
    chosenClass = readInsertClassSetting();
    if (flashSwitch) {
        programId = toQString(programIdOf(flashClassId()));
    } else {
        chosenClass = insertClassOrFallback(chosenClass);
        programId = toQString(programIdOf(chosenClass));
    }
}

bool CEditorDlg::OnInitDialog()
{
    if (QWidget* b = control(kChoose))
        b->setEnabled(!m_doc.insertFlash);
    if (auto* b = control<QCheckBox>(kFlashSwitch)) {
        b->setChecked(flashSwitch);
        connect(b, &QCheckBox::clicked, this, [this](bool on) { switchFlash(on); });
    }
    if (auto* b = control<QAbstractButton>(kChoose))
        connect(b, &QAbstractButton::clicked, this, [this] { chooseClass(); });
    showText();
    return true;
}

void CEditorDlg::showText()
{
    if (auto* e = control<QLineEdit>(kClassText))
        e->setText(programId.left(255));
}

void CEditorDlg::switchFlash(bool on)
{
    flashSwitch = on;
    if (QWidget* b = control(kChoose))
        b->setEnabled(!on);
    if (on) {
        const std::string id = programIdOf(flashClassId());
        // If the Flash class has no program id the previous text stays.
        if (!id.empty())
            programId = toQString(id);
    } else {
        // Turning Flash off reverts an unknown or Flash class to the fallback before showing it.
        chosenClass = insertClassOrFallback(chosenClass);
        programId = toQString(programIdOf(chosenClass));
    }
    showText();
}

void CEditorDlg::chooseClass()
{
    ClassId chosen = chosenClass;
    // The choice works on a copy, so a cancel leaves chosenClass untouched.
    if (classChoice()(this, chosen) != IDOK)
        return;
    chosenClass = chosen;
    const std::string id = programIdOf(chosenClass);
    if (!id.empty())
        programId = toQString(id);
    showText();
}

void CEditorDlg::OnOK()
{
    if (auto* b = control<QCheckBox>(kFlashSwitch))
        flashSwitch = b->isChecked();
    const int rc = checkedCall([&] {
        CDbTransaction transaction;
        // The flag and, when Flash is off, the class are written in one transaction; in Flash mode
        // the stored class stays as it was.
        int r = setKeyInt(flashSwitch ? 1 : 0, "nInsertFlashObject");
        if (r == RC_OK && !flashSwitch)
            r = storeInsertClassSetting(chosenClass);
        if (r != RC_OK)
            return r;
        transaction.commit();
        return int(RC_OK);
    });
    if (rc != RC_OK) {
        // the dialog stays with the choice shown, and the document keeps its class
        langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);
        return;
    }
    // The document changes only after the settings were committed.
    m_doc.insertClsid = flashSwitch ? flashClassId() : chosenClass;
    m_doc.insertFlash = flashSwitch;
    done(IDOK);
}

// ---- 227 ----------------------------------------------------------------------------------------

CRazdSettingsDlg::CRazdSettingsDlg(CViewQuest* view, QWidget* parent)
    : CDialogBase(227, parent), m_view(view)
{
    if (CDocQuest* doc = view ? view->document() : nullptr) {
        // top shows the gap as a positive number: stepY -20 gives top 20.
        top = -doc->stepY;
        left = doc->marginX;
    }
}

bool CRazdSettingsDlg::OnInitDialog()
{
    for (int id : {kLeftSpin, kTopSpin})
        if (auto* s = control<QSpinBox>(id))
            s->setRange(0, 100);
    if (auto* s = control<QSpinBox>(kLeftSpin))
        s->setValue(left);
    if (auto* s = control<QSpinBox>(kTopSpin))
        s->setValue(top);
    if (auto* b = control<QAbstractButton>(kSetLeft))
        connect(b, &QAbstractButton::clicked, this, [this] { setLeft(); });
    if (auto* b = control<QAbstractButton>(kSetTop))
        connect(b, &QAbstractButton::clicked, this, [this] { setTop(); });
    return true;
}

CDocQuest* CRazdSettingsDlg::prepare()
{
    if (!m_view || !m_view->document())
        return nullptr;
    // Both buttons go through this before changing the document.
    m_view->lastShownItem = nullptr;  // the next drawing refreshes the items' players
    m_view->setFormPaneFlag(false);
    return m_view->document();
}

void CRazdSettingsDlg::setLeft()
{
    CDocQuest* doc = prepare();
    if (!doc)
        return;
    // The document is marked modified even when the margin is unchanged, and the items are placed
    // again in every case.
    doc->SetModifiedFlag();
    if (auto* s = control<QSpinBox>(kLeftSpin))
        left = s->value();
    if (left != doc->marginX)
        doc->marginX = left;
    doc->setItemsLeft();
    doc->updateAllViewsNow();
}

void CRazdSettingsDlg::setTop()
{
    CDocQuest* doc = prepare();
    if (!doc)
        return;
    if (auto* s = control<QSpinBox>(kTopSpin))
        top = s->value();
    // Unlike the margin, the modified flag is set only when the gap really changes; the layout
    // runs either way.
    if (-top != doc->stepY) {
        doc->stepY = -top;
        doc->SetModifiedFlag();
    }
    doc->layoutAllQuestions();
    doc->updateAllViewsNow();
}
