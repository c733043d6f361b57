/*
 * Checks the quest archive format. The writer's output is rebuilt byte for byte from local helpers
 * that encode length-prefixed text, an item's fields, the object envelope and a whole record. The
 * reader must return every field, accept both the older "v1.0" layout and unknown version strings,
 * and refuse every truncated or altered stream with CArchiveError. Item images, single records
 * without the document header, use the same record form. The compound-file wrapper that holds the
 * stream is tested in memory and on disk, and the fuzz corpora are replayed so that nothing in
 * them throws any other error.
 */
#include "QuestSamples.h"

#include "bank/archive/QuestArchive.h"
#include "platform/core/CompoundFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using samples::Bytes;

namespace {

// Texts under 255 bytes get one length byte. Texts up to 65533 bytes get a 0xFF marker and a
// 16-bit length. Longer texts get 0xFF, then 0xFFFF, then a 32-bit length. For 300 bytes the
// prefix is FF 2C 01, because the 16-bit value is written low byte first.
std::string text(const std::string& t)
{
    Bytes b;
    if (t.size() < 0xFF)
        b.s += char(t.size());
    else if (t.size() < 0xFFFE)
        b.raw("\xFF").u16(static_cast<std::uint16_t>(t.size()));
    else
        b.raw("\xFF").u16(0xFFFF).i32(static_cast<std::int32_t>(t.size()));
    return b.s + t;
}

std::string geometryAndRoles(const QuestItemRecord& r, bool withFlash)
{
    Bytes b;
    // Fields in written order: three texts and five integers. In the current layout only, the
    // Flash flag and clip name follow. Ten geometry integers come last.
    b.raw(text(r.noteText)).raw(text(r.spareText)).raw(text(r.answerKey));
    b.i32(r.variantValue).i32(r.questNum).i32(r.activation).i32(r.extras).i32(r.kind);
    if (withFlash)
        b.i32(r.isFlash ? 1 : 0).raw(text(r.clipName));
    for (int v : {r.x, r.y, r.sizeCx, r.sizeCy, r.extentCx, r.extentCy, r.iconSizeCx, r.iconSizeCy, r.iconExtentCx,
                  r.iconExtentCy})
        b.i32(v);
    return b.s;
}

std::string envelopeBytes(const ObjectData& o)
{
    Bytes b;
    // The envelope is the "VEZO" mark and then a length that counts the 16 class-id bytes plus the
    // fields, but not the mark or the length itself. An object with no fields therefore gets
    // length 16.
    b.raw("VEZO").i32(static_cast<std::int32_t>(16 + o.fields.size()));
    b.raw(std::string(reinterpret_cast<const char*>(o.classId.data()), 16)).raw(o.fields);
    return b.s;
}

std::string recordBytes(const QuestItemRecord& r)
{
    // A Flash record ends after its geometry; every other record carries its object envelope.
    return geometryAndRoles(r, true) + (r.isFlash ? std::string() : envelopeBytes(r.object));
}

void expectSameRecord(const QuestItemRecord& a, const QuestItemRecord& b)
{
    // Comparing the encoded forms makes any differing field show up as a byte difference. The
    // objects are also compared directly.
    EXPECT_EQ(recordBytes(a), recordBytes(b));
    EXPECT_EQ(a.object, b.object);
}

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(QuestArchive, WritesTheDocumentByteForByte)
{
    const QuestContent doc = samples::document();
    Bytes expected;
    // The header holds the version "v3.1" behind its one-byte length 4, then lastQuestNum 1, the
    // background colour and the item count 4.
    expected.raw("\x04v3.1").i32(1).i32(0x00C0C0C0).i32(4);
    // The first item of a class is introduced by a six-byte header whose last two bytes hold the
    // class name's length. That is 0x10 for the 16 characters of "CQuestClientItem" and 0x0A for
    // the 10 of "CFlashItem".
    expected.raw(std::string("\xFF\xFF\x00\x00\x10\x00" "CQuestClientItem", 22)).raw(recordBytes(doc.items[0]));
    // In this sample, the later items carry the two bytes 01 80 in place of a class name.
    expected.raw(std::string("\x01\x80", 2)).raw(recordBytes(doc.items[1]));
    expected.raw(std::string("\xFF\xFF\x00\x00\x0A\x00" "CFlashItem", 16)).raw(recordBytes(doc.items[2]));
    expected.raw(std::string("\x01\x80", 2)).raw(recordBytes(doc.items[3]));
    const std::string written = writeQuestContent(doc);
    ASSERT_EQ(written.size(), expected.s.size());
    EXPECT_TRUE(written == expected.s);

    // the length prefixes at their limits, as they stand in the stream
    EXPECT_NE(written.find(std::string("\xFE") + std::string(254, 's')), std::string::npos);
    EXPECT_NE(written.find(std::string("\xFF\xFF\x00", 3) + std::string(255, 'c')), std::string::npos);
    EXPECT_NE(written.find(std::string("\xFF\xFD\xFF", 3) + 'n'), std::string::npos);
    EXPECT_NE(written.find(std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7) + 'p'), std::string::npos);
}

