/*
 * Checks the question objects: how class ids map to kinds, and how rich text and pictures store
 * and read back their bytes. It also covers when a stored object is parsed, how
 * CStoredObjectReader reads many at once, and how extents in himetric units become item sizes
 * through mulDivRound. Pictures come from twoColourPicture, red over blue at a chosen dpi, so one
 * pixel tells which half was drawn and whether it is upright. The database tests open an item's
 * object through dialog 7100 or a file chooser, in student and instructor modes, and read the
 * insert class from the settings store.
 */
#include "BankFixture.h"

#include "bank/QuestObject.h"
#include "bank/ObjectDlg.h"
#include "data/SettingsStore.h"
#include "platform/qt/MessageBoxIds.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>

using modal::Answer;

namespace {

// A picture whose upper half is red and lower half blue, at dpi.
QImage twoColourPicture(int w, int h, int dpi = 96)
{
    // RGB32, so pixel() compares directly with qRgb values.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, w, h / 2, Qt::red);
    // Dots per metre are dpi / 0.0254: 96 dpi gives 3780, the resolution the extent checks rely
    // on.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

std::unique_ptr<CPictureObject> picture(const QImage& image)
{
    auto p = std::make_unique<CPictureObject>();
    p->setImage(image);
    return p;
}

// A white 60 by 60 canvas; nonWhitePixels counts what drawing changed.
QImage canvas()
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The area's right and bottom edges are inclusive, as QRect's are, so a 40 by 40 rectangle counts
// 1600 pixels.
int nonWhitePixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

}  // namespace

// Another class id reads as rich text, with rich text's program id. An unknown id has no program
// id and no creatable object, yet load keeps its data, so save returns it unchanged.
TEST(ObjectClasses, MapClassIdsToKindsAndProgramIds)
{
    EXPECT_EQ(findObjectClass(richTextClassId())->kind, ObjectKind::RichText);
    EXPECT_EQ(findObjectClass(pictureClassId())->kind, ObjectKind::Picture);
    EXPECT_EQ(classIdText(flashClassId()), "{D27CDB6E-AE6D-11CF-96B8-444553540000}");
    EXPECT_FALSE(programIdOf(flashClassId()).empty());
    const ClassId fallback = makeClassId(0x73FDDC80, 0xAEA9, 0x101A, {0x98, 0xA7, 0x00, 0xAA, 0x00, 0x37, 0x49, 0x59});
    EXPECT_EQ(findObjectClass(fallback)->kind, ObjectKind::RichText);
    EXPECT_EQ(programIdOf(fallback), programIdOf(richTextClassId()));
    EXPECT_EQ(CQuestObject::create(fallback)->kind(), ObjectKind::RichText);
    EXPECT_EQ(CQuestObject::create(pictureClassId())->kind(), ObjectKind::Picture);

    const ClassId unknown = makeClassId(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_TRUE(programIdOf(unknown).empty());
    EXPECT_EQ(CQuestObject::create(unknown), nullptr);
    EXPECT_EQ(CQuestObject::create(flashClassId()), nullptr);  // a Flash item holds no object
    ObjectData data;
    data.classId = unknown;
    data.fields = "kept";
    EXPECT_EQ(CQuestObject::load(data)->save(), data);
}

TEST(ObjectKinds, StoreAndReadBackTheirContent)
{
    // Round trip: the saved rich text reloads to the same plain text and saves to the same data.
    CRichTextObject text(richTextClassId());
    text.setHtml(QStringLiteral("<p>Вопрос <b>один</b></p>"));
    auto back = CQuestObject::load(text.save());
    ASSERT_EQ(back->kind(), ObjectKind::RichText);
    EXPECT_EQ(static_cast<CRichTextObject&>(*back).document().toPlainText(), QStringLiteral("Вопрос один"));
    EXPECT_EQ(back->save(), text.save());

    auto pic = picture(twoColourPicture(96, 48));
    auto pback = CQuestObject::load(pic->save());
    ASSERT_EQ(pback->kind(), ObjectKind::Picture);
    EXPECT_EQ(static_cast<CPictureObject&>(*pback).image().pixel(5, 5), qRgb(255, 0, 0));
    // 96 by 48 pixels at 96 dpi are 1 by 0.5 inches, 2540 by 1270 himetric.
    EXPECT_EQ(pback->extent(), QSize(2540, 1270));
}

// Stored rich text is parsed on first need; until its content changes it is saved as read, and a
// change made through its document, however made, is what a save writes.
TEST(ObjectKinds, StoredRichTextIsSavedAsReadUntilItChanges)
{
    // A field tagged 77 follows the HTML; an object that was never parsed must save it back
    // unchanged.
    ObjectData data;
    data.classId = richTextClassId();
    data.fields = joinEnvelopeFields({{kTagRichTextHtml, "<p>one <b>two</b></p>"}, {77, "a later field"}});
    auto object = CQuestObject::load(data);
    auto& text = static_cast<CRichTextObject&>(*object);
    // Loading alone does not parse.
    EXPECT_FALSE(text.isParsed());
    EXPECT_EQ(text.save(), data);

    // measured, drawn and read: still the bytes read
    EXPECT_GT(text.extent().width(), 0);
    QImage image = canvas();
    {
        QPainter painter(&image);
        text.draw(painter, QRect(0, 0, 60, 20));
    }
    EXPECT_TRUE(text.isParsed());
    EXPECT_EQ(text.document().toPlainText(), QStringLiteral("one two"));
    EXPECT_EQ(text.save(), data);

    // typed into its document
    QTextCursor cursor(&text.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" three"));
    const ObjectData changed = text.save();
    EXPECT_FALSE(changed == data);
    EXPECT_EQ(static_cast<CRichTextObject&>(*CQuestObject::load(changed)).document().toPlainText(),
              QStringLiteral("one two three"));
}

// So is a stored picture, until another one replaces it.
TEST(ObjectKinds, StoredPictureIsSavedAsReadUntilReplaced)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        twoColourPicture(20, 10).save(&buffer, "PNG", 0);  // packed as this build never packs it
    }
    ObjectData data;
    data.classId = pictureClassId();
    data.fields = joinEnvelopeFields({{kTagPicturePng, std::string(png.constData(), png.size())}, {77, "a later field"}});
    auto object = CQuestObject::load(data);
    auto& shown = static_cast<CPictureObject&>(*object);
    EXPECT_FALSE(shown.isDecoded());
    // An equal save shows the stored PNG bytes were kept, not encoded again.
    EXPECT_EQ(shown.save(), data);
    // Measuring decodes the picture: 20 by 10 pixels at the PNG's stored resolution of about 96
    // dpi give 529 by 265 himetric.
    EXPECT_EQ(shown.extent(), QSize(529, 265));
    EXPECT_TRUE(shown.isDecoded());
    EXPECT_EQ(shown.image().pixel(5, 2), qRgb(255, 0, 0));
    EXPECT_EQ(shown.save(), data);

    // A new image replaces the stored bytes.
    shown.setImage(twoColourPicture(8, 8));
    const ObjectData replaced = shown.save();
    EXPECT_FALSE(replaced == data);
    EXPECT_EQ(static_cast<CPictureObject&>(*CQuestObject::load(replaced)).image().size(), QSize(8, 8));
}

