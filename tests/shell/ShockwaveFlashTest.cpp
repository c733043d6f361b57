/*
 * Tests the flash widget: it is created as a child only for its player's class id and reads the
 * frame count of plain and compressed clips. Frame moves are clamped to the clip, play state
 * changes without moving the frame, and the widget paints the clip's file name. The fixture writes
 * each clip's bytes into a temporary folder that the test's object owns, and every test gets a
 * fresh one.
 */
#include "shell/ShockwaveFlash.h"

#include "support/SwfFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

class ShockwaveFlashTest : public ::testing::Test {
protected:
    QString write(const QString& name, const std::string& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(ShockwaveFlashTest, CreatesOnlyThePlayersClassAsAReadyChild)
{
    QWidget parent;
    CShockwaveFlash flash;
    // A class id other than the player's is refused, and the widget stays unparented and unnamed.
    EXPECT_FALSE(flash.CreateControl("{00000000-0000-0000-0000-000000000000}", "clip", CShockwaveFlash::kVisibleStyle,
                                     QRect(1, 2, 30, 40), &parent, 7));
    EXPECT_EQ(flash.parentWidget(), nullptr);
    EXPECT_TRUE(flash.objectName().isEmpty());

    // The class id is accepted in lower case, so its comparison ignores case.
    EXPECT_TRUE(flash.CreateControl(QString(CShockwaveFlash::kClassId).toLower(), "clip", 0, QRect(1, 2, 30, 40),
                                    &parent, 7));
    EXPECT_EQ(flash.parentWidget(), &parent);
    EXPECT_EQ(flash.objectName(), "c7");
    EXPECT_EQ(flash.geometry(), QRect(1, 2, 30, 40));
    // The style 0 leaves the widget hidden, unlike kVisibleStyle below.
    EXPECT_TRUE(flash.isHidden());
    EXPECT_NE(flash.GetReadyState(), 0);
    flash.setParent(nullptr);

    QWidget other;
    // Allocated on the heap, since Qt's parent-child ownership has other delete it.
    auto* created = new CShockwaveFlash;
    // Create ignores its first argument and creates the control without checking a class id.
    EXPECT_TRUE(created->Create("ignored", "clip", CShockwaveFlash::kVisibleStyle, QRect(0, 0, 50, 20), &other, 9));
    EXPECT_EQ(created->parentWidget(), &other);
    EXPECT_FALSE(created->isHidden());
    EXPECT_EQ(created->GetReadyState(), CShockwaveFlash::kReadyStateComplete);
}

TEST_F(ShockwaveFlashTest, SetMovieKeepsThePathAndReadsTheFrameCount)
{
    std::string garbled = testswf::compressed(120);
    // Inverts every byte after the first eight, keeping the header and corrupting the compressed
    // body.
    for (std::size_t i = 8; i < garbled.size(); ++i)
        garbled[i] = static_cast<char>(~garbled[i]);
    const struct {
        QString path;
        long frames;
    } cases[] = {
        {write("plain.swf", testswf::plain(120)), 120},
        {write("packed.swf", testswf::compressed(120)), 120},
        {write("zero.swf", testswf::plain(0)), 1},
        {write("dummy.swf", ""), 1},
        {write("garbled.swf", garbled), 1},
        {dir.filePath("missing.swf"), 1},
        {QString(), 1},
    };
    // Each case starts from a 50-frame clip at frame 20, so the checks show that SetMovie resets
    // the current frame to 0. A clip with no readable frames counts as one frame. The path is kept
    // as given, even for a missing file.
    for (const auto& c : cases) {
        CShockwaveFlash flash;
        flash.SetMovie(write("before.swf", testswf::plain(50)));
        flash.GotoFrame(20);
        flash.SetMovie(c.path);
        EXPECT_EQ(flash.GetMovie(), c.path);
        EXPECT_EQ(flash.GetTotalFrames(), c.frames) << c.path.toStdString();
        EXPECT_EQ(flash.CurrentFrame(), 0) << c.path.toStdString();
    }
}

TEST_F(ShockwaveFlashTest, FramesCountFromZeroAndGotoFrameClamps)
{
    CShockwaveFlash flash;
    flash.SetMovie(write("clip.swf", testswf::compressed(120)));
    flash.GotoFrame(119);
    EXPECT_EQ(flash.CurrentFrame(), 119);
    const struct {
        long to, at;
    } moves[] = {{5, 5}, {-1, 0}, {120, 119}, {1000000, 119}, {0, 0}, {-1000000, 0}};
    for (const auto& m : moves) {
        flash.GotoFrame(m.to);
        EXPECT_EQ(flash.CurrentFrame(), m.at) << m.to;
    }
    // This test's fresh folder holds no dummy.swf, so the clip has one frame and every move lands
    // on 0.
    flash.SetMovie(dir.filePath("dummy.swf"));
    flash.GotoFrame(3);
    EXPECT_EQ(flash.CurrentFrame(), 0);
}

TEST_F(ShockwaveFlashTest, PlayStopAndStopPlaySetOnlyThePlayState)
{
    CShockwaveFlash flash;
    flash.SetMovie(write("clip.swf", testswf::plain(120)));
    flash.GotoFrame(30);
    EXPECT_FALSE(flash.IsPlaying());
    flash.Play();
    EXPECT_TRUE(flash.IsPlaying());
    flash.Stop();
    EXPECT_FALSE(flash.IsPlaying());
    flash.Play();
    flash.StopPlay();
    EXPECT_FALSE(flash.IsPlaying());
    // Neither Stop nor StopPlay moves the current frame from 30.
    EXPECT_EQ(flash.CurrentFrame(), 30);
    flash.SetMenu(false);
    EXPECT_FALSE(flash.menuShown());
}

TEST_F(ShockwaveFlashTest, PaintsTheClipsFileName)
{
    CShockwaveFlash flash;
    flash.resize(160, 60);
    const QImage empty = flash.grab().toImage();
    flash.SetMovie(write("clip.swf", testswf::plain(1)));
    const QImage named = flash.grab().toImage();
    EXPECT_NE(named, empty);
    // The file need not exist: the painted name alone changes the image.
    flash.SetMovie(dir.filePath("other-name.swf"));
    EXPECT_NE(flash.grab().toImage(), named);
}
