#pragma once

// The flat item list behind every section tree and the study tree, and the tree file that holds it.
// The list is the tree in pre-order: every item carries its depth, so the shape follows from the
// order and the levels. Invariants the operations keep: an item's descendants follow it directly
// with greater levels; the first following item whose level is not greater ends its subtree; a
// child's parentId is its parent's id. Pure list work: no database, no control. Qt-free.
//
// Indexes out of range make an operation answer false, -1, 0 or an empty string and change nothing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class CStringSearcher;

// The control item that shows a list item, as an opaque pointer-sized value; null for none.
using TreeHandle = const void*;

// Deepest level a tree may hold (the controls keep the last item of each level in a 100-entry table).
inline constexpr int kMaxTreeLevel = 99;

// One item. Texts are Windows-1251.
struct CTreeItem {
    int level = 0;              // 1 at the top; a child has its parent's level + 1
    TreeHandle handle = nullptr;  // not stored in the file
    std::string name;           // without the caption's count suffix
    std::string file;           // "" or "NULL": none; "_db": questions in the database; else a file name
    int id = 0;
    int parentId = 0;           // -1 at the top
    int situation = 0;
    std::string selection;      // a ticket's selection string; not stored
    std::uint8_t checkState = 0;  // 0 unchecked, 1 partly, 2 checked; not stored
    int questionCount = 0;      // questions of the section itself
    int subtreeCount = 0;       // the caption's total; not stored
    int selectedCount = 0;      // questions a ticket takes from here and below; not stored
};

// What a load met.
enum class TreeFileRead {
    Read,        // every item read (an empty list too)
    Created,     // the file did not exist and was created empty
    Empty,       // the file holds no byte
    Unreadable,  // the file exists but cannot be read (left untouched)
    Damaged,     // short, or a length or level that cannot be; the items before it stay
};

class CTreeFile {
public:
    // ---- look-ups ----
    int size() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    const std::vector<CTreeItem>& items() const { return m_items; }

    // -1 for a null handle or none; out gets a copy.
    int findByHandle(TreeHandle handle, CTreeItem* out = nullptr) const;
    int indexOfHandle(TreeHandle handle) const { return findByHandle(handle); }
    int getIdByHandle(TreeHandle handle) const;
    // The first item with the id; -1 for a negative id or none.
    int findById(int id, CTreeItem* out = nullptr) const;
    int findByParentId(int id, CTreeItem* out = nullptr) const;
    // Appends pointers to every item whose parentId is id, in list order (valid until the list changes).
    void childrenOf(int id, std::vector<const CTreeItem*>& out) const;
    bool getAt(int index, CTreeItem& out) const;
    std::string getSelection(int index) const;
    // The forward walk of the fill loops and of the name search.
    bool setCursor(int index);
    int cursor() const { return m_cursor; }
    // Copies the item at the walk position and advances; the index read, -1 at the end.
    int getNext(CTreeItem& out);
    // From the walk position on: the first item whose name matches; the walk goes on after it.
    // None: the walk goes back to 0 and the answer is null, so the next search starts at the top.
    TreeHandle findByName(const CStringSearcher& searcher);

    // ---- structure ----
    // The end of the item's subtree: the index after its last descendant.
    int subtreeEnd(int index) const;
    // The nearest item before index with a smaller level; -1 at the top or out of range.
    int parentIndex(int index) const;

    // ---- changes ----
    void append(const CTreeItem& item);
    void appendTopLevel(CTreeItem item);
    // After the last item appends; beyond it inserts nothing.
    bool insertAfter(int index, const CTreeItem& item);
    // Before the first item whose level is not smaller, else at the end.
    void insertByLevel(const CTreeItem& item);
    // The list becomes what insertByLevel of each item in turn leaves in an empty list, in n log n.
    void assignByLevel(std::vector<CTreeItem> items);
    // Parent's level + 1, after the parent's subtree: its last child. Not below the deepest level.
    bool insertChildAt(int parentIndex, CTreeItem item);
    // The item's level, after its subtree.
    bool insertSiblingAt(int index, CTreeItem item);
    bool addChild(TreeHandle handle, const CTreeItem& item);
    bool addSibling(TreeHandle handle, const CTreeItem& item);
    bool replaceAt(int index, const CTreeItem& item);
    // Copy only name, file, situation and subtreeCount.
    bool updateAt(int index, const CTreeItem& item);
    bool updateItem(TreeHandle handle, const CTreeItem& item);
    bool setItemHandle(int index, TreeHandle handle);
    // Removes the item with its subtree.
    bool removeAt(int index);
    bool removeByHandle(TreeHandle handle);
    bool copySubtree(int index, std::vector<CTreeItem>& out) const;
    // The source with its subtree becomes the target's last child, levels shifted and its parentId
    // the target's id; the copies carry no handle. 0 when an index is out of range, the target
    // lies inside the source's subtree or an item would go below the deepest level; else the
    // number of items moved.
    int moveSubtree(int source, int target);
    int moveItem(TreeHandle source, TreeHandle target);
    void clear();

    // ---- building from database rows ----
    // Puts every item right behind its parent (by parentId), giving pre-order.
    void arrangeByParents();
    // From the last item to the first: removes items without questions and without children (by id).
    void pruneEmpty();

    // ---- checks, selections and counts ----
    void setAllStates(int state);
    bool setStateById(int id, int state);
    // The item takes the state; each ancestor then follows stateFromDescendants.
    bool checkAndPropagate(int id, int state);
    // Over all descendants: 2 when every one is 2, 0 when every one is 0, else 1; none gives 2.
    int stateFromDescendants(int index) const;
    void keepChecked();
    void resetDescendants(int index, int state, bool clearNumbers);
    void markAncestors(int index, int state);
    // The item and each ancestor take the state of what lies below them now (a subtree moved in or
    // out): an item without descendants, and an inner section that takes a count of questions
    // (partly checked whatever is below it), keep theirs.
    void restateChain(int index);
    // Inner sections whose selection begins with a count: partly checked, nothing below checked,
    // every ancestor partly checked.
    void applyCountSelections();
    // "" 0; "*" and "#" the item's questionCount; without "," and "!" the leading number; else the
    // number of non-empty tokens between "," and "!".
    int countForSelection(int index, std::string_view selection) const;
    void setSelection(int index, const std::string& selection);
    bool setSelectionByHandle(TreeHandle handle, const std::string& selection);
    void setAllSelections(const std::string& selection);
    int subtreeTotal(int index, bool onlyChecked) const;
    int selectedTotal(int index) const;
    // subtreeCount and selectedCount of every item, last to first; the sum of selectedCount at level 1.
    int recount(bool onlyChecked);
    int subtreeQuestionCount(int index) const;

    // ---- the tree file ----
    // Writes the whole list through a temporary file renamed over the old one: a failed save keeps
    // the old file. error gets the reason.
    bool save(const std::filesystem::path& path, std::string* error = nullptr) const;
    // Appends the file's items. A missing file is created empty; an unreadable one is left alone.
    // True only when every item was read (an empty list too).
    bool load(const std::filesystem::path& path, TreeFileRead* what = nullptr);
    // The same over bytes already read; Read or Damaged.
    TreeFileRead read(std::string_view bytes);
    // The file's bytes of the list.
    std::string serialize() const;

private:
    bool inRange(int index) const { return index >= 0 && index < size(); }
    void arrangeByParentsInTurn();

    std::vector<CTreeItem> m_items;
    int m_cursor = 0;
};

// Leading number of a selection string, as ticket assembly reads it.
int selectionLeadingNumber(std::string_view selection);
