#include "platform/qt/ChmFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

void tellsEveryOutcomeApart();

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures";

QByteArray sourceBytes(const char* name)
{
    QFile f(QString::fromStdString((kFixtures / "studybook" / name).string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

}  // namespace

TEST(ChmFile, ObjectsReadBackAsTheirSources)
{
    CChmFile chm(kFixtures / "studybook.chm");
    ASSERT_TRUE(chm.isOpen());
    for (const char* name : {"nachstr.html", "page2.html", "images/pic.png"}) {
        const auto bytes = chm.read(QString("/") + name);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(*bytes, sourceBytes(name)) << name;
    }
    const QStringList all = chm.objects();
    EXPECT_TRUE(all.contains("/nachstr.html"));
    EXPECT_TRUE(all.contains("/images/pic.png"));
    for (const QString& name : all)
        EXPECT_FALSE(name.endsWith('/') || name.startsWith("/#") || name.startsWith("/$")) << name.toStdString();
}

TEST(ChmFile, PathsIgnoreCaseAndLeadingSlash)
{
    CChmFile chm(kFixtures / "studybook.chm");
    ASSERT_TRUE(chm.isOpen());
    EXPECT_TRUE(chm.contains("/Images/PIC.png"));
    EXPECT_TRUE(chm.contains("nachstr.html"));
    EXPECT_EQ(chm.read("/NACHSTR.HTML"), chm.read("/nachstr.html"));
    EXPECT_FALSE(chm.contains("/missing.html"));
    EXPECT_FALSE(chm.read("/missing.html"));
    EXPECT_FALSE(chm.read("/images"));
}

TEST(ChmFile, MissingOrForeignFilesDoNotOpen)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::ofstream(folder / "plain.chm") << "not a help file at all, just some text";

    CChmFile chm;
    for (const auto& file : {folder / "absent.chm", folder / "plain.chm", folder}) {
        EXPECT_FALSE(chm.open(file)) << file;
        EXPECT_FALSE(chm.isOpen());
        EXPECT_FALSE(chm.read("/nachstr.html"));
        EXPECT_TRUE(chm.objects().isEmpty());
    }
}

TEST(ChmFile, MoveCarriesTheOpenFile)
{
    CChmFile a(kFixtures / "studybook.chm");
    CChmFile b(std::move(a));
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(b.contains("/page2.html"));
    a = std::move(b);
    EXPECT_TRUE(a.contains("/page2.html"));
}

// The child-process reader: what the file holds comes back; a missing file, a missing page and a
// file that crashes or overruns chmlib are told apart, and none of them touches this process. The
// same whether the child is a copy of this process or this program started afresh (as a fuzzer
// has its children run, so that none of its hooks comes along).
TEST(HelpObjectReader, TellsEveryOutcomeApart)
{
    for (const char* program : {"", "/proc/self/exe"}) {
        SCOPED_TRACE(*program ? "a fresh program" : "a copy of this process");
        setHelpReaderProgram(program);
        tellsEveryOutcomeApart();
    }
    setHelpReaderProgram("");
}

void tellsEveryOutcomeApart()
{
    const std::filesystem::path damaged = kFixtures / "damaged";
    const std::filesystem::path notHelp = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/platform_qt/fixtures/claim-750MB-menu.lng";
    struct Case {
        std::filesystem::path file;
        const char* object;
        HelpObject::Status status;
    };
    const Case cases[] = {
        {kFixtures / "studybook.chm", "/nachstr.html", HelpObject::Read},
        {kFixtures / "studybook.chm", "/IMAGES/pic.png", HelpObject::Read},
        {kFixtures / "studybook.chm", "/nosuch.html", HelpObject::NoObject},
        {kFixtures / "absent.chm", "/nachstr.html", HelpObject::NoFile},
        {damaged / "chm-open-fpe.chm", "/nachstr.html", HelpObject::Damaged},
        {damaged / "chm-heap-overflow.chm", "/nachstr.html", HelpObject::Damaged},
        {notHelp, "/nachstr.html", HelpObject::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + c.object);
        const HelpObject o = readHelpObject(c.file, QString::fromLatin1(c.object));
        EXPECT_EQ(o.status, c.status);
        if (c.status == HelpObject::Read)
            EXPECT_EQ(o.bytes, *CChmFile(c.file).read(QString::fromLatin1(c.object)));
        else
            EXPECT_TRUE(o.bytes.isEmpty());
    }
}

namespace {

void putLe(std::string& out, std::size_t at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// A number as the directory writes it: seven bits a byte, the high bit on all but the last.
std::string encint(std::uint64_t value)
{
    std::string out(1, char(value & 0x7F));
    while ((value >>= 7) != 0)
        out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

// The smallest help file: one directory block naming one uncompressed object of these bytes.
std::string helpFileWith(const std::string& name, const std::string& object)
{
    constexpr std::size_t kItsf = 0x60, kItsp = 0x54, kBlock = 4096;
    std::string entry = encint(name.size()) + name + encint(0) + encint(0) + encint(object.size());
    std::string file(kItsf + kItsp + kBlock, '\0');
    file.replace(0, 4, "ITSF");
    putLe(file, 0x04, 3, 4);
    putLe(file, 0x08, kItsf, 4);
    putLe(file, 0x0C, 1, 4);
    putLe(file, 0x48, kItsf, 8);                  // the directory
    putLe(file, 0x50, kItsp + kBlock, 8);
    putLe(file, 0x58, kItsf + kItsp + kBlock, 8);  // the content
    const std::size_t p = kItsf;
    file.replace(p, 4, "ITSP");
    putLe(file, p + 0x04, 1, 4);
    putLe(file, p + 0x08, kItsp, 4);
    putLe(file, p + 0x0C, 10, 4);
    putLe(file, p + 0x10, kBlock, 4);
    putLe(file, p + 0x14, 2, 4);
    putLe(file, p + 0x18, 1, 4);
    putLe(file, p + 0x1C, 0xFFFFFFFF, 4);  // no index blocks: the listing block is the root
    putLe(file, p + 0x20, 0, 4);
    putLe(file, p + 0x24, 0xFFFFFFFF, 4);
    putLe(file, p + 0x28, 1, 4);
    const std::size_t l = kItsf + kItsp;
    file.replace(l, 4, "PMGL");
    putLe(file, l + 0x04, kBlock - 0x14 - entry.size(), 4);
    putLe(file, l + 0x0C, 0xFFFFFFFF, 4);
    putLe(file, l + 0x10, 0xFFFFFFFF, 4);
    file.replace(l + 0x14, entry.size(), entry);
    return file + object;
}

}  // namespace

// The reading child may take only so much memory beyond what it started with: a damaged file that
// makes chmlib ask for gigabytes fails in the child instead of taking the machine's memory. That
// holds in a program whose other threads took memory (a real display's threads do): their malloc
// arenas reserve address space ahead, into which a bound on the address space alone lets the
// child grow.
TEST(HelpObjectReader, TheChildsAddressSpaceIsLimited)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's reservations leave no room for the limit";
#endif
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("big.chm").toStdString();
    std::string object(40u * 1024u * 1024u, 'x');
    object.replace(0, 6, "<html>");
    std::ofstream(file, std::ios::binary) << helpFileWith("/big.html", object);

    struct Case {
        const char* what;
        bool otherThreads;
        std::size_t limit;
        HelpObject::Status status;
    };
    const Case cases[] = {
        {"the object within the limit", false, kHelpReadMemoryLimit, HelpObject::Read},
        {"the object over the limit", false, 8u * 1024u * 1024u, HelpObject::Damaged},
        {"over the limit, other threads have taken memory", true, 8u * 1024u * 1024u, HelpObject::Damaged},
        {"within the limit, other threads have taken memory", true, kHelpReadMemoryLimit, HelpObject::Read},
    };
    // the cases are about memory: a loaded machine may take far longer than the program's time limit
    // to copy 40 MB through the pipe, and an overrun would read as Damaged
    constexpr int kTimeEnough = 10 * 60 * 1000;
    std::vector<std::thread> threads;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherThreads && threads.empty())
            for (int i = 0; i < 4; ++i)
                threads.emplace_back([] {
                    // the thread's first allocation gives it an arena of its own
                    std::vector<char> taken(64 * 1024, 'y');
                    EXPECT_EQ(taken.back(), 'y');
                });
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
        const HelpObject o = readHelpObject(file, QStringLiteral("/big.html"), kTimeEnough, c.limit);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.bytes.size(), c.status == HelpObject::Read ? qsizetype(object.size()) : 0);
    }
}

