/*
 * Shows the learning window: a splitter with the study tree (CStdTreeView) on the left and a
 * CVEZView on the right. The tree keeps a flat record list, m_items, in step with its widget
 * items; each record stores its widget item as a handle. fill builds the widgets from the list,
 * and every edit command changes both. A user's selection opens the item's file in the view
 * through openLearnItem and reports it to VEZAdmin. m_reverting stops that opening while the code
 * itself moves the selection. openLearningFrame builds and shows the window, then loads the tree
 * file.
 */
#include "bank/StdTreeView.h"

#include "bank/TreeCtrlBase.h"
#include "bank/TreeItemDialog.h"
#include "bank/TreeTexts.h"
#include "data/Instructor.h"
#include "data/ResultCode.h"
#include "data/SettingsStore.h"
#include "data/TextSearch.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/TraceLog.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/StudyBook.h"
#include "shell/StudyPath.h"
#include "shell/VEZAdmin.h"
#include "shell/VEZFileDlg.h"
#include "shell/VEZView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>

#include <algorithm>

namespace {

// Used when no positive tree width has been stored under kSplitKey.
constexpr int kDefaultSplit = 200;
constexpr const char kSplitKey[] = "splitsize";

}  // namespace

CStdTreeView::CStdTreeView(QWidget* parent) : CTreeBase(parent)
{
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // a choice of the user selects; the focus alone only makes an item current
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CStdTreeView::onSelectionChanged);
}

// Closes a find dialog still open and ends the learning session that openLearnItem started.
CStdTreeView::~CStdTreeView()
{
    if (m_findDialog)
        m_findDialog->close();
    VEZAdmin::getInstance().stopLearning();
}

// A relative learnTreeFile is taken from the program folder; an absolute one is used as it stands.
QString CStdTreeView::studyTreeFile()
{
    const std::filesystem::path name(appGlobals().learnTreeFile);
    return QString::fromStdString((name.is_absolute() ? name : std::filesystem::path(getExeFolder()) / name).string());
}

// A damaged or unreadable file is reported, yet the tree is still filled with whatever load left
// in m_items. The tree then matches its file, so it starts unmodified.
void CStdTreeView::initialUpdate()
{
    m_items.clear();
    TreeFileRead what;
    m_items.load(studyTreeFile().toStdString(), &what);
    if (what == TreeFileRead::Damaged || what == TreeFileRead::Unreadable)
        messageBox(formatLangText(loadLangString(kTextTreeNotRead), studyTreeFile()), MB_OK | MB_ICONERROR);
    modified = false;
    fill();
}

// Items are selectable but not editable in place, so names change only through the item dialog.
QTreeWidgetItem* CStdTreeView::newItem(const CTreeItem& record)
{
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setText(0, toQString(record.name));
    item->setIcon(0, m_icon);
    return item;
}

void CStdTreeView::fill()
{
    // The strip holds two 28x21 cells: the first is the normal icon and the second the selected
    // one. Without the bitmap the previous icon stays.
    const QPixmap strip = resourceSearch().bitmap(kTreeBitmap);
    if (!strip.isNull()) {
        m_icon = QIcon();
        m_icon.addPixmap(strip.copy(0, 0, 28, 21), QIcon::Normal);
        m_icon.addPixmap(strip.copy(28, 0, 28, 21), QIcon::Selected);
        setIconSize(QSize(28, 21));
    }
    m_reverting = true;  // emptying the tree opens nothing
    clear();
    m_selected = nullptr;
    m_reverting = false;
    // m_levelParents[L] is the last item built at level L, and a record at level L hangs under
    // m_levelParents[L-1]. Levels 1,2,2,1,2 give A with children B and C, then D with child E.
    // Level 1 and below go to the root, as does a level whose parent slot is still empty.
    m_levelParents.fill(nullptr);
    m_levelParents[0] = invisibleRootItem();
    m_items.setCursor(0);
    for (int i = 0; i < m_items.size(); ++i) {
        const CTreeItem& r = m_items.items()[i];
        const int up = std::clamp(r.level - 1, 0, kMaxTreeLevel);
        QTreeWidgetItem* parent = m_levelParents[up] ? m_levelParents[up] : invisibleRootItem();
        QTreeWidgetItem* item = newItem(r);
        parent->addChild(item);
        if (r.level >= 1 && r.level <= kMaxTreeLevel)
            m_levelParents[r.level] = item;
        m_items.setItemHandle(i, item);
    }
}

int CStdTreeView::recordIndex(const QTreeWidgetItem* item) const
{
    return m_items.findByHandle(item);
}

