/*
 * Drives the ticket editor's form, loaded from a dialog layout: a checkable section tree, radios
 * that pick how each checked section's questions are chosen, and the name, time and kind fields.
 * Tree checks, radio clicks and box edits all end in storeSelector. It clears the ancestors'
 * selectors, writes the item's selector into the tree's record file and recounts the total. Random
 * sets live in m_randomSets keyed by tree item handle, so every reload or drop must key them again
 * by section id. refresh reads the open ticket from the CInstructor singleton and loads the tree;
 * saveBilet checks the input, lets planTicketSave decide, and writes through the same singleton.
 */
#include "bank/AddBltFormView.h"

#include "bank/DocQuest.h"
#include "bank/QuestClientItem.h"
#include "bank/TicketEditModel.h"
#include "bank/TreeCtrlBase.h"
#include "bank/ViewQuest.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "data/ResultCode.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "shell/ComboBox.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/SharedControls.h"
#include "shell/TextEntry.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>

namespace {

// Shared by every instance. refresh and onKindRadio write it, so the form refreshed or toggled
// last decides what controlTicketMode reports.
bool g_controlTicketMode = false;

// Changes the check with signals blocked, so state set by code does not re-enter the click
// handlers. Null is ignored because any control may be missing from the layout.
void setOn(QAbstractButton* b, bool on)
{
    if (!b)
        return;
    const QSignalBlocker block(b);
    b->setChecked(on);
}

// Like setOn for line edits: it does nothing on null, and no change signal fires from the update
// made by code.
void setText(QLineEdit* e, const QString& text)
{
    if (!e)
        return;
    const QSignalBlocker block(e);
    e->setText(text);
}

// A control ticket's stored name begins with the control prefix: the name leaves it room.
EntryRule ticketNameRule()
{
    // Example: a 60-character column and a prefix that loads as 8 characters cap the typed name at
    // 52.
    return {kNameColumn.maxChars - static_cast<int>(loadDefaultName(CAddBltFormView::kTextControlPrefix).size()), true};
}

}  // namespace

bool CAddBltFormView::controlTicketMode()
{
    return g_controlTicketMode;
}

