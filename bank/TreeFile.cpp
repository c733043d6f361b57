/*
 * Holds a tree as a flat list in display order, where an item's subtree is the run of following
 * items with a greater level. Look-ups, inserts, moves and removals therefore all work by index
 * and subtreeEnd. Items carry ids and parent ids from database rows, which arrangeByParents puts
 * into that order, and a handle linking each to a shown item. Check states 0, 1 and 2, selections
 * and counts are kept per item and summed bottom up by recount, while a cursor shared by getNext
 * and findByName marks where the next step starts. The list is written to and read from a
 * little-endian byte format, saved through a temporary file and a rename.
 */
#include "bank/TreeFile.h"

#include "data/TextSearch.h"
#include "platform/core/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Gives whatever atoiSaturated makes of the selection's text; the rest of the file treats a
// nonzero result as a selection by count.
int selectionLeadingNumber(std::string_view selection)
{
    return atoiSaturated(selection);
}

// ---- look-ups ---------------------------------------------------------------------------------

int CTreeFile::findByHandle(TreeHandle handle, CTreeItem* out) const
{
    // A null handle never matches, so items whose handles moveSubtree cleared cannot be found by
    // handle.
    if (!handle)
        return -1;
    // Linear scan; the first match wins, and out, when given, gets a copy of it.
    for (int i = 0; i < size(); ++i)
        if (m_items[i].handle == handle) {
            if (out)
                *out = m_items[i];
            return i;
        }
    return -1;
}

int CTreeFile::getIdByHandle(TreeHandle handle) const
{
    const int i = findByHandle(handle);
    return i < 0 ? -1 : m_items[i].id;
}

int CTreeFile::findById(int id, CTreeItem* out) const
{
    // Negative ids are not looked up, so a parentId of -1 never finds a parent here.
    if (id < 0)
        return -1;
    for (int i = 0; i < size(); ++i)
        if (m_items[i].id == id) {
            if (out)
                *out = m_items[i];
            return i;
        }
    return -1;
}

int CTreeFile::findByParentId(int id, CTreeItem* out) const
{
    // Unlike findById, any id is searched, negative ones too; only the first child in list order
    // is reported, which pruneEmpty uses as a has-children test.
    for (int i = 0; i < size(); ++i)
        if (m_items[i].parentId == id) {
            if (out)
                *out = m_items[i];
            return i;
        }
    return -1;
}

void CTreeFile::childrenOf(int id, std::vector<const CTreeItem*>& out) const
{
    // Appends to out without clearing it; the pointers stay valid only until the list next
    // changes.
    for (const CTreeItem& item : m_items)
        if (item.parentId == id)
            out.push_back(&item);
}

bool CTreeFile::getAt(int index, CTreeItem& out) const
{
    if (!inRange(index))
        return false;
    out = m_items[index];
    return true;
}

std::string CTreeFile::getSelection(int index) const
{
    return inRange(index) ? m_items[index].selection : std::string();
}

bool CTreeFile::setCursor(int index)
{
    if (!inRange(index))
        return false;
    m_cursor = index;
    return true;
}

// Returns the index just read and moves the cursor on, so repeated calls after setCursor(0) walk
// the whole list; -1 once the cursor passes the end.
int CTreeFile::getNext(CTreeItem& out)
{
    if (!inRange(m_cursor))
        return -1;
    out = m_items[m_cursor];
    return m_cursor++;
}

TreeHandle CTreeFile::findByName(const CStringSearcher& searcher)
{
    // Starts at the cursor (a negative one counts as 0) and leaves it just past the match, so the
    // next call finds the following one.
    for (int i = m_cursor < 0 ? 0 : m_cursor; i < size(); ++i)
        if (searcher.match(m_items[i].name)) {
            m_cursor = i + 1;
            return m_items[i].handle;
        }
    // With no match the cursor wraps to 0, so the search after a failure starts again from the
    // top.
    m_cursor = 0;
    return nullptr;
}

// ---- structure --------------------------------------------------------------------------------

int CTreeFile::subtreeEnd(int index) const
{
    // Out of range gives index back. Example, levels 1,2,3,2,1: from index 1 (level 2) the loop
    // passes index 2 (level 3) and stops at index 3, giving 3.
    if (!inRange(index))
        return index;
    const int level = m_items[index].level;
    int end = index + 1;
    while (end < size() && m_items[end].level > level)
        ++end;
    return end;
}

