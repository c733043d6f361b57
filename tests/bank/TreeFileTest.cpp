/*
 * Tests the tree file in two layers. The first is its binary form, through serialize and read on
 * strings and save and load on files in a scratch folder. The second is its in-memory item list,
 * where each item carries a level and the parent ids tie the levels into a tree. Byte tests
 * compare against a fixed image or splice counts and single-item records to build damaged input.
 * List tests build items with the fixture's item and list helpers and check order and depth
 * through shape, which writes each item as its level followed by its name.
 */
#include "bank/TreeFile.h"

#include "TreeFixture.h"
#include "data/TextSearch.h"
#include "platform/core/Cp1251.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace treetest;

namespace {

// Expected bytes of the file saved from goldenList. The literal holds zero bytes, so the length 63
// is passed explicitly; built from the literal alone, the string would end at the first zero.
const std::string kGolden = std::string(
    "\x02\x00\x00\x00"
    "\x01\x00\x00\x00" "\x06\xD0\xE0\xE7\xE4\xE5\xEB" "\x00" "\x07\x00\x00\x00" "\xFF\xFF\xFF\xFF"
    "\x00\x00\x00\x00" "\x00\x00\x00\x00"
    "\x02\x00\x00\x00" "\x06\xC2\xEE\xEF\xF0\xEE\xF1" "\x03_db" "\x08\x00\x00\x00" "\x07\x00\x00\x00"
    "\x01\x00\x00\x00" "\x0C\x00\x00\x00",
    63);

// Two items whose save must equal kGolden. The second also sets fields outside the format, so the
// read-back in the first test shows which fields come back at their defaults.
CTreeFile goldenList()
{
    // Arguments in the helper's order: level 2, name, id 8, parent id 7, 12 questions, file "_db".
    // The name is converted from UTF-8 to code page 1251 bytes.
    CTreeItem question = item(2, utf8ToCp1251("Вопрос"), 8, 7, 12, "_db");
    question.situation = 1;
    // what the file does not keep
    question.selection = "5";
    question.checkState = 2;
    question.subtreeCount = 3;
    question.selectedCount = 4;
    // Any non-null pointer serves here; the handle lives only in memory and must read back as
    // null.
    question.handle = &kGolden;
    // The first item is a root (parent id -1) with id 7, which is the second item's parent id.
    return list({item(1, utf8ToCp1251("Раздел"), 7, -1), question});
}

TEST(TreeFileFormat, TwoCyrillicItemsGiveTheGoldenBytesAndReadBackWithoutWhatIsNotStored)
{
    ScratchFolder dir;
    // The bytes are compared whole, so any change to a field's order or width breaks this check.
    ASSERT_TRUE(goldenList().save(dir / "t.tre"));
    EXPECT_EQ(readBytes(dir / "t.tre"), kGolden);

    CTreeFile back;
    TreeFileRead what;
    // load reports its outcome through the optional second argument; Read means the file existed
    // and parsed.
    ASSERT_TRUE(back.load(dir / "t.tre", &what));
    EXPECT_EQ(what, TreeFileRead::Read);
    ASSERT_EQ(back.size(), 2);
    const CTreeItem& q = back.items()[1];
    EXPECT_EQ(q.level, 2);
    EXPECT_EQ(q.name, utf8ToCp1251("Вопрос"));
    EXPECT_EQ(q.file, "_db");
    EXPECT_EQ(q.id, 8);
    EXPECT_EQ(q.parentId, 7);
    EXPECT_EQ(q.situation, 1);
    EXPECT_EQ(q.questionCount, 12);
    // From here on come the fields the format drops. Handle, selection, check state and both
    // counts are null, empty or zero, although goldenList set them.
    EXPECT_EQ(q.handle, nullptr);
    EXPECT_EQ(q.selection, "");
    EXPECT_EQ(q.checkState, 0);
    EXPECT_EQ(q.subtreeCount, 0);
    EXPECT_EQ(q.selectedCount, 0);
    EXPECT_EQ(back.items()[0].parentId, -1);
}

// Each case pairs a name length with the bytes its length prefix must start with. The lengths sit
// on both sides of 254/255 and 0xFFFD/0xFFFE, and one goes beyond 16 bits. Every name must read
// back with the same length and bytes.
TEST(TreeFileFormat, LongNamesTakeTheEscapedLengthsAndReadBackWhole)
{
    struct Case {
        std::size_t length;
        std::string prefix;
    } cases[] = {
        {254, std::string("\xFE", 1)},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0xFFFD, std::string("\xFF\xFD\xFF", 3)},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        // One repeated byte, so only the length differs between cases.
        const std::string name(c.length, '\xC0');
        CTreeFile f = list({item(1, name, 1, -1)});
        const std::string bytes = f.serialize();
        // The prefix is looked for at offset 8, after the 4-byte item count and the item's first
        // 4-byte field. The length is streamed on failure to name the case.
        EXPECT_EQ(bytes.substr(8, c.prefix.size()), c.prefix) << c.length;
        CTreeFile back;
        ASSERT_EQ(back.read(bytes), TreeFileRead::Read) << c.length;
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back.items()[0].name, name) << c.length;
    }
}