CAddBltFormView::CAddBltFormView(QWidget* parent) : QWidget(parent)
{
    // The control kinds are registered before the layout loads. A missing template leaves the form
    // empty, and every lookup below then yields null.
    registerTreeControls();
    registerSharedControls();
    if (const auto ui = resourceSearch().data(ResourceKind::Dialog, kTemplate))
        loadLayoutInto(*this, *ui);
    // A lookup may yield null (absent control or another class), which is why every later use is
    // guarded.
    m_tree = qobject_cast<CTreeCtrlBase*>(control(kTree));
    m_name = qobject_cast<QLineEdit*>(control(kName));
    // The limit applies while typing; saveBilet checks the same rule again before storing.
    limitEntry(m_name, ticketNameRule());
    m_time = qobject_cast<QLineEdit*>(control(kTime));
    m_timeSpin = qobject_cast<QSpinBox*>(control(kTimeSpin));
    m_total = qobject_cast<QLineEdit*>(control(kTotal));
    m_normal = qobject_cast<QRadioButton*>(control(kNormal));
    m_controlRadio = qobject_cast<QRadioButton*>(control(kControl));
    m_mixed = qobject_cast<QRadioButton*>(control(kMixed));
    m_all = qobject_cast<QRadioButton*>(control(kAll));
    m_count = qobject_cast<QRadioButton*>(control(kCount));
    m_list = qobject_cast<QRadioButton*>(control(kList));
    m_countBox = qobject_cast<QLineEdit*>(control(kCountBox));
    m_countSpin = qobject_cast<QSpinBox*>(control(kCountSpin));
    m_listBox = qobject_cast<QLineEdit*>(control(kListBox));
    m_largest = qobject_cast<QLabel*>(control(kLargest));
    m_largestNote = qobject_cast<QLabel*>(control(kLargestNote));
    m_shownSection = qobject_cast<QLabel*>(control(kShownSection));
    m_questions = qobject_cast<mfcx::ComboBox*>(control(kQuestions));
    m_show = qobject_cast<QAbstractButton*>(control(kShow));

    // The radios are exclusive by our rules, not Qt's: each group is unchecked by hand.
    for (QRadioButton* r : {m_normal, m_controlRadio, m_mixed, m_all, m_count, m_list})
        if (r)
            r->setAutoExclusive(false);
    // The count spin mirrors its value into the count box and then runs the typing handler, so
    // both inputs store a selector the same way. setUpCount replaces the 1–1000 range per section.
    if (m_countSpin) {
        m_countSpin->setRange(1, 1000);
        connect(m_countSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
            setText(m_countBox, QString::number(v));
            // The box's own text is passed when the box exists, so the handler parses what is
            // shown.
            onCountEdited(m_countBox ? m_countBox->text() : QString::number(v));
        });
    }
    if (m_timeSpin) {
        // The time spin runs from 0 to 60 and starts at 0. Each step writes the number into the
        // time box and checks it against the stored limit.
        m_timeSpin->setRange(0, 60);
        m_timeSpin->setValue(0);
        connect(m_timeSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
            setText(m_time, QString::number(v));
            onTimeEdited();
        });
    }
    if (m_total)
        m_total->setReadOnly(true);
    if (m_tree) {
        m_tree->checkBoxes = true;
        m_tree->setMenuFlag(false);
        connect(m_tree, &CTreeCtrlBase::checkToggled, this, &CAddBltFormView::onCheckToggled);
        // A change made at another workstation rereads the tree but keeps the selections; a drop
        // only keys the random sets again.
        connect(m_tree, &CTreeCtrlBase::changedElsewhere, this, &CAddBltFormView::readTreeAgain);
        connect(m_tree, &CTreeCtrlBase::subtreeDropped, this, &CAddBltFormView::onSubtreeDropped);
        connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { onCurrentChanged(); });
    }
    // Name edits always mark the ticket modified; time edits do so only when they differ from the
    // stored limit.
    if (m_name)
        connect(m_name, &QLineEdit::textEdited, this, [this] { markModified(); });
    if (m_time)
        connect(m_time, &QLineEdit::textEdited, this, [this] { onTimeEdited(); });
    if (m_countBox)
        connect(m_countBox, &QLineEdit::textEdited, this, &CAddBltFormView::onCountEdited);
    if (m_listBox) {
        m_listBox->setMaxLength(kListBoxLimit);
        connect(m_listBox, &QLineEdit::textEdited, this, &CAddBltFormView::onListEdited);
    }
    if (m_mixed)
        connect(m_mixed, &QAbstractButton::clicked, this, [this] { onSelectorRadio(kMixed); });
    if (m_all)
        connect(m_all, &QAbstractButton::clicked, this, [this] { onSelectorRadio(kAll); });
    if (m_count)
        connect(m_count, &QAbstractButton::clicked, this, [this] { onCountRadio(); });
    if (m_list)
        connect(m_list, &QAbstractButton::clicked, this, [this] { onListRadio(); });
    if (m_normal)
        connect(m_normal, &QAbstractButton::clicked, this, [this] { onKindRadio(false); });
    if (m_controlRadio)
        connect(m_controlRadio, &QAbstractButton::clicked, this, [this] { onKindRadio(true); });
    if (m_show)
        connect(m_show, &QAbstractButton::clicked, this, [this] { showSectionQuestions(); });
    if (m_questions)
        connect(m_questions, qOverload<int>(&QComboBox::activated), this, &CAddBltFormView::onQuestionChosen);
    // Both buttons only forward fixed command numbers to whatever frame set frameCommand; with
    // none set they do nothing.
    if (auto* b = qobject_cast<QAbstractButton*>(control(kConfirm)))
        connect(b, &QAbstractButton::clicked, this, [this] { if (frameCommand) frameCommand(32918); });
    if (auto* b = qobject_cast<QAbstractButton*>(control(kCancel)))
        connect(b, &QAbstractButton::clicked, this, [this] { if (frameCommand) frameCommand(32920); });
    // the fast-ticket frame shows these; the instructor's editor keeps them hidden
    for (int id : {kLargest, kLargestNote, kConfirm, kCancel})
        setShown(control(id), false);
    // focus anywhere on the form makes the ticket mode current
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The selector radios and boxes start hidden until a checked section becomes current.
    hideSelectorControls();

    CPaneRegistry& panes = paneRegistry();
    // The first form built registers itself as the form pane; later instances leave that
    // registration alone.
    if (!panes.getPane(panes.formPanes))
        panes.setPane(panes.formPanes, this);
}

CAddBltFormView::~CAddBltFormView() = default;

void CAddBltFormView::setShown(QWidget* w, bool shown)
{
    if (w)
        w->setVisible(shown && !m_cut.contains(w));
}

void CAddBltFormView::cutDown(const std::vector<int>& ids)
{
    for (int id : ids)
        if (QWidget* w = control(id)) {
            m_cut.insert(w);
            w->setVisible(false);
        }
}

QWidget* CAddBltFormView::control(int id) const
{
    return findControl(*this, id);
}