int CTreeFile::parentIndex(int index) const
{
    if (!inRange(index))
        return -1;
    const int level = m_items[index].level;
    // The parent is the nearest item above with a smaller level; a level-1 item has none and gives
    // -1.
    for (int i = index - 1; i >= 0; --i)
        if (m_items[i].level < level)
            return i;
    return -1;
}

// ---- changes ----------------------------------------------------------------------------------

void CTreeFile::append(const CTreeItem& item)
{
    m_items.push_back(item);
}

void CTreeFile::appendTopLevel(CTreeItem item)
{
    // The level is forced to 1 whatever the item carried, so it starts a new root at the end.
    item.level = 1;
    m_items.push_back(std::move(item));
}

bool CTreeFile::insertAfter(int index, const CTreeItem& item)
{
    // An index of -1 inserts at the very front; the level is kept as given, so the caller must
    // keep the level rules.
    if (index < -1 || index >= size())
        return false;
    m_items.insert(m_items.begin() + index + 1, item);
    return true;
}

void CTreeFile::insertByLevel(const CTreeItem& item)
{
    // Goes before the first item of the same or a deeper level; inserting one by one into an empty
    // list sorts by level, later equal ones first.
    for (int i = 0; i < size(); ++i)
        if (m_items[i].level >= item.level) {
            m_items.insert(m_items.begin() + i, item);
            return;
        }
    m_items.push_back(item);
}

void CTreeFile::assignByLevel(std::vector<CTreeItem> items)
{
    // each insert goes behind the smaller levels and before the equal ones met so far: the reversed
    // rows, stably sorted by level
    std::reverse(items.begin(), items.end());
    // Example: levels 2a, 1b, 2c reverse to 2c, 1b, 2a and sort to 1b, 2c, 2a.
    std::stable_sort(items.begin(), items.end(),
                     [](const CTreeItem& a, const CTreeItem& b) { return a.level < b.level; });
    m_items = std::move(items);
    m_cursor = 0;
}

bool CTreeFile::insertChildAt(int parentIndex, CTreeItem item)
{
    // A parent already at kMaxTreeLevel cannot take a child.
    if (!inRange(parentIndex) || m_items[parentIndex].level >= kMaxTreeLevel)
        return false;
    item.level = m_items[parentIndex].level + 1;
    // Inserting at the parent's subtree end makes the item its last child.
    m_items.insert(m_items.begin() + subtreeEnd(parentIndex), std::move(item));
    return true;
}

bool CTreeFile::insertSiblingAt(int index, CTreeItem item)
{
    if (!inRange(index))
        return false;
    item.level = m_items[index].level;
    // Placed after index's whole subtree, so it becomes the next sibling rather than landing among
    // index's children.
    m_items.insert(m_items.begin() + subtreeEnd(index), std::move(item));
    return true;
}

bool CTreeFile::addChild(TreeHandle handle, const CTreeItem& item)
{
    const int i = findByHandle(handle);
    return i >= 0 && insertChildAt(i, item);
}

bool CTreeFile::addSibling(TreeHandle handle, const CTreeItem& item)
{
    const int i = findByHandle(handle);
    return i >= 0 && insertSiblingAt(i, item);
}

bool CTreeFile::replaceAt(int index, const CTreeItem& item)
{
    if (!inRange(index))
        return false;
    m_items[index] = item;
    return true;
}

bool CTreeFile::updateAt(int index, const CTreeItem& item)
{
    if (!inRange(index))
        return false;
    // Only name, file, situation and subtree count change; level, ids, handle, check state and
    // selection stay.
    CTreeItem& to = m_items[index];
    to.name = item.name;
    to.file = item.file;
    to.situation = item.situation;
    to.subtreeCount = item.subtreeCount;
    return true;
}

bool CTreeFile::updateItem(TreeHandle handle, const CTreeItem& item)
{
    return updateAt(findByHandle(handle), item);
}

bool CTreeFile::setItemHandle(int index, TreeHandle handle)
{
    if (!inRange(index))
        return false;
    m_items[index].handle = handle;
    return true;
}

