/*
 * Integration tests for saving and loading question documents, their Flash clips and the clip
 * players, run against a live test database server. Each test starts from empty `file_info` and
 * `flash_rec` tables, gets documents either from `fill` or the fixture's `add`, then saves them
 * under node `kNode` and reads them back or compares rows. The helpers read tables as text, so
 * before-and-after snapshots from `storedState` can show that a failed save left the stored rows
 * alone. Server-side triggers, a renamed table or a stopped server force failures, and `TearDown`
 * drops the trigger so one test cannot affect the next.
 */
#include "BankFixture.h"
#include "QuestSamples.h"

#include "bank/FlashItem.h"
#include "data/DataCall.h"
#include "data/FlashClip.h"
#include "data/QuestionDocumentCheck.h"
#include "data/ResultCode.h"
#include "platform/core/CompoundFile.h"
#include "platform/qt/MessageBoxIds.h"
#include "support/SwfFiles.h"

#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <thread>

using modal::Answer;
using vez::test::TestServer;

namespace {

// The node every test saves and loads under; the literal 41 in the `razdel_id` filters below must
// match it.
constexpr int kNode = 41;

std::string query1(const std::string& sql)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(sql).store();
    return r.num_rows() ? std::string(r[0][0].data(), r[0][0].length()) : std::string("<none>");
}

int count(const std::string& sql)
{
    return std::stoi(query1("SELECT COUNT(*) " + sql));
}

// Everything stored of question documents and clips, as text, to compare before and after.
std::string storedState()
{
    std::string out;
    // `MD5` of the blob columns lets the snapshot cover the stored bytes without copying them, and
    // `ORDER BY id` keeps two snapshots of the same rows textually equal.
    for (const char* sql : {"SELECT id, bg_color, last_quest_num, object_count, razdel_id, version FROM file_info ORDER BY id",
                            "SELECT id, info_id, is_flash, parent_id, MD5(data) FROM file_data ORDER BY id",
                            "SELECT flash_id, flash_name, ole_id, MD5(flash_data) FROM flash_rec ORDER BY flash_id"}) {
        for (const mysqlpp::Row& row : dbConnection().query(sql).store()) {
            // Each value is built with its explicit length, so blob or text values containing zero
            // bytes are not cut short.
            for (std::size_t i = 0; i < row.size(); ++i)
                out += std::string(row[i].data(), row[i].length()) + "|";
            out += "\n";
        }
        out += "--\n";
    }
    return out;
}

std::string contentsOf(const std::string& image)
{
    std::string contents;
    // Fails the test, but still returns what was read, when the image is not a readable compound
    // file.
    EXPECT_EQ(compound::readContents(image, contents), compound::ReadStatus::Ok);
    return contents;
}

std::vector<std::string> recordsOf(const CDocQuest& doc)
{
    std::vector<std::string> out;
    // Serializes each item's record so documents can be compared record by record, independent of
    // object identity.
    for (const auto& item : doc.items())
        out.push_back(writeItemImage(item->toRecord()));
    return out;
}

}  // namespace

class DocQuestDbTest : public BankDbTest {
protected:
    void SetUp() override
    {
        BankDbTest::SetUp();
        // Only the header and clip tables are cleared here; tests still count `file_data` rows,
        // for example four after a save of the sample document.
        execStatement("DELETE FROM file_info");
        execStatement("DELETE FROM flash_rec");
        swf = dir.filePath(QStringLiteral("movie.swf")).toStdString();
        // A 120-frame test movie; later tests rely on that count (total frames 120, last frame
        // 119).
        std::ofstream(swf, std::ios::binary) << testswf::plain(120);
    }
    void TearDown() override
    {
        // Dropped even if a test failed before removing its trigger, so an insert trigger never
        // carries over into the next test.
        TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.file_data_fail");
        BankDbTest::TearDown();
    }