// Finds the view registered by CLearningFrame; the cast yields null when that pane is not a
// CVEZView.
CVEZView* CStdTreeView::view() const
{
    const CPaneRegistry& panes = paneRegistry();
    return qobject_cast<CVEZView*>(panes.getPane(panes.viewPanes));
}

// Ignores an empty selection and a repeat of the item already open. When openLearnItem returns 1,
// the view kept its unsaved changes, so the previous item is selected again under m_reverting;
// that way the revert opens nothing.
void CStdTreeView::onSelectionChanged()
{
    if (m_reverting)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* current = selected.isEmpty() ? nullptr : selected.front();
    if (!current || current == m_selected)
        return;
    if (openLearnItem(current) == 1) {
        m_reverting = true;
        if (m_selected)
            setCurrentItem(m_selected);
        else
            clearSelection();
        m_reverting = false;
        return;
    }
    m_selected = current;
}

// Returns 1 only when the view refuses to give up unsaved changes; an unknown item or a missing
// view gives 0. The first item opened starts the learning session, and each opening, the first
// included, is passed on with its name and file. An item without a file opens a new blank document
// titled with its name.
int CStdTreeView::openLearnItem(QTreeWidgetItem* item)
{
    CVEZView* v = view();
    CTreeItem record;
    if (m_items.findByHandle(item, &record) < 0)
        return 0;
    if (v && !v->saveModified())
        return 1;
    const std::pair<std::string, std::string> texts(record.name, record.file);
    VEZAdmin& admin = VEZAdmin::getInstance();
    if (m_firstSelection) {
        admin.startLearning(texts);
        m_firstSelection = false;
    }
    admin.nextLearning(texts);
    if (!v)
        return 0;
    if (!record.file.empty()) {
        v->loadLearnFile(record.file);
        v->setTitle(toQString(record.file));
    } else {
        v->newDocument();
        v->setTitle(toQString(record.name));
    }
    v->window()->setWindowTitle(v->title());
    return 0;
}

// ---- commands ---------------------------------------------------------------------------------

bool CStdTreeView::commandEnabled(int id) const
{
    switch (id) {
    case treecmd::DeleteItem:
    case treecmd::EditItem:
    case treecmd::AddSibling:
    case treecmd::AddChild:
    case treecmd::SaveTree:
    case treecmd::SaveTreeAs:
        return instructorLoggedIn();
    case treecmd::FindInStudyTree:
    case treecmd::Find:
    case treecmd::StudyHelp:
        return true;
    default:
        return false;
    }
}

bool CStdTreeView::runCommand(int id)
{
    if (!commandEnabled(id))
        return false;
    switch (id) {
    case treecmd::DeleteItem: OnDeleteItem(); return true;
    case treecmd::EditItem: OnEditItem(); return true;
    case treecmd::AddSibling: OnAddSibling(); return true;
    case treecmd::AddChild: OnAddChild(); return true;
    case treecmd::SaveTree: OnSaveTree(); return true;
    case treecmd::SaveTreeAs: OnSaveTreeAs(); return true;
    case treecmd::FindInStudyTree:
    case treecmd::Find: OnFind(); return true;
    case treecmd::StudyHelp:
        CStudyBook(appGlobals().helpFile).showTopic(0, 0, "book3.htm");
        return true;
    default: return false;
    }
}

// childMode tells isNameExists whether the new name is checked among the selected item's children
// or among its siblings.
bool CStdTreeView::askNewItem(bool child, TreeItemDialogResult& answer)
{
    TreeItemDialogRequest request;
    request.tree = this;
    request.mode = 0;
    request.fileMode = true;
    request.folder = QString::fromStdString(studyFolder().string());
    childMode = child;
    answer = runTreeItemDialog(request);
    return answer.accepted;
}

void CStdTreeView::OnAddSibling()
{
    QTreeWidgetItem* selected = currentItem();
    TreeItemDialogResult answer;
    if (!askNewItem(false, answer))
        return;
    CTreeItem r;
    r.name = fromQString(answer.name);
    r.file = answer.questionNode ? std::string("_db") : fromQString(answer.file);
    QTreeWidgetItem* item = newItem(r);
    QTreeWidgetItem* parent = selected && selected->parent() ? selected->parent() : invisibleRootItem();
    // The new item goes right after the selected one under the same parent; without a selection it
    // goes to the end of the top level.
    parent->insertChild(selected ? parent->indexOfChild(selected) + 1 : parent->childCount(), item);
    r.handle = item;
    if (!selected || !m_items.addSibling(selected, r))
        m_items.appendTopLevel(r);
    modified = true;
}

