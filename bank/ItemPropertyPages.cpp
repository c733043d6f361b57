/*
 * Builds the two pages of the item properties sheet and hooks the sheet into the question view.
 * The activation page maps its four radio buttons to activation values through kActivations,
 * checking the one for the item's value and reading the checked one back on apply. The placement
 * page shows three spin values taken from the settings and, on each of its buttons, moves the
 * current question's items in the document at once, refreshes the views and stores the value used.
 * runItemPropertiesSheet copies the item's activation in before the sheet runs and back out only
 * on OK.
 */
#include "bank/ItemPropertyPages.h"

#include "bank/DocQuest.h"
#include "bank/QuestClientItem.h"
#include "bank/ViewQuest.h"
#include "data/ResultCode.h"
#include "data/SettingsStore.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

constexpr int kSheetTitle = 492;
constexpr int kTextNothingStored = 2601;

// radio -> activation
constexpr struct {
    int id;
    // Each radio id appears once, and the first entry is also the default when nothing matches.
    int activation;
} kActivations[] = {{1106, 0}, {1104, 1}, {1021, 2}, {1105, 3}};

constexpr int kLeftSpin = 1111;
constexpr int kTopSpin = 1112;
constexpr int kRowSpin = 1113;
constexpr int kSetLeft = 1115;
constexpr int kSetRow = 1116;
constexpr int kSetTop = 1114;

}  // namespace

CObjPage1Dlg::CObjPage1Dlg(QWidget* parent) : CSettingsPage(242, parent)
{
    // Any click on a radio marks the page modified, so the sheet asks it to apply.
    for (const auto& a : kActivations)
        if (auto* b = control<QAbstractButton>(a.id))
            connect(b, &QAbstractButton::clicked, this, [this] { setModified(true); });
}

void CObjPage1Dlg::onInitialise()
{
    // An activation not in the table checks the radio for activation 0.
    int id = 1106;
    for (const auto& a : kActivations)
        if (a.activation == activation)
            id = a.id;
    if (auto* b = control<QRadioButton>(id))
        b->setChecked(true);
}

bool CObjPage1Dlg::apply()
{
    // With no radio checked the activation keeps its previous value.
    for (const auto& a : kActivations)
        if (auto* b = control<QRadioButton>(a.id); b && b->isChecked())
            activation = a.activation;
    return true;
}

CObjPage2Dlg::CObjPage2Dlg(CViewQuest* view, int questNum, QWidget* parent)
    : CSettingsPage(243, parent), m_view(view), m_questNum(questNum)
{
    // The button id is captured so place() can tell which action was asked for.
    for (int id : {kSetLeft, kSetRow, kSetTop})
        if (auto* b = control<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, [this, id] { place(id); });
}

void CObjPage2Dlg::onInitialise()
{
    const struct {
        int id;
        const char* key;
    } spins[] = {{kLeftSpin, "n_leftpos"}, {kRowSpin, "n_leftotvpos"}, {kTopSpin, "n_toppos"}};
    for (const auto& s : spins)
        if (auto* spin = control<QSpinBox>(s.id)) {
            // Stored values outside 0 to 100 are clamped by the spin box when shown.
            spin->setRange(0, 100);
            spin->setValue(getKeyInt(s.key));
        }
}

void CObjPage2Dlg::place(int button)
{
    CDocQuest* doc = m_view ? m_view->document() : nullptr;
    if (!doc)
        return;
    // A spin box missing from the template reads as 0.
    const auto value = [this](int id) {
        auto* spin = control<QSpinBox>(id);
        return spin ? spin->value() : 0;
    };
    // The document changes at once when a button is pressed, not when the sheet is closed.
    m_view->lastShownItem = nullptr;  // the next drawing refreshes the items' players
    m_view->setFormPaneFlag(false);
    doc->SetModifiedFlag();
    int stored = RC_OK;
    switch (button) {
    case kSetLeft:
        doc->setQuestionItemsLeft(m_questNum, value(kLeftSpin));
        doc->updateAllViewsNow();
        stored = setKeyInt(value(kLeftSpin), "n_leftpos");
        break;
    case kSetRow:
        // This button uses the row and top spins together, and only the row value is stored
        // afterwards.
        doc->mergeItemsFrom(m_questNum, value(kRowSpin), value(kTopSpin));
        doc->updateAllViewsNow();
        stored = setKeyInt(value(kRowSpin), "n_leftotvpos");
        break;
    case kSetTop:
        doc->layoutQuestionBack(m_questNum, value(kTopSpin));
        doc->updateAllViewsNow();
        stored = setKeyInt(value(kTopSpin), "n_toppos");
        break;
    default: break;
    }
    // the items are placed; only the value offered next time is lost, and the page keeps it
    if (stored != RC_OK)
        langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);
}

// Placement is the first page; only the activation page's value goes back into the item.
bool runItemPropertiesSheet(CViewQuest& view, CQuestClientItem& item)
{
    VEZPropertySheet sheet(loadLangString(kSheetTitle));
    auto* placement = new CObjPage2Dlg(&view, item.questNum);
    auto* activation = new CObjPage1Dlg;
    activation->activation = item.activation;
    sheet.addPage(placement);
    sheet.addPage(activation);
    if (sheet.DoModal() != IDOK)
        return false;
    // Copied back only on OK; a cancelled sheet leaves the item as it was.
    item.activation = activation->activation;
    return true;
}

void installItemPropertiesSheet()
{
    // Replaces whatever properties hook the view held before.
    CViewQuest::propertiesHook() = runItemPropertiesSheet;
}
