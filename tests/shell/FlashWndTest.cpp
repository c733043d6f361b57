/*
 * Tests the overlays that cover flash placeholders in a scrolling question view, and the helpers
 * that write their pictures: bmpFile builds the bytes and nextSnapshotPath picks a file name. The
 * fixture switches the shared pane registry to the question viewer with View as its view pane, and
 * TearDown puts the earlier mode back and clears the pane. Once shown, painting an overlay saves
 * its placeholder's drawing as flashscreen_N.bmp in the fixture's temporary folder. Deleting a
 * placeholder removes its own picture, and some presses on an overlay reach the view.
 */
#include "shell/FlashWnd.h"

#include "shell/PaneRegistry.h"
#include "shell/ShockwaveFlash.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

// The question view: records the presses that reach it.
class View : public QScrollArea {
public:
    // Positions are in viewport coordinates, because the scroll area gets its viewport's presses;
    // the press check compares them with a point mapped into the viewport.
    std::vector<std::pair<QPoint, Qt::MouseButton>> presses;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses.emplace_back(e->position().toPoint(), e->button()); }
};

class FlashWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mode is saved for TearDown, because the registry is shared by every test.
        previousMode = paneRegistry().currentMode();
        paneRegistry().setCurrentMode(CPaneRegistry::kQuestionViewer);
        paneRegistry().setPane(paneRegistry().viewPanes, &view);
        content = new QWidget;
        // The content is 1000 pixels tall inside a 300-pixel view, so a clip placed low on it is
        // cut off until the view scrolls.
        content->resize(400, 1000);
        view.setWidget(content);
        view.resize(420, 300);
    }
    void TearDown() override
    {
        paneRegistry().setPane(paneRegistry().viewPanes, nullptr);
        paneRegistry().setCurrentMode(previousMode);
    }

    // A placeholder with its overlay, hidden until shown.
    CFlashWnd* addClip(const QRect& where)
    {
        auto* placeholder = new CShockwaveFlash(content);
        placeholder->setGeometry(where);
        // A counter gives each clip its own movie name, so the placeholders draw differently; the
        // check that pictures differ relies on this.
        placeholder->SetMovie(QStringLiteral("/clips/clip %1.swf").arg(++clips));
        // The overlay is a child of its placeholder, so parentWidget() gives the placeholder back
        // and deleting the placeholder deletes the overlay too.
        auto* overlay = new CFlashWnd(placeholder, folder.path());
        // It stays hidden so that nothing is painted, and no picture is taken, before a test shows
        // it.
        overlay->hide();
        placeholder->show();
        return overlay;
    }

    void showView()
    {
        view.show();
        QCoreApplication::processEvents();  // shown and exposed before the overlays paint
    }

    // The list holds only files starting with flashscreen_, sorted by name, so the comparisons
    // against fixed lists do not depend on the order the files were written.
    QStringList pictures() const { return QDir(folder.path()).entryList({"flashscreen_*"}, QDir::Files, QDir::Name); }

    QTemporaryDir folder;
    View view;
    QWidget* content = nullptr;
    int previousMode = 0;
    int clips = 0;
};

}  // namespace

TEST(FlashBmp, HeaderRowsAndPixels)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.fill(qRgb(255, 0, 0));
    // The bottom row is blue, so it is the first row in the file.
    for (int x = 0; x < 3; ++x)
        image.setPixel(x, 1, qRgb(0, 0, 255));
    const QByteArray bmp = bmpFile(image);
    // A 54-byte header plus 2 rows of 3 pixels at 4 bytes each makes 78 bytes. A 12-byte row needs
    // no padding.
    ASSERT_EQ(bmp.size(), 54 + 2 * 3 * 4);
    auto le32 = [&](int at) { return qFromLittleEndian<quint32>(bmp.constData() + at); };
    auto le16 = [&](int at) { return qFromLittleEndian<quint16>(bmp.constData() + at); };
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(2), 78u);   // file size
    EXPECT_EQ(le32(6), 0u);    // reserved
    EXPECT_EQ(le32(10), 54u);  // pixel offset
    EXPECT_EQ(le32(14), 40u);  // header size
    EXPECT_EQ(le32(18), 3u);
    EXPECT_EQ(le32(22), 2u);  // positive height: bottom-up
    EXPECT_EQ(le16(26), 1u);
    EXPECT_EQ(le16(28), 32u);
    // The remaining header fields, from offset 30 up to the pixels, are all zero.
    for (int at = 30; at < 54; at += 4)
        EXPECT_EQ(le32(at), 0u) << at;
    // the bottom row (blue) comes first, each pixel B, G, R, A
    EXPECT_EQ(bmp.mid(54, 4), QByteArray("\xFF\x00\x00\xFF", 4));
    // Offset 54 + 12 skips the three pixels of the first stored row and lands on the top, red,
    // row.
    EXPECT_EQ(bmp.mid(54 + 12, 4), QByteArray("\x00\x00\xFF\xFF", 4));
    // and a reader shows it upright
    const QImage back = QImage::fromData(bmp, "BMP");
    EXPECT_EQ(back.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::blue));
}