// An empty list writes only a zero count. Loading it succeeds, unlike the zero-byte file in the
// load test below, which reports Empty and returns false.
TEST(TreeFileFormat, EmptyListIsFourZeroBytesAndLoadsTrue)
{
    ScratchFolder dir;
    ASSERT_TRUE(CTreeFile().save(dir / "e.tre"));
    EXPECT_EQ(readBytes(dir / "e.tre"), std::string(4, '\0'));
    CTreeFile back;
    EXPECT_TRUE(back.load(dir / "e.tre"));
    EXPECT_TRUE(back.empty());
}

TEST(TreeFileFormat, DamagedFilesAreReadErrorsKeepingTheItemsBeforeTheFault)
{
    // One item's bytes without the leading 4-byte count. A case can then put any count before any
    // run of records, including levels the list itself would not build.
    auto record = [](int level, const std::string& name) {
        CTreeFile one = list({item(level, name, 1, -1)});
        return one.serialize().substr(4);
    };
    // Writes n as 4 bytes, least significant first. For example, count(2) gives 02 00 00 00, and
    // count(0x80000000u) sets only the top bit of the last byte.
    auto count = [](std::uint32_t n) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        // How many items read must have kept when it reports Damaged: those parsed before the
        // fault.
        int itemsKept;
    } cases[] = {
        {"short count", std::string("\x01\x00", 2), 0},
        {"short file", kGolden.substr(0, kGolden.size() - 3), 1},
        {"huge count", count(0xFFFFFFFFu) + record(1, "a"), 1},
        {"negative count", count(0x80000000u), 0},
        {"first level 2", count(1) + record(2, "a"), 0},
        {"level 0", count(2) + record(1, "a") + record(0, "b"), 1},
        {"level 100", count(1) + record(100, "a"), 0},
        {"level jumps by two", count(3) + record(1, "a") + record(2, "b") + record(4, "c"), 2},
        {"negative level", count(1) + record(-1, "a"), 0},
        {"wide-text marker", count(1) + std::string("\x01\x00\x00\x00\xFF\xFE\xFF", 7), 0},
        {"length past the end", count(1) + std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 11), 0},
    };
    // Each case must be Damaged and keep exactly itemsKept items. For "level jumps by two", a
    // (level 1) and b (level 2) are kept and c fails with level 4 after level 2. For "huge count",
    // the one record present is read before the missing ones fail.
    for (const Case& c : cases) {
        CTreeFile f;
        EXPECT_EQ(f.read(c.bytes), TreeFileRead::Damaged) << c.what;
        EXPECT_EQ(f.size(), c.itemsKept) << c.what;
    }
    // a level of 99 is the deepest allowed
    std::string deep = count(99);
    // Levels 1 to 99, each one below the previous, so depth is the only limit tested; the "level
    // 100" case above fails with a single record.
    for (int level = 1; level <= 99; ++level)
        deep += record(level, "x");
    CTreeFile f;
    EXPECT_EQ(f.read(deep), TreeFileRead::Read);
}

