// The section tree's commands: delete, edit, add, save, find, print and the right-click menu.
#include "bank/TreeCtrlBase.h"

#include "bank/DocQuest.h"
#include "bank/TreeItemDialog.h"
#include "bank/ViewQuest.h"
#include "bank/TreeTexts.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "data/Section.h"
#include "data/TextSearch.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/PrintFileTarget.h"
#include "platform/qt/TextCodec.h"
#include "shell/DbReconnect.h"
#include "shell/FindDialog.h"
#include "shell/LangLibrary.h"
#include "shell/PrintRefusal.h"
#include "shell/SharedPrinter.h"
#include "shell/VEZFileDlg.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

// A record names a file only when the text is non-empty and is not the literal "NULL". Both count
// as no file, so such a section is neither printed nor treated as holding questions.
bool hasFile(const std::string& file)
{
    return !file.empty() && file != "NULL";
}

// A database function's failure: the connection check for 10 and 20.
void checkConnectionOn(int result)
{
    if (result == 10 || result == 20)
        checkDbConnection(false);
}

// One section's questions loaded as the question view loads them, into a document and a view of
// the job's own (never shown, never registered), printed from a fresh page.
bool printSectionPages(int sectionId, QPainter& painter, QPrinter& printer, bool firstInJob)
{
    // A failed lookup or a section with no questions is skipped. Returning false keeps firstInJob
    // true for the caller, so the next section that does print still opens the job's first page.
    CRazdelRec section;
    const int found = loadSectionById(sectionId, section);
    checkConnectionOn(found);
    if (found != 0 || section.numb_vopr == 0)
        return false;
    CDocQuest doc;
    CViewQuest view(&doc);
    // If the view cannot load the questions, nothing is drawn for this section.
    if (!view.loadQuestion(sectionId, 0, CViewQuest::Read::InPlace))
        return false;
    doc.title = section.razdel;
    view.printQuestions(painter, printer, firstInJob);
    return true;
}

// A function-local static, built on first use with printSectionPages. setSectionPagePrinter
// assigns into it, so every later call of printSections sees the replacement.
SectionPagePrinter& pagePrinter()
{
    static SectionPagePrinter printer = printSectionPages;
    return printer;
}

}  // namespace

void setSectionPagePrinter(SectionPagePrinter printer)
{
    // An empty function is never stored: it brings back printSectionPages instead. Callers pass an
    // empty one to restore the default.
    pagePrinter() = printer ? std::move(printer) : SectionPagePrinter(printSectionPages);
}

bool hasSectionPagePrinter()
{
    return static_cast<bool>(pagePrinter());
}

// Prints the given sections as one job. The user picks a printer, then each id goes to the page
// printer in order. Returns false on cancel, on a refused queue, when the painter or file fails,
// or when the print system does not take the job. Returns true even when no section printed, for
// example when the list is empty.
bool printSections(QWidget* owner, const std::vector<int>& sectionIds)
{
    if (!pagePrinter())
        return false;
    QPrinter* printer = sharedPrinter(1);
    // named before the dialog: its file proposal is the job's own name
    printer->setDocName(loadLangString(kTextPrintJob));
    CPrintDialog dialog(printer, owner);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    // a queue that is gone or refuses jobs is said before any section is read for it
    if (!printerTakesJobs(*printer)) {
        forgetIfShared(printer);
        return false;
    }
    // a file is written beside the chosen one until the document is whole
    CPrintFileTarget target(*printer);
    QPainter painter;
    if (!painter.begin(printer)) {
        // no job, so nothing can be printed into it
        langMessageBox(kTextPrintFailed, MB_OK | MB_ICONERROR);
        return false;
    }
    // first stays true until a section reports that it printed. Skipped sections therefore never
    // use up the job's opening page. For example, with ids {7, 9} where 7 has no questions: 7 gets
    // first=true and returns false, so 9 also gets first=true.
    bool first = true;
    for (int id : sectionIds)
        if (pagePrinter()(id, painter, *printer, first))
            first = false;
    // Because of the short-circuit, keep() runs only after end() has succeeded, so the file is
    // kept only once the document is finished. Either failure gives the same message.
    if (!painter.end() || !target.keep()) {
        langMessageBox(kTextPrintFailed, MB_OK | MB_ICONERROR);
        return false;
    }
    // handed over: the print system may still have refused it, or keep it waiting
    if (!printedDocumentTaken(*printer)) {
        forgetIfShared(printer);
        return false;
    }
    return true;
}