bool CAddBltFormView::eventFilter(QObject* watched, QEvent* event)
{
    // Any focus-in on a watched child switches the pane registry to ticket mode. The event is
    // passed on, so focus itself is not blocked.
    if (event->type() == QEvent::FocusIn)
        paneRegistry().setCurrentMode(CPaneRegistry::kTickets);
    return QWidget::eventFilter(watched, event);
}

void CAddBltFormView::markModified()
{
    CInstructor& in = CInstructor::getInstance();
    // The new state is derived from the current one by markedModified rather than set outright.
    in.setCardEditState(markedModified(in.getCardEditState()));
}

bool CAddBltFormView::countLabelVisible() const
{
    // isHidden, not isVisible: the label counts as shown unless it was hidden explicitly, even
    // while the form is off screen. The constructor hides it, so only a frame that shows it again
    // makes this true.
    return m_largest && !m_largest->isHidden();
}

std::string CAddBltFormView::selectorOf(QTreeWidgetItem* item) const
{
    // Maps the widget item to its record index in the tree file and reads that record's selector.
    // It is empty without a tree.
    return m_tree ? m_tree->items().getSelection(m_tree->recordIndex(item)) : std::string();
}

bool CAddBltFormView::itemChecked(QTreeWidgetItem* item) const
{
    if (!m_tree || !item)
        return false;
    const int index = m_tree->recordIndex(item);
    // Any non-zero checkState counts as checked. A negative index means the item has no record.
    return index >= 0 && m_tree->items().items()[index].checkState != 0;
}

// ---- ITicketEditorForm ----------------------------------------------------------------------------

void CAddBltFormView::resetEditor()
{
    // Back to a normal ticket with nothing selected. States and selections are cleared in the tree
    // file, then captions are redrawn from the first top-level item so the counts shown match.
    // Random sets go too, since no section is checked.
    setOn(m_normal, true);
    setOn(m_controlRadio, false);
    hideSelectorControls();
    setText(m_countBox, QString());
    setText(m_name, QString());
    if (m_tree) {
        m_tree->items().setAllStates(0);
        m_tree->items().setAllSelections(std::string());
        m_tree->updateCaptions(m_tree->firstTopLevelItem(), true);
    }
    m_randomSets.clear();
}

void CAddBltFormView::refresh()
{
    const WaitCursor wait;
    if (composeTitle)
        composeTitle();
    CInstructor& in = CInstructor::getInstance();
    CSpecRec spec;
    // A failed speciality read leaves id 0 for the tree load and the name check.
    m_specialityId = in.getSpecialityInfo(spec) == 0 ? spec.kod : 0;
    CBiletRec header;
    // With no open card, the form falls back to a new, unnamed, normal ticket with id 0 and no
    // limit.
    if (in.getCardInfo(header) == 0) {
        m_timeLimit = header.time_limit;
        m_ticketId = header.id;
        m_storedName = header.card_name;
        m_control = header.is_control_blt != 0;
    } else {
        m_timeLimit = 0;
        m_ticketId = 0;
        m_storedName.clear();
        m_control = false;
    }
    // Published for controlTicketMode. The radios are then set with signals blocked, so
    // onKindRadio does not run and the edit state stays as read.
    g_controlTicketMode = m_control;
    setOn(m_controlRadio, m_control);
    setOn(m_normal, !m_control);
    // Control tickets take no time limit, so both time inputs are disabled.
    if (m_time)
        m_time->setEnabled(!m_control);
    if (m_timeSpin)
        m_timeSpin->setEnabled(!m_control);
    setWindowTitle(title);
    // The image lists are built when the form is hidden or when the tree has none yet.
    if (m_tree && (!isVisible() || !m_tree->imagesLoaded()))
        m_tree->initImageLists();
    if (m_ticketId != 0) {
        // Only a stored ticket refills the name and time; a limit of 0 shows as an empty box.
        setText(m_time, m_timeLimit != 0 ? QString::number(m_timeLimit) : QString());
        setText(m_name, toQString(m_storedName));
    }
    if (m_controlRadio)
        m_controlRadio->setEnabled(!simulator);
    m_randomSets.clear();
    if (m_tree) {
        // The third argument marks a simulator load; showTreeRead displays the returned total.
        m_questionTotal = m_tree->load(m_specialityId, m_ticketId, simulator ? 1 : 0);
        std::vector<CRandomSetRec> sets;
        // Random sets exist only for stored tickets. They are keyed after the load because the
        // keys are the handles of the items the load just made.
        if (m_ticketId != 0 && in.loadCardSectionInfo(sets) == 0)
            keyRandomSets(sets);
    }
    showTreeRead();
}