    // The sample document: our kinds in two items, a Flash item whose movie is a real file.
    void fill(CDocQuest& doc, const std::string& clipName = "clip.swf")
    {
        QuestContent c = samples::document();
        // Index 2 is the Flash item, which `flash()` below also assumes; an empty name here gives
        // an item with no clip name.
        c.items[2].clipName = clipName;
        // `ASSERT` inside a helper only returns from `fill`; the calling test keeps running with a
        // partly filled document.
        ASSERT_TRUE(doc.loadContents(writeQuestContent(c)));
        auto text = std::make_unique<CRichTextObject>(richTextClassId());
        text->setHtml(QStringLiteral("<p>Тело вопроса</p>"));
        doc.items()[0]->setObject(std::move(text));
        // The movie path points at the real file written in `SetUp`, so saving has actual clip
        // data to import.
        flash(doc)->moviePath = QString::fromStdString(swf);
    }
    // An unchecked downcast that holds only while item 2 is the sample's Flash item.
    static CFlashItem* flash(CDocQuest& doc) { return static_cast<CFlashItem*>(doc.items()[2].get()); }

    QTemporaryDir dir;
    std::string swf;
};

TEST_F(DocQuestDbTest, DocumentRoundTripsThroughTheDatabase)
{
    CDocQuest doc;
    fill(doc);
    doc.bgColor = 0x00112233;
    const std::vector<std::string> before = recordsOf(doc);
    ASSERT_EQ(doc.saveToDb(kNode), 0);
    EXPECT_EQ(count("FROM file_info WHERE razdel_id = 41"), 1);
    // `bg_color` is stored as a decimal: 0x112233 is 17·65536 + 34·256 + 51 = 1122867.
    EXPECT_EQ(query1("SELECT CONCAT(version, ' ', last_quest_num, ' ', object_count, ' ', bg_color) FROM file_info"),
              "v3.1 1 4 1122867");
    // the clip was imported once and bound to its item's row
    EXPECT_EQ(count("FROM flash_rec"), 1);
    // The join compares the clip row's `ole_id` with the id of the single `is_flash` data row,
    // showing the clip is bound to its item's row.
    EXPECT_EQ(query1("SELECT f.ole_id = d.id FROM flash_rec f, file_data d WHERE d.is_flash = 1"), "1");
    // an item image's stream holds the record alone
    EXPECT_TRUE(contentsOf(query1("SELECT data FROM file_data ORDER BY id LIMIT 1")) == before[0]);

    CDocQuest back;
    // Passing `nullptr` means no client item list is filled.
    ASSERT_EQ(back.loadFromDb(kNode, 0, nullptr), 0);
    EXPECT_EQ(recordsOf(back), before);
    EXPECT_EQ(back.bgColor, 0x00112233u);
    EXPECT_EQ(back.objectCount, 4);
    // the Flash item got its player with the clip written to a private file
    CFlashItem* f = flash(back);
    ASSERT_NE(f->player(), nullptr);
    EXPECT_EQ(f->player()->GetTotalFrames(), 120);
    // On load the clip is extracted into the private clip folder, not reused from the original
    // path.
    EXPECT_EQ(std::filesystem::path(f->moviePath.toStdString()).parent_path(), CFlashItem::clipFolder());

    // saved again: one header with a new id, the clip bound anew, not imported again
    const std::string firstId = query1("SELECT id FROM file_info");
    ASSERT_EQ(back.saveToDb(kNode), 0);
    EXPECT_EQ(count("FROM file_info WHERE razdel_id = 41"), 1);
    // A new id means saving replaces the header row rather than updating it, and the count of four
    // data rows shows the old item rows were not kept beside the new ones.
    EXPECT_NE(query1("SELECT id FROM file_info"), firstId);
    EXPECT_EQ(count("FROM file_data"), 4);
    EXPECT_EQ(count("FROM flash_rec"), 1);
    EXPECT_EQ(query1("SELECT f.ole_id = d.id FROM flash_rec f, file_data d WHERE d.is_flash = 1"), "1");
}