// A print reads every text and picture not read yet at once, many on other threads: each comes
// out as a single read would make it, belongs to the program's thread, and is still saved as read.
TEST(ObjectKinds, ObjectsReadTogetherAreAsReadOneByOne)
{
    // 70 texts with font sizes 8 to 16 pt by i % 9, then 10 pictures at 96, 120 and 144 dpi by i %
    // 3, then a text holding an embedded PNG. Index 81 is the foreign object.
    std::vector<ObjectData> stored;
    for (int i = 0; i < 70; ++i) {
        ObjectData data;
        data.classId = richTextClassId();
        data.fields = joinEnvelopeFields(
            {{kTagRichTextHtml, "<p style='font-size:" + std::to_string(8 + i % 9) + "pt'>text " + std::to_string(i) +
                                    "</p><p>second <i>line</i></p>"}});
        stored.push_back(data);
    }
    for (int i = 0; i < 10; ++i)
        stored.push_back(picture(twoColourPicture(8 + i, 8, 96 + 24 * (i % 3)))->save());
    // a text with a picture inside it, as the text editor keeps one
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        twoColourPicture(40, 40).save(&buffer, "PNG");
    }
    ObjectData withPicture;
    withPicture.classId = richTextClassId();
    withPicture.fields = joinEnvelopeFields(
        {{kTagRichTextHtml, "<p><img src=\"data:image/png;base64," + png.toBase64().toStdString() +
                                "\" width=\"40\" height=\"40\" /></p>"}});
    stored.push_back(withPicture);
    std::vector<std::unique_ptr<CQuestObject>> objects;
    for (const ObjectData& data : stored)
        objects.push_back(CQuestObject::load(data));
    ObjectData foreign;
    foreign.classId = makeClassId(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    foreign.fields = "kept";
    objects.push_back(CQuestObject::load(foreign));  // other kinds are left alone
    objects.push_back(picture(twoColourPicture(8, 8)));  // and what was never stored
    // A null entry is handed over too.
    objects.push_back(nullptr);
    std::vector<const CQuestObject*> all;
    for (const auto& object : objects)
        all.push_back(object.get());
    {
        // handed over in the order given, as a print draws them
        CStoredObjectReader reader(all);
        // Every object, null included, goes to ready in list order. The reader is destroyed before
        // any object is checked.
        for (const CQuestObject* object : all)
            reader.ready(object);
    }
    // Each object read together is compared with the same data loaded alone: the same text or
    // image, the same extent, the same saved bytes.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        const CQuestObject& object = *objects[i];
        const auto alone = CQuestObject::load(stored[i]);
        if (i < 70) {
            const auto& text = static_cast<const CRichTextObject&>(object);
            ASSERT_TRUE(text.isParsed());
            // Each parsed document must be owned by the test's own thread.
            EXPECT_EQ(text.document().thread(), QThread::currentThread());
            EXPECT_EQ(text.document().toPlainText(), QStringLiteral("text %1\nsecond line").arg(i));
        } else if (i == stored.size() - 1) {
            QImage image = canvas();
            {
                QPainter painter(&image);
                object.draw(painter, QRect(0, 0, 60, 60));
            }
            EXPECT_EQ(image.pixel(30, 15), qRgb(255, 0, 0)) << "the picture inside the text is drawn";
            EXPECT_EQ(image.pixel(30, 45), qRgb(0, 0, 255));
        } else {
            const auto& shown = static_cast<const CPictureObject&>(object);
            ASSERT_TRUE(shown.isDecoded());
            EXPECT_EQ(shown.image(), static_cast<const CPictureObject&>(*alone).image());
        }
        EXPECT_EQ(object.extent(), alone->extent());
        EXPECT_EQ(object.save(), stored[i]);
    }
    // Index stored.size() is the foreign object, saved back unchanged.
    EXPECT_EQ(objects[stored.size()]->save(), foreign);
}