void CAddBltFormView::tellSectionsGone(const CBiletSaveRec& refused)
{
    // the names as this window read them: the rows are gone
    std::vector<std::pair<std::int32_t, std::string>> named;
    for (const auto& row : refused.sections) {
        CTreeItem record;
        if (m_tree->items().findById(row.first, &record) >= 0)
            named.emplace_back(row.first, record.name);
    }
    readTreeAgain();
    QStringList gone;
    // Only ids still missing after the reread are reported, each name once. For example, refused
    // sections 4, 7 and 9, with 7 found again, yield the names of 4 and 9.
    for (const auto& [id, name] : named)
        if (m_tree->items().findById(id) < 0 && !gone.contains(toQString(name)))
            gone.push_back(toQString(name));
    messageBox(formatLangText(loadLangString(kTextSectionGone), gone.join(QStringLiteral(", "))), MB_ICONERROR);
}

void CAddBltFormView::keyRandomSets(const std::vector<CRandomSetRec>& sets)
{
    // keyed by their section's item; a set whose section is gone is dropped
    for (const CRandomSetRec& set : sets) {
        const int index = m_tree->items().findById(set.sectionId);
        // A set whose record has a null handle is dropped. A later set for the same section
        // replaces an earlier one in the map.
        if (index >= 0 && m_tree->items().items()[index].handle)
            m_randomSets[m_tree->items().items()[index].handle] = set;
    }
}

void CAddBltFormView::showTreeRead()
{
    hideSelectorControls();
    if (m_total)
        m_total->setText(QString::number(m_questionTotal));
    // Running onCurrentChanged again restores the radios for the current item from its stored
    // selector.
    if (m_tree && m_tree->currentItem())
        onCurrentChanged();
}

bool CAddBltFormView::closeEditor()
{
    // With no closeRequest set, closing is always allowed.
    return closeRequest ? closeRequest() : true;
}

void CAddBltFormView::addComboString(const QString& text)
{
    // showSectionQuestions clears the combo before a load fills it again through this method.
    if (m_questions)
        m_questions->addItem(text);
}

// ---- selectors -----------------------------------------------------------------------------------

void CAddBltFormView::uncheckRadios()
{
    // Only the selector radios; the normal and control pair is kept apart.
    for (QRadioButton* r : {m_mixed, m_all, m_count, m_list})
        setOn(r, false);
}

void CAddBltFormView::hideSelectorControls()
{
    // Unchecked first, so a hidden radio never stays on and is read back later.
    uncheckRadios();
    for (QWidget* w : std::initializer_list<QWidget*>{m_mixed, m_all, m_count, m_list})
        if (w) {
            w->setEnabled(false);
            w->setVisible(false);
        }
    for (QWidget* w : std::initializer_list<QWidget*>{m_countBox, m_countSpin, m_listBox})
        setShown(w, false);
}

void CAddBltFormView::showSelectorControls(QTreeWidgetItem* item, bool checked)
{
    // radiosFor decides from the check, whether the item has children, the simulator flag and the
    // ticket kind. When it reports nothing visible, all selector controls are hidden and
    // unchecked.
    const SelectorRadios r = radiosFor(checked, item && item->childCount() > 0, simulator, m_control);
    if (!r.visible) {
        hideSelectorControls();
        return;
    }
    const std::pair<QRadioButton*, bool> radios[] = {
        {m_count, r.countEnabled}, {m_mixed, r.mixedEnabled}, {m_all, r.allEnabled}, {m_list, r.listEnabled}};
    for (const auto& [radio, enabled] : radios)
        if (radio) {
            setShown(radio, true);
            radio->setEnabled(enabled);
        }
}

int CAddBltFormView::largestCount(QTreeWidgetItem* item) const
{
    if (!m_tree || !item)
        return 0;
    // A section with children counts the questions of its subtree; a leaf counts its questions
    // under the selector "*".
    if (item->childCount() > 0)
        return m_tree->items().subtreeQuestionCount(m_tree->recordIndex(item));
    return m_tree->countSelectedQuestions(m_tree->getItemIdOf(item), "*");
}