TEST_F(DocQuestDbTest, LoadingANodeWithoutHeaderCreatesOneEmptyHeader)
{
    CDocQuest doc;
    // The node has no header yet, so loading inserts one with default values and returns success
    // with no items.
    EXPECT_EQ(doc.loadFromDb(kNode, 0, nullptr), 0);
    EXPECT_TRUE(doc.items().empty());
    EXPECT_EQ(doc.bgColor, 0xC0C0C0u);
    // The default colour 0xC0C0C0 is 192·65536 + 192·256 + 192 = 12632256.
    EXPECT_EQ(query1("SELECT CONCAT(COUNT(*), ' ', MAX(version), ' ', MAX(bg_color), ' ', MAX(last_quest_num), ' ', "
                     "MAX(object_count)) FROM file_info WHERE razdel_id = 41"),
              "1 v3.1 12632256 0 0");
    EXPECT_EQ(loadFileInfo(kNode), std::stoi(query1("SELECT id FROM file_info")));
    // an empty document saves a header with count 0 and reopens empty
    ASSERT_EQ(doc.saveToDb(kNode), 0);
    CDocQuest back;
    EXPECT_EQ(back.loadFromDb(kNode, 0, nullptr), 0);
    EXPECT_TRUE(back.items().empty());
}

TEST_F(DocQuestDbTest, TheFilterPicksOneQuestionAndTheFormGetsBodyNumbers)
{
    CDocQuest doc;
    for (int q = 1; q <= 3; ++q) {
        // Two items for each of questions 1 to 3, six in all.
        add(doc, q, 0, 1, {}, {10, -10});
        add(doc, q, 1, 1, {}, {10, -10});
    }
    ASSERT_EQ(doc.saveToDb(kNode), 0);

    // With the instructor logged in, loading fills the form's combo box with zero-padded question
    // numbers.
    CInstructor::getInstance().loggedIn = true;
    CDocQuest all;
    std::vector<CQuestClientItem*> list;
    EXPECT_EQ(all.loadFromDb(kNode, 0, &list), 0);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(form.combo, (QStringList{"001", "002", "003"}));

    form.combo.clear();
    CInstructor::getInstance().loggedIn = false;
    CDocQuest one;
    // Filter 3 keeps only question 3's two items.
    EXPECT_EQ(one.loadFromDb(kNode, 3, nullptr), 0);
    ASSERT_EQ(one.items().size(), 2u);
    EXPECT_EQ(one.items()[0]->questNum, 3);
    EXPECT_TRUE(form.combo.isEmpty());  // only for the instructor
}

TEST_F(DocQuestDbTest, AFailingItemInsertKeepsTheStoredDocument)
{
    CDocQuest doc;
    fill(doc);
    ASSERT_EQ(doc.saveToDb(kNode), 0);
    const std::string before = storedState();

    CDocQuest changed;
    fill(changed, "other.swf");
    add(changed, 2, 0, 0, {}, {10, -10});
    // The trigger sets `info_id` to NULL on rows whose `parent_id` is 2, so the test expects the
    // insert of the added question's item to fail part way through the save.
    TestServer::instance().adminSql(
        "CREATE TRIGGER vezdm_db.file_data_fail BEFORE INSERT ON vezdm_db.file_data FOR EACH ROW "
        "SET NEW.info_id = IF(NEW.parent_id = 2, NULL, NEW.info_id)");
    vez::test::CerrCapture errors;
    EXPECT_EQ(changed.saveToDb(kNode), RC_2);
    // An unchanged snapshot shows that the rows stored by the first save survive the failed save,
    // clip rows included.
    EXPECT_EQ(storedState(), before);
    EXPECT_GE(errors.errorLines(), 1);
}