TEST(ObjectKinds, ExtentsAreHimetricAtThePicturesResolution)
{
    // Doubling the dpi halves the extent: 96 pixels at 192 dpi are half an inch, 1270 himetric.
    EXPECT_EQ(picture(twoColourPicture(96, 48))->extent(), QSize(2540, 1270));
    EXPECT_EQ(picture(twoColourPicture(96, 48, 192))->extent(), QSize(1270, 635));
    // A picture with no image has an invalid extent.
    EXPECT_FALSE(CPictureObject().extent().isValid());
    CRichTextObject text(richTextClassId());
    text.setHtml(QStringLiteral("<p>line</p><p>line</p>"));
    // More paragraphs make the rich text taller.
    const QSize two = text.extent();
    text.setHtml(QStringLiteral("<p>line</p><p>line</p><p>line</p><p>line</p>"));
    EXPECT_GT(text.extent().height(), two.height());
    EXPECT_GT(two.width(), 0);
}

TEST(ObjectKinds, DrawUprightAndStretchedIntoTheDeviceRectangle)
{
    // drawItem fills the given rectangle: 8 by 8 stretched to 40 by 40 at (10,10), red above blue,
    // nothing outside.
    CQuestClientItem item;
    item.setObject(picture(twoColourPicture(8, 8)));
    QImage image = canvas();
    {
        QPainter painter(&image);
        item.drawItem(painter, QRect(10, 10, 40, 40));
    }
    EXPECT_EQ(image.pixel(30, 12), qRgb(255, 0, 0));  // red stays on top
    EXPECT_EQ(image.pixel(30, 47), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(52, 52), qRgb(255, 255, 255));

    auto text = std::make_unique<CRichTextObject>(richTextClassId());
    // The text stays inside the rectangle: the rows above it stay white.
    text->setHtml(QStringLiteral("<p style='font-size:20pt'>Ж</p>"));
    item.setObject(std::move(text));
    image = canvas();
    {
        QPainter painter(&image);
        item.drawItem(painter, QRect(10, 10, 40, 40));
    }
    EXPECT_GT(nonWhitePixels(image, QRect(10, 10, 40, 40)), 20);
    EXPECT_EQ(nonWhitePixels(image, QRect(0, 0, 60, 9)), 0);

    // an object of another build: a frame, nothing outside it
    ObjectData foreign;
    // A foreign-form object draws a frame that touches the corner (10,10), with nothing above the
    // rectangle.
    foreign.foreignForm = true;
    foreign.fields = "OLE";
    item.setObject(CQuestObject::load(foreign));
    image = canvas();
    {
        QPainter painter(&image);
        item.drawItem(painter, QRect(10, 10, 40, 40));
    }
    EXPECT_NE(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(nonWhitePixels(image, QRect(0, 0, 60, 9)), 0);
}

TEST(QuestClientItemExtent, RefreshScalesTheSizeWithTheExtent)
{
    struct Case {
        QuestSize extent;
        QuestSize size;
        QImage picture;
        QuestSize newSize;
    };
    // Worked cases: with both old extent parts known, the size scales by the new extent over the
    // old. So 33,-7 doubled gives 66,-14, and 3,-3 times 1.5 gives 4.5, rounded to 5,-5. If either
    // old part is 0, the size comes from the new extent at 10 units per 254 himetric: 5080 by 2540
    // gives 200,-100. Pictures made without a dpi argument are at 96 dpi.
    const Case cases[] = {
        {{0, 0}, {0, 0}, twoColourPicture(96, 48), {100, -50}},          // first time
        {{2540, 1270}, {100, -50}, twoColourPicture(192, 96), {200, -100}},  // doubled
        {{2540, 1270}, {33, -7}, twoColourPicture(192, 96), {66, -14}},
        {{0, 1270}, {7, -50}, twoColourPicture(192, 96), {200, -100}},   // one part not known yet
        {{2540, 0}, {100, -9}, twoColourPicture(96, 96), {100, -100}},
        {{2540, 1270}, {3, -3}, twoColourPicture(144, 72), {5, -5}},      // 4.5 rounds away from zero
    };
    for (const Case& c : cases) {
        CQuestClientItem item;
        item.contentExtent = c.extent;
        item.contentSize = c.size;
        item.position = {12, -34};
        item.setObject(picture(c.picture));
        EXPECT_TRUE(item.refreshExtent());
        EXPECT_EQ(item.contentSize.cx, c.newSize.cx) << c.extent.cx << "," << c.extent.cy;
        EXPECT_EQ(item.contentSize.cy, c.newSize.cy) << c.extent.cx << "," << c.extent.cy;
        // Only the size changes; the position stays.
        EXPECT_EQ(item.position.x, 12);
        EXPECT_EQ(item.position.y, -34);
        EXPECT_FALSE(item.refreshExtent());  // the same extent again changes nothing
    }
    // An item with no object has nothing to refresh.
    CQuestClientItem empty;
    EXPECT_FALSE(empty.refreshExtent());
}

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    // 2540 himetric are 100 units at 10 per 254.
    EXPECT_EQ(mulDivRound(2540, 10, 254), 100);
    EXPECT_EQ(mulDivRound(3, 3, 2), 5);
    EXPECT_EQ(mulDivRound(-3, 3, 2), -5);
    EXPECT_EQ(mulDivRound(3, -3, 2), -5);
    EXPECT_EQ(mulDivRound(7, 1, 3), 2);
    // A zero divisor gives 0.
    EXPECT_EQ(mulDivRound(1, 1, 0), 0);
    // 2000000000 * 2 exceeds int, yet the result is exact.
    EXPECT_EQ(mulDivRound(2000000000, 2, 4), 1000000000);
}