// ---- commands ---------------------------------------------------------------------------------

std::vector<int> CTreeCtrlBase::commandsLeftOut() const
{
    // These two commands are dropped from this tree's context menu; buildContextMenu filters the
    // shared menu through this list.
    return {treecmd::FindInStudyTree, treecmd::StudyHelp};
}

// Decides both what runCommand will run and which menu entries are enabled. Any id not listed is
// off.
bool CTreeCtrlBase::commandEnabled(int id) const
{
    switch (id) {
    case treecmd::DeleteItem:
    case treecmd::EditItem:
        // they act on the selected item: nothing to offer without one
        return instructorLoggedIn() && recordIndex(currentItem()) >= 0;
    case treecmd::AddSibling:
    case treecmd::SaveTree:
    case treecmd::SaveTreeAs:
        return instructorLoggedIn();
    // With nothing selected, a child goes to the top level, so the command is allowed. A selected
    // section that holds questions refuses a child, since addItem would clear its file and
    // question count.
    case treecmd::AddChild: {
        if (!instructorLoggedIn())
            return false;
        const int index = recordIndex(currentItem());
        if (index < 0)
            return true;
        return !holdsQuestions(m_items.items()[index]);
    }
    case treecmd::Find:
    case treecmd::FindKey:
        return true;
    case treecmd::Print:
        return hasSectionPagePrinter();
    default:
        return false;
    }
}

// Both a real file name and a positive count are needed. A file with 0 questions does not count.
bool CTreeCtrlBase::holdsQuestions(const CTreeItem& record)
{
    return hasFile(record.file) && record.questionCount > 0;
}

// Enablement is checked again here, so a command reached from the keyboard or a stale menu cannot
// run while disabled. Only the editing commands break out of the switch to emit itemsEdited; save,
// find and print return before it.
bool CTreeCtrlBase::runCommand(int id)
{
    if (!commandEnabled(id))
        return false;
    switch (id) {
    case treecmd::DeleteItem: OnDeleteItem(); break;
    case treecmd::EditItem: OnEditItem(); setFocus(); break;
    case treecmd::AddSibling: OnAddSibling(); break;
    case treecmd::AddChild: OnAddChild(); break;
    case treecmd::SaveTree: OnSaveTree(); return true;
    case treecmd::SaveTreeAs: OnSaveTreeAs(); return true;
    case treecmd::Find:
    case treecmd::FindKey: OnFind(); return true;
    case treecmd::Print: OnPrint(); setFocus(); return true;
    default: return false;
    }
    emit itemsEdited();
    return true;
}

QWidget* CTreeCtrlBase::messageOwner()
{
    return window();
}