void CStdTreeView::OnAddChild()
{
    QTreeWidgetItem* selected = currentItem();
    TreeItemDialogResult answer;
    if (!askNewItem(true, answer))
        return;
    CTreeItem r;
    r.name = fromQString(answer.name);
    r.file = fromQString(answer.file);
    QTreeWidgetItem* item = newItem(r);
    (selected ? selected : invisibleRootItem())->addChild(item);
    r.handle = item;
    if (!selected || !m_items.addChild(selected, r))
        m_items.appendTopLevel(r);
    if (selected)
        selected->setExpanded(true);
    modified = true;
}

void CStdTreeView::OnEditItem()
{
    QTreeWidgetItem* item = currentItem();
    const int index = recordIndex(item);
    if (index < 0)
        return;
    CTreeItem r = m_items.items()[index];
    // The dialog shows this text for an item without a file; the same text coming back is stored
    // as an empty file.
    const QString noFile = loadLangString(kTextNoFile);
    TreeItemDialogRequest request;
    request.tree = this;
    // a study item keeps its file: the question-node modes would empty it
    request.mode = item->childCount() > 0 ? 1 : 0;
    request.fileMode = true;
    request.name = toQString(r.name);
    request.file = r.file.empty() ? noFile : toQString(r.file);
    request.folder = QString::fromStdString(studyFolder().string());
    childMode = false;
    const TreeItemDialogResult answer = runTreeItemDialog(request);
    if (!answer.accepted)
        return;
    CVEZView* v = view();
    // The view's unsaved changes are settled before the record changes; a refusal drops the whole
    // edit.
    if (v && !v->saveModified())
        return;
    r.name = fromQString(answer.name);
    r.file = answer.file == noFile ? std::string() : fromQString(answer.file);
    modified = true;
    if (m_items.updateItem(item, r))
        item->setText(0, toQString(r.name));
    // The view is emptied and reloaded with the edited item, since its name or file may have
    // changed.
    if (v) {
        v->newDocument();
        v->setTitle(toQString(r.name));
        if (!r.file.empty())
            v->loadLearnFile(r.file);
    }
}

void CStdTreeView::OnDeleteItem()
{
    QTreeWidgetItem* item = currentItem();
    const int index = recordIndex(item);
    if (index < 0)
        return;
    // Only leaves can be deleted: an item with children gets the notice and stays.
    if (item->childCount() > 0) {
        langMessageBox(kTextStudyHasChildren, MB_OK | MB_ICONQUESTION);
        return;
    }
    // Yes removes the item and deletes its file, No removes the item only, and anything else does
    // nothing.
    const int answer = langMessageBox(kTextStudyDelete, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES && answer != IDNO)
        return;
    // Copied before removeByHandle, which takes the record out of the list.
    const std::string file = m_items.items()[index].file;
    modified = true;
    m_items.removeByHandle(item);
    if (answer == IDYES) {
        if (CVEZView* v = view())
            v->newDocument();
        // an item without a file has nothing on disk to delete, nor to refuse
        if (!file.empty() && !deleteStudyFile(file))
            langMessageBox(kTextFileRefused, MB_OK | MB_ICONWARNING);
    }
    m_reverting = true;  // the removal moves the selection: nothing is opened by it
    delete item;
    clearSelection();
    m_selected = nullptr;
    m_reverting = false;
}

void CStdTreeView::OnSaveTree()
{
    // modified is cleared only when the save succeeds.
    if (saveTreeFile(m_items, studyTreeFile()))
        modified = false;
}

void CStdTreeView::OnSaveTreeAs()
{
    CVEZFileDlg dialog(false, QStringLiteral("tre"), QString(), OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                       loadLangString(kTextTreeFilter), this);
    dialog.setTitle(kTextTreeSaveTitle);
    if (dialog.DoModal() != IDOK)
        return;
    if (saveTreeFile(m_items, dialog.GetPathName()))
        modified = false;
}

void CStdTreeView::OnFind()
{
    // Only one find dialog exists at a time; asking again brings it forward.
    if (m_findDialog) {
        m_findDialog->raise();
        return;
    }
    m_findDialog = new CFindDialog(this, QString(), true, CFindDialog::DisableDirection);
    connect(m_findDialog, &CFindDialog::findNext, this, &CStdTreeView::OnFindNext);
    m_items.setCursor(0);
    m_findDialog->show();
}

void CStdTreeView::OnFindNext()
{
    if (!m_findDialog)
        return;
    // Each Find Next builds a searcher from the dialog's current settings. With single selection,
    // making the match current also selects it, which opens it through onSelectionChanged.
    const CStringSearcher searcher(m_findDialog->matchWholeWord(), m_findDialog->matchCase(),
                                   fromQString(m_findDialog->findString()));
    if (TreeHandle found = m_items.findByName(searcher))
        setCurrentItem(const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(found)));
}