TEST_F(DocQuestDbTest, TheServerStoppedMidSaveKeepsTheStoredDocument)
{
    CDocQuest doc;
    fill(doc);
    ASSERT_EQ(doc.saveToDb(kNode), 0);
    const std::string before = storedState();

    CDocQuest changed;
    add(changed, 1, 0, 0, {}, {10, -10});
    add(changed, 2, 0, 0, {}, {10, -10});
    // the second item's insert waits; the server goes away meanwhile
    TestServer::instance().adminSql(
        "CREATE TRIGGER vezdm_db.file_data_fail BEFORE INSERT ON vezdm_db.file_data FOR EACH ROW "
        "SET NEW.info_id = NEW.info_id + IF(NEW.parent_id = 2, SLEEP(5), 0)");
    // The trigger makes the parent-2 insert sleep 5 seconds; stopping the server after 1.5 seconds
    // cuts the connection while that insert is waiting.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        TestServer::instance().stop();
    });
    vez::test::CerrCapture errors;
    const int rc = changed.saveToDb(kNode);
    stopper.join();
    // Which error comes back depends on where the lost connection is noticed, so either code is
    // accepted.
    EXPECT_TRUE(rc == RC_2 || rc == RC_3) << rc;
    // The server is restarted and the shared connection reopened before the trigger is dropped and
    // the snapshot is read, since both need a live connection.
    TestServer::instance().start();
    TestServer::instance().connectGlobal();
    TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.file_data_fail");
    EXPECT_EQ(storedState(), before);
}

TEST_F(DocQuestDbTest, SaveItemToDbOnAClosedConnectionInsertsNothing)
{
    CDocQuest doc;
    CQuestClientItem* item = add(doc, 1, 0, 0, {}, {10, -10});
    CQuestHeader header;
    header.version = "v3.1";
    ASSERT_EQ(saveFileInfo(header, kNode), 0);
    // A header id of 0 is refused as an argument before anything is inserted.
    EXPECT_EQ(doc.saveItemToDb(*item, 0), RC_BAD_ARG);
    loseConnection();
    EXPECT_EQ(doc.saveItemToDb(*item, header.infoId), RC_NO_CONNECTION);
    TestServer::instance().connectGlobal();
    // Zero rows shows that neither the refused call nor the call on the closed connection inserted
    // anything.
    EXPECT_EQ(count("FROM file_data"), 0);
}

TEST_F(DocQuestDbTest, ARowOfAnotherBuildSurvivesLoadAndSaveByteForByte)
{
    CQuestHeader header;
    header.version = "v3.1";
    header.lastQuestNum = 1;
    // The header is written directly and the item row is inserted by hand, simulating a row the
    // current code did not produce.
    ASSERT_EQ(saveFileInfo(header, kNode), 0);
    QuestItemRecord r = samples::body();
    r.object.foreignForm = true;
    // The length is passed explicitly so the embedded zero bytes stay in the string.
    r.object.fields = std::string("\x01\x05\x00\x00\x02\x00\x00\x00 some OLE stream bytes", 31);
    const std::string contents = writeItemImage(r);
    std::string image;
    ASSERT_TRUE(compound::writeContents(contents, image));
    int rowId = 0;
    ASSERT_EQ(insertFileData(image, header.infoId, false, 1, rowId), 0);

    CDocQuest doc;
    ASSERT_EQ(doc.loadFromDb(kNode, 0, nullptr), 0);
    ASSERT_EQ(doc.items().size(), 1u);
    CQuestClientItem* item = doc.items()[0].get();
    // An object from a foreign form loads as the `Foreign` kind, while the record's other fields
    // are still read.
    EXPECT_EQ(item->object()->kind(), ObjectKind::Foreign);
    EXPECT_EQ(item->answerKey, "1+2");
    EXPECT_EQ(item->position.x, -5);
    // it draws as a frame where the item is
    QImage canvas(50, 50, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        item->drawItem(p, QRect(5, 5, 40, 40));
    }
    // A non-white top-left corner pixel shows the foreign object is drawn as a frame along the
    // item's rectangle.
    EXPECT_NE(canvas.pixel(5, 5), qRgb(255, 255, 255));

    ASSERT_EQ(doc.saveToDb(kNode), 0);
    // Saving again writes the same record contents, so the unknown object bytes survive a load and
    // save unchanged.
    EXPECT_TRUE(contentsOf(query1("SELECT data FROM file_data")) == contents);
}