TEST(FlashBmp, NextPathCountsFromTheFilesOwnNumber)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("my_folder_2");  // underscores in the folder play no part
    QDir().mkpath(folder);
    const QString first = folder + "/flashscreen_1.bmp";
    // With no file there yet, the given path comes back unchanged.
    EXPECT_EQ(nextSnapshotPath(first, folder), first);
    for (int n : {1, 2, 4}) {
        QFile f(folder + QString("/flashscreen_%1.bmp").arg(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A taken number counts upward to the first free one: from 1, both 1 and 2 exist, so 3; from
    // 4, the result is 5.
    EXPECT_EQ(nextSnapshotPath(first, folder), folder + "/flashscreen_3.bmp");
    EXPECT_EQ(nextSnapshotPath(folder + "/flashscreen_4.bmp", folder), folder + "/flashscreen_5.bmp");
}

TEST_F(FlashWndTest, ThreeClipsGiveThreePicturesAndLeaveNone)
{
    // The placeholders are owned here, so clearing the vector deletes them along with their child
    // overlays.
    std::vector<std::unique_ptr<QWidget>> placeholders;
    std::vector<CFlashWnd*> overlays;
    for (int i = 0; i < 3; ++i) {
        overlays.push_back(addClip(QRect(10 + i * 130, 20, 120, 100)));
        placeholders.emplace_back(overlays.back()->parentWidget());
    }
    showView();
    for (CFlashWnd* overlay : overlays) {
        overlay->show();
        // repaint paints at once, so taken() is already true on the next line.
        overlay->repaint();
        EXPECT_TRUE(overlay->taken());
    }
    // The numbers follow the order in which the overlays painted.
    EXPECT_EQ(pictures(), QStringList({"flashscreen_1.bmp", "flashscreen_2.bmp", "flashscreen_3.bmp"}));
    EXPECT_EQ(overlays[2]->snapshotPath(), QDir(folder.path()).filePath("flashscreen_3.bmp"));

    // each picture is its own control as drawn (the clip's name, upright), 5 pixels short each way
    for (CFlashWnd* overlay : overlays) {
        const QImage picture = QImage(overlay->snapshotPath()).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        // A 120×100 placeholder gives a 115×95 picture.
        EXPECT_EQ(picture.size(), QSize(115, 95));
        // The overlay is hidden first, so the grab shows the placeholder's own drawing.
        overlay->hide();
        const QImage drawn = overlay->parentWidget()->grab(QRect(0, 0, 115, 95)).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(picture, drawn);
    }
    EXPECT_NE(QImage(overlays[0]->snapshotPath()), QImage(overlays[1]->snapshotPath()));

    // Deleting the placeholders removes all three of their pictures.
    placeholders.clear();
    EXPECT_TRUE(pictures().isEmpty());
}

TEST_F(FlashWndTest, AnOverlayThatNeverPaintedSparesItsNeighboursPicture)
{
    CFlashWnd* painted = addClip(QRect(10, 20, 120, 100));
    CFlashWnd* idle = addClip(QRect(140, 20, 120, 100));
    showView();
    painted->show();
    painted->repaint();
    ASSERT_EQ(pictures(), QStringList({"flashscreen_1.bmp"}));
    // The idle overlay never painted, yet it holds the same path as the painted one; deleting it
    // must leave the painted one's file in place.
    EXPECT_EQ(idle->snapshotPath(), painted->snapshotPath());  // both start at the first name
    delete idle->parentWidget();
    EXPECT_EQ(pictures(), QStringList({"flashscreen_1.bmp"}));
    delete painted->parentWidget();
    EXPECT_TRUE(pictures().isEmpty());
}

TEST_F(FlashWndTest, ATinyPlaceholderWritesNothing)
{
    // A width of 5 minus 5 leaves 0, so the overlay counts as taken but no file is written.
    CFlashWnd* overlay = addClip(QRect(10, 20, 5, 40));
    showView();
    overlay->show();
    overlay->repaint();
    EXPECT_TRUE(overlay->taken());
    EXPECT_TRUE(pictures().isEmpty());
}

TEST_F(FlashWndTest, ScrollsAClipCutByTheViewIntoSightFirst)
{
    // The clip spans y 220 to 320, beyond the 300-pixel view, so the first paint only scrolls and
    // takes no picture.
    CFlashWnd* overlay = addClip(QRect(10, 220, 120, 100));
    showView();
    overlay->show();
    overlay->repaint();
    EXPECT_FALSE(overlay->taken());
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(pictures().isEmpty());

    // The second paint takes the picture and scrolls the view back to the top.
    overlay->repaint();
    EXPECT_TRUE(overlay->taken());
    EXPECT_EQ(pictures().size(), 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);  // and back to the top
}

TEST_F(FlashWndTest, PressesGoOnToTheQuestionView)
{
    CFlashWnd* overlay = addClip(QRect(10, 20, 120, 100));
    showView();
    overlay->show();
    // Only the left and right presses reach the view; the middle press does not, which the count
    // of 2 confirms.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        const QPointF local(3, 4);
        QMouseEvent press(QEvent::MouseButtonPress, local, overlay->mapToGlobal(local), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(overlay, &press);
    }
    const QPoint expected = view.viewport()->mapFromGlobal(overlay->mapToGlobal(QPoint(3, 4)));
    // The placeholder sits at (10, 20) in unscrolled content, so the local point (3, 4) maps to
    // (13, 24) in the viewport.
    EXPECT_EQ(expected, QPoint(13, 24));
    ASSERT_EQ(view.presses.size(), 2u);
    EXPECT_EQ(view.presses[0], std::make_pair(expected, Qt::LeftButton));
    EXPECT_EQ(view.presses[1], std::make_pair(expected, Qt::RightButton));
}