bool CTreeFile::removeAt(int index)
{
    if (!inRange(index))
        return false;
    // The whole subtree goes with the item; the cursor is pulled back to size so getNext stops
    // instead of reading past the end.
    m_items.erase(m_items.begin() + index, m_items.begin() + subtreeEnd(index));
    if (m_cursor > size())
        m_cursor = size();
    return true;
}

bool CTreeFile::removeByHandle(TreeHandle handle)
{
    return removeAt(findByHandle(handle));
}

bool CTreeFile::copySubtree(int index, std::vector<CTreeItem>& out) const
{
    if (!inRange(index))
        return false;
    // Appends the item and its descendants to out with their levels unchanged.
    out.insert(out.end(), m_items.begin() + index, m_items.begin() + subtreeEnd(index));
    return true;
}

int CTreeFile::moveSubtree(int source, int target)
{
    // A result of 0 means nothing moved: an index out of range, a target inside the source, or a
    // depth too great.
    if (!inRange(source) || !inRange(target))
        return 0;
    const int sourceEnd = subtreeEnd(source);
    if (target >= source && target < sourceEnd)
        return 0;  // into itself
    std::vector<CTreeItem> moved(m_items.begin() + source, m_items.begin() + sourceEnd);
    // Example: a target at level 1 and a source at level 3 give shift -1, so the source becomes
    // level 2, one below the target.
    const int shift = m_items[target].level + 1 - moved.front().level;
    for (const CTreeItem& item : moved)
        if (item.level + shift > kMaxTreeLevel)
            return 0;  // deeper than any tree may be
    for (CTreeItem& item : moved) {
        // The moved items lose their handles and are not found by handle until setItemHandle gives
        // them new ones.
        item.handle = nullptr;
        item.level += shift;
    }
    // Only the subtree's root changes parent; its descendants keep parentIds that still point
    // inside the moved block.
    moved.front().parentId = m_items[target].id;
    const int count = static_cast<int>(moved.size());
    // Inserted at the target's subtree end, so the source becomes the target's last child.
    const int insertAt = subtreeEnd(target);
    m_items.insert(m_items.begin() + insertAt, moved.begin(), moved.end());
    // the source by position: it moved only when the copies went in before it
    const int from = insertAt <= source ? source + count : source;
    // Example: levels 1,2,3,1 with source 1 (two items) and target 3: insertAt 4 lies past the
    // source, so from stays 1 and the list becomes 1,1,2,3.
    m_items.erase(m_items.begin() + from, m_items.begin() + from + count);
    return count;
}

int CTreeFile::moveItem(TreeHandle source, TreeHandle target)
{
    return moveSubtree(findByHandle(source), findByHandle(target));
}

void CTreeFile::clear()
{
    m_items.clear();
    m_cursor = 0;
}

// ---- building from database rows ----------------------------------------------------------------

