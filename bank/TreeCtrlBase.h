#pragma once

// The section tree: the question bank as a tree of sections and question nodes, each captioned
// with its name and the number of questions below it. The section list, the ticket editor and the
// speciality dialog embed it, each with its own settings (check boxes, mode, pruning, menu).
//
// The control and its item list (CTreeFile) are kept in step: every control item is bound to its
// record by its handle (the QTreeWidgetItem*); the item's data holds the record's index at the
// time it was inserted. The shown check state is an item role (kShownStateRole), read where the
// tree needs to know whether an item is marked; with check boxes it is also Qt's three-state
// indicator, which only our rules change. Each level is kept in the natural order of section
// names (Qt's own sorting stays off). Names change only through the item dialog.
//
// Delete, edit, add, save and drop run only while the instructor is logged in. A drop stores the
// moved subtree's parents and levels at once, all together, so a later edit or a fresh fill finds
// every node where the tree shows it; a drop the database refuses moves nothing.

#include "bank/TreeBase.h"
#include "bank/TreeFile.h"
#include "data/Card.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/FindDialog.h"
class QMenu;
class QPainter;
class QPrinter;
struct CRazdelRec;

// Commands of the trees' menu (menu 133, first sub-menu) and their accelerators.
namespace treecmd {
enum : int {
    DeleteItem = 32783,
    EditItem = 32784,
    AddSibling = 32785,
    AddChild = 32786,
    SaveTree = 32853,
    SaveTreeAs = 32854,
    FindInStudyTree = 32855,
    Find = 32870,
    StudyHelp = 32872,
    Print = 32899,
    FindKey = 32910,
};
}

// Draws the questions of one section into an open print job, from a fresh page numbered 1 (the
// job's first page while nothing was printed yet); false when the section had nothing to print.
// The program's own loads the section's questions into a document and a question view of its own:
// no window is opened, no mode changes and no registration changes. Tests may put another in its
// place (an empty one puts the program's back).
using SectionPagePrinter = std::function<bool(int sectionId, QPainter& painter, QPrinter& printer, bool firstInJob)>;
void setSectionPagePrinter(SectionPagePrinter printer);
bool hasSectionPagePrinter();
// Prints the sections (ids, in order) in one job named by text 522 after the print dialog: false
// when the user cancelled or the job could not start (message 357).
bool printSections(QWidget* owner, const std::vector<int>& sectionIds);

class CTreeCtrlBase : public CTreeBase {
    Q_OBJECT
public:
    static constexpr int kRecordIndexRole = Qt::UserRole;
    static constexpr int kShownStateRole = Qt::UserRole + 1;

    explicit CTreeCtrlBase(QWidget* parent = nullptr);
    ~CTreeCtrlBase() override;

    // ---- the owner's settings ----
    bool checkBoxes = false;
    // 1: only one leaf can be checked; any non-zero value also prunes empty sections when filling.
    int mode = 0;
    bool pruneEmpty = false;
    void setMenuFlag(bool on) { m_menuEnabled = on; }
    bool menuEnabled() const { return m_menuEnabled; }

    // ---- state ----
    bool imagesLoaded() const { return m_imagesLoaded; }
    bool lastClickToggled() const { return m_lastClickToggled; }
    bool checksChanged = false;
    bool modified = false;
    int selectedQuestions() const { return m_selectedQuestions; }
    int specialityId() const { return m_specialityId; }
    // The speciality whose tickets guard the unchecks (a copy of another's checks leaves it).
    void setSpecialityId(int id) { m_specialityId = id; }
    CTreeFile& items() { return m_items; }
    const CTreeFile& items() const { return m_items; }
    // Where Save writes; set by Save as.
    QString fileName;

    // ---- filling ----
    // The item pictures (bitmap 211: 0 and 1 marked, 2 and 3 unmarked).
    void initImageLists();
    // Rebuilds the list from database rows (levels 1..99 only: other rows are left out with a trace
    // line), in pre-order, pruned when mode or pruneEmpty says so; removes every control item.
    void fillFromSections(const std::vector<CRazdelRec>& sections);
    // Re-creates every control item from the list, each level in natural order; selects the first.
    void refreshTree();