TEST(TreeFileFormat, LoadCreatesOnlyAMissingFileAndNeverTouchesAnUnreadableOne)
{
    ScratchFolder dir;
    CTreeFile f;
    TreeFileRead what;
    // A missing file in an existing folder is created empty, and the load still returns false,
    // with Created.
    EXPECT_FALSE(f.load(dir / "new.tre", &what));
    EXPECT_EQ(what, TreeFileRead::Created);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new.tre"));
    EXPECT_EQ(std::filesystem::file_size(dir / "new.tre"), 0u);

    // The zero-byte file now exists: Empty and false, which separates it from the four-zero-byte
    // empty list.
    EXPECT_FALSE(f.load(dir / "new.tre", &what));
    EXPECT_EQ(what, TreeFileRead::Empty);

    std::filesystem::create_directory(dir / "folder.tre");
    writeBytes(dir / "folder.tre" / "inside", "kept");
    // A folder at the path is Unreadable; its content is checked afterwards to show that load
    // neither removed nor replaced it.
    EXPECT_FALSE(f.load(dir / "folder.tre", &what));
    EXPECT_EQ(what, TreeFileRead::Unreadable);
    EXPECT_EQ(readBytes(dir / "folder.tre" / "inside"), "kept");

    // Missing parent folders are not created, so this is Unreadable rather than Created. f stays
    // empty through all four failed loads.
    EXPECT_FALSE(f.load(dir / "no" / "such" / "x.tre", &what));
    EXPECT_EQ(what, TreeFileRead::Unreadable);
    EXPECT_TRUE(f.empty());
}