void CTreeFile::arrangeByParents()
{
    // Rows that form a forest, every parent before its children (what a fill by level gives), go in
    // one pass: each item was put right behind its parent in turn, so the later of two siblings ends
    // up first. Anything else (ids met twice, a parent behind its child, a cycle) keeps the
    // item-by-item moves, whose result there depends on their order.
    const int n = size();
    // Ids below zero are not indexed; a repeated id sends the whole list to the item-by-item
    // moves.
    std::unordered_map<int, int> indexOfId;
    indexOfId.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        if (m_items[i].id >= 0 && !indexOfId.emplace(m_items[i].id, i).second)
            return arrangeByParentsInTurn();
    std::vector<int> parentOf(static_cast<std::size_t>(n), -1);
    std::vector<int> childCount(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const int id = m_items[i].parentId;
        const auto found = id < 0 ? indexOfId.end() : indexOfId.find(id);
        // An item whose parent id is missing, negative or its own becomes a root of the output,
        // kept in list order.
        if (found == indexOfId.end() || found->second == i)
            continue;  // stays where it is
        // A parent behind its child cannot be handled in one pass.
        if (found->second > i)
            return arrangeByParentsInTurn();
        parentOf[i] = found->second;
        ++childCount[found->second];
    }
    // children of p in firstChild[p] .. firstChild[p + 1], in list order
    std::vector<int> firstChild(static_cast<std::size_t>(n) + 1, 0);
    // Prefix sums: child counts 2, 0, 1 give firstChild 0, 2, 2, 3.
    for (int i = 0; i < n; ++i)
        firstChild[i + 1] = firstChild[i] + childCount[i];
    std::vector<int> children(static_cast<std::size_t>(firstChild[n]));
    // Each parent's next free slot; filling in index order keeps its children in list order.
    std::vector<int> filled(firstChild.begin(), firstChild.end() - 1);
    for (int i = 0; i < n; ++i)
        if (parentOf[i] >= 0)
            children[filled[parentOf[i]]++] = i;
    // pre-order from the items that stay, in their order; children last to first
    std::vector<CTreeItem> arranged;
    arranged.reserve(static_cast<std::size_t>(n));
    std::vector<int> stack;
    for (int root = 0; root < n; ++root) {
        if (parentOf[root] >= 0)
            continue;
        stack.push_back(root);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            // Items are moved out of m_items, which is replaced whole below; levels are left as
            // they were.
            arranged.push_back(std::move(m_items[at]));
            // pushed first to last, so the last comes off first
            for (int c = firstChild[at]; c < firstChild[at + 1]; ++c)
                stack.push_back(children[c]);
        }
    }
    // Example: root 0 with children 1 and 2 comes out as 0, 2, 1.
    m_items = std::move(arranged);
}

void CTreeFile::arrangeByParentsInTurn()
{
    // Each item with a parent elsewhere is lifted out alone, without its children, and put right
    // behind its parent.
    for (int i = 0; i < size(); ++i) {
        int parent = findById(m_items[i].parentId);
        if (parent < 0 || parent == i)
            continue;
        CTreeItem item = std::move(m_items[i]);
        m_items.erase(m_items.begin() + i);
        // Erasing at i moved a later parent up one place.
        if (parent > i)
            --parent;
        m_items.insert(m_items.begin() + parent + 1, std::move(item));
    }
}

void CTreeFile::pruneEmpty()
{
    // Walking backwards meets children before their parents, so a parent whose last empty child
    // was just erased goes in the same pass; only items with no questions and no children are
    // dropped.
    for (int i = size() - 1; i >= 0; --i)
        if (m_items[i].questionCount == 0 && findByParentId(m_items[i].id) < 0)
            m_items.erase(m_items.begin() + i);
    if (m_cursor > size())
        m_cursor = size();
}

// ---- checks, selections and counts ----------------------------------------------------------------

void CTreeFile::setAllStates(int state)
{
    for (CTreeItem& item : m_items)
        item.checkState = static_cast<std::uint8_t>(state);
}

bool CTreeFile::setStateById(int id, int state)
{
    const int i = findById(id);
    if (i < 0)
        return false;
    m_items[i].checkState = static_cast<std::uint8_t>(state);
    return true;
}

bool CTreeFile::checkAndPropagate(int id, int state)
{
    const int i = findById(id);
    if (i < 0)
        return false;
    m_items[i].checkState = static_cast<std::uint8_t>(state);
    // Ancestors are restated nearest first, because an outer ancestor's state reads the inner
    // ones' states among its descendants.
    for (int p = parentIndex(i); p >= 0; p = parentIndex(p))
        m_items[p].checkState = static_cast<std::uint8_t>(stateFromDescendants(p));
    return true;
}

int CTreeFile::stateFromDescendants(int index) const
{
    if (!inRange(index))
        return 0;
    const int end = subtreeEnd(index);
    // A leaf counts as fully checked whatever its own state.
    if (end == index + 1)
        return 2;
    // All descendants, not only children, are compared: states 2 and 0 give 1, all 2 give 2, all 0
    // give 0.
    bool all2 = true, all0 = true;
    for (int i = index + 1; i < end; ++i) {
        all2 = all2 && m_items[i].checkState == 2;
        all0 = all0 && m_items[i].checkState == 0;
    }
    return all2 ? 2 : all0 ? 0 : 1;
}

void CTreeFile::keepChecked()
{
    std::vector<CTreeItem> kept;
    // Keeps every item whose state is nonzero, in list order.
    for (CTreeItem& item : m_items)
        if (item.checkState != 0)
            kept.push_back(std::move(item));
    m_items = std::move(kept);
    if (m_cursor > size())
        m_cursor = size();
}