    // ---- items and records ----
    static TreeHandle handleOf(const QTreeWidgetItem* item) { return item; }
    QTreeWidgetItem* itemOf(TreeHandle handle) const;
    // The record's index; -1 when the item has none.
    int recordIndex(const QTreeWidgetItem* item) const;
    int getItemId(const QTreeWidgetItem* item) const;    // -1 without a record
    int getItemIdOf(const QTreeWidgetItem* item) const;  // 0 without a record
    std::string getItemFile(const QTreeWidgetItem* item) const;
    // The item itself when it has no children, else the leaves below it in display order.
    void collectLeaves(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) const;
    // Adds (or subtracts, never below 0) n to the item's and each ancestor's subtree count,
    // rewriting their captions; n = 0 only rewrites the captions.
    void addQuestions(QTreeWidgetItem* item, bool add, int n);
    // The caption of a record: its name, and "    [n]" when n > 0.
    static QString caption(const CTreeItem& record, int n);
    QTreeWidgetItem* firstTopLevelItem() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }

    // ---- checks (0 unchecked, 1 partly, 2 checked) ----
    void showCheckState(QTreeWidgetItem* item, int state);
    // Shown bold (as marked) without touching the check box: new and dropped items.
    void showBold(QTreeWidgetItem* item);
    // The state shown: marked (1 or 2) items are shown bold.
    static int shownState(const QTreeWidgetItem* item);
    // Refused (0) without an item, or in mode 1 for an item with children; else the new state.
    int toggleCheck(QTreeWidgetItem* item);
    // The state to the item, its following siblings and all their descendants (records only).
    void setSubtreeChecked(QTreeWidgetItem* item, int state);
    void checkSubtree(QTreeWidgetItem* item, int state);
    // Captions and shown states of the item, its following siblings and their descendants.
    void updateCaptions(QTreeWidgetItem* item, bool withSelections);
    int countSelectedQuestions(int sectionId, const std::string& selection) const;
    // A click on an item's check box (or the space key on the selected item).
    void clickCheck(QTreeWidgetItem* item, bool byKey);

    // ---- speciality sets and ticket selections ----
    int load(int specialityId, int ticketId, int mode);
    void applyCheckedSections(int specialityId);
    // 0 when nothing changed or the list is empty; else saveSpecialitySections' result. The list
    // this control read for the speciality must be the stored one still (with overStored, the one
    // the last refusal found): 70 when another workstation changed it meanwhile (nothing stored).
    int saveCheckedSections(int specialityId, bool overStored = false);
    void loadTicketSelections(int ticketId);
    // Reads the sections again as the last load did, keeping the selections made since on the
    // sections still there: the selected total.
    int reloadKeepingSelections();

    // The open branches and the selected node (with its ancestors) by section id: a fresh read
    // shows them again where they still exist.
    struct ViewState {
        std::set<int> open;
        std::vector<int> selected;  // the selected node first, then up to the top
    };
    ViewState viewState() const;
    void restoreViewState(const ViewState& state);

    // ---- commands ----
    // Runs a command of the trees' menu that this tree handles; false when it does not.
    virtual bool runCommand(int id);
    // Whether the tree offers the command now (its menu entry, its accelerator).
    virtual bool commandEnabled(int id) const;
    void OnDeleteItem();
    void OnEditItem();
    void OnAddSibling();
    void OnAddChild();
    void OnSaveTree();
    void OnSaveTreeAs();
    void OnFind();
    void OnPrint();
    // The right-click menu as it would show for the selected item; null when the menu is off.
    QMenu* buildContextMenu(QWidget* parent);
    // Drops source on target: false when nothing moved. A drop the add commands would refuse
    // (into a question node, into its own subtree, deeper than a tree may be) moves nothing; the
    // question counts of the old and the new ancestors follow the move at once; with check boxes
    // the moved items keep their checks and selections and the ancestors' checks follow.
    bool dropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) override;
    bool canDropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) const override;
    // A section that holds questions of its own: it gets no sub-sections.
    static bool holdsQuestions(const CTreeItem& record);
    CFindDialog* findDialog() const { return m_findDialog; }
    void OnFindNext();