TEST(QuestArchive, AnItemImageHoldsTheRecordAlone)
{
    for (const QuestItemRecord& r : samples::document().items) {
        const std::string image = writeItemImage(r);
        // writeItemImage emits exactly the record form, with no document header or class header,
        // and readItemImage restores it.
        EXPECT_TRUE(image == recordBytes(r));
        expectSameRecord(readItemImage(image), r);
    }
}

TEST(QuestArchive, ReadsBackEveryFieldAndOrder)
{
    const QuestContent doc = samples::document();
    const QuestContent back = readQuestContent(writeQuestContent(doc));
    EXPECT_EQ(back.version, "v3.1");
    EXPECT_EQ(back.lastQuestNum, 1);
    EXPECT_EQ(back.bgColor, 0x00C0C0C0u);
    ASSERT_EQ(back.items.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        expectSameRecord(back.items[i], doc.items[i]);
}

TEST(QuestArchive, EmptyDocumentAndEmptyStreamReadEmpty)
{
    QuestContent empty;
    empty.bgColor = 0x123456;
    const std::string bytes = writeQuestContent(empty);
    // An empty document is just the header with count 0, and reading it keeps the background
    // colour. An empty stream reads as an empty document rather than failing.
    EXPECT_TRUE(bytes == Bytes().raw("\x04v3.1").i32(0).i32(0x123456).i32(0).s);
    EXPECT_TRUE(readQuestContent(bytes).items.empty());
    EXPECT_EQ(readQuestContent(bytes).bgColor, 0x123456u);
    EXPECT_TRUE(readQuestContent(std::string()).items.empty());
}

TEST(QuestArchive, OldLayoutReadsObjectDataFirstAndOtherVersionsTheCurrentLayout)
{
    QuestContent doc = samples::document();
    doc.items.erase(doc.items.begin() + 2);  // the old layout has no Flash items
    const std::string old = writeQuestContentAs(doc, "v1.0");
    // object data first, then the fields without isFlash and clipName
    const std::string firstItem = old.substr(5 + 12 + 22);
    EXPECT_EQ(firstItem.substr(0, 4), "VEZO");
    // After the envelope come the fields, without the Flash flag and clip name.
    EXPECT_EQ(firstItem.substr(envelopeBytes(doc.items[0].object).size(), geometryAndRoles(doc.items[0], false).size()),
              geometryAndRoles(doc.items[0], false));

    const QuestContent back = readQuestContent(old);
    EXPECT_EQ(back.version, "v1.0");
    ASSERT_EQ(back.items.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        QuestItemRecord expected = doc.items[i];
        expected.clipName.clear();  // not in the old layout
        expectSameRecord(back.items[i], expected);
    }
    // An unknown version string is read with the current layout, and all four items come back, the
    // Flash item included.
    const QuestContent future = readQuestContent(writeQuestContentAs(samples::document(), "v9.9"));
    EXPECT_EQ(future.version, "v9.9");
    EXPECT_EQ(future.items.size(), 4u);
}

TEST(QuestArchive, EveryTruncationIsRefused)
{
    const std::string bytes = writeQuestContent(samples::document());
    // Every cut within 400 bytes of either end is tried, and every 97th cut in between, because
    // the long sample texts make the stream large. Each cut must throw rather than return a
    // partial document.
    for (std::size_t n = 1; n < bytes.size(); n += (n < 400 || bytes.size() - n < 400) ? 1 : 97)
        EXPECT_THROW(readQuestContent(bytes.substr(0, n)), CArchiveError) << n;
    const std::string image = writeItemImage(samples::body());
    // For item images even the empty string, at n 0, must throw.
    for (std::size_t n = 0; n < image.size(); ++n)
        EXPECT_THROW(readItemImage(image.substr(0, n)), CArchiveError) << n;
}

// A valid stream with one change, and what the reader must do with it.
struct BadStream {
    const char* name;
    // Builds the altered stream, and name becomes the test's name.
    std::string (*make)();
};

std::string sampleBytes()
{
    return writeQuestContent(samples::document());
}

std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    // Only the first occurrence is replaced. A pattern missing from the sample is reported as a
    // failure of its own.
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// Among these cases, "wide text length" changes FF FD FF to FF FE FF, a 16-bit length of 0xFFFE
// that text() never writes because that length takes the 32-bit form. The "VEZO" case turns the
// first object into foreign data, which a document must refuse even though an item image keeps it.
const BadStream kBadStreams[] = {
    {"count beyond the stream", [] { return replaced(sampleBytes(), Bytes().i32(4).s, Bytes().i32(100000).s); }},
    {"count near the top", [] { return replaced(sampleBytes(), Bytes().i32(4).s, Bytes().i32(-1).s); }},
    {"class tag naming an object", [] { return replaced(sampleBytes(), std::string("\x01\x80", 2), std::string("\x02\x80", 2)); }},
    {"class tag naming nothing", [] { return replaced(sampleBytes(), std::string("\x01\x80", 2), std::string("\x40\x80", 2)); }},
    {"object reference", [] { return replaced(sampleBytes(), std::string("\x01\x80", 2), std::string("\x02\x00", 2)); }},
    {"unknown class", [] { return replaced(sampleBytes(), "CQuestClientItem", "CQuestClientIteX"); }},
    {"schema 1", [] { return replaced(sampleBytes(), std::string("\xFF\xFF\x00\x00\x10", 5), std::string("\xFF\xFF\x01\x00\x10", 5)); }},
    {"wide text length", [] { return replaced(sampleBytes(), std::string("\xFF\xFD\xFF", 3), std::string("\xFF\xFE\xFF", 3)); }},
    {"object data of another build", [] { return replaced(sampleBytes(), "VEZO", "\x01\x00\x00\x00"); }},
    {"object length beyond the stream",
     [] {
         const ObjectData o = samples::body().object;
         // Keeps the mark but claims 0x7FFFFFF0 bytes, far beyond the end of the stream.
         return replaced(sampleBytes(), envelopeBytes(o).substr(0, 8), Bytes().raw("VEZO").i32(0x7FFFFFF0).s);
     }},
    {"Flash flag on a plain item",
     [] {
         QuestContent c = samples::document();
         const std::string ok = writeQuestContent(c);
         const std::string plain = geometryAndRoles(c.items[0], true);
         // Only item 0's flag changes and its clip name text stays as written. The stream then
         // marks a client item as Flash while its object envelope still follows.
         c.items[0].isFlash = true;
         return replaced(ok, plain, geometryAndRoles(c.items[0], true));
     }},
};

class QuestArchiveBadInput : public ::testing::TestWithParam<BadStream> {};

TEST_P(QuestArchiveBadInput, IsRefused)
{
    EXPECT_THROW(readQuestContent(GetParam().make()), CArchiveError);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuestArchiveBadInput, ::testing::ValuesIn(kBadStreams),
                         [](const auto& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // every other character of the case name becomes '_'.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(QuestArchive, ItemImageKeepsObjectDataOfAnotherBuildVerbatim)
{
    QuestItemRecord r = samples::body();
    // Object data that does not begin with "VEZO" is taken as foreign and kept byte for byte, so
    // writing the image back reproduces it exactly.
    const std::string windowsData("\x02\x00\x00\x00OLE object bytes", 20);
    const std::string image = geometryAndRoles(r, true) + windowsData;
    const QuestItemRecord back = readItemImage(image);
    EXPECT_TRUE(back.object.foreignForm);
    EXPECT_EQ(back.object.fields, windowsData);
    EXPECT_TRUE(writeItemImage(back) == image);
    // damaged envelopes and cut records are not taken for foreign data
    EXPECT_THROW(readItemImage(geometryAndRoles(r, true) + "VEZ"), CArchiveError);
    EXPECT_THROW(readItemImage(geometryAndRoles(r, true) + "VEZO\x10"), CArchiveError);
}

TEST(CompoundFile, HoldsContentsInMemoryAndOnDisk)
{
    const std::string contents = writeQuestContent(samples::document());
    std::string image;
    // The content stream is wrapped in a compound-file image, and an empty stream also round-trips
    // as empty.
    ASSERT_TRUE(compound::writeContents(contents, image));
    std::string back;
    ASSERT_EQ(compound::readContents(image, back), compound::ReadStatus::Ok);
    EXPECT_TRUE(back == contents);
    ASSERT_TRUE(compound::writeContents(std::string(), image));
    EXPECT_EQ(compound::readContents(image, back), compound::ReadStatus::Ok);
    EXPECT_TRUE(back.empty());

    // The process id in the folder name keeps concurrent test runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("vez-compound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "a.qst";
    ASSERT_TRUE(compound::writeContentsFile(file, contents));
    EXPECT_EQ(compound::readContentsFile(file, back), compound::ReadStatus::Ok);
    EXPECT_TRUE(back == contents);
    // Writing into a folder that does not exist returns false.
    EXPECT_FALSE(compound::writeContentsFile(dir / "missing" / "b.qst", contents));
    std::filesystem::remove_all(dir);
}

TEST(CompoundFile, RefusesWhatIsNoCompoundFileOrLacksContents)
{
    std::string back;
    // Arbitrary text and an empty image are both NotCompound.
    EXPECT_EQ(compound::readContents("not a compound file", back), compound::ReadStatus::NotCompound);
    EXPECT_EQ(compound::readContents(std::string(), back), compound::ReadStatus::NotCompound);
    std::string image;
    ASSERT_TRUE(compound::writeContents("abc", image));
    // the stream's name in the directory is UTF-16: "Contents" -> "Contentz"
    const std::string name("s\0\0\0", 4);
    // Finds the end of the UTF-16 name "Contents": 't', 's' and the terminator, each followed by a
    // zero byte. at + 2 is its last 's'.
    const std::size_t at = image.find(std::string("t\0s\0\0\0", 6));
    ASSERT_NE(at, std::string::npos);
    image[at + 2] = 'z';
    EXPECT_EQ(compound::readContents(image, back), compound::ReadStatus::NoContents);
    // A path that cannot be opened gives ReadFailed.
    EXPECT_EQ(compound::readContentsFile("/nonexistent/x.qst", back), compound::ReadStatus::ReadFailed);
}

// ---- the fuzz targets' corpora, replayed: nothing in them may crash or throw anything else ----

namespace {

// Runs every regular file of one target's corpus folder through run.
void replayFolder(const char* target, void (*run)(const std::string&))
{
    const std::filesystem::path dir = std::filesystem::path(VEZ_SOURCE_DIR) / "tests" / "fuzz" / target;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        // CArchiveError is caught inside the callers' lambdas, so any other exception, or a crash,
        // fails here.
        EXPECT_NO_FATAL_FAILURE(run(readFile(entry.path())));
    }
    // Zero files means the folder is missing or empty, and then the replay would prove nothing.
    EXPECT_GT(files, 0) << dir;
}

}  // namespace

TEST(QuestArchiveCorpus, ReplaysEveryInput)
{
    replayFolder("fuzz_qst", [](const std::string& bytes) {
        std::string contents;
        // Only inputs that unwrap as a compound file with contents reach the archive reader.
        if (compound::readContents(bytes, contents) != compound::ReadStatus::Ok)
            return;
        try {
            readQuestContent(contents);
        } catch (const CArchiveError&) {
        }
    });
    replayFolder("fuzz_archive", [](const std::string& bytes) {
        if (bytes.empty())
            return;
        try {
            // The first byte picks the reader for the rest: an even byte reads a document, an odd
            // byte an item image. The seeds below are written behind 0 and 1 to match.
            if (static_cast<unsigned char>(bytes[0]) % 2 == 0)
                readQuestContent(bytes.substr(1));
            else
                readItemImage(bytes.substr(1));
        } catch (const CArchiveError&) {
        }
    });
}

// Writes the seed corpora from our writer (run by hand with --gtest_also_run_disabled_tests).
TEST(QuestArchiveCorpus, DISABLED_WriteSeeds)
{
    const std::filesystem::path root = std::filesystem::path(VEZ_SOURCE_DIR) / "tests" / "fuzz";
    auto put = [](const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    };
    QuestContent small = samples::document();
    for (QuestItemRecord& r : small.items) {  // short texts keep the seeds small
        // Notes and spare texts are cut to 3 characters. A clip name cut to 300 still needs the
        // 0xFF-marked 16-bit length if it was at least that long.
        r.noteText = r.noteText.substr(0, 3);
        r.spareText = r.spareText.substr(0, 3);
        r.clipName = r.clipName.substr(0, 300);
    }
    QuestContent old = small;
    // The old-layout seed drops item 2, the Flash item, as the v1.0 test does.
    old.items.erase(old.items.begin() + 2);
    // Three documents: current layout, empty and old layout. Each goes to fuzz_qst wrapped as a
    // compound file, and to fuzz_archive raw behind a 0 byte.
    const std::string docs[] = {writeQuestContent(small), writeQuestContent(QuestContent()),
                                writeQuestContentAs(old, "v1.0")};
    int n = 0;
    for (const std::string& d : docs) {
        std::string image;
        ASSERT_TRUE(compound::writeContents(d, image));
        put(root / "fuzz_qst" / ("doc" + std::to_string(n) + ".qst"), image);
        put(root / "fuzz_archive" / ("doc" + std::to_string(n) + ".bin"), std::string(1, '\0') + d);
        ++n;
    }
    // Item image seeds of item 0 and of the Flash item, each behind a 1 byte.
    put(root / "fuzz_archive" / "item_body.bin", std::string(1, '\1') + writeItemImage(small.items[0]));
    put(root / "fuzz_archive" / "item_flash.bin", std::string(1, '\1') + writeItemImage(small.items[2]));
}
