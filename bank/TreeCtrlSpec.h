#pragma once

// The speciality tree: the rows of spec_rec as a tree that follows their parent links, captioned
// with the full names. Renames, moves and deletions stay in the records until the save command
// writes them all; add and edit save at once. Each item's data is its speciality's kod; the
// record of each item is in recordsByItem, which the tree walks in display order (top to bottom).
// Qt's sorting stays off: every level is put in the order of compareSpecialityNames.

#include "bank/TreeBase.h"
#include "data/Records.h"
#include "shell/FindDialog.h"

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QMenu;

// The order of two full names (1251): numbers by value from the first difference, characters by
// the section collation. -1, 0 or 1; not a strict order (a prefix gives 0 one way), so sort only
// with stableMergeSort.
int compareSpecialityNames(std::string_view a, std::string_view b);

// The first of base, base[1], base[2], ... that no name of taken equals without regard to case.
std::string uniqueSpecialityName(const std::string& base, const std::vector<std::string>& taken);

class CTreeCtrlSpec : public CTreeBase {
    Q_OBJECT
public:
    static constexpr int kKodRole = Qt::UserRole;

    explicit CTreeCtrlSpec(QWidget* parent = nullptr);
    ~CTreeCtrlSpec() override;

    // ---- state ----
    // The record after which the next search starts; null: at the first record.
    QTreeWidgetItem* findPos = nullptr;
    bool modified = false;
    QString currentName;
    std::map<unsigned, CSpecRec> recordsByKod;
    std::map<unsigned, QTreeWidgetItem*> itemsByKod;
    std::map<QTreeWidgetItem*, CSpecRec> recordsByItem;

    // ---- the owner's operations ----
    // The read's result: 0, or 10 or 20 when the specialities could not be read.
    int init();
    // Empties the control and the three maps, builds the records in and sorts every level.
    void rebuild(const std::vector<CSpecRec>& records);
    // Enters the records and inserts each (parents first); duplicates keep their first record.
    void build(const std::vector<CSpecRec>& records);
    void sortAll();
    int getSpecialityId(QTreeWidgetItem* item) const;
    void onSelChanged();
    // The editor of the open speciality's names and sections; true on OK.
    bool editSpeciality();
    void OnEditItem();
    void OnFind();
    // 0 when every record was written; a failure keeps modified and shows its message.
    int OnSave();
    bool isNameExists(const QString& name) override;

    // ---- commands ----
    void OnDelete();
    void OnAdd(bool child);
    // Runs a command of the context menu, the save or the find; false for any other.
    bool runCommand(int id);
    // The context menu for the selected item; null while the instructor is logged out.
    QMenu* buildContextMenu(QWidget* parent);

    // ---- record logic ----
    // Every item, depth first in display order.
    std::vector<QTreeWidgetItem*> itemsInOrder() const;
    // The next record after findPos whose full or short name holds pattern; null (and findPos
    // reset) when none does. No message.
    QTreeWidgetItem* findNextMatch(const std::string& pattern, bool matchCase);
    // The find dialog's request: select the next match, or text 185.
    void onFindNext();
    CFindDialog* findDialog() const { return m_findDialog; }
    // Whether source may be dropped on target (not itself, not below itself).
    static bool canDrop(QTreeWidgetItem* source, QTreeWidgetItem* target);
    // Moves source (with its subtree) under target; false when nothing moved.
    bool dropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) override;
    // Rename in place ended with text.
    void renameItem(QTreeWidgetItem* item, const QString& text);
    // The images of a leaf (2, 3), a closed folder (0) or an open one (1).
    void showAsLeaf(QTreeWidgetItem* item);
    void showAsFolder(QTreeWidgetItem* item, bool open);
    enum class Picture { None, Leaf, Closed, Open };
    Picture pictureOf(const QTreeWidgetItem* item) const;

signals:
    // An add was accepted (the owner updates its open button).
    void specialityAdded();
    // A double click on an item (the owner opens it).
    void openRequested();

protected:
    bool canDrag() const override { return instructorLoggedIn(); }
    QTreeWidgetItem* dragHitItem(const QPoint& pos) const override { return hitItem(pos); }
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTreeWidgetItem* insertSpeciality(unsigned kod, std::vector<unsigned>& inProgress);
    void sortChildrenOf(QTreeWidgetItem* parent);
    void loadImages();
    void forget(QTreeWidgetItem* item);
    QTreeWidgetItem* hitItem(const QPoint& pos) const;
    // Gives the record and item of kod the stored names.
    void refreshFromStore(unsigned kod);
    void reloadTopLevelCaptions();

    std::array<QIcon, 3> m_icons;  // leaf, closed folder, open folder
    QPointer<CFindDialog> m_findDialog;
};

// Registers the tree with the layout loader.
void registerSpecTreeControl();