// Checks run from cheapest to dearest: children in the widget, then use by tickets in the
// database, then the user's confirmation. Every refusal hands focus back to the tree.
void CTreeCtrlBase::OnDeleteItem()
{
    QTreeWidgetItem* item = currentItem();
    if (!item || !instructorLoggedIn())
        return;
    if (item->childCount() > 0) {
        langMessageBox(kTextHasChildren, MB_OK | MB_ICONERROR);
        setFocus();
        return;
    }
    const int id = getItemId(item);
    // A nonzero result blocks the delete, whether the section is used by tickets or the query
    // itself failed.
    const int used = isSectionUsedByBilets(id);
    checkConnectionOn(used);
    if (used != 0) {
        langMessageBox(kTextCannotDelete, MB_OK | MB_ICONERROR);
        setFocus();
        return;
    }
    if (langMessageBox(kTextDeleteQuestion, MB_YESNO) != IDYES) {
        setFocus();
        return;
    }
    bool deleted = false;
    deleteSectionFromDb(item, deleted);
    if (deleted) {
        // The question count is read while the record is still in m_items; after removeByHandle
        // this index would no longer lead to it.
        const int index = recordIndex(item);
        const int questions = index >= 0 ? m_items.items()[index].questionCount : 0;
        QTreeWidgetItem* parent = item->parent();
        if (questions > 0)
            addQuestions(parent, false, questions);
        // The record goes before the widget item is deleted, because handleOf needs the live item.
        m_items.removeByHandle(handleOf(item));
        delete item;
        if (parent)
            parent->setExpanded(true);
        modified = true;
    }
    setFocus();
}

// Reports through deleted rather than a return value. It is reset first, so every early return
// leaves it false.
void CTreeCtrlBase::deleteSectionFromDb(QTreeWidgetItem* item, bool& deleted)
{
    deleted = false;
    const int id = getItemId(item);
    CRazdelRec rec;
    const int loaded = loadSectionById(id, rec);
    checkConnectionOn(loaded);
    if (loaded != 0) {
        // without the node's record its questions could go unasked
        langMessageBox(kTextCannotDelete, MB_OK | MB_ICONERROR);
        return;
    }
    // A second confirmation is asked only when the record has file text and a nonzero question
    // count. Answering no leaves deleted false and shows no message.
    if (!rec.file.empty() && rec.numb_vopr != 0 && langMessageBox(kTextDeleteQuestions, MB_YESNO) != IDYES)
        return;
    const int result = deleteSection(id);
    checkConnectionOn(result);
    if (result == RC_SECTION_USED || result == RC_SECTION_HAS_CHILDREN) {
        // another workstation stored a ticket or a child since the checks above
        langMessageBox(result == RC_SECTION_USED ? kTextCannotDelete : kTextHasChildren, MB_OK | MB_ICONERROR);
        emit changedElsewhere();
        return;
    }
    if (result != 0) {
        langMessageBox(kTextCannotDelete, MB_OK | MB_ICONERROR);
        return;
    }
    deleted = true;
}

// Updates the in-memory record, re-captions the item from the stored copy, then writes the same
// fields to the database. Returns false for an item with no record or for a failed write. The
// memory update stays either way, so callers that want the old values back call it again with
// them, as OnEditItem does.
bool CTreeCtrlBase::storeItem(QTreeWidgetItem* item, const CTreeItem& record)
{
    const int index = recordIndex(item);
    if (index < 0)
        return false;
    m_items.updateAt(index, record);
    const CTreeItem& r = m_items.items()[index];
    item->setText(0, caption(r, r.subtreeCount));
    CRazdelRec rec;
    rec.id = r.id;
    rec.id_parent = r.parentId;
    rec.razdel = r.name;
    rec.file = r.file;
    rec.situation = r.situation != 0;
    // Levels are 1-based in memory and 0-based in the database: level 1 is stored as tree_lvl 0.
    rec.tree_lvl = r.level - 1;
    rec.numb_vopr = r.questionCount;
    const int result = storeSection(rec);
    checkConnectionOn(result);
    return result == 0;
}