TEST_F(DocQuestDbTest, AnUnreadableRowGives60LaterRowsLoadAndTheSaveIsRefused)
{
    CDocQuest doc;
    add(doc, 1, 0, 0, {}, {10, -10});
    add(doc, 1, 1, 1, {}, {10, -10});
    add(doc, 1, 1, 2, {}, {10, -10});
    ASSERT_EQ(doc.saveToDb(kNode), 0);
    // the first row's record cut short
    const std::string firstId = query1("SELECT MIN(id) FROM file_data");
    std::string cut;
    // A valid compound image whose stream holds only 10 zero bytes, too short for a record.
    ASSERT_TRUE(compound::writeContents(std::string(10, '\0'), cut));
    mysqlpp::Query q = dbConnection().query();
    q << "UPDATE file_data SET data = " << mysqlpp::quote << mysqlpp::sql_blob(cut.data(), cut.size())
      << " WHERE id = " << firstId;
    q.execute();
    const std::string before = storedState();

    CDocQuest back;
    vez::test::CerrCapture errors;
    // The bad row makes loading return `RC_NOT_LOADED`, yet the two later rows still load and the
    // document is marked incomplete.
    EXPECT_EQ(back.loadFromDb(kNode, 0, nullptr), RC_NOT_LOADED);
    EXPECT_EQ(back.items().size(), 2u);
    EXPECT_TRUE(back.incomplete);
    // The error log names the failing row by its data row id.
    EXPECT_NE(errors.text().find("CDocQuest::uploadOleItem ole_id " + firstId), std::string::npos);

    // The queued answer presses OK on the message with text 7003; saving an incomplete document is
    // refused with `RC_2` and no stored row changes.
    modal::queueAnswer(Answer::button(loadLangString(7003), IDOK));
    EXPECT_EQ(back.saveToDb(kNode), RC_2);
    EXPECT_EQ(storedState(), before);

    // bytes that are no compound file at all give 2, told in the program's language
    CQuestClientItem* none = nullptr;
    modal::queueAnswer(Answer::button(loadLangString(2854), IDOK));
    // Bytes that are not a compound file give `RC_2` after the 2854 message, and no item is handed
    // back.
    EXPECT_EQ(back.uploadOleItem(7, false, "garbage", 0, &none), RC_2);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DocQuestDbTest, ClipBindingFailuresFailTheSaveOrWarn)
{
    // 10: the clips cannot be reached; the save fails and no clip row appears
    CDocQuest doc;
    fill(doc);
    // With `flash_rec` renamed away, binding the clip fails during the save.
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.flash_rec TO vezdm_db.flash_rec_away");
    {
        vez::test::CerrCapture errors;
        EXPECT_EQ(doc.saveToDb(kNode), RC_2);
    }
    TestServer::instance().adminSql("RENAME TABLE vezdm_db.flash_rec_away TO vezdm_db.flash_rec");
    EXPECT_EQ(count("FROM flash_rec"), 0);
    // No header row remains either, so the failed clip binding also undoes the header insert.
    EXPECT_EQ(count("FROM file_info"), 0);

    // no clip name: saved, with a warning after the commit
    CDocQuest unnamed;
    fill(unnamed, "");
    // This action runs while the warning dialog is open; counting four data rows there shows the
    // warning comes after the commit.
    modal::queueAnswer(Answer::action(loadLangString(324), [](QDialog& d) {
        EXPECT_EQ(count("FROM file_data"), 4);  // already committed
        d.done(IDOK);
    }));
    EXPECT_EQ(unnamed.saveToDb(kNode), 0);
    EXPECT_EQ(count("FROM flash_rec"), 0);
}