// chmlib divides by the compression's settings and reads where the directory points: a file whose
// structure does not hold together is refused before chmlib is given it, so that reading it in this
// process (as the reading child does) neither crashes nor reads out of bounds.
TEST(ChmFile, AStructureThatDoesNotHoldTogetherIsRefusedBeforeChmlibSeesIt)
{
    QTemporaryDir dir;
    const std::string sound = helpFileWith("/page.html", "<html>x</html>");
    const std::size_t listing = 0x60 + 0x54;
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string pastTheEnd = sound;
    pastTheEnd.resize(sound.size() - 4);  // the object runs past the file's end
    std::string noBlock = sound;
    putLe(noBlock, 0x60 + 0x10, 0, 4);  // a listing block of no bytes
    std::string freeSpace = sound;
    putLe(freeSpace, listing + 0x04, 0x10000, 4);  // more free space than the block has
    std::string dirOutside = sound;
    putLe(dirOutside, 0x50, 1u << 30, 8);  // a directory larger than the file
    std::string loop = sound;
    putLe(loop, listing + 0x10, 0, 4);  // the listing block's next is itself
    const Case cases[] = {
        {"the object runs past the end", pastTheEnd},
        {"a listing chain that loops", loop},
        {"a listing block of no bytes", noBlock},
        {"free space larger than the block", freeSpace},
        {"a directory larger than the file", dirOutside},
    };
    const std::filesystem::path file = dir.filePath("help.chm").toStdString();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << sound;
    EXPECT_TRUE(CChmFile(file).isOpen());
    EXPECT_EQ(readHelpObjectHere(file, QStringLiteral("/page.html")).bytes, QByteArray("<html>x</html>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_FALSE(CChmFile(file).isOpen());
        EXPECT_EQ(readHelpObjectHere(file, QStringLiteral("/page.html")).status, HelpObject::Damaged);
    }
    // what chmlib crashed or hung on: zeroed compression settings (a division by zero), a file cut
    // short, a reset table's block length of 2^47 (a read past a buffer), a listing chain that loops
    const std::filesystem::path corpus = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/fuzz/fuzz_help_file";
    for (const char* name : {"chm-open-fpe.chm", "chm-heap-overflow.chm", "chm-reset-block-length.chm", "chm-listing-loop.chm"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path damaged = corpus / name;
        ASSERT_TRUE(std::filesystem::exists(damaged));
        EXPECT_FALSE(CChmFile(damaged).isOpen());
        EXPECT_EQ(readHelpObjectHere(damaged, QStringLiteral("/nachstr.html")).status, HelpObject::Damaged);
    }
}

namespace {

std::uint64_t getLe(const QByteArray& b, qsizetype at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

void setLe(QByteArray& b, qsizetype at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((value >> (8 * i)) & 0xFF);
}

std::uint64_t getCword(const QByteArray& b, qsizetype& at)
{
    std::uint64_t v = 0;
    uchar c = 0;
    do {
        c = uchar(b[at++]);
        v = (v << 7) | (c & 0x7F);
    } while (c & 0x80);
    return v;
}

// Writes value over the number at at, in as many bytes as it has there.
void setCword(QByteArray& b, qsizetype at, std::uint64_t value)
{
    qsizetype end = at;
    getCword(b, end);
    for (qsizetype i = end - 1; i >= at; --i, value >>= 7)
        b[i] = char((value & 0x7F) | (i == end - 1 ? 0 : 0x80));
    ASSERT_EQ(value, 0u) << "the number does not fit where it stands";
}

// Where a help file keeps what the structure check reads: its blocks, its listing entries with
// the places of their numbers, its index entries' numbers, the compression's objects.
struct Layout {
    struct Entry {
        QByteArray name;
        qsizetype at = 0, nameAt = 0, sectionAt = 0, offsetAt = 0, lengthAt = 0, end = 0;
        std::uint64_t section = 0, offset = 0, length = 0;
    };
    QByteArray bytes;
    std::uint64_t version = 0;
    qsizetype itsp = 0, data = 0, blockLength = 0;
    std::vector<qsizetype> blockAt;
    std::string kinds;                // a letter a block: L listing, I index
    std::vector<std::uint64_t> free;  // each block's free space
    std::vector<Entry> entries;
    std::vector<qsizetype> childAt;   // the index entries' block numbers

    const Entry& entry(const char* nameEnd) const
    {
        for (const Entry& e : entries)
            if (e.name.endsWith(nameEnd))
                return e;
        ADD_FAILURE() << "no entry " << nameEnd;
        return entries.front();
    }
    qsizetype objectAt(const char* nameEnd) const { return data + qsizetype(entry(nameEnd).offset); }
    qsizetype resetTable() const { return objectAt("/ResetTable"); }
    qsizetype resetEntry(int i) const { return resetTable() + qsizetype(getLe(bytes, resetTable() + 0x0C, 4)) + 8 * i; }
    std::uint64_t resetEntries() const { return getLe(bytes, resetTable() + 0x04, 4); }
};

Layout layoutOf(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    Layout l;
    l.bytes = f.readAll();
    const QByteArray& b = l.bytes;
    l.version = getLe(b, 0x04, 4);
    const qsizetype dir = qsizetype(getLe(b, 0x48, 8)), dirLength = qsizetype(getLe(b, 0x50, 8));
    l.data = l.version == 3 ? qsizetype(getLe(b, 0x58, 8)) : dir + dirLength;
    l.itsp = dir;
    l.blockLength = qsizetype(getLe(b, dir + 0x10, 4));
    for (qsizetype at = dir + qsizetype(getLe(b, dir + 0x08, 4)); at + l.blockLength <= dir + dirLength; at += l.blockLength) {
        const QByteArray magic = b.mid(at, 4);
        l.blockAt.push_back(at);
        l.kinds += magic == "PMGL" ? 'L' : magic == "PMGI" ? 'I' : '?';
        l.free.push_back(getLe(b, at + 4, 4));
        const qsizetype end = at + l.blockLength - qsizetype(l.free.back());
        for (qsizetype e = at + (magic == "PMGL" ? 0x14 : 8); e < end;) {
            Layout::Entry x;
            x.at = e;
            const qsizetype length = qsizetype(getCword(b, e));
            x.nameAt = e;
            x.name = b.mid(e, length);
            e += length;
            if (magic != "PMGL") {
                l.childAt.push_back(e);
                getCword(b, e);
                continue;
            }
            x.sectionAt = e;
            x.section = getCword(b, e);
            x.offsetAt = e;
            x.offset = getCword(b, e);
            x.lengthAt = e;
            x.length = getCword(b, e);
            x.end = e;
            l.entries.push_back(x);
        }
    }
    return l;
}

const std::filesystem::path kSeeds = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/fuzz/fuzz_help_file";

}  // namespace

// The fuzz target's seeds made by tests/fuzz/make-help-seeds.py pass every structure check (the
// compression's too: a compressed page reads), so the search starts past each of them, and have
// what the checks need to be reached in a few mutations: a listing block and an index block with
// no free space (a name that runs one byte too far leaves the block), an index over several listing
// blocks, each form and size of the compression settings, reset tables of several blocks, a content
// long enough that a block may be longer than chmlib's buffer for it, a version 2 header. Small
// files all but that one: the fuzzer tries more of them a second.
TEST(ChmFile, TheFuzzSeedsPassEveryStructureCheck)
{
    const std::filesystem::path corpus = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/fuzz/fuzz_help_file";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("seed-", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++seeds;
        CChmFile chm(entry.path());
        ASSERT_TRUE(chm.isOpen());
        const QStringList objects = chm.objects();
        EXPECT_FALSE(objects.isEmpty());
        bool compressedPageRead = false;
        for (const QString& object : objects)
            compressedPageRead = compressedPageRead || !chm.read(object).value_or(QByteArray()).isEmpty();
        EXPECT_TRUE(compressedPageRead);
        if (name != "seed-reset-table.chm") {
            EXPECT_LT(std::filesystem::file_size(entry.path()), 8000u);
        }
    }
    EXPECT_GE(seeds, 10);

    const auto shape = [&](const char* name) { return layoutOf(corpus / name); };
    const Layout small = shape("seed-small.chm");
    EXPECT_EQ(small.kinds, "L");
    EXPECT_EQ(small.free, std::vector<std::uint64_t>{0});
    const Layout listingFull = shape("seed-listing-full.chm");
    EXPECT_EQ(listingFull.kinds.substr(0, 3), "LLL");
    EXPECT_EQ(listingFull.free.at(0), 0u);
    const Layout indexFull = shape("seed-index-full.chm");
    ASSERT_EQ(indexFull.kinds.back(), 'I');
    EXPECT_EQ(indexFull.free.back(), 0u);
    EXPECT_EQ(shape("seed-index.chm").kinds, "LLLI");
    EXPECT_EQ(shape("seed-itsf-v2.chm").version, 2u);
    EXPECT_GE(shape("seed-reset-2.chm").resetEntries(), 2u);
    const Layout resetTable = shape("seed-reset-table.chm");
    EXPECT_GE(resetTable.resetEntries(), 2u);
    EXPECT_GT(resetTable.entry("MSCompressed/Content").length, 0x8000u + 6144u);
}

// Each structure check refuses a seed changed in the one place it guards, and the seed unchanged
// opens: what reaches chmlib has passed every one of them.
TEST(ChmFile, EachStructureCheckRefusesTheFileThatBreaksIt)
{
    using Change = void (*)(QByteArray&, const Layout&);
    struct Case {
        const char* what;
        const char* seed;
        Change change;
    };
    constexpr std::uint64_t kFrame = 0x8000, kMargin = 6144;
    const Case cases[] = {
        {"a header of another kind", "seed-small.chm", [](QByteArray& b, const Layout&) { b[0] = 'X'; }},
        {"a header version 4", "seed-small.chm", [](QByteArray& b, const Layout&) { setLe(b, 0x04, 4, 4); }},
        {"a version 3 header cut short", "seed-small.chm", [](QByteArray& b, const Layout&) { b.truncate(0x5C); }},
        {"the content past the file's end", "seed-small.chm",
         [](QByteArray& b, const Layout&) { setLe(b, 0x58, std::uint64_t(b.size()) + 1, 8); }},
        {"a directory header of another kind", "seed-small.chm", [](QByteArray& b, const Layout& l) { b[l.itsp] = 'X'; }},
        {"a directory header shorter than its fields", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.itsp + 0x08, 0x50, 4); }},
        {"a directory header longer than the directory", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.itsp + 0x08, getLe(b, 0x50, 8) + 1, 4); }},
        {"blocks no longer than their header", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.itsp + 0x10, 0x14, 4); }},
        {"blocks of 2 MiB", "seed-small.chm", [](QByteArray& b, const Layout& l) { setLe(b, l.itsp + 0x10, 1u << 21, 4); }},
        {"a name one byte past its full block", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             const Layout::Entry& last = l.entries.back();
             setCword(b, last.at, std::uint64_t(l.blockAt[0] + l.blockLength - last.nameAt) + 1);
         }},
        {"a number past its full block", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { b[l.blockAt[0] + l.blockLength - 1] = char(0x81); }},
        {"more free space than the block has", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.blockAt[0] + 4, std::uint64_t(l.blockLength - 0x14 + 1), 4); }},
        {"an object past the file's end", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             const Layout::Entry& e = l.entry("MSCompressed/Content");
             setCword(b, e.lengthAt, std::uint64_t(b.size() - l.data) - e.offset + 1);
         }},
        {"the compression settings in the compressed section", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setCword(b, l.entry("/ControlData").sectionAt, 1); }},
        {"the compression settings named twice", "seed-near-twin.chm",
         [](QByteArray& b, const Layout& l) {
             const Layout::Entry& twin = l.entry("ControlDat_");
             b[twin.nameAt + twin.name.size() - 1] = 'A';
         }},
        {"an index entry past the last block", "seed-index.chm",
         [](QByteArray& b, const Layout& l) { setCword(b, l.childAt[0], l.blockAt.size()); }},
        {"an index block below itself", "seed-index.chm",
         [](QByteArray& b, const Layout& l) { setCword(b, l.childAt[0], l.blockAt.size() - 1); }},
        {"an index root past the last block", "seed-index.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.itsp + 0x1C, l.blockAt.size(), 4); }},
        {"a listing chain past the last block", "seed-index.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.blockAt[0] + 0x10, l.blockAt.size(), 4); }},
        {"a listing chain into the index block", "seed-index.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.blockAt[0] + 0x10, l.blockAt.size() - 1, 4); }},
        {"a listing chain that loops", "seed-index.chm", [](QByteArray& b, const Layout& l) { setLe(b, l.blockAt[1] + 0x10, 0, 4); }},
        {"compression settings too short", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setCword(b, l.entry("/ControlData").lengthAt, 0x14); }},
        {"compression settings of another kind", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { b[l.objectAt("/ControlData") + 4] = 'X'; }},
        {"a window of three units", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             setLe(b, l.objectAt("/ControlData") + 0x0C, 3, 4);
             setLe(b, l.objectAt("/ControlData") + 0x10, 3, 4);
         }},
        {"a window of 2^22 bytes", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             setLe(b, l.objectAt("/ControlData") + 0x0C, 64, 4);
             setLe(b, l.objectAt("/ControlData") + 0x10, 128, 4);
         }},
        {"a window of 2^14 bytes", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             setLe(b, l.objectAt("/ControlData") + 0x08, 1, 4);
             setLe(b, l.objectAt("/ControlData") + 0x0C, 1u << 14, 4);
             setLe(b, l.objectAt("/ControlData") + 0x10, 1u << 14, 4);
         }},
        {"resets every 0 bytes", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.objectAt("/ControlData") + 0x0C, 0, 4); }},
        {"0 blocks per reset", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.objectAt("/ControlData") + 0x14, 0, 4); }},
        {"resets apart by other than half windows", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             setLe(b, l.objectAt("/ControlData") + 0x08, 1, 4);
             setLe(b, l.objectAt("/ControlData") + 0x0C, 0x6000, 4);
             setLe(b, l.objectAt("/ControlData") + 0x10, 0x8000, 4);
         }},
        {"blocks between resets a multiple of 2^32", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             setLe(b, l.objectAt("/ControlData") + 0x08, 1, 4);
             setLe(b, l.objectAt("/ControlData") + 0x0C, 1u << 30, 4);
             setLe(b, l.objectAt("/ControlData") + 0x10, 0x8000, 4);
             setLe(b, l.objectAt("/ControlData") + 0x14, 1u << 16, 4);
         }},
        {"a reset table too short", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setCword(b, l.entry("/ResetTable").lengthAt, 0x20); }},
        {"reset table blocks of 64 KB", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.resetTable() + 0x20, 0x10000, 8); }},
        {"more compressed bytes than the content holds", "seed-small.chm",
         [](QByteArray& b, const Layout& l) {
             setLe(b, l.resetTable() + 0x18, l.entry("MSCompressed/Content").length + 1, 8);
         }},
        {"objects past the uncompressed length", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.resetTable() + 0x10, 1, 8); }},
        {"a table past its object", "seed-small.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.resetTable() + 0x0C, l.entry("/ResetTable").length, 4); }},
        {"fewer blocks than the uncompressed length needs", "seed-reset-2.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.resetTable() + 0x04, 1, 4); }},
        {"a block starting before the one before it", "seed-reset-2.chm",
         [](QByteArray& b, const Layout& l) { setLe(b, l.resetEntry(0), getLe(b, l.resetEntry(1), 8) + 1, 8); }},
        {"a block starting past the compressed bytes", "seed-reset-2.chm",
         [](QByteArray& b, const Layout& l) {
             setLe(b, l.resetEntry(int(l.resetEntries()) - 1), getLe(b, l.resetTable() + 0x18, 8) + 1, 8);
         }},
        {"a block longer than chmlib's buffer", "seed-reset-table.chm",
         [](QByteArray& b, const Layout& l) {
             for (int i = 1; i < int(l.resetEntries()); ++i)
                 setLe(b, l.resetEntry(i), kFrame + kMargin + 1, 8);
         }},
        {"a last block longer than chmlib's buffer", "seed-reset-table.chm",
         [](QByteArray& b, const Layout& l) {
             for (int i = 1; i < int(l.resetEntries()); ++i)
                 setLe(b, l.resetEntry(i), 0, 8);
         }},
    };
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("help.chm").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Layout l = layoutOf(kSeeds / c.seed);
        ASSERT_TRUE(CChmFile(kSeeds / c.seed).isOpen());
        QByteArray bytes = l.bytes;
        c.change(bytes, l);
        ASSERT_NE(bytes, l.bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.constData(), std::streamsize(bytes.size()));
        EXPECT_FALSE(CChmFile(file).isOpen());
        EXPECT_EQ(readHelpObjectHere(file, QStringLiteral("/nachstr.html")).status, HelpObject::Damaged);
    }
}
