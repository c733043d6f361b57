/*
 * Checks that CDocQuest keeps a question document through `.qst` compound files. It covers a full
 * round trip, empty files, older and newer version tags, malformed files it must refuse, and
 * DeleteContents. The helpers wrap a contents stream into a compound image with
 * `compound::writeContents` and write it to disk. Documents are compared through `fileRecordsOf`,
 * which serialises every item's record in list order, so equal vectors mean equal fields, order
 * and object bytes. Each test works in its own temporary directory from the fixture.
 */
#include "BankFixture.h"
#include "QuestSamples.h"

#include "bank/FlashItem.h"
#include "platform/core/CompoundFile.h"
#include "platform/qt/MessageBoxIds.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

using modal::Answer;

namespace {

// Reads the whole file in binary, so the refused-file test can check that opening left the file's
// bytes unchanged.
std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    // The temporary stream truncates any existing file and is flushed and closed at the end of
    // this statement.
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string image(const std::string& contents)
{
    std::string out;
    // A failed wrap is only reported, not fatal, so the caller still gets whatever `out` holds and
    // the test goes on.
    EXPECT_TRUE(compound::writeContents(contents, out));
    return out;
}

// The sample document with objects of our kinds in its first two items.
void fillWithOurKinds(CDocQuest& doc)
{
    // An ASSERT inside a void helper returns only from the helper, so callers continue with a
    // partly filled document.
    ASSERT_TRUE(doc.loadContents(writeQuestContent(samples::document())));
    auto text = std::make_unique<CRichTextObject>(richTextClassId());
    text->setHtml(QStringLiteral("<p>Сколько будет <i>1+2</i>?</p>"));
    doc.items()[0]->setObject(std::move(text));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    auto p = std::make_unique<CPictureObject>();
    p->setImage(picture);
    doc.items()[1]->setObject(std::move(p));
}

// There is one record image per item, in the document's order, so a reordering shows up as a
// mismatch.
std::vector<std::string> fileRecordsOf(const CDocQuest& doc)
{
    std::vector<std::string> out;
    for (const auto& item : doc.items())
        out.push_back(writeItemImage(item->toRecord()));
    return out;
}

}  // namespace

class QstFileTest : public BankDbTest {
protected:
    // Paths land inside the fixture's QTemporaryDir, which is removed with the fixture.
    std::filesystem::path file(const char* name) const { return std::filesystem::path(dir.path().toStdString()) / name; }
    QTemporaryDir dir;
};

TEST_F(QstFileTest, DocumentRoundTripsThroughAFileOnDisk)
{
    CDocQuest doc;
    fillWithOurKinds(doc);
    // A colour other than the 0xFFFFFF that an empty document reopens with, so the check after
    // reopening shows the value was stored.
    doc.bgColor = 0x00336699;
    const std::vector<std::string> before = fileRecordsOf(doc);
    ASSERT_TRUE(doc.saveQstFile(file("q.qst")));
    EXPECT_FALSE(doc.IsModified());

    CDocQuest back;
    ASSERT_TRUE(back.openQstFile(file("q.qst")));
    EXPECT_EQ(fileRecordsOf(back), before);  // every field, order and object byte
    EXPECT_EQ(back.bgColor, 0x00336699u);
    EXPECT_EQ(back.lastQuestNum, 1);
    EXPECT_EQ(back.objectCount, 4);
    // Opening leaves the last item of the list current.
    EXPECT_EQ(back.currentItem, back.items().back().get());
    EXPECT_TRUE(back.items()[2]->isFlash);
    // a Flash item read from a file joins the document with its player under the view
    auto* flash = static_cast<CFlashItem*>(back.items()[2].get());
    ASSERT_NE(flash->player(), nullptr);
    EXPECT_EQ(flash->player()->parentWidget(), &view);
    EXPECT_FALSE(flash->player()->isVisible());

    // the stream alone, both ways
    std::string contents;
    // In these calls `true` writes the document into `contents` and `false` reads a document back
    // from it, without the compound file around it.
    ASSERT_TRUE(back.Serialize(true, contents));
    CDocQuest third;
    ASSERT_TRUE(third.Serialize(false, contents));
    EXPECT_EQ(fileRecordsOf(third), before);

    // and the file it writes again is the same
    ASSERT_TRUE(back.saveQstFile(file("again.qst")));
    std::string a, b;
    // The contents streams of both files are compared, not the raw file bytes.
    compound::readContentsFile(file("q.qst"), a);
    compound::readContentsFile(file("again.qst"), b);
    EXPECT_TRUE(a == b);
}

TEST_F(QstFileTest, EmptyDocumentsAndEmptyStreamsReopenEmpty)
{
    CDocQuest empty;
    ASSERT_TRUE(empty.saveQstFile(file("empty.qst")));
    std::string contents;
    ASSERT_EQ(compound::readContentsFile(file("empty.qst"), contents), compound::ReadStatus::Ok);
    EXPECT_FALSE(contents.empty());  // the header with count 0
    CDocQuest back;
    EXPECT_TRUE(back.openQstFile(file("empty.qst")));
    EXPECT_TRUE(back.items().empty());
    EXPECT_EQ(back.bgColor, 0xFFFFFFu);

    // A compound file whose contents stream is empty also opens, as an empty document.
    writeBytes(file("stream.qst"), image(std::string()));
    EXPECT_TRUE(back.openQstFile(file("stream.qst")));
    EXPECT_TRUE(back.items().empty());
}