TEST_F(DocQuestDbTest, ClipFilesStayInThePrivateFolder)
{
    CFlashItem item;
    std::filesystem::path out;
    // An item without a clip name is refused before any file is written.
    EXPECT_EQ(item.extractClip(out), RC_BAD_ARG);  // no clip name
    const std::filesystem::path folder = CFlashItem::clipFolder();
    ASSERT_FALSE(folder.empty());
    // The clip folder must be accessible to its owner only.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    // Names containing separators or parent references must still land inside the clip folder
    // under a generated `flash_` name.
    for (const char* name : {"../../x", "a/b", "..\\y"}) {
        ASSERT_EQ(importFlashClip(swf, 1, name), 0);
        item.clipName = name;
        ASSERT_EQ(item.extractClip(out), 0) << name;
        EXPECT_EQ(out.parent_path(), folder);
        EXPECT_EQ(out.filename().string().rfind("flash_", 0), 0u);
        EXPECT_EQ(std::filesystem::file_size(out), std::filesystem::file_size(swf));
    }
    const std::filesystem::path last = out;
    item.clipName = "no such clip";
    EXPECT_EQ(item.extractClip(out), RC_NOT_FOUND);
    // One file left after three extractions and a failed one shows the test expects each
    // extraction to replace the item's previous file and a failed extraction to leave no file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // the failed file is gone
    {
        CFlashItem other;
        other.clipName = "a/b";
        ASSERT_EQ(other.extractClip(out), 0);
        EXPECT_NE(out, last);
    }
    // The second item's file is deleted when that item is destroyed at the end of the block.
    EXPECT_FALSE(std::filesystem::exists(out));  // removed with its item
}

TEST_F(DocQuestDbTest, MoviesPauseResumeAndGoToTheirLastFrame)
{
    ASSERT_EQ(importFlashClip(swf, 1, "clip.swf"), 0);
    CFlashItem item;
    // Every movie control returns false while the item has no player.
    EXPECT_FALSE(item.restartMovie());  // no player yet
    EXPECT_FALSE(item.pauseMovie());
    item.clipName = "clip.swf";
    item.loadFlashItem();
    ASSERT_NE(item.player(), nullptr);
    EXPECT_EQ(item.player()->parentWidget(), &view);

    EXPECT_TRUE(item.restartMovie());
    EXPECT_TRUE(item.pauseMovie());
    EXPECT_EQ(item.savedFrame, 0);
    // A saved frame of 0 is treated as no saved position, so resuming does nothing.
    EXPECT_FALSE(item.resumeMovie());  // frame 0 means none
    EXPECT_TRUE(item.gotoLastFrame());
    // Frames count from 0, so the 120-frame movie ends at frame 119, which is also remembered.
    EXPECT_EQ(item.player()->CurrentFrame(), 119);
    EXPECT_EQ(item.savedFrame, 119);
    // Resuming returns to the saved frame, starts playing and clears the saved frame.
    EXPECT_TRUE(item.resumeMovie());
    EXPECT_EQ(item.player()->CurrentFrame(), 119);
    EXPECT_TRUE(item.player()->IsPlaying());
    EXPECT_EQ(item.savedFrame, 0);

    // without a question view there is no player
    paneRegistry().setPane(paneRegistry().viewPanes, nullptr);
    CFlashItem viewless;
    viewless.clipName = "clip.swf";
    viewless.loadFlashItem();
    // With the view pane cleared, loading creates no player and there is nothing to hide.
    EXPECT_EQ(viewless.player(), nullptr);
    EXPECT_FALSE(viewless.hidePlayer());
}

