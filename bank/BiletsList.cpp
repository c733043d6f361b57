/*
 * Lists tickets for editing, narrowed by three choices held as state: the speciality
 * (m_specialityId, -1 for all), the ticket kind (m_ticketKind, 0 or 1) and the kit (m_kitId with
 * m_kitMarked). Each change of a choice ends in reload, which reads m_tickets, sorts it and has
 * writeRows turn it into the ticket list. Row i of the list always shows m_tickets[i], and delete,
 * find and membership toggles rely on that. In the kits list, row 0 is the initial kit and is
 * never checked or edited. Every other row keeps its kit id in Qt::UserRole and its stored mark in
 * kMarkRole. Opening or creating a ticket hides the window, or ends it when it closes with OK.
 * showDialog then brings back the scroll position and selection that hideDialog saved.
 */
#include "bank/BiletsList.h"

#include "bank/BiletCopyDlg.h"
#include "data/TextSearch.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/WaitCursor.h"
#include "shell/FindDialog.h"
#include "shell/MainMenu.h"

#include "data/Card.h"
#include "data/Instructor.h"
#include "data/Kit.h"
#include "data/ResultCode.h"
#include "data/Speciality.h"
#include "platform/core/Globals.h"
#include "platform/qt/TextCodec.h"
#include "shell/BiletCtrl.h"
#include "shell/ColumnWidths.h"
#include "shell/DocTemplates.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"
#include "shell/TextEntry.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <vector>
#include <utility>

namespace {

constexpr int kTemplate = 131;
constexpr int kTextInitialKit = 550;
constexpr int kTextAllSpecialities = 423;
constexpr int kTextNoLimit = 420;
constexpr int kTextHasResults = 188;
constexpr int kTextDeleteTicket = 320;
constexpr int kTextChooseSpeciality = 321;
constexpr int kTextKitNotChanged = 2131;
constexpr int kTextKitGone = 2532;  // deleted by another window or workstation after the list was filled
constexpr int kTextTicketNotDeleted = 2132;
constexpr int kTextTicketGone = 2531;  // deleted at another workstation after the list was filled
constexpr int kTextDeleteKit = 132;
constexpr int kTextDeleteKitItem = 548;
constexpr int kTextNewKit = 549;
constexpr int kTextKitNameReserved = 2851;
constexpr int kKitMenu = 133;
constexpr int kAccelerators = 128;
// Headers of the number, name, time limit, question count and speciality columns, in the order
// writeRows fills a row's texts.
constexpr int kColumnTexts[] = {516, 143, 409, 412, 422};

// the stored mark of a kit's row
constexpr int kMarkRole = Qt::UserRole + 1;

// The kits list's label edits: row 0 is never edited, and the edited text is never applied by
// the list itself: the window renames the kit and shows the unique name only when that worked.
class KitLabelDelegate : public QStyledItemDelegate {
public:
    // The window is kept only to hand it the edited text; the delegate is parented to the kits
    // list.
    KitLabelDelegate(CBiletsList* window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A null editor keeps the initial kit's label fixed even when editItem is called on row 0.
        if (index.row() == 0)
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            limitEntry(line, kNameColumn);
        return editor;
    }
    // The model argument is left unused: the item's text changes only in renameKit, and only to
    // the unique name once the stored rename has worked.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // A text refuseEditedText turns down goes no further; every other text is passed on as a
        // rename of that row.
        if (line && !refuseEditedText(line, kNameColumn, index))
            m_window->renameKit(index.row(), line->text());
    }

private:
    CBiletsList* m_window;
};

// The width of the check box in front of a row's first cell.
int checkIndicatorWidth(const QWidget* view)
{
    // For example, an indicator 13 px wide with a focus margin of 2 px gives 13 + 2 * (2 + 1) = 19
    // px.
    const QStyle* style = view->style();
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) +
           2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

}  // namespace

// Any nonzero kind becomes 1 (simulator), so m_ticketKind is only ever 0 or 1.
CBiletsList::CBiletsList(int ticketKind, bool closeWithOk, QWidget* parent)
    : CDialogBase(kTemplate, parent), m_ticketKind(ticketKind ? 1 : 0), m_closeWithOk(closeWithOk)
{
    // The window is modal only when it closes with OK; otherwise it stays modeless and hides while
    // the ticket editor is open.
    setModal(closeWithOk);
    setSortMode(kSortByName);
    // no speciality is open until the caller opens one
    CInstructor::getInstance().openSpeciality(-1);
}

CBiletsList::~CBiletsList()
{
    // This leaves the parent dialogs on any destruction, not only through Cancel.
    VEZAdmin::getInstance().unregisterParentDialog(this);
}

CBiletCtrl* CBiletsList::ticketList() const
{
    return control<CBiletCtrl>(kTickets);
}

QListWidget* CBiletsList::kitList() const
{
    return control<QListWidget>(kKits);
}

QComboBox* CBiletsList::specialityCombo() const
{
    return control<QComboBox>(kSpecialities);
}