TEST_F(QstFileTest, OldAndUnknownVersionsRead)
{
    QuestContent old = samples::document();
    // With the third sample item removed, three items are written in the `v1.0` layout.
    old.items.erase(old.items.begin() + 2);
    writeBytes(file("old.qst"), image(writeQuestContentAs(old, "v1.0")));
    CDocQuest doc;
    ASSERT_TRUE(doc.openQstFile(file("old.qst")));
    ASSERT_EQ(doc.items().size(), 3u);
    EXPECT_EQ(doc.items()[0]->answerKey, "1+2");
    EXPECT_EQ(doc.items()[2]->variantNumber(), 2);
    // written back in the current layout
    std::string contents;
    ASSERT_TRUE(doc.saveQstFile(file("old.qst")));
    compound::readContentsFile(file("old.qst"), contents);
    // Saving rewrites the file with the `v3.1` version tag, whatever tag it was read with.
    EXPECT_EQ(readQuestContent(contents).version, "v3.1");

    // A version tag newer than the writer's is still read, with all four sample items.
    writeBytes(file("future.qst"), image(writeQuestContentAs(samples::document(), "v9.9")));
    ASSERT_TRUE(doc.openQstFile(file("future.qst")));
    EXPECT_EQ(doc.items().size(), 4u);
}

// One malformed-file case: `name` becomes the test's name, and `make` builds the bytes to write.
struct BadFile {
    const char* name;
    std::string (*make)();
};

std::string sampleContents()
{
    return writeQuestContent(samples::document());
}

std::string patched(std::string s, const std::string& from, const std::string& to)
{
    // `from` must occur in `s`, and only its first occurrence is replaced; `find` returning npos
    // would make `replace` throw.
    s.replace(s.find(from), from.size(), to);
    return s;
}

const BadFile kBadFiles[] = {
    {"not_a_compound_file", [] { return std::string("plain text, not a question"); }},
    {"no_contents", [] {
         std::string i = image(sampleContents());
         // One byte inside the first match of this six-byte pattern in the image is overwritten.
         i[i.find(std::string("t\0s\0\0\0", 6)) + 2] = 'z';
         return i;
     }},
    {"truncated", [] { return image(sampleContents().substr(0, 300)); }},
    {"count_beyond_the_stream", [] { return image(patched(sampleContents(), samples::Bytes().i32(4).s, samples::Bytes().i32(9999).s)); }},
    {"class_tag_naming_an_object", [] { return image(patched(sampleContents(), std::string("\x01\x80", 2), std::string("\x02\x80", 2))); }},
    {"unknown_class", [] { return image(patched(sampleContents(), "CFlashItem", "CFlashIteX")); }},
    {"windows_object_data", [] { return image(patched(sampleContents(), "VEZO", std::string("\x01\x05\x00\x00", 4))); }},
};

// Adds the BadFile parameter to the temporary-directory fixture.
class QstBadFileTest : public QstFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(QstBadFileTest, IsRefusedWithOneMessageAndLeftAlone)
{
    const std::string bytes = GetParam().make();
    const std::filesystem::path path = file("bad name.qst");
    writeBytes(path, bytes);
    CDocQuest doc;
    // The document holds an item before the failed open, so the checks below show that a refused
    // open clears it.
    add(doc, 1, 0, 0, {}, {10, -10});
    // Exactly one message box, the one naming the file, is expected and is answered with OK.
    modal::queueAnswer(Answer::button("bad name.qst", IDOK));
    EXPECT_FALSE(doc.openQstFile(path));
    EXPECT_TRUE(doc.items().empty());
    EXPECT_EQ(doc.lastQuestNum, 0);
    EXPECT_EQ(doc.currentItem, nullptr);
    // The refused file must still hold exactly the bytes written above.
    EXPECT_TRUE(readBytes(path) == bytes);
}

// The case's `name` is used as the test name, so each name must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, QstBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QstFileTest, DeleteContentsDeletesEveryItemAndTellsTheViews)
{
    CDocQuest doc;
    ASSERT_TRUE(doc.loadContents(writeQuestContent(samples::document())));
    // The extra item has its object removed, to show that items without one are deleted as well.
    add(doc, 2, 0, 0, {}, {1, -1})->setObject(nullptr);  // an item without an object goes too
    int removed = 0;
    // Only removal hints are counted; other update hints add 0.
    QObject::connect(&doc, &CDocQuest::updateAllViews, [&](int hint, CQuestClientItem*) {
        removed += hint == CDocQuest::kHintItemRemoved;
    });
    // The QPointer turns null once the player widget is destroyed, which is what the check after
    // DeleteContents looks for.
    QPointer<CShockwaveFlash> player = static_cast<CFlashItem*>(doc.items()[2].get())->player();
    ASSERT_FALSE(player.isNull());
    doc.DeleteContents();
    EXPECT_TRUE(doc.items().empty());
    // Five removals: the four sample items plus the one added above.
    EXPECT_EQ(removed, 5);
    EXPECT_TRUE(player.isNull());  // the player went with its item
    // Deleting the contents leaves the document marked modified.
    EXPECT_TRUE(doc.IsModified());
}