// m_items is flat, and a subtree runs contiguously from source up to subtreeEnd(source). Only the
// source gets a new parent; descendants keep theirs. Rows with id 0 or below were never stored and
// are skipped, and if none remain nothing is written and the move counts as stored.
bool CTreeCtrlBase::storeMovedPlaces(int source, int target)
{
    // the subtree's rows as the move will leave them: the source under the target, every level
    // shifted alike
    const std::vector<CTreeItem>& all = m_items.items();
    // Example: a source at level 3 dropped on a target at level 1 gives shift = 1 + 1 - 3 = -1.
    // The source becomes level 2 (tree_lvl 1), and a descendant at level 5 becomes level 4
    // (tree_lvl 3).
    const int shift = all[target].level + 1 - all[source].level;
    std::vector<CSectionPlace> places;
    for (int i = source; i < m_items.subtreeEnd(source); ++i) {
        if (all[i].id <= 0)
            continue;
        CSectionPlace p;
        p.id = all[i].id;
        p.parentId = i == source ? all[target].id : all[i].parentId;
        p.treeLevel = all[i].level + shift - 1;
        places.push_back(p);
    }
    if (places.empty())
        return true;
    const int result = storeSectionPlaces(places);
    checkConnectionOn(result);
    if (result == RC_NOT_FOUND) {
        // the node or its new parent was deleted in another window or at another workstation
        langMessageBox(kTextGoneElsewhere, MB_OK | MB_ICONERROR);
        emit changedElsewhere();
        return false;
    }
    if (result != 0) {
        langMessageBox(kTextNotStored, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void CTreeCtrlBase::OnEditItem()
{
    QTreeWidgetItem* item = currentItem();
    const int index = recordIndex(item);
    if (index < 0 || !instructorLoggedIn())
        return;
    const CTreeItem old = m_items.items()[index];
    TreeItemDialogRequest request;
    request.tree = this;
    // mode picks the dialog's form: 1 for a section with children, 3 or 2 for one with questions
    // depending on the situation flag, and 0 otherwise.
    if (item->childCount() > 0)
        request.mode = 1;
    else if (old.questionCount != 0)
        request.mode = old.situation == 1 ? 3 : 2;
    else
        request.mode = 0;
    // inUse is true when the record has a situation flag, any file text, or questions.
    request.inUse = old.situation != 0 || !old.file.empty() || old.questionCount > 0;
    request.name = toQString(old.name);
    request.file = toQString(old.file);
    request.situation = old.situation != 0;
    // childMode is cleared here; addItem sets it to its own argument before opening the same
    // dialog.
    childMode = false;
    const TreeItemDialogResult answer = runTreeItemDialog(request);
    if (!answer.accepted)
        return;
    CTreeItem r = old;
    const std::string name = fromQString(answer.name);
    const std::string file = fromQString(answer.file);
    // A question node counts as changed only when the old file was not already "_db"; otherwise
    // the file text is compared. For example, an old file of "_db" that is still a question node,
    // with the same name and flag, gives changed false, and no UUID sync happens.
    const bool changed = name != old.name || (answer.situation ? 1 : 0) != old.situation ||
                         (!answer.questionNode && file != old.file) || (answer.questionNode && old.file != "_db");
    r.name = name;
    r.file = answer.questionNode ? std::string("_db") : file;
    r.situation = answer.situation ? 1 : 0;
    if (!storeItem(item, r)) {
        // the database kept the old values: so does the tree
        storeItem(item, old);
        langMessageBox(kTextNotStored, MB_OK | MB_ICONERROR);
        return;
    }
    modified = true;
    // The UUID is synced only after a successful store and only on a real change. The returned
    // uuid is not used here.
    if (changed) {
        std::string uuid;
        const int synced = syncSectionUuid(r.id, kUuidChanged, uuid);
        checkConnectionOn(synced);
    }
    viewport()->update();
    addQuestions(item, true, 0);
}

// Writes the record at index as a new row. Success needs both a 0 result and a positive new id.
// When stored is given, it receives the raw result, so the caller can tell RC_NOT_FOUND apart from
// other failures.
bool CTreeCtrlBase::insertItemInDb(int index, int& newId, int* stored)
{
    const CTreeItem& r = m_items.items()[index];
    CRazdelRec rec;
    rec.id_parent = r.parentId;
    rec.file = r.file;
    rec.razdel = r.name;
    rec.situation = r.situation != 0;
    rec.tree_lvl = r.level - 1;
    rec.numb_vopr = r.questionCount;
    newId = 0;
    const int result = insertSection(rec, newId);
    checkConnectionOn(result);
    if (stored)
        *stored = result;
    return result == 0 && newId > 0;
}

void CTreeCtrlBase::OnAddSibling()
{
    addItem(false);
}

void CTreeCtrlBase::OnAddChild()
{
    addItem(true);
}

// Opens the item dialog, and on OK inserts the record into m_items, then into the database, then
// gives it its new id. If the database insert fails, the widget item and the record are removed
// again.
void CTreeCtrlBase::addItem(bool child)
{
    if (!instructorLoggedIn())
        return;
    QTreeWidgetItem* selected = currentItem();
    // A sibling of a top-level item, or an add with nothing selected, gives a null parent, which
    // means a top-level insert.
    QTreeWidgetItem* parent = child ? selected : (selected ? selected->parent() : nullptr);
    const int parentIndex = recordIndex(parent);
    TreeItemDialogRequest request;
    request.tree = this;
    request.mode = 0;
    // the switch starts as the parent's flag; what the user leaves ticked is what is stored
    request.situation = parentIndex >= 0 && m_items.items()[parentIndex].situation != 0;
    childMode = child;
    const TreeItemDialogResult answer = runTreeItemDialog(request);
    bool parentGone = false;
    if (answer.accepted) {
        if (child && selected && parentIndex >= 0) {
            // the section stops holding questions of its own
            CTreeItem p = m_items.items()[parentIndex];
            p.file.clear();
            p.questionCount = 0;
            m_items.replaceAt(parentIndex, p);
            storeItem(selected, p);
        }
        CTreeItem r;
        r.name = answer.name.isEmpty() ? fromQString(loadDefaultName(kTextNewSection)) : fromQString(answer.name);
        r.file = answer.questionNode ? std::string("_db") : fromQString(answer.file);
        r.situation = answer.situation ? 1 : 0;
        // A parentId of -1 marks a top-level record.
        r.parentId = parentIndex >= 0 ? m_items.items()[parentIndex].id : -1;
        QTreeWidgetItem* item = insertSorted(parent, toQString(r.name), r.name);
        // the record goes after the selected item's subtree
        const int selectedIndex = recordIndex(selected);
        // The index is computed before insertion: just past the selected record's subtree, or at
        // the end when nothing is selected. For example, a selection at 4 whose subtree covers 4
        // to 6 gives index 7.
        int index = selectedIndex >= 0 ? m_items.subtreeEnd(selectedIndex) : m_items.size();
        bool placed;
        if (selectedIndex >= 0)
            placed = child ? m_items.insertChildAt(selectedIndex, r) : m_items.insertSiblingAt(selectedIndex, r);
        else
            placed = (m_items.appendTopLevel(r), true);
        // A refused insert leaves index -1, which skips the database and takes the failure path.
        if (!placed)
            index = -1;
        int newId = 0;
        int inserted = 0;
        if (index < 0 || !insertItemInDb(index, newId, &inserted)) {
            // no record with id 0 stays for children to hang on
            if (index >= 0)
                m_items.removeAt(index);
            delete item;
            parentGone = inserted == RC_NOT_FOUND;
            langMessageBox(parentGone ? kTextGoneElsewhere : kTextNotStored, MB_OK | MB_ICONERROR);
        } else {
            // Only once the database row exists does the record get its id and the widget item's
            // handle, and the item get its index in kRecordIndexRole.
            CTreeItem stored = m_items.items()[index];
            stored.id = newId;
            stored.handle = handleOf(item);
            m_items.replaceAt(index, stored);
            showBold(item);
            item->setData(0, kRecordIndexRole, index);
            setCurrentItem(item);
        }
    }
    if (parentGone) {
        // deleted in another window or at another workstation: the tree as it is now
        setFocus();
        emit changedElsewhere();
        return;
    }
    // A child add re-sorts the parent and refreshes its questions even after a cancelled dialog.
    // modified is set on every path except the parent-gone one.
    if (child && selected) {
        sortChildren(selected);
        addQuestions(selected, true, 0);
    }
    viewport()->update();
    setFocus();
    modified = true;
}

// With no file name yet this becomes Save As. modified is cleared only when the write succeeds.
void CTreeCtrlBase::OnSaveTree()
{
    if (!instructorLoggedIn())
        return;
    if (fileName.isEmpty()) {
        OnSaveTreeAs();
        return;
    }
    if (saveTreeFile(m_items, fileName))
        modified = false;
}

void CTreeCtrlBase::OnSaveTreeAs()
{
    if (!instructorLoggedIn())
        return;
    CVEZFileDlg dialog(false, QStringLiteral("tre"), fileName, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                       loadLangString(kTextTreeFilter), this);
    dialog.setTitle(kTextTreeSaveTitle);
    if (dialog.DoModal() != IDOK)
        return;
    const QString path = dialog.GetPathName();
    // The new path is adopted only on success, so a failed Save As keeps the old name.
    if (saveTreeFile(m_items, path)) {
        fileName = path;
        modified = false;
    }
}

// One modeless find dialog per tree; a second request only raises it. The search cursor goes back
// to the first record whenever a dialog is opened, so a new search starts from the top.
void CTreeCtrlBase::OnFind()
{
    if (m_findDialog) {
        m_findDialog->raise();
        return;
    }
    m_findDialog = new CFindDialog(this, QString(), true, CFindDialog::DisableDirection);
    connect(m_findDialog, &CFindDialog::findNext, this, &CTreeCtrlBase::OnFindNext);
    connect(m_findDialog, &CFindDialog::closing, this, [this] { setFocus(); });
    if (!m_items.empty())
        m_items.setCursor(0);
    m_findDialog->show();
}

// The searcher is rebuilt from the dialog on every press. When nothing is found, the selection and
// focus are left as they are.
void CTreeCtrlBase::OnFindNext()
{
    if (!m_findDialog)
        return;
    const CStringSearcher searcher(m_findDialog->matchWholeWord(), m_findDialog->matchCase(),
                                   fromQString(m_findDialog->findString()));
    if (QTreeWidgetItem* found = itemOf(m_items.findByName(searcher))) {
        setCurrentItem(found);
        setFocus();
    }
}

// Prints the leaves under the current item. Leaves with no record, with no real file name, or with
// id 0 are left out. If none are left, printSections still opens the print dialog and prints
// nothing.
void CTreeCtrlBase::OnPrint()
{
    std::vector<QTreeWidgetItem*> leaves;
    collectLeaves(currentItem(), leaves);
    std::vector<int> ids;
    for (QTreeWidgetItem* leaf : leaves) {
        const int index = recordIndex(leaf);
        if (index < 0)
            continue;
        const CTreeItem& r = m_items.items()[index];
        if (hasFile(r.file) && r.id != 0)
            ids.push_back(r.id);
    }
    printSections(this, ids);
}

// Returns null when the menu is switched off. Otherwise each non-separator action is enabled
// through commandEnabled on the id in its data, so the menu and runCommand agree.
QMenu* CTreeCtrlBase::buildContextMenu(QWidget* parent)
{
    if (!m_menuEnabled)
        return nullptr;
    const std::vector<int> leftOut = commandsLeftOut();
    QMenu* menu = sharedTreeMenu(parent, [&](int command) {
        return std::find(leftOut.begin(), leftOut.end(), command) == leftOut.end();
    });
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            action->setEnabled(commandEnabled(action->data().toInt()));
    return menu;
}

void CTreeCtrlBase::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a nonzero chosen id is run; the menu is built lazily through the lambda.
    if (const int id = execContextMenu(event, hitItem(viewport()->mapFromGlobal(event->globalPos())), [this] { return buildContextMenu(this); }))
        runCommand(id);
}