// The order matters. The controls are wired before fillKits, and a kit list that was not read
// stops the window from opening. The specialities are filled before selectOpenSpeciality, which
// also does the first reload. The window registers as a parent dialog only at the end.
bool CBiletsList::OnInitDialog()
{
    if (CBiletCtrl* list = ticketList()) {
        list->setSingleSelection(true);
        list->setShowGrid(true);
        // Five columns: the number and the name are left-aligned, the rest right-aligned.
        for (int c = 0; c < 5; ++c)
            list->InsertColumn(c, loadLangString(kColumnTexts[c]), c <= 1 ? LVCFMT_LEFT : LVCFMT_RIGHT);
        connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (!index.isValid())
                return;
            ticketList()->selectRow(index.row());
            openSelected();
        });
        connect(list, &QAbstractItemView::clicked, this, [this] { enableSelectionButtons(); });
    }
    if (QListWidget* kits = kitList()) {
        QPalette palette = kits->palette();
        // The kits list takes the tooltip colours.
        palette.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
        palette.setColor(QPalette::Text, QToolTip::palette().color(QPalette::ToolTipText));
        kits->setPalette(palette);
        kits->setItemDelegate(new KitLabelDelegate(this, kits));
        // labels are edited only through the rename command
        kits->setEditTriggers(QAbstractItemView::NoEditTriggers);
        kits->setContextMenuPolicy(Qt::DefaultContextMenu);
        // The viewport filter sees mouse clicks and mouse context menus; the filter on the list
        // itself sees the keyboard's context-menu request.
        kits->viewport()->installEventFilter(this);
        kits->installEventFilter(this);
        // itemChanged fires on any change to an item, not only on check toggles; that is why
        // setData and setText elsewhere run under signal blockers.
        connect(kits, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { onKitCheckChanged(item); });
        // clicks and the up and down keys alike choose the kit
        connect(kits, &QListWidget::currentRowChanged, this, [this](int row) { chooseKit(row); });
        connect(kits, &QListWidget::itemDoubleClicked, this, &CBiletsList::onKitDoubleClicked);
        // a renamed kit may be longer than the others
        connect(kits->model(), &QAbstractItemModel::dataChanged, this, [this] { fitKitNames(); });
    }
    if (CBiletCtrl* list = ticketList()) {
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
    if (auto* normal = control<QRadioButton>(kNormal))
        normal->setChecked(m_ticketKind == 0);
    if (auto* simulator = control<QRadioButton>(kSimulator))
        simulator->setChecked(m_ticketKind == 1);
    for (int id : {kNormal, kSimulator})
        if (auto* radio = control<QRadioButton>(id))
            connect(radio, &QAbstractButton::clicked, this, [this, id] {
                // A radio button click switches the kind and reads the list again for it.
                m_ticketKind = id == kSimulator ? 1 : 0;
                reload();
            });
    if (auto* open = control<QAbstractButton>(kOpen))
        connect(open, &QAbstractButton::clicked, this, [this] { openSelected(); });
    if (auto* create = control<QAbstractButton>(kNew))
        connect(create, &QAbstractButton::clicked, this, &CBiletsList::newTicket);
    if (auto* remove = control<QAbstractButton>(kDelete))
        connect(remove, &QAbstractButton::clicked, this, &CBiletsList::deleteSelected);
    if (auto* copy = control<QAbstractButton>(kCopy))
        connect(copy, &QAbstractButton::clicked, this, &CBiletsList::copySelected);
    if (auto* find = control<QAbstractButton>(kFind))
        connect(find, &QAbstractButton::clicked, this, &CBiletsList::openFind);
    if (CBiletCtrl* list = ticketList())
        connect(list, &CListCtrl::columnClicked, this, &CBiletsList::sortByColumn);
    bindKeys();
    // nothing read is no list: the window says so and does not open
    if (rowsNotRead(fillKits())) {
        tellRowsNotRead(true);
        return false;
    }
    fillSpecialities();
    // activated fires only on the user's choice, so the setCurrentIndex in selectOpenSpeciality
    // does not land here.
    if (QComboBox* combo = specialityCombo())
        connect(combo, qOverload<int>(&QComboBox::activated), this, &CBiletsList::onSpecialityChosen);
    selectOpenSpeciality();
    if (CBiletCtrl* list = ticketList()) {
        list->setFocus();
        // The first ticket is chosen so that the Open, Delete and Copy buttons can be used at
        // once.
        if (list->GetItemCount() > 0)
            list->selectRow(0);
    }
    enableSelectionButtons();
    VEZAdmin::getInstance().registerParentDialog(this);
    // m_registered is set only once the registration above has happened.
    m_registered = true;
    return true;
}

void CBiletsList::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    // The column widths depend on the viewport's width, which is known only once the window shows.
    sizeColumns();
}