// With childMode the check runs over the selected item's children; otherwise over its siblings, or
// the top level when nothing is selected. Names are compared without regard to case, and widget
// items without a record are skipped.
bool CStdTreeView::isNameExists(const QString& name)
{
    QTreeWidgetItem* selected = currentItem();
    QTreeWidgetItem* parent = childMode ? selected : (selected ? selected->parent() : nullptr);
    if (!parent)
        parent = invisibleRootItem();
    const std::string wanted = fromQString(name);
    for (int i = 0; i < parent->childCount(); ++i) {
        CTreeItem r;
        if (m_items.findByHandle(parent->child(i), &r) >= 0 && cp1251EqualNoCase(r.name, wanted))
            return true;
    }
    return false;
}

// ---- menu, size, drag and drop ----------------------------------------------------------------

QMenu* CStdTreeView::buildContextMenu(QWidget* parent)
{
    // No menu without an instructor login; the shared menu is built without Print.
    if (!instructorLoggedIn())
        return nullptr;
    return sharedTreeMenu(parent, [](int command) { return command != treecmd::Print; });
}

void CStdTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // An id of 0 means no command was chosen.
    if (const int id = execContextMenu(event, nullptr, [this] { return buildContextMenu(this); }))
        runCommand(id);
}

void CStdTreeView::resizeEvent(QResizeEvent* event)
{
    CTreeBase::resizeEvent(event);
    if (!instructorLoggedIn())
        return;
    // no box while the window is being sized: the width is only a preference
    if (width() != getKeyInt(kSplitKey) && setKeyInt(width(), kSplitKey) != RC_OK)
        traceLog(__FILE__, __LINE__, __func__, "the tree width %d was not stored", width());
}

bool CStdTreeView::dropOn(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    // The loop below also refuses a drop onto any item inside the source's own subtree.
    if (!source || !target || source == target || !instructorLoggedIn())
        return false;
    for (QTreeWidgetItem* up = target; up; up = up->parent())
        if (up == source)
            return false;
    // moveItem returns how many records moved; 0 or less means the list did not change, so neither
    // does the widget tree.
    const int moved = m_items.moveItem(source, target);
    if (moved <= 0)
        return false;
    m_reverting = true;
    bool selectedMoves = false;
    // The source's widget subtree is deleted. A selection inside it is cleared under m_reverting,
    // so nothing else gets opened.
    for (QTreeWidgetItem* up = m_selected; up; up = up->parent())
        selectedMoves = selectedMoves || up == source;
    delete source;
    if (selectedMoves) {
        clearSelection();
        m_selected = nullptr;
    }
    m_reverting = false;
    const int targetIndex = recordIndex(target);
    // The moved records now form the last `moved` records of the target's subtree. With a subtree
    // end of 10 and 3 moved, records 7 to 9 are rebuilt. Seeding m_levelParents with the target at
    // its own level puts the first of them directly under it.
    const int end = m_items.subtreeEnd(targetIndex);
    m_levelParents.fill(nullptr);
    m_levelParents[m_items.items()[targetIndex].level] = target;
    for (int i = end - moved; i < end; ++i) {
        const CTreeItem& r = m_items.items()[i];
        const int up = std::clamp(r.level - 1, 0, kMaxTreeLevel);
        QTreeWidgetItem* parent = m_levelParents[up] ? m_levelParents[up] : target;
        QTreeWidgetItem* item = newItem(r);
        parent->addChild(item);
        if (r.level >= 1 && r.level <= kMaxTreeLevel)
            m_levelParents[r.level] = item;
        m_items.setItemHandle(i, item);
    }
    target->setExpanded(true);
    modified = true;
    return true;
}

// ---- the learning window ----------------------------------------------------------------------

CLearningFrame::CLearningFrame(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the view stretches with the window; the tree starts at its stored width or
    // kDefaultSplit.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new CStdTreeView(splitter);
    m_view = new CVEZView(splitter);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 1);
    const int split = getKeyInt(kSplitKey);
    splitter->setSizes({split > 0 ? split : kDefaultSplit, 600});
    layout->addWidget(splitter);
    // Registering both panes is what lets view() find the CVEZView.
    CPaneRegistry& panes = paneRegistry();
    panes.setPane(panes.formPanes, m_tree);
    panes.setPane(panes.viewPanes, m_view);
}

CLearningFrame* openLearningFrame(QWidget* parent)
{
    // The window deletes itself on close. The tree file is loaded only after the window is shown.
    auto* frame = new CLearningFrame(parent);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->resize(800, 600);
    frame->show();
    frame->tree()->initialUpdate();
    return frame;
}