void CTreeFile::resetDescendants(int index, int state, bool clearNumbers)
{
    if (!inRange(index))
        return;
    const int end = subtreeEnd(index);
    for (int i = index + 1; i < end; ++i) {
        m_items[i].checkState = static_cast<std::uint8_t>(state);
        // Only selections whose leading number is nonzero are cleared; the others stay.
        if (clearNumbers && selectionLeadingNumber(m_items[i].selection) != 0)
            m_items[i].selection.clear();
    }
}

void CTreeFile::markAncestors(int index, int state)
{
    // Every ancestor gets state, without regard to its other descendants.
    for (int p = parentIndex(index); p >= 0; p = parentIndex(p))
        m_items[p].checkState = static_cast<std::uint8_t>(state);
}

void CTreeFile::restateChain(int index)
{
    // Starts with the item itself and climbs to its root.
    for (int p = index; inRange(p); p = parentIndex(p)) {
        // Leaves keep the state they were given.
        if (subtreeEnd(p) == p + 1)
            continue;
        // A group that selects by count keeps the state applyCountSelections gave it.
        if (m_items[p].questionCount == 0 && selectionLeadingNumber(m_items[p].selection) != 0)
            continue;
        m_items[p].checkState = static_cast<std::uint8_t>(stateFromDescendants(p));
    }
}

void CTreeFile::applyCountSelections()
{
    for (int i = 0; i < size(); ++i) {
        // Only items with no questions of their own that select a nonzero count take part.
        if (selectionLeadingNumber(m_items[i].selection) == 0 || m_items[i].questionCount != 0)
            continue;
        // The item becomes partly checked (1), its descendants unchecked with their count
        // selections dropped, and each ancestor marked 1.
        m_items[i].checkState = 1;
        resetDescendants(i, 0, true);
        markAncestors(i, 1);
    }
}