TEST(TreeFileFormat, ASaveReplacesTheFileWholeOrLeavesWhatWasThere)
{
    ScratchFolder dir;
    writeBytes(dir / "t.tre", kGolden);
    // Mode 0640 on the old file; the check after the save shows the new file keeps the old file's
    // permissions.
    std::filesystem::permissions(dir / "t.tre", std::filesystem::perms(0640));
    ASSERT_TRUE(CTreeFile().save(dir / "t.tre"));
    EXPECT_EQ(readBytes(dir / "t.tre"), std::string(4, '\0'));
    EXPECT_EQ(std::filesystem::status(dir / "t.tre").permissions(), std::filesystem::perms(0640));

    // a folder in the file's place: nothing replaces it, no temporary file stays
    std::filesystem::create_directory(dir / "f.tre");
    writeBytes(dir / "f.tre" / "inside", "kept");
    std::string error;
    // The optional error string is filled when save fails.
    EXPECT_FALSE(goldenList().save(dir / "f.tre", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readBytes(dir / "f.tre" / "inside"), "kept");
    int entries = 0;
    // Counts what is left beside t.tre. Exactly one entry, f.tre, means the failed save left no
    // temporary file behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() != "t.tre";
    EXPECT_EQ(entries, 1);
    // nor a file in a missing folder
    EXPECT_FALSE(goldenList().save(dir / "missing" / "t.tre"));
}

// ---- the list ----

TEST(TreeList, InsertionsFollowSubtreesAndLevels)
{
    CTreeFile f = list({item(1, "A", 1, -1), item(2, "a", 2, 1), item(3, "x", 3, 2), item(1, "B", 4, -1)});
    // insertSiblingAt places the item after A's whole subtree (a and x) at A's level, so the
    // item's own level 9 becomes 1.
    EXPECT_TRUE(f.insertSiblingAt(0, item(9, "S", 5, -1)));
    EXPECT_EQ(shape(f), "1A 2a 3x 1S 1B");
    // insertChildAt puts the item after the parent's subtree, one level deeper. a is level 2, so c
    // lands after x at level 3.
    EXPECT_TRUE(f.insertChildAt(1, item(0, "c", 6, 2)));
    EXPECT_EQ(shape(f), "1A 2a 3x 3c 1S 1B");
    EXPECT_TRUE(f.insertAfter(f.size() - 1, item(1, "Z", 7, -1)));
    // An index equal to the size, or a negative one, is refused and leaves the list unchanged.
    EXPECT_FALSE(f.insertAfter(f.size(), item(1, "never", 8, -1)));
    EXPECT_FALSE(f.insertSiblingAt(-1, item(1, "never", 8, -1)));
    EXPECT_EQ(shape(f), "1A 2a 3x 3c 1S 1B 1Z");

    CTreeFile byLevel;
    for (int level : {2, 1, 3, 1, 2})
        byLevel.insertByLevel(item(level, std::to_string(level), level, 0));
    EXPECT_EQ(shape(byLevel), "11 11 22 22 33");

    // removal takes the subtree; out of range changes nothing
    EXPECT_TRUE(f.removeAt(1));
    EXPECT_EQ(shape(f), "1A 1S 1B 1Z");
    EXPECT_FALSE(f.removeAt(4));
    // 9 matches no item of this list, and the answer is an empty string.
    EXPECT_EQ(f.getSelection(9), "");
    CTreeItem out;
    EXPECT_FALSE(f.getAt(-1, out));
}

TEST(TreeList, FindByNameWalksOnAndStartsAgainAfterTheLastMatch)
{
    int h1 = 0, h2 = 0;
    CTreeFile f = list({item(1, "Alpha", 1, -1), item(1, "Beta", 2, -1), item(2, "alpha two", 3, 2)});
    f.setItemHandle(0, &h1);
    f.setItemHandle(2, &h2);
    const CStringSearcher searcher(false, false, "ALPHA");
    // With this searcher the match ignores case and finds "ALPHA" inside "alpha two". Each call
    // returns the handle of the next match after the previous one.
    EXPECT_EQ(f.findByName(searcher), &h1);
    EXPECT_EQ(f.findByName(searcher), &h2);
    // After the last match one call gives null, and the next call starts again from the top.
    EXPECT_EQ(f.findByName(searcher), nullptr);
    EXPECT_EQ(f.findByName(searcher), &h1);
    EXPECT_EQ(f.findByHandle(&h2), 2);
    // Item 1 has no handle, yet a null handle finds no id. Likewise, id -1, used for root parents,
    // finds no item.
    EXPECT_EQ(f.getIdByHandle(nullptr), -1);
    EXPECT_EQ(f.findById(-1), -1);
}

TEST(TreeList, MovingASubtreeShiftsLevelsAndRelinksTheParent)
{
    int src = 0, other = 0;
    // B with two levels below it goes under A
    CTreeFile f = list({item(1, "A", 1, -1), item(2, "a", 2, 1), item(1, "B", 3, -1), item(2, "b", 4, 3),
                        item(3, "c", 5, 4), item(1, "C", 6, -1)});
    f.setItemHandle(2, &src);
    f.setItemHandle(5, &other);
    // The target item has no handle, so moveItem moves nothing and returns 0.
    EXPECT_EQ(f.moveItem(&src, f.items()[0].handle), 0);  // the target has no handle
    // Moves B with b and c and returns 3, the number of items moved. They go after A's subtree,
    // one level below A, so every moved level grows by one.
    EXPECT_EQ(f.moveSubtree(2, 0), 3);
    EXPECT_EQ(shape(f), "1A 2a 2B 3b 4c 1C");
    // B's parent id becomes A's id 1. b keeps B's id 3 as its parent, because only the subtree's
    // root is relinked.
    EXPECT_EQ(f.items()[2].parentId, 1);
    EXPECT_EQ(f.items()[3].parentId, 3);
    // The moved root's handle (&src) is cleared; C's handle, outside the move, stays.
    EXPECT_EQ(f.items()[2].handle, nullptr);
    EXPECT_EQ(f.items()[5].handle, &other);

    // a move forward (target after the source) and on a list with no handles at all
    CTreeFile unbound = list({item(1, "A", 1, -1), item(2, "a", 2, 1), item(1, "B", 3, -1)});
    // A's subtree (A and a) goes under B, which comes after it. The answer is 2, and B moves up to
    // index 0.
    EXPECT_EQ(unbound.moveSubtree(0, 2), 2);
    EXPECT_EQ(shape(unbound), "1B 2A 3a");
    EXPECT_EQ(unbound.items()[1].parentId, 3);

    // into itself or out of range: nothing moves
    EXPECT_EQ(unbound.moveSubtree(0, 2), 0);
    EXPECT_EQ(unbound.moveSubtree(1, 1), 0);
    EXPECT_EQ(unbound.moveSubtree(0, 3), 0);
    EXPECT_EQ(shape(unbound), "1B 2A 3a");

    // nothing goes below the deepest level a tree can hold
    CTreeFile deep;
    // A chain with one item per level, from 1 to kMaxTreeLevel, at indexes 0 to kMaxTreeLevel-1. S
    // (level 1) and its child s follow it.
    for (int level = 1; level <= kMaxTreeLevel; ++level)
        deep.append(item(level, "d", level, level - 1));
    deep.append(item(1, "S", 200, -1));
    deep.append(item(2, "s", 201, 200));
    // Under the deepest item, S would reach kMaxTreeLevel+1 and s one level more, so nothing
    // moves. Adding a child there is refused too.
    EXPECT_EQ(deep.moveSubtree(kMaxTreeLevel, kMaxTreeLevel - 1), 0);
    EXPECT_FALSE(deep.insertChildAt(kMaxTreeLevel - 1, item(0, "x", 300, 99)));
    // The target at index kMaxTreeLevel-3 has level kMaxTreeLevel-2, so S and s become
    // kMaxTreeLevel-1 and kMaxTreeLevel and fit. Placed after the target's subtree, which ends at
    // the chain's end, they land back at index kMaxTreeLevel.
    EXPECT_EQ(deep.moveSubtree(kMaxTreeLevel, kMaxTreeLevel - 3), 2);
    EXPECT_EQ(deep.items()[kMaxTreeLevel].level, kMaxTreeLevel - 1);
    EXPECT_EQ(deep.items()[kMaxTreeLevel + 1].level, kMaxTreeLevel);
}

TEST(TreeList, DatabaseRowsArrangeIntoPreOrderAndEmptyChainsArePruned)
{
    // rows at levels 0..2 in any order (level = tree_lvl + 1)
    CTreeFile f;
    // Only x has a question count (1); every other row has 0, and pruneEmpty below goes by that.
    for (const CTreeItem& i : {item(3, "x", 5, 2, 1), item(1, "B", 3, -1), item(2, "a", 2, 1), item(1, "A", 1, -1),
                               item(2, "b", 4, 3), item(2, "e", 6, 3), item(3, "y", 7, 6)})
        f.insertByLevel(i);
    // Rows come in grouped by level; arranging then follows the parent ids, so y (parent 6) goes
    // under e, not under b.
    f.arrangeByParents();
    // each item directly behind its parent; the control sorts siblings
    EXPECT_EQ(shape(f), "1A 2a 3x 1B 2b 2e 3y");
    f.pruneEmpty();
    // y, then e (its only child gone), b and B go; a and A stay for x's question
    EXPECT_EQ(shape(f), "1A 2a 3x");
}

}  // namespace