void CAddBltFormView::setUpCount(QTreeWidgetItem* item, bool createSet)
{
    // Switches to the count selector: only the count radio on, the count inputs shown, the list
    // box hidden.
    setOn(m_mixed, false);
    setOn(m_all, false);
    setOn(m_list, false);
    setOn(m_count, true);
    setShown(m_listBox, false);
    setShown(m_countSpin, true);
    setShown(m_countBox, true);
    // Kept at least 1 so the spin range is never empty; an empty leaf still gets the range 1–1.
    const int largest = std::max(1, largestCount(item));
    // With createSet on a parent, a set drawing 1 question is stored under the item's handle. Its
    // members are the leaves that have questions, so leaves with 5, 0 and 3 questions give the
    // first and third. With no such leaves, no set is stored.
    if (createSet && item && item->childCount() > 0) {
        std::vector<QTreeWidgetItem*> leaves;
        m_tree->collectLeaves(item, leaves);
        CRandomSetRec set;
        set.sectionId = m_tree->getItemIdOf(item);
        set.quest_num = 1;
        for (QTreeWidgetItem* leaf : leaves) {
            const int index = m_tree->recordIndex(leaf);
            if (index >= 0 && m_tree->items().items()[index].questionCount > 0)
                set.members.push_back(m_tree->items().items()[index].id);
        }
        if (!set.members.empty())
            m_randomSets[CTreeCtrlBase::handleOf(item)] = set;
    }
    if (m_countSpin) {
        // Blocked so that setting the value back to 1 does not run onCountEdited and store a
        // selector; the caller decides what is stored.
        const QSignalBlocker block(m_countSpin);
        m_countSpin->setRange(1, largest);
        m_countSpin->setValue(1);
    }
    if (m_largest)
        m_largest->setText(QString::number(largest));
    setText(m_countBox, QStringLiteral("1"));
}

void CAddBltFormView::storeSelector(QTreeWidgetItem* item, const std::string& selector)
{
    if (!m_tree || !item)
        return;
    CTreeFile& items = m_tree->items();
    const int index = m_tree->recordIndex(item);
    // Every ancestor's selector is cleared first, so a section and any of its ancestors never both
    // carry a selector. Selecting a leaf under A > B empties the selectors of B and A.
    for (int up = items.parentIndex(index); up >= 0; up = items.parentIndex(up))
        items.setSelection(up, std::string());
    items.setSelectionByHandle(CTreeCtrlBase::handleOf(item), selector);
    // The total and the captions follow the new selector at once.
    recountAndShow();
}

void CAddBltFormView::readTreeAgain()
{
    if (!m_tree)
        return;
    const WaitCursor wait;
    // the random sets are keyed by their section's item, which the read makes anew
    std::vector<CRandomSetRec> sets;
    for (const auto& entry : m_randomSets)
        sets.push_back(entry.second);
    m_randomSets.clear();
    // The reread returns the new total. Sets are then keyed by section id again, and those whose
    // section vanished are dropped.
    m_questionTotal = m_tree->reloadKeepingSelections();
    keyRandomSets(sets);
    showTreeRead();
}

void CAddBltFormView::onSubtreeDropped()
{
    // the moved sections' items are new: their random sets follow them by section
    std::vector<CRandomSetRec> sets;
    for (const auto& entry : m_randomSets)
        sets.push_back(entry.second);
    m_randomSets.clear();
    keyRandomSets(sets);
    recountAndShow();
}

void CAddBltFormView::recountAndShow()
{
    if (!m_tree)
        return;
    m_questionTotal = m_tree->items().recount(false);
    m_tree->updateCaptions(m_tree->firstTopLevelItem(), true);
    if (m_total)
        m_total->setText(QString::number(m_questionTotal));
}

void CAddBltFormView::dropUncheckedSets()
{
    // A set survives only while its item exists and is checked. erase returns the next position,
    // so the loop advances without reusing an invalid iterator.
    for (auto it = m_randomSets.begin(); it != m_randomSets.end();) {
        QTreeWidgetItem* item = m_tree ? m_tree->itemOf(it->first) : nullptr;
        if (!item || !itemChecked(item))
            it = m_randomSets.erase(it);
        else
            ++it;
    }
}

void CAddBltFormView::onCheckToggled(QTreeWidgetItem* item)
{
    if (!m_tree || !item)
        return;
    uncheckRadios();
    const bool checked = itemChecked(item);
    std::string selector;
    if (simulator) {
        // a simulator ticket holds one section
        m_tree->items().setAllSelections(std::string());
        hideSelectorControls();
    }
    if (checked) {
        // A checked section defaults to "*". In a normal ticket the radios show with "all" on; a
        // control ticket leaves it off.
        selector = "*";
        if (!simulator) {
            showSelectorControls(item, true);
            setOn(m_all, !m_control);
        }
        // With the count label shown, "*" is stored first and a random set is built. The selector
        // finally stored is then "1", one question.
        if (countLabelVisible()) {
            setShown(m_largestNote, true);
            storeSelector(item, selector);
            setUpCount(item, true);
            selector = "1";
        }
    } else {
        // Unchecked: the selector controls go, and the empty selector stored below un-selects the
        // section.
        hideSelectorControls();
        if (countLabelVisible()) {
            m_largest->setText(QString());
            setShown(m_largestNote, false);
        }
    }
    // After any toggle the selector is stored, the ticket is marked modified, sets of unchecked
    // sections are dropped, and the frame is told.
    storeSelector(item, selector);
    markModified();
    dropUncheckedSets();
    if (selectionChanged)
        selectionChanged();
}