int CTreeFile::countForSelection(int index, std::string_view selection) const
{
    if (!inRange(index) || selection.empty())
        return 0;
    // Both "*" and "#" select all the item's own questions.
    if (selection == "*" || selection == "#")
        return m_items[index].questionCount;
    if (selection.find_first_of(",!") == std::string_view::npos)
        return selectionLeadingNumber(selection);
    int tokens = 0;
    std::size_t start = 0;
    // Counts the non-empty pieces between commas and '!': "3,5!7" gives 3, "3,,5" gives 2, "1,"
    // gives 1.
    while (start <= selection.size()) {
        const std::size_t end = selection.find_first_of(",!", start);
        const std::size_t stop = end == std::string_view::npos ? selection.size() : end;
        if (stop > start)
            ++tokens;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return tokens;
}

void CTreeFile::setSelection(int index, const std::string& selection)
{
    if (!inRange(index))
        return;
    CTreeItem& item = m_items[index];
    item.selection = selection;
    // Otherwise the old selectedCount stays, as for a group with no questions given "*".
    if (item.questionCount != 0 || selectionLeadingNumber(selection) != 0)
        item.selectedCount = countForSelection(index, selection);
}

bool CTreeFile::setSelectionByHandle(TreeHandle handle, const std::string& selection)
{
    const int index = findByHandle(handle);
    if (index < 0)
        return false;
    setSelection(index, selection);
    const int end = subtreeEnd(index);
    for (int i = index + 1; i < end; ++i) {
        CTreeItem& item = m_items[i];
        // For "#" or "*" each descendant takes the same selection and the count of its own
        // questions.
        if (selection == "#" || selection == "*") {
            item.selection = selection;
            item.selectedCount = countForSelection(i, selection);
        } else if (selection.empty()) {
            item.selection.clear();
            item.selectedCount = 0;
        } else {
            item.checkState = 0;
            item.selectedCount = 0;
            item.selection.clear();
        }
    }
    return true;
}

void CTreeFile::setAllSelections(const std::string& selection)
{
    // the counts follow, or a cleared section would still count in the next recount
    for (int i = 0; i < size(); ++i) {
        m_items[i].selection = selection;
        m_items[i].selectedCount = countForSelection(i, selection);
    }
}

int CTreeFile::subtreeTotal(int index, bool onlyChecked) const
{
    if (!inRange(index))
        return 0;
    // Summed in long long so the additions cannot overflow; the total is cast to int on return.
    long long sum = 0;
    const int end = subtreeEnd(index);
    for (int i = index + 1; i < end; ++i)
        if (!onlyChecked || m_items[i].checkState != 0)
            sum += m_items[i].questionCount;
    // When descendants give nothing, the item's own count stands: a leaf with 5 gives 5, while
    // descendants holding 3 and 4 give 7, leaving the own count out.
    return sum == 0 ? m_items[index].questionCount : static_cast<int>(sum);
}

int CTreeFile::selectedTotal(int index) const
{
    if (!inRange(index))
        return 0;
    const CTreeItem& item = m_items[index];
    // The own part is selectedCount when the item has questions, else the number its selection
    // starts with.
    int total = item.questionCount > 0 ? item.selectedCount : selectionLeadingNumber(item.selection);
    const int end = subtreeEnd(index);
    for (int i = index + 1; i < end; ++i)
        if (m_items[i].level == item.level + 1 && m_items[i].checkState != 0)
            total += m_items[i].selectedCount;
    return total;
}

int CTreeFile::recount(bool onlyChecked)
{
    // Walks backwards so each child's selectedCount is fresh before its parent, which comes
    // earlier, reads it.
    for (int i = size() - 1; i >= 0; --i) {
        m_items[i].subtreeCount = subtreeTotal(i, onlyChecked);
        m_items[i].selectedCount = selectedTotal(i);
    }
    int sum = 0;
    // The result sums the level-1 items only.
    for (const CTreeItem& item : m_items)
        if (item.level == 1)
            sum += item.selectedCount;
    return sum;
}

int CTreeFile::subtreeQuestionCount(int index) const
{
    if (!inRange(index))
        return 0;
    int sum = 0;
    const int end = subtreeEnd(index);
    // The own count is left out, unlike subtreeTotal, which falls back to it.
    for (int i = index + 1; i < end; ++i)
        sum += m_items[i].questionCount;
    return sum;
}

// ---- the tree file ----------------------------------------------------------------------------

namespace {

void putInt(std::string& out, std::uint32_t v)
{
    // Little-endian: 0x01020304 is written 04 03 02 01, and -1 goes out as FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putString(std::string& out, const std::string& s)
{
    const std::size_t n = s.size();
    // A length below 0xFF takes one byte; 300 becomes FF 2C 01; from 0xFFFE on it is FF FF FF and
    // four bytes, since 0xFFFE and 0xFFFF are markers.
    if (n < 0xFF) {
        out.push_back(static_cast<char>(n));
    } else if (n < 0xFFFE) {
        out.push_back(static_cast<char>(0xFF));
        out.push_back(static_cast<char>(n & 0xFF));
        out.push_back(static_cast<char>((n >> 8) & 0xFF));
    } else {
        out.append("\xFF\xFF\xFF", 3);
        putInt(out, static_cast<std::uint32_t>(n));
    }
    out += s;
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool u8(std::uint32_t& v)
    {
        // m_pos never passes the end, so the subtraction cannot wrap.
        if (m_bytes.size() - m_pos < 1)
            return false;
        v = static_cast<unsigned char>(m_bytes[m_pos++]);
        return true;
    }
    bool u16(std::uint32_t& v)
    {
        std::uint32_t lo, hi;
        if (!u8(lo) || !u8(hi))
            return false;
        v = lo | (hi << 8);
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        std::uint32_t lo, hi;
        if (!u16(lo) || !u16(hi))
            return false;
        v = lo | (hi << 16);
        return true;
    }
    bool i32(int& v)
    {
        std::uint32_t u;
        if (!u32(u))
            return false;
        v = static_cast<int>(u);
        return true;
    }
    bool string(std::string& s)
    {
        std::uint32_t n;
        if (!u8(n))
            return false;
        // 0xFF announces a 16-bit length, and 0xFFFF after it a 32-bit one, matching putString.
        if (n == 0xFF) {
            if (!u16(n))
                return false;
            if (n == 0xFFFE)
                return false;  // the wide-text marker: not ours
            if (n == 0xFFFF && !u32(n))
                return false;
        }
        // A length beyond the remaining bytes fails instead of reading past them.
        if (n > m_bytes.size() - m_pos)
            return false;
        s.assign(m_bytes.substr(m_pos, n));
        m_pos += n;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace

std::string CTreeFile::serialize() const
{
    std::string out;
    // Only level, name, file, id, parentId, situation and questionCount are written; handles,
    // checks, selections and derived counts are not.
    putInt(out, static_cast<std::uint32_t>(m_items.size()));
    for (const CTreeItem& item : m_items) {
        putInt(out, static_cast<std::uint32_t>(item.level));
        putString(out, item.name);
        putString(out, item.file);
        putInt(out, static_cast<std::uint32_t>(item.id));
        putInt(out, static_cast<std::uint32_t>(item.parentId));
        putInt(out, static_cast<std::uint32_t>(item.situation));
        putInt(out, static_cast<std::uint32_t>(item.questionCount));
    }
    return out;
}

TreeFileRead CTreeFile::read(std::string_view bytes)
{
    Reader in(bytes);
    std::uint32_t count;
    // Any short read gives Damaged; read appends to m_items without clearing it, so items read
    // before the failure stay.
    if (!in.u32(count))
        return TreeFileRead::Damaged;
    int previousLevel = 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        CTreeItem item;
        if (!in.i32(item.level) || !in.string(item.name) || !in.string(item.file) || !in.i32(item.id) ||
            !in.i32(item.parentId) || !in.i32(item.situation) || !in.i32(item.questionCount))
            return TreeFileRead::Damaged;
        // The first level must be 1, each at most one deeper than the last and none above
        // kMaxTreeLevel: 1,2,2,3,1 passes, while 1,3 or a first 2 fail.
        const bool levelOk = item.level >= 1 && item.level <= kMaxTreeLevel && item.level <= previousLevel + 1 &&
                             (previousLevel > 0 || item.level == 1);
        if (!levelOk)
            return TreeFileRead::Damaged;
        previousLevel = item.level;
        m_items.push_back(std::move(item));
    }
    return TreeFileRead::Read;
}

bool CTreeFile::save(const std::filesystem::path& path, std::string* error) const
{
    const std::string bytes = serialize();
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // a temporary file beside the old one, renamed over it once written whole
    std::string temp = path.string() + ".XXXXXX";
    // mkstemp fills in XXXXXX and creates the file; being in the same directory keeps the rename
    // on one file system.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(std::strerror(errno));
    struct stat old {};
    // Keeps the permission bits of the file being replaced, or 0644 for a new one.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : mode_t(0644);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // Interrupted writes are retried; a zero or failed write ends the loop with written short.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const int savedErrno = errno;
    // The data is synced before the rename, so it is on disk once the name points at it.
    const bool ok = written == bytes.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(temp, ec);
        // The message uses errno as saved after the write loop, or EIO when that was zero.
        return fail(std::strerror(savedErrno ? savedErrno : EIO));
    }
    // The rename replaces the old file in one step, so readers see either the old file or the
    // whole new one.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return fail(ec.message());
    }
    return true;
}

bool CTreeFile::load(const std::filesystem::path& path, TreeFileRead* what)
{
    // Only Read makes load return true; Created, Empty, Unreadable and Damaged are told apart
    // through what.
    auto answer = [&](TreeFileRead r) {
        if (what)
            *what = r;
        return r == TreeFileRead::Read;
    };
    std::error_code ec;
    // An error while checking skips creation and ends as Unreadable at the regular-file test.
    if (!std::filesystem::exists(path, ec) && !ec) {
        // only a missing file is created; O_EXCL never truncates one that appeared meanwhile
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        return answer(fd >= 0 ? TreeFileRead::Created : TreeFileRead::Unreadable);
    }
    if (!std::filesystem::is_regular_file(path, ec))
        return answer(TreeFileRead::Unreadable);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return answer(TreeFileRead::Unreadable);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return answer(TreeFileRead::Unreadable);
    // An empty file is reported as Empty rather than passed to read, which would call it Damaged.
    if (bytes.empty())
        return answer(TreeFileRead::Empty);
    return answer(read(bytes));
}