TEST_F(BankDbTest, AStudentsOpeningOnlyShowsTheObject)
{
    // In student session mode, opening an object shows dialog 7100 with its editor c1000
    // read-only. The call returns false and leaves the object, the document and the size
    // unchanged.
    paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
    paneRegistry().setPane(paneRegistry().viewPanes, &view);
    CDocQuest doc;
    CQuestClientItem* item = add(doc, 1, 0, 0, {30, -30}, {10, -10});
    auto text = std::make_unique<CRichTextObject>(richTextClassId());
    text->setHtml(QStringLiteral("<p>text</p>"));
    const ObjectData before = text->save();
    item->setObject(std::move(text));
    modal::queueAnswer(Answer::action("7100", [](QDialog& d) {
        auto* edit = d.findChild<QTextEdit*>(QStringLiteral("c1000"));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        d.done(IDOK);
    }));
    EXPECT_FALSE(item->openObject(nullptr));
    EXPECT_EQ(item->object()->save(), before);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(item->contentSize.cx, 10);

    // the instructor in the question editor may edit, but not from another mode
    CInstructor::getInstance().loggedIn = true;
    modal::queueAnswer(Answer::action("7100", [](QDialog& d) {
        EXPECT_TRUE(d.findChild<QTextEdit*>(QStringLiteral("c1000"))->isReadOnly());
        d.done(IDOK);
    }));
    EXPECT_FALSE(item->openObject(nullptr));
}