int CBiletsList::fillKits()
{
    QListWidget* kits = kitList();
    if (!kits)
        return RC_OK;
    // The blocker keeps the setCheckState calls below from reaching onKitCheckChanged.
    const QSignalBlocker block(kits);
    kits->clear();
    std::vector<CKitRec> records;
    const int rc = loadKits(0, records);
    // the initial kit first, under its text, never marked
    auto initial = std::find_if(records.begin(), records.end(),
                                [](const CKitRec& k) { return k.kit_name == kInitialKitName; });
    // Row 0 is always added, even when no initial kit record was read; its id is then 0, and
    // reload treats 0 as no kit.
    auto* first = new QListWidgetItem(loadLangString(kTextInitialKit));
    first->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    first->setData(Qt::UserRole, initial != records.end() ? initial->kit_id : 0);
    kits->addItem(first);
    // reload compares m_kitId with this id to decide whether the plain ticket list is read.
    m_initialKitId = initial != records.end() ? initial->kit_id : 0;
    for (const CKitRec& k : records) {
        if (k.kit_name == kInitialKitName)
            continue;
        auto* item = new QListWidgetItem(toQString(k.kit_name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(k.is_marked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, k.kit_id);
        // The mark as read, against which onKitCheckChanged tells a real toggle from an echo of
        // itemChanged.
        item->setData(kMarkRole, k.is_marked);
        kits->addItem(item);
    }
    fitKitNames();
    return rc;
}

void CBiletsList::fitKitNames()
{
    QListWidget* kits = kitList();
    if (!kits)
        return;
    // The kits' names show whole ("Pavasara eksamen..." was cut); a name of unusual length stops at
    // a share of the screen and scrolls.
    constexpr int kKitsMostShare = 4;
    // The cap is a quarter of the screen's width: 480 px on a 1920 px screen, and 256 px when no
    // screen is known.
    const int most = (kits->screen() ? kits->screen()->availableGeometry().width() : 1024) / kKitsMostShare;
    // The widest name, plus both frame edges, plus room for the vertical scroll bar.
    const int names = kits->sizeHintForColumn(0) + 2 * kits->frameWidth() + kits->verticalScrollBar()->sizeHint().width();
    kits->setMinimumWidth(std::min(names, most));
}

void CBiletsList::fillSpecialities()
{
    QComboBox* combo = specialityCombo();
    m_specialities.clear();
    // m_specialities is filled even without a combo; combo entry i + 1 is m_specialities[i], and
    // entry 0 stands for all specialities.
    loadLeafSpecialities(true, m_specialities);
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(loadLangString(kTextAllSpecialities));
    for (const CSpecRec& s : m_specialities)
        combo->addItem(toQString(s.speciality));
}

void CBiletsList::selectOpenSpeciality()
{
    CSpecRec open;
    // A speciality counts as open only when its info was read and it has a name.
    const bool named = CInstructor::getInstance().getSpecialityInfo(open) == RC_OK && !open.speciality.empty();
    QComboBox* combo = specialityCombo();
    int index = 0;
    // For example, if the open speciality is the third leaf, index becomes 3; a speciality not in
    // the list leaves index at 0.
    if (named)
        for (std::size_t i = 0; i < m_specialities.size(); ++i)
            if (m_specialities[i].kod == open.kod)
                index = static_cast<int>(i) + 1;
    if (combo) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    // what the choice says is what the list shows: a speciality it does not offer (one that has
    // got sub-specialities since its tickets were made) shows every speciality's tickets
    m_specialityId = index > 0 ? open.kod : -1;
    // New needs one speciality to make the ticket in, so it is enabled only then.
    if (auto* create = control<QWidget>(kNew))
        create->setEnabled(index > 0);
    reload();
}

void CBiletsList::onSpecialityChosen(int index)
{
    // entries map to the leaf specialities by index; the first is every speciality
    m_specialityId = index >= 1 && index <= static_cast<int>(m_specialities.size()) ? m_specialities[index - 1].kod : -1;
    // Choosing all specialities leaves the instructor's open speciality as it was.
    if (m_specialityId > 0)
        CInstructor::getInstance().openSpeciality(m_specialityId);
    reload();
    if (auto* create = control<QWidget>(kNew))
        create->setEnabled(index > 0);
    if (auto* copy = control<QWidget>(kCopy))
        copy->setEnabled(false);
    // The selection is cleared after the reload, so no ticket stays chosen across specialities,
    // and enableSelectionButtons then disables the buttons.
    if (CBiletCtrl* list = ticketList())
        list->selectRow(-1);
    enableSelectionButtons();
}

void CBiletsList::chooseKit(int row)
{
    QListWidget* kits = kitList();
    if (!kits || row < 0 || row >= kits->count())
        return;
    {
        // Set under a blocker so that currentRowChanged does not call chooseKit again.
        const QSignalBlocker block(kits);
        kits->setCurrentRow(row);
    }
    QListWidgetItem* item = kits->item(row);
    // Row 0 gives the initial kit's id, or 0 when there is none.
    m_kitId = item->data(Qt::UserRole).toInt();
    // Row 0 is never marked; another row is marked only while it is checked.
    m_kitMarked = row > 0 && item->checkState() == Qt::Checked;
    reload();
}

void CBiletsList::onKitCheckChanged(QListWidgetItem* item)
{
    QListWidget* kits = kitList();
    const int row = kits->row(item);
    const bool mark = item->checkState() == Qt::Checked;
    // Row 0 and echoes in which the check equals the stored mark are ignored, since itemChanged
    // fires for every change to the item.
    if (row <= 0 || mark == item->data(kMarkRole).toBool())
        return;
    const int rc = CInstructor::getInstance().markKit(item->data(Qt::UserRole).toInt(), mark);
    if (rc != RC_OK) {
        // the stored mark stands: the check goes back and the chosen kit keeps its state
        {
            const QSignalBlocker block(kits);
            // The check is put back under a blocker, so the revert does not come here again.
            item->setCheckState(mark ? Qt::Unchecked : Qt::Checked);
        }
        // A kit deleted elsewhere makes the list refill later, after this notice returns.
        if (rc == RC_NOT_FOUND) {
            refillAfterKitGone();
            return;
        }
        langMessageBox(kTextKitNotChanged, MB_OK | MB_ICONWARNING);
        return;
    }
    {
        const QSignalBlocker block(kits);
        // Storing the new mark would otherwise fire itemChanged again.
        item->setData(kMarkRole, mark);
    }
    {
        const QSignalBlocker block(kits);
        // The toggled kit also becomes the chosen one. Its row is set without running chooseKit,
        // and the state is set by hand below.
        kits->setCurrentRow(row);
    }
    m_kitId = item->data(Qt::UserRole).toInt();
    m_kitMarked = mark;
    reload();
}

void CBiletsList::reload()
{
    WaitCursor busy;
    // No speciality (-1) becomes 0 for loadBilets; the kit request below takes m_specialityId as
    // it stands.
    const int spec = m_specialityId > 0 ? m_specialityId : 0;
    // With the initial kit or no kit, the plain ticket list of the kind is read. For any other
    // kit, the kit's own list is read.
    if (m_kitId == m_initialKitId || m_kitId < 1) {
        int flags = m_ticketKind ? kListSimulator : 0;
        // The instructor flag is added only while an instructor is logged in.
        if (CInstructor::getInstance().loggedIn)
            flags |= kListInstructor;
        loadBilets(spec, flags, sortMode(), m_tickets);
    } else {
        CTicketListRequest request;
        request.checkMarkMode = m_kitMarked;
        request.specialityId = m_specialityId;
        request.kitId = m_kitId;
        request.simulator = static_cast<std::uint8_t>(m_ticketKind);
        request.sortMode = sortMode();
        VEZAdmin::getInstance().listTickets(request, m_tickets);
    }
    // The local sort keeps the rows in the order sortMode names.
    sort(m_tickets);
    writeRows();
}

void CBiletsList::writeRows()
{
    CBiletCtrl* list = ticketList();
    if (!list)
        return;
    list->DeleteAllItems();
    std::vector<CListModel::Row> rows;
    rows.reserve(m_tickets.size());
    for (std::size_t i = 0; i < m_tickets.size(); ++i) {
        const CBiletRec& t = m_tickets[i];
        CListModel::Row row;
        // Row numbers start at 1, and a time limit of 0 shows the no-limit text.
        row.texts << QString::number(i + 1) << toQString(t.card_name)
                  << (t.time_limit == 0 ? loadLangString(kTextNoLimit) : QString::number(t.time_limit))
                  << QString::number(t.count_vopr) << toQString(t.speciality);
        // The ticket id, read back through GetItemData by open, delete and copy.
        row.data = t.id;
        // a marked kit's members are checked; other lists show no check boxes
        if (m_kitMarked)
            row.roles.insert(static_cast<quint64>(Qt::CheckStateRole), t.flag ? Qt::Checked : Qt::Unchecked);
        rows.push_back(std::move(row));
    }
    list->listModel()->setRows(std::move(rows));
    // The first state is always false here; the second follows is_control_blt.
    for (std::size_t i = 0; i < m_tickets.size(); ++i)
        list->setRowState(static_cast<unsigned>(i), false, m_tickets[i].is_control_blt != 0);
    // The speciality column is shown or hidden by the current choice, so the widths are worked out
    // again after each fill.
    sizeColumns();
    enableSelectionButtons();
}

void CBiletsList::sizeColumns()
{
    CBiletCtrl* list = ticketList();
    if (!list || list->GetColumnCount() < 5)
        return;
    // For example, a 480 px viewport with all specialities gives 40, 180, 100, 60 and 80 px. With
    // one speciality it gives 40, 260, 100, 60 and 0 px.
    const int width = std::max(24, list->viewport()->width());
    const bool one = m_specialityId > 0;
    // twenty-fourths of the list's width, but no ticket's name or speciality cut: the list
    // scrolls sideways instead
    const int parts[] = {2, one ? 13 : 9, 5, 3, one ? 0 : 4};
    std::vector<int> widths;
    for (int part : parts)
        widths.push_back(width * part / 24);
    // With one speciality every row has the same speciality, so its column is hidden.
    list->setColumnHidden(4, one);
    fitColumnsWhole(*list, widths);
}

void CBiletsList::enableSelectionButtons()
{
    CBiletCtrl* list = ticketList();
    const bool selected = list && !list->selectedRows().empty();
    for (int id : {kDelete, kOpen, kCopy})
        if (auto* w = control<QWidget>(id))
            w->setEnabled(selected);
}

bool CBiletsList::openSelected()
{
    CBiletCtrl* list = ticketList();
    const std::vector<int> selected = list ? list->selectedRows() : std::vector<int>();
    if (selected.empty())
        return false;
    WaitCursor busy;
    const int ticketId = static_cast<int>(list->GetItemData(selected.front()));
    CBiletRec stored;
    // A failed read leaves the window as it is.
    if (loadBiletById(ticketId, stored) != RC_OK)
        return false;  // the data call ran the connection check
    // A read that worked but returned another id means the ticket is gone.
    if (stored.id != ticketId) {
        // deleted elsewhere since the list was filled: the window stays, with the rows as they are now
        langMessageBox(kTextTicketGone, MB_OK | MB_ICONWARNING);
        reload();
        return false;
    }
    // A window that closes with OK ends here; otherwise all parent dialogs hide before the editor
    // opens.
    if (m_closeWithOk)
        done(IDOK);
    else
        VEZAdmin::getInstance().hideParentDialogs();
    if (CInstructor::getInstance().openCard(ticketId) != RC_OK)
        return false;
    // ticketEditorOpen is set only when the form really opened.
    if (openAddBltForm())
        appGlobals().ticketEditorOpen = true;
    return true;
}

void CBiletsList::newTicket()
{
    QComboBox* combo = specialityCombo();
    // Both the combo and the state must name one speciality; the combo's entry 0 means all of
    // them.
    if (!combo || combo->currentIndex() <= 0 || m_specialityId <= 0) {
        langMessageBox(kTextChooseSpeciality, MB_OK | MB_ICONWARNING);
        return;
    }
    CInstructor& instructor = CInstructor::getInstance();
    // A ticket of this speciality found under the same name that createCard would be given is
    // opened instead of making a second one.
    const int existing = findBiletIdByNameAndSpec(std::string(), m_specialityId);
    const int rc = existing > 0 ? instructor.openCard(existing)
                                : instructor.createCard(std::string(), m_specialityId, m_ticketKind != 0);
    if (rc != RC_OK)
        return;
    if (m_closeWithOk)
        done(IDOK);
    else
        hideDialog();
    if (openAddBltForm())
        appGlobals().ticketEditorOpen = true;
}

void CBiletsList::deleteSelected()
{
    CBiletCtrl* list = ticketList();
    // The question comes before the selection is checked; with nothing selected, Yes does nothing.
    if (langMessageBox(kTextDeleteTicket, MB_YESNO | MB_ICONQUESTION) == IDYES && list) {
        const std::vector<int> selected = list->selectedRows();
        if (!selected.empty()) {
            const int row = selected.front();
            const int ticketId = static_cast<int>(list->GetItemData(row));
            // A ticket with results is never deleted.
            if (hasBiletResults(ticketId)) {
                langMessageBox(kTextHasResults, MB_OK | MB_ICONWARNING);
            } else if (deleteBilet(ticketId) == RC_OK) {
                // This relies on row i showing m_tickets[i]; the rows are rewritten from the
                // shortened vector without reading again.
                m_tickets.erase(m_tickets.begin() + row);
                writeRows();
                // For example, deleting the last of five rows (index 4) selects index 3; deleting
                // the only row gives -1, which selects nothing.
                list->selectRow(std::min(row, list->GetItemCount() - 1));
                enableSelectionButtons();
            } else {
                // the row stays, as the ticket does
                langMessageBox(kTextTicketNotDeleted, MB_OK | MB_ICONWARNING);
            }
        }
    }
    if (list)
        list->setFocus();
}

void CBiletsList::sortByColumn(int column)
{
    // With fewer than two tickets nothing is sorted, and the direction does not flip.
    if (m_tickets.size() < 2)
        return;
    // Every click flips the direction, whichever column is clicked; columns 0 and 1 both sort by
    // name.
    m_sortAscending = !m_sortAscending;
    const int mode = column == 2   ? (m_sortAscending ? kSortByTimeLimit : kSortByTimeLimitDesc)
                     : column == 3 ? (m_sortAscending ? kSortByQuestionCount : kSortByQuestionCountDesc)
                     : column == 4 ? (m_sortAscending ? kSortBySpeciality : kSortBySpecialityDesc)
                                   : (m_sortAscending ? kSortByName : kSortByNameDesc);
    // When the flip lands on the mode already in use, nothing is redone. The flag stays flipped,
    // so the next click gives the other direction.
    if (mode == sortMode())
        return;
    WaitCursor busy;
    setSortMode(mode);
    // Sorted locally; the list is not read again.
    sort(m_tickets);
    writeRows();
}

void CBiletsList::showDialog()
{
    // The instructor's open speciality is set back to this window's before selectOpenSpeciality
    // reads it.
    if (m_specialityId > 0)
        CInstructor::getInstance().openSpeciality(m_specialityId);
    fillKits();
    // This also reloads the tickets, so the restored scroll and selection apply to fresh rows.
    selectOpenSpeciality();
    if (CBiletCtrl* list = ticketList()) {
        if (QScrollBar* bar = list->verticalScrollBar())
            bar->setValue(m_topRow);
        // A saved -1 selects nothing.
        list->selectRow(m_selectedRow);
    }
    show();
    enableSelectionButtons();
    if (CBiletCtrl* list = ticketList())
        list->setFocus();
}

void CBiletsList::hideDialog()
{
    if (CBiletCtrl* list = ticketList()) {
        // Saved for showDialog, which restores them once the editor has closed.
        m_topRow = list->verticalScrollBar() ? list->verticalScrollBar()->value() : 0;
        const std::vector<int> selected = list->selectedRows();
        m_selectedRow = selected.empty() ? -1 : selected.front();
    }
    hide();
}

void CBiletsList::OnOK()
{
    // OK does what Cancel does: the window leaves the parent dialogs and ends with IDCANCEL.
    OnCancel();
}

void CBiletsList::OnCancel()
{
    VEZAdmin::getInstance().unregisterParentDialog(this);
    done(IDCANCEL);
}

void CBiletsList::copySelected()
{
    CBiletCtrl* list = ticketList();
    const std::vector<int> selected = list ? list->selectedRows() : std::vector<int>();
    if (selected.empty())
        return;
    // The ticket id comes from the row's data; the copy dialog is modal and the list is not
    // reloaded afterwards.
    CBiletCopyDlg dialog(static_cast<int>(list->GetItemData(selected.front())), this);
    dialog.DoModal();
    list->setFocus();
}

// ---- keys ----

void CBiletsList::bindKeys()
{
    // only the window's own commands take keys of the table
    applyAccelerators(loadAcceleratorResource(kAccelerators), [this](int id) -> QAction* {
        // Only these five commands get an action; the other accelerators of the table take no keys
        // here.
        if (id != kDeleteKit && id != kRenameKit && id != kNewKit && id != kFindCommand && id != kClose)
            return nullptr;
        // The object name lets a second call find the action already made; kitMenu names its
        // actions the same way.
        const QString name = QStringLiteral("c%1").arg(id);
        if (auto* existing = findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
            return existing;
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        // Find and Close have their own handlers; the kit commands go through runKitCommand, as
        // the context menu's do.
        connect(action, &QAction::triggered, this, [this, id] {
            if (id == kFindCommand)
                openFind();
            else if (id == kClose)
                OnCancel();
            else
                runKitCommand(id);
        });
        return action;
    });
}

bool CBiletsList::eventFilter(QObject* watched, QEvent* event)
{
    QListWidget* kits = kitList();
    CBiletCtrl* list = ticketList();
    if (kits && watched == kits->viewport()) {
        if (event->type() == QEvent::ContextMenu) {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            const QPoint at = menuEvent->pos();
            QListWidgetItem* item = kits->itemAt(at);
            // Only a menu asked for by the mouse over row 0 is checked against the label.
            if (menuEvent->reason() == QContextMenuEvent::Mouse && item && kits->row(item) == 0) {
                // row 0 opens its menu only over its label
                const QRect rect = kits->visualItemRect(item);
                // For example, a label 120 px wide starting at x 4 opens its menu only up to x
                // 132.
                const int labelEnd = rect.left() + kits->fontMetrics().horizontalAdvance(item->text()) + 8;
                if (at.x() > labelEnd)
                    return true;
            }
            // Any other row, or the empty area, opens the menu at the pointer.
            showKitMenu(menuEvent->globalPos());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            // a click outside every row chooses nothing
            auto* mouse = static_cast<QMouseEvent*>(event);
            QListWidgetItem* item = kits->itemAt(mouse->position().toPoint());
            // Swallowed, so a click below the rows leaves the chosen kit as it is.
            if (!item)
                return true;
            // a double click toggles the mark only on the label: the check box's own click did
            m_doubleClickOnCheck = event->type() == QEvent::MouseButtonDblClick &&
                                   mouse->position().x() < kits->visualItemRect(item).left() + checkIndicatorWidth(kits);
        }
    } else if (kits && watched == kits && event->type() == QEvent::ContextMenu) {
        // The keyboard's menu request opens the menu at the centre of the current kit.
        showKitMenu(kits->mapToGlobal(kits->visualItemRect(kits->currentItem()).center()));
        return true;
    } else if (list && watched == list->viewport() && m_kitMarked && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const int row = list->hitRow(at);
        // the check box sits in front of the first cell
        const int left = list->columnViewportPosition(0);
        // In a marked kit, a left click in the check box area of the first cell toggles
        // membership; the click is swallowed so the list does not toggle the check a second time.
        if (mouse->button() == Qt::LeftButton && row >= 0 && at.x() >= left && at.x() < left + checkIndicatorWidth(list)) {
            list->selectRow(row);
            toggleMember(row);
            enableSelectionButtons();
            return true;
        }
    } else if (list && watched == list && m_kitMarked && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const std::vector<int> selected = list->selectedRows();
        if (!selected.empty())
            toggleMember(selected.front());
        return true;
    }
    return CDialogBase::eventFilter(watched, event);
}

// ---- find ----

void CBiletsList::openFind()
{
    // Only one find dialog exists; asking again brings it to the front.
    if (m_findDialog) {
        m_findDialog->raise();
        return;
    }
    m_findDialog = new CFindDialog(this, QString(), true);
    connect(m_findDialog, &CFindDialog::findNext, this, &CBiletsList::onFindRequest);
    // Clearing the pointer on close lets the next openFind make a new dialog.
    connect(m_findDialog, &CFindDialog::closing, this, [this] {
        m_findDialog = nullptr;
        if (CBiletCtrl* list = ticketList())
            list->setFocus();
    });
    m_findDialog->show();
}

void CBiletsList::onFindRequest()
{
    if (!m_findDialog)
        return;
    findNext(m_findDialog->findString(), m_findDialog->matchCase(), m_findDialog->matchWholeWord(),
             m_findDialog->searchDown());
    if (CBiletCtrl* list = ticketList())
        list->setFocus();
}

bool CBiletsList::findNext(const QString& text, bool matchCase, bool wholeWord, bool down)
{
    CBiletCtrl* list = ticketList();
    if (!list)
        return false;
    const int count = static_cast<int>(m_tickets.size());
    const std::vector<int> selected = list->selectedRows();
    // The search starts after the selected row going down, or before it going up. With no
    // selection, going down starts at row 0.
    int row = 0;
    if (!selected.empty())
        row = down ? selected.front() + 1 : selected.front() - 1;
    else if (!down)
        return false;  // nothing above no selection
    const CStringSearcher searcher(wholeWord, matchCase, fromQString(text));
    // The search walks m_tickets, matching only ticket names, and stops at either end without
    // wrapping: from row 3 of 10 going down, rows 4 to 9 are checked.
    for (; row >= 0 && row < count; row += down ? 1 : -1) {
        if (!searcher.match(m_tickets[static_cast<std::size_t>(row)].card_name))
            continue;
        list->selectRow(row);
        list->scrollTo(list->model()->index(row, 0));
        enableSelectionButtons();
        return true;
    }
    return false;
}

// ---- kits ----

QString CBiletsList::uniqueKitName(const QString& name, int exceptRow) const
{
    QStringList taken;
    // Every row's shown text counts, row 0's language text included, except the row being renamed.
    if (QListWidget* kits = kitList())
        for (int r = 0; r < kits->count(); ++r)
            if (r != exceptRow)
                taken << kits->item(r)->text();
    if (!taken.contains(name))
        return name;
    for (int n = 1;; ++n) {
        // For example, when both "A" and "A(1)" are taken, the name given is "A(2)".
        const QString candidate = QStringLiteral("%1(%2)").arg(name).arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

std::unique_ptr<QMenu> CBiletsList::kitMenu() const
{
    auto menu = std::make_unique<QMenu>();
    // The texts come from the first submenu of menu resource 133.
    const auto entries = loadMenuResource(kKitMenu);
    const std::vector<MenuEntry> items =
        entries && !entries->empty() ? entries->front().items : std::vector<MenuEntry>();
    const int ids[] = {kNewKit, kRenameKit, kDeleteKit};
    QListWidget* kits = kitList();
    const bool several = kits && kits->count() > 1;
    for (int position = 0; position < 3; ++position) {
        const int id = ids[position];
        QString text;
        // The delete entry takes its text from a language string; the other two take theirs from
        // the menu resource.
        if (position == 2) {
            text = loadLangString(kTextDeleteKitItem);
        } else {
            for (const MenuEntry& e : items)
                if (e.command == id)
                    text = e.text;
            // only the first word of the tree's entry
            const int cut = text.indexOf(QRegularExpression(QStringLiteral("[ ,\\t]")));
            if (cut >= 0)
                text.truncate(cut);
        }
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("c%1").arg(id));
        // showKitMenu reads the command id back from the action's data.
        action->setData(id);
        // Rename and Delete are enabled only when there is a kit besides row 0.
        action->setEnabled(position == 0 || several);
    }
    return menu;
}

void CBiletsList::showKitMenu(const QPoint& at)
{
    const std::unique_ptr<QMenu> menu = kitMenu();
    // The menu is freed when this returns; a chosen entry runs its command.
    if (QAction* chosen = menu->exec(at))
        runKitCommand(chosen->data().toInt());
}

bool CBiletsList::runKitCommand(int id)
{
    QListWidget* kits = kitList();
    if (!kits)
        return false;
    switch (id) {
    case kNewKit:
        newKit();
        return true;
    case kRenameKit:
        // editItem opens the delegate's editor even though the list has no edit triggers; row 0 is
        // never edited.
        if (kits->currentRow() > 0)
            kits->editItem(kits->currentItem());
        return true;
    case kDeleteKit:
        deleteKit();
        return true;
    default:
        return false;
    }
}

void CBiletsList::newKit()
{
    QListWidget* kits = kitList();
    // The default name is made unique among the rows before the kit is stored.
    const QString name = uniqueKitName(loadDefaultName(kTextNewKit));
    const int id = CInstructor::getInstance().createKit(fromQString(name));
    // A failed create adds no row.
    if (id <= 0)
        return;
    auto* item = new QListWidgetItem(name);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setData(Qt::UserRole, id);
    item->setData(kMarkRole, false);
    {
        // The blocker keeps setCheckState and addItem from reaching onKitCheckChanged.
        const QSignalBlocker block(kits);
        item->setCheckState(Qt::Unchecked);
        kits->addItem(item);
    }
    // Not blocked, so currentRowChanged runs chooseKit and the new, empty kit is shown.
    kits->setCurrentItem(item);
    // The name typed in this editor goes through renameKit like any other rename.
    kits->editItem(item);
    setKitButton(true);
}

bool CBiletsList::renameKit(int row, const QString& text)
{
    QListWidget* kits = kitList();
    if (!kits || row <= 0 || row >= kits->count())
        return false;
    QListWidgetItem* item = kits->item(row);
    // An empty or unchanged text leaves the label as it was, since the delegate never writes it.
    if (text.isEmpty() || text == item->text())
        return false;
    if (isReservedKitName(fromQString(text))) {
        // said after the label edit has closed: a box inside it would take its focus and commit again
        QTimer::singleShot(0, this, [this] { langMessageBox(kTextKitNameReserved, MB_OK | MB_ICONWARNING); });
        return false;
    }
    // Unique among the other rows: renaming a row to "B" while another row is "B" gives "B(1)".
    const QString name = uniqueKitName(text, row);
    const int rc = CInstructor::getInstance().renameKit(item->data(Qt::UserRole).toInt(), fromQString(name));
    // A kit deleted elsewhere makes the list refill later; the rename then counts as failed.
    if (rc == RC_NOT_FOUND)
        refillAfterKitGone();
    if (rc != RC_OK)
        return false;
    // Only the list's own itemChanged is blocked; the model's dataChanged still reaches
    // fitKitNames, so a longer name widens the list.
    const QSignalBlocker block(kits);
    item->setText(name);
    setKitButton(true);
    return true;
}

void CBiletsList::refillAfterKitGone()
{
    // Later, not inside the list's own edit or check notice: the refill replaces its rows.
    QTimer::singleShot(0, this, [this] {
        langMessageBox(kTextKitGone, MB_OK | MB_ICONWARNING);
        fillKits();
        QListWidget* kits = kitList();
        int row = 0;  // the chosen kit if it is still there, else the initial one
        // The search starts at row 1, so row 0 stays the fallback.
        for (int r = 1; kits && r < kits->count(); ++r)
            if (kits->item(r)->data(Qt::UserRole).toInt() == m_kitId)
                row = r;
        chooseKit(row);
    });
}

void CBiletsList::deleteKit()
{
    QListWidget* kits = kitList();
    const int row = kits->currentRow();
    // Row 0, or no current row, deletes nothing.
    if (row <= 0)
        return;
    if (langMessageBox(kTextDeleteKit, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        setKitButton(false);
        return;
    }
    // The kit is deleted by its stored id, not by its label.
    const int rc = CInstructor::getInstance().deleteKit(kits->item(row)->data(Qt::UserRole).toInt());
    if (rc == RC_NOT_FOUND) {
        refillAfterKitGone();
        return;
    }
    if (rc != RC_OK) {
        // the kit stays, and so does its row
        langMessageBox(kTextKitNotChanged, MB_OK | MB_ICONWARNING);
        return;
    }
    {
        const QSignalBlocker block(kits);
        // takeItem hands the item over, and it is deleted here.
        delete kits->takeItem(row);
        // Set under a blocker, so chooseKit does not run; the state is reset by hand and the
        // unkitted list is read.
        kits->setCurrentRow(0);
    }
    m_kitId = 0;
    m_kitMarked = false;
    reload();
}

void CBiletsList::onKitDoubleClicked(QListWidgetItem* item)
{
    QListWidget* kits = kitList();
    // std::exchange reads and clears the flag in one step. A double click on the check box has
    // already toggled through the box's own click, so it is not toggled again.
    if (!item || kits->row(item) <= 0 || std::exchange(m_doubleClickOnCheck, false))
        return;
    // toggling the check marks the kit (onKitCheckChanged), which reloads
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    setKitButton(true);
}

void CBiletsList::setKitButton(bool enabled)
{
    if (auto* button = control<QWidget>(kKitButton))
        button->setEnabled(enabled);
}

// ---- membership ----

bool CBiletsList::memberChecked(int row) const
{
    CBiletCtrl* list = ticketList();
    // The check is read from the list's model, not from the ticket's flag.
    return list && row >= 0 && row < list->GetItemCount() &&
           list->listModel()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool CBiletsList::toggleMember(int row)
{
    CBiletCtrl* list = ticketList();
    // Membership changes only in a marked kit, and only for a row within m_tickets.
    if (!m_kitMarked || !list || row < 0 || row >= static_cast<int>(m_tickets.size()))
        return false;
    // An unchecked ticket is added and a checked one removed.
    const bool add = !memberChecked(row);
    CBiletRec& ticket = m_tickets[static_cast<std::size_t>(row)];
    if (CInstructor::getInstance().setKitMember(m_kitId, ticket.id, add) != RC_OK) {
        // the stored membership stands, and so does the check
        langMessageBox(kTextKitNotChanged, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The local flag and the check change only after the stored membership has.
    ticket.flag = add;
    list->listModel()->setData(list->listModel()->index(row, 0), add ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return true;
}