void CAddBltFormView::onCurrentChanged()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item)
        return;
    const int index = m_tree->recordIndex(item);
    CTreeItem record;
    m_tree->items().getAt(index, record);
    if (m_show)
        m_show->setEnabled(item->childCount() == 0 || record.file == "_db");
    uncheckRadios();
    // With no stored selector or in a simulator ticket, the selector controls stay hidden.
    if (record.selection.empty() || simulator) {
        hideSelectorControls();
        return;
    }
    const bool checked = itemChecked(item);
    showSelectorControls(item, checked);
    if (!checked)
        return;
    // While m_showing is set, the edit handlers store nothing and mark nothing, so filling the
    // controls from a stored selector never counts as an edit.
    m_showing = true;
    if (countLabelVisible()) {
        setShown(m_largestNote, true);
        setUpCount(item, false);
    } else {
        setShown(m_largestNote, false);
    }
    // selectorKind classifies the stored string; "#" and "*" are what onSelectorRadio stores for
    // mixed and all.
    switch (selectorKind(record.selection)) {
    case SelectorKind::Mixed:
    case SelectorKind::All:
        setOn(selectorKind(record.selection) == SelectorKind::Mixed ? m_mixed : m_all, true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_countSpin, m_countBox, m_listBox})
            setShown(w, false);
        break;
    case SelectorKind::List:
        setOn(m_list, true);
        setShown(m_countSpin, false);
        setShown(m_countBox, false);
        setShown(m_listBox, true);
        setText(m_listBox, toQString(record.selection));
        break;
    case SelectorKind::Count:
        // In a control ticket the count inputs are not shown; only the count box text is updated.
        if (!m_control) {
            setOn(m_count, true);
            setShown(m_listBox, false);
            setShown(m_countSpin, true);
            setShown(m_countBox, true);
            if (m_countSpin) {
                const QSignalBlocker block(m_countSpin);
                // a stored count above today's largest still shows as it is
                m_countSpin->setRange(1, std::max(largestCount(item), selectionLeadingNumber(record.selection)));
                // Example: a stored selector leading with 12 over 9 questions today gives the
                // range 1–12 and the value 12.
                m_countSpin->setValue(selectionLeadingNumber(record.selection));
            }
        }
        setText(m_countBox, toQString(record.selection));
        break;
    case SelectorKind::Empty:
        break;
    }
    m_showing = false;
}

void CAddBltFormView::onSelectorRadio(int id)
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    // Only the mixed and all radios call this; any id other than kMixed is treated as all.
    QRadioButton* chosen = id == kMixed ? m_mixed : m_all;
    for (QRadioButton* r : {m_mixed, m_all, m_count, m_list})
        setOn(r, r == chosen);
    for (QWidget* w : std::initializer_list<QWidget*>{m_countSpin, m_countBox, m_listBox})
        setShown(w, false);
    if (!item)
        return;
    // Random sets belong to count selection, so choosing mixed or all drops the item's set.
    m_randomSets.erase(CTreeCtrlBase::handleOf(item));
    const std::string selector = id == kMixed ? "#" : "*";
    // If the same selector is already stored, there is nothing to change or mark.
    if (selectorOf(item) == selector)
        return;
    m_tree->checkSubtree(item, 2);
    storeSelector(item, selector);
    if (!m_showing)
        markModified();
}

void CAddBltFormView::onCountRadio()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    // For a parent this builds the random set, but the stored selector changes only once the count
    // is edited.
    setUpCount(item, true);
}

void CAddBltFormView::onListRadio()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    for (QRadioButton* r : {m_mixed, m_all, m_count})
        setOn(r, false);
    setOn(m_list, true);
    setShown(m_countSpin, false);
    setShown(m_countBox, false);
    // The list starts at "1" but nothing is stored until the list is edited; the item's random set
    // is dropped.
    setText(m_listBox, QStringLiteral("1"));
    setShown(m_listBox, true);
    if (item)
        m_randomSets.erase(CTreeCtrlBase::handleOf(item));
}

void CAddBltFormView::onCountEdited(const QString& text)
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    // Nothing happens while onCurrentChanged fills the controls, or without a spin whose maximum
    // bounds the count.
    if (!item || m_showing || !m_countSpin)
        return;
    std::string selector;
    // Text that readCountSelector cannot read within the spin's maximum stores nothing.
    if (!readCountSelector(fromQString(text), m_countSpin->maximum(), selector))
        return;
    auto set = m_randomSets.find(CTreeCtrlBase::handleOf(item));
    // The section's random set follows the new count: typing 3 sets quest_num to 3.
    if (set != m_randomSets.end())
        set->second.quest_num = selectionLeadingNumber(selector);
    storeSelector(item, selector);
    markModified();
}