TEST_F(DocQuestDbTest, APrintedFlashItemIsNotBlank)
{
    CFlashItem item;
    item.clipName = "clip.swf";
    QImage canvas(120, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // Outside snapshot mode the player draws the movie itself, so `drawItem` leaves the canvas
        // untouched.
        item.drawItem(p, QRect(0, 0, 120, 80));  // on screen the player shows it: nothing drawn
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    item.snapshotMode = true;
    {
        QPainter p(&canvas);
        item.drawItem(p, QRect(0, 0, 120, 80));
    }
    int dark = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            dark += canvas.pixel(x, y) != qRgb(255, 255, 255);
    // In snapshot mode more than 100 non-white pixels must appear, even though this item never
    // loaded a player.
    EXPECT_GT(dark, 100);
}

TEST_F(DocQuestDbTest, InsertingAFlashItemChoosesItsClipAndPlacesThePlayer)
{
    // The clip name "movie.swf" is already taken, so the inserted item is expected under
    // "movie.swf[1]".
    ASSERT_EQ(importFlashClip(swf, 1, "movie.swf"), 0);  // the name is taken: the new clip gets another
    CDocQuest doc;
    doc.insertFlash = true;
    // Cancelling the file dialog creates no item and leaves the document empty.
    modal::queueAnswer(Answer::result("file", QDialog::Rejected));
    EXPECT_EQ(doc.createItem(), nullptr);
    EXPECT_TRUE(doc.items().empty());

    modal::queueAnswer(Answer::action("file", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.setDirectory(dir.path());
        f.selectFile(QString::fromStdString(swf));
        d.accept();
    }));
    auto* item = static_cast<CFlashItem*>(doc.createItem());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isFlash);
    EXPECT_EQ(item->clipName, "movie.swf[1]");
    EXPECT_EQ(item->contentSize.cx, 640);
    ASSERT_NE(item->player(), nullptr);
    EXPECT_EQ(item->player()->GetMovie(), QString::fromStdString(swf));
    EXPECT_FALSE(item->player()->menuShown());

    // placed: the player inside the item's rectangle on the view, the overlay over it
    item->setItemRect({20, -30, 220, -130});
    // The rectangle spans x 20 to 220 and y 30 to 130 on the view, 200 by 100; the player is
    // expected inset by 3 on each side: 23, 33, 194 by 94.
    EXPECT_EQ(item->player()->geometry(), QRect(23, 33, 194, 94));
    EXPECT_TRUE(item->player()->isVisibleTo(&view));
    // The overlay sits at the player's origin with the player's size, consistent with it being a
    // child covering the player.
    EXPECT_EQ(item->overlay()->geometry(), QRect(0, 0, 194, 94));
    EXPECT_TRUE(item->hidePlayer());
    EXPECT_FALSE(item->player()->isVisibleTo(&view));

    // saved: the chosen file becomes the new clip's data
    ASSERT_EQ(doc.saveToDb(kNode), 0);
    EXPECT_EQ(count("FROM flash_rec WHERE flash_name = 'movie.swf[1]'"), 1);
}

TEST_F(DocQuestDbTest, APrintedFlashItemShowsTheOverlaysPicture)
{
    ASSERT_EQ(importFlashClip(swf, 1, "clip.swf"), 0);
    CFlashItem item;
    item.clipName = "clip.swf";
    item.loadFlashItem();
    ASSERT_NE(item.overlay(), nullptr);
    // the picture the overlay takes of the placeholder: red over blue, twice as wide as high
    QImage shot(40, 20, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    QPainter(&shot).fillRect(0, 0, 40, 10, Qt::red);
    // The overlay's snapshot file must not exist yet; the test writes it by hand and removes it
    // afterwards.
    const QString path = item.overlay()->snapshotPath();
    ASSERT_FALSE(QFileInfo::exists(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bmpFile(shot));
    }
    item.snapshotMode = true;
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        item.drawItem(p, QRect(0, 0, 100, 100));
    }
    QFile::remove(path);
    // The 40 by 20 picture drawn 100 wide becomes 50 high, keeping its 2:1 aspect: red fills rows
    // 0 to 24, blue rows 25 to 49, and white stays from row 50, with red still on top.
    EXPECT_EQ(canvas.pixel(50, 10), qRgb(255, 0, 0));  // upright
    EXPECT_EQ(canvas.pixel(50, 40), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(50, 60), qRgb(255, 255, 255));  // height follows the picture's aspect
}