TEST_F(BankDbTest, AnEditRefreshesTheExtentAndLaysTheQuestionOut)
{
    // An instructor's edit through dialog 7100 returns true and marks the document modified. It
    // recomputes the extent and the size at 10 per 254, and lays the item out again at the
    // document margin.
    CInstructor::getInstance().loggedIn = true;
    CDocQuest doc;
    CQuestClientItem* item = add(doc, 1, 0, 0, {500, -500}, {10, -10});
    item->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
    modal::queueAnswer(Answer::action("7100", [](QDialog& d) {
        auto* edit = d.findChild<QTextEdit*>(QStringLiteral("c1000"));
        EXPECT_FALSE(edit->isReadOnly());
        edit->setHtml(QStringLiteral("<p>новый текст</p>"));
        d.done(IDOK);
    }));
    EXPECT_TRUE(item->openObject(nullptr));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NE(item->contentExtent.cx, 0);
    EXPECT_EQ(item->contentSize.cx, mulDivRound(item->contentExtent.cx, 10, 254));
    EXPECT_EQ(item->position.x, doc.marginX);  // laid out again
    EXPECT_EQ(static_cast<CRichTextObject*>(item->object())->document().toPlainText(), QStringLiteral("новый текст"));

    // a picture is replaced through the file chooser
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(twoColourPicture(96, 48).save(file));
    // A picture item is opened through the file chooser. The chosen 96 by 48 image at 96 dpi
    // becomes 2540 by 1270 himetric, a size of 100 by -50.
    CQuestClientItem* pic = add(doc, 1, 1, 1, {0, 0}, {1, -1});
    pic->setObject(std::make_unique<CPictureObject>());
    modal::queueAnswer(Answer::action("file", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.setDirectory(folder.path());
        f.selectFile(file);
        d.accept();
    }));
    EXPECT_TRUE(pic->openObject(nullptr));
    EXPECT_EQ(pic->contentSize.cx, 100);
    EXPECT_EQ(pic->contentSize.cy, -50);
}

TEST_F(BankDbTest, TheInsertClassComesFromTheSettings)
{
    // The class id parts come from data1 to data3 and data40 to data47. -1 gives FFFFFFFF, 0x12345
    // keeps only 2345, and each 0x100 + i keeps its low byte, 00 to 07.
    ASSERT_EQ(setKeyInt(-1, "data1"), 0);
    ASSERT_EQ(setKeyInt(0x12345, "data2"), 0);
    ASSERT_EQ(setKeyInt(0x0ABC, "data3"), 0);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(setKeyInt(0x100 + i, "data4" + std::to_string(i)), 0);
    CDocQuest doc;
    EXPECT_FALSE(doc.insertFlash);
    EXPECT_EQ(classIdText(doc.insertClsid), "{FFFFFFFF-2345-0ABC-0001-020304050607}");
    // With nInsertFlashObject at 1, the insert class is the Flash class.
    ASSERT_EQ(setKeyInt(1, "nInsertFlashObject"), 0);
    doc.readInsertObjectClsid();
    EXPECT_TRUE(doc.insertFlash);
    EXPECT_EQ(doc.insertClsid, flashClassId());
    // Set back to 0, the value the editor fixture also stores.
    ASSERT_EQ(setKeyInt(0, "nInsertFlashObject"), 0);
}