void CAddBltFormView::onListEdited(const QString& text)
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item || m_showing)
        return;
    const int index = m_tree->recordIndex(item);
    // The list's numbers are checked against the item's subtree question count, which is 0 when
    // the item has no record.
    const int total = index >= 0 ? m_tree->items().items()[index].subtreeCount : 0;
    const ListSelectorRead read = readListSelector(fromQString(text), total);
    // A refused list warns, puts back the text readListSelector chose and refocuses the box. It
    // still stores a selector when read.store allows it.
    if (read.refused) {
        langMessageBox(kTextBadNumber, MB_ICONWARNING);
        setText(m_listBox, toQString(read.boxText));
        if (m_listBox)
            m_listBox->setFocus();
        if (!read.store)
            return;
    }
    storeSelector(item, read.selector);
    markModified();
}

void CAddBltFormView::onKindRadio(bool control)
{
    // Clicking the kind already current only restores both radios. With auto-exclusivity off, that
    // click would otherwise have unchecked the button.
    if (control == m_control) {
        setOn(m_controlRadio, m_control);
        setOn(m_normal, !m_control);
        return;
    }
    markModified();
    m_control = control;
    g_controlTicketMode = control;
    setOn(m_controlRadio, control);
    setOn(m_normal, !control);
    // Switching to control clears the time and hides the selector controls; switching back enables
    // the time inputs but leaves the box empty.
    if (control) {
        setText(m_time, QString());
        hideSelectorControls();
    }
    if (m_time)
        m_time->setEnabled(!control);
    if (m_timeSpin)
        m_timeSpin->setEnabled(!control);
}

void CAddBltFormView::onTimeEdited()
{
    // Only a stored ticket is compared. The first four characters are read as a number, so empty
    // or non-numeric text reads 0, the same as no limit.
    if (m_ticketId != 0 && m_time && m_time->text().left(4).toInt() != m_timeLimit)
        markModified();
}

// ---- the question view ---------------------------------------------------------------------------

CViewQuest* CAddBltFormView::questionView() const
{
    const CPaneRegistry& panes = paneRegistry();
    // The question view is the view pane registered for ticket mode.
    return qobject_cast<CViewQuest*>(CPaneRegistry::getPaneForMode(panes.viewPanes, CPaneRegistry::kTickets));
}

void CAddBltFormView::showSectionQuestions()
{
    const WaitCursor wait;
    if (m_questions)
        m_questions->clear();
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    CViewQuest* view = questionView();
    if (!item || !view || !view->document())
        return;
    view->document()->DeleteContents();
    view->loadQuestion(m_tree->getItemIdOf(item), 0);
    // If the load put entries into the combo, the first is chosen and shown.
    if (m_questions && m_questions->count() > 0) {
        m_questions->setCurrentIndex(0);
        onQuestionChosen(0);
    }
    if (m_shownSection)
        m_shownSection->setText(QStringLiteral(" -> ") + item->text(0).trimmed());
}

void CAddBltFormView::onQuestionChosen(int index)
{
    CViewQuest* view = questionView();
    if (!m_questions || index < 0 || !view || !view->document())
        return;
    // Combo entries are question numbers, and non-numeric text reads 0. The first item of kind 0
    // with that number becomes current; if none matches, the current item stays, but the views
    // still update.
    const int number = m_questions->itemText(index).toInt();
    CDocQuest* doc = view->document();
    for (const auto& item : doc->items())
        if (item->kind == 0 && item->questNum == number) {
            doc->currentItem = item.get();
            break;
        }
    doc->updateAllViewsNow();
}

// ---- saving --------------------------------------------------------------------------------------