signals:
    // A left click that toggled a check (the ticket editor recounts its selection).
    void checkToggled(QTreeWidgetItem* item);
    // An edit, delete or insert command ran (whether or not it changed anything).
    void itemsEdited();
    // A drop moved a subtree: its items are new (an owner that keys anything by item keys it again).
    void subtreeDropped();
    // A command found the rows changed at another workstation since the tree was read: the owner
    // reads them again.
    void changedElsewhere();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The left-button-down handler (the speciality dialog's tree refuses some unchecks first).
    virtual bool OnLButtonDown(QTreeWidgetItem* item, bool onCheckBox);
    // The item whose icon, label or check box is at the point; null elsewhere.
    QTreeWidgetItem* hitItem(const QPoint& pos, bool* onCheckBox = nullptr) const;
    bool isNameExists(const QString& name) override;
    bool canDrag() const override { return instructorLoggedIn(); }
    QTreeWidgetItem* dragHitItem(const QPoint& pos) const override { return hitItem(pos); }
    // Commands the menu leaves out for this tree.
    virtual std::vector<int> commandsLeftOut() const;

private:
    // Inserts a control item under parent at its natural position.
    QTreeWidgetItem* insertSorted(QTreeWidgetItem* parent, const QString& caption, const std::string& name);
    void setImages(QTreeWidgetItem* item, bool marked);
    // Each level below parent in natural order; open branches stay open.
    void sortChildren(QTreeWidgetItem* parent);
    void sortChildrenOf(QTreeWidgetItem* parent);
    void deleteSectionFromDb(QTreeWidgetItem* item, bool& deleted);
    bool storeItem(QTreeWidgetItem* item, const CTreeItem& record);
    // Stores the parents and levels the subtree at source will have under target (list indexes),
    // all or none; false (said to the user) when the database did not take them.
    bool storeMovedPlaces(int source, int target);
    // stored (when given) gets insertSection's result.
    bool insertItemInDb(int index, int& newId, int* stored = nullptr);
    // Fills from the sections as the instructor reads them, with the speciality's checks and these
    // selections (those of sections gone are left out): the selected total.
    int readWithSelections(const CardSectionRows& rows);
    void applySelections(const CardSectionRows& rows);
    void addItem(bool child);
    QWidget* messageOwner();

    CTreeFile m_items;
    bool m_imagesLoaded = false;
    bool m_lastClickToggled = false;
    bool m_menuEnabled = false;
    int m_selectedQuestions = 0;
    int m_specialityId = -1;
    // each speciality's question list as this control last read or stored it
    std::map<int, std::vector<int>> m_readSections;
    // per speciality, the list a refused save found stored: what a save over it may replace
    std::map<int, std::vector<int>> m_foundSections;
    // the speciality the last load read
    int m_loadedSpeciality = -1;
    std::array<QTreeWidgetItem*, kMaxTreeLevel + 1> m_levelParents{};
    std::array<QIcon, 4> m_images;
    std::array<QIcon, 2> m_itemIcons;  // unmarked, marked
    QPointer<CFindDialog> m_findDialog;
};

// The speciality dialog's tree: an uncheck that would take away a section (or one below it) that
// a ticket of the speciality uses is refused with message 187.
class CTreeCtrlListQuest : public CTreeCtrlBase {
    Q_OBJECT
public:
    using CTreeCtrlBase::CTreeCtrlBase;

protected:
    bool OnLButtonDown(QTreeWidgetItem* item, bool onCheckBox) override;
};

// Registers the trees' class names with the layout loader.
void registerTreeControls();