namespace {

TEST(TreeList, RowsThatDoNotFormATreeArrangeAsBeforeAndABatchFillSortsLikeSingleInserts)
{
    // names carry the index they start at; the parent link is by id
    struct Case {
        const char* what;
        std::vector<CTreeItem> rows;
        const char* arranged;
    };
    // Each expected order shows where arrangeByParents puts rows whose links do not form a tree.
    // In every case all rows stay, none dropped or repeated.
    const Case cases[] = {
        {"a child before its parent",
         {item(2, "a", 2, 3), item(1, "B", 1, -1), item(1, "P", 3, -1), item(2, "b", 4, 1), item(3, "c", 5, 2)},
         "1B 2b 1P 2a 3c"},
        {"two items with one id",
         {item(1, "A", 1, -1), item(1, "D", 1, -1), item(2, "a", 2, 1), item(2, "d", 3, 1)},
         "1A 2d 2a 1D"},
        {"its own parent and a missing parent",
         {item(1, "S", 1, 1), item(2, "m", 2, 9), item(2, "s", 3, 1), item(1, "T", 4, -1)},
         "1S 2s 2m 1T"},
        {"a cycle",
         {item(1, "T", 1, -1), item(2, "x", 2, 3), item(2, "y", 3, 2), item(2, "t", 4, 1)},
         "1T 2t 2y 2x"},
        {"negative ids",
         {item(1, "N", -2, -1), item(2, "n", 5, -2), item(1, "A", 1, -1), item(2, "a", 2, 1)},
         "1N 2n 1A 2a"},
    };
    for (const Case& c : cases) {
        CTreeFile f;
        for (const CTreeItem& i : c.rows)
            f.append(i);
        // The rows went in by append, in the given order, so arranging starts from that order.
        f.arrangeByParents();
        EXPECT_EQ(shape(f), c.arranged) << c.what;

        // the batch fill leaves what one insert after another leaves
        CTreeFile one;
        for (const CTreeItem& i : c.rows)
            one.insertByLevel(i);
        CTreeFile batch;
        // A leftover item checks that assignByLevel replaces the list's content rather than adding
        // to it.
        batch.append(item(1, "old", 99, -1));
        batch.assignByLevel(c.rows);
        // Whatever the links, filling all rows at once must leave the same order and levels as
        // insertByLevel row by row.
        EXPECT_EQ(shape(batch), shape(one)) << c.what;
    }
}

}  // namespace