bool CAddBltFormView::saveBilet()
{
    if (!m_tree)
        return false;
    if (m_name && refuseEntryText(m_name->text(), ticketNameRule(), m_name))
        return false;
    // the time limit as typed, in minutes (nothing for none): never read as another number
    if (m_time && m_time->isEnabled()) {
        const QString typed = m_time->text().trimmed();
        // Empty text is accepted as no limit. Otherwise it must parse in base 10 and not be
        // negative: "15" passes, "1.5" and "-3" do not.
        bool ok = typed.isEmpty();
        const int minutes = ok ? 0 : typed.toInt(&ok, 10);
        if (!ok || minutes < 0) {
            constexpr int kTextWholeNumber = 921;
            messageBox(formatLangText(loadLangString(kTextWholeNumber), 0, 9999), MB_ICONWARNING);
            m_time->setFocus();
            m_time->selectAll();
            return false;
        }
    }
    CInstructor& in = CInstructor::getInstance();
    const std::string name = m_name ? fromQString(m_name->text()) : std::string();
    // Recounted before planning, so the plan sees the current total.
    m_questionTotal = m_tree->items().recount(false);

    CardSectionRows sections;
    // Every record with a selector becomes a row of section id and selector.
    for (const CTreeItem& r : m_tree->items().items())
        if (!r.selection.empty())
            sections.emplace_back(r.id, r.selection);

    TicketSaveInput input;
    input.treeItems = m_tree->items().size();
    input.name = name;
    input.storedName = m_storedName;
    input.control = m_control;
    input.questionTotal = m_questionTotal;
    input.sectionsWithSelector = static_cast<int>(sections.size());
    input.editState = in.getCardEditState();
    CBiletRec row;
    if (in.getCardInfo(row) == 0)
        input.rowName = row.card_name;
    input.controlPrefix = loadDefaultName1251(kTextControlPrefix);
    // planTicketSave decides the outcome. The callbacks let it ask the over-fifty question and
    // check that the name is free in this speciality.
    const TicketSavePlan plan = planTicketSave(
        input, [] { return messageBox(kTextOverFifty, MB_ICONWARNING | MB_YESNO) == IDYES; },
        [&](const std::string& n) { return in.isCardNameFree(n, m_specialityId); });

    if (plan.createRow) {
        // renaming a stored ticket saves the edits as a new ticket; the old one stays as it was
        const int stateBefore = in.getCardEditState();
        in.setCardEditState(markedUnchanged(stateBefore));
        // If creating the new row fails, the previous ticket is reopened, but only when it had an
        // id.
        if (in.createCard(plan.storedName, m_specialityId, simulator) != 0) {
            messageBox(kTextSaveFailed, MB_ICONERROR);
            // the old ticket comes back, still marked modified so that closing asks
            if (m_ticketId > 0)
                in.openCard(m_ticketId);
            in.setCardEditState(kCardModified);
            return false;
        }
    }
    // Each refusal shows its own message and returns false; Silent and OverFifty return quietly.
    switch (plan.verdict) {
    case SaveVerdict::Silent:
    case SaveVerdict::OverFifty:
        return false;
    case SaveVerdict::EmptyName:
        messageBox(plan.textId, MB_ICONERROR);
        if (m_name)
            m_name->setFocus();
        return false;
    case SaveVerdict::ControlUnder:
        langMessageBox(plan.textId, MB_OK);
        return false;
    case SaveVerdict::NameTaken:
        messageBox(plan.textId, MB_OK);
        if (m_name) {
            m_name->selectAll();
            m_name->setFocus();
        }
        return false;
    case SaveVerdict::NoSections:
        messageBox(plan.textId, MB_ICONERROR);
        return false;
    case SaveVerdict::NoTree:
        langMessageBox(plan.textId, MB_OK | MB_ICONWARNING);
        return false;
    case SaveVerdict::Save:
        break;
    }
    // Time as stored: the first four characters, so the empty box of a control ticket stores 0.
    const int timeLimit = m_time ? m_time->text().left(4).toInt() : 0;
    const CBiletSaveRec rec = buildSaveRecord(plan, m_control, timeLimit, m_questionTotal, sections, m_randomSets);
    const int stateBefore = in.getCardEditState();
    // On failure the edit state goes through stateAfterFailedSave. A section-gone code rereads the
    // tree and names the sections; other codes show the ticket-gone or save-failed text.
    if (const int rc = in.saveCard(rec); rc != 0) {
        in.setCardEditState(stateAfterFailedSave(stateBefore));
        if (rc == RC_CARD_SECTION_GONE)
            tellSectionsGone(rec);
        else
            messageBox(rc == RC_NOT_FOUND ? kTextTicketGone : kTextSaveFailed, MB_ICONERROR);
        return false;
    }
    // The title takes the record's card_name, while m_storedName below keeps the name as typed.
    title = toQString(rec.card_name);
    setWindowTitle(title);
    if (titleChanged)
        titleChanged();
    in.setCardEditState(kCardStored);
    m_storedName = name;
    CBiletRec header;
    if (in.getCardInfo(header) == 0) {
        // The id is read back, so a ticket created by this save is known to the next one.
        m_ticketId = header.id;
        if (!m_control && header.count_vopr != m_questionTotal) {
            // the count stored is what the rows ask
            m_questionTotal = header.count_vopr;
            if (m_total)
                m_total->setText(QString::number(m_questionTotal));
        }
    }
    return true;
}
