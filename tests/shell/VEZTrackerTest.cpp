/*
 * Tests CVEZTracker, a rectangle with optional handles that can be hit-tested, dragged and drawn.
 * It checks hit codes by point and style, cursor shapes that change only in question-editing mode,
 * the rectangle arithmetic for each handle, and the interactive track loop. It also reads back
 * pixels of the coloured frame bands, handles, outline and hatching drawn through y-up transforms.
 * The fixture saves and restores the pane registry's global mode and owns a shown 300 by 300
 * widget. Track tests post their mouse and key events before calling track, so the tracker's own
 * loop consumes them in order.
 */
#include "shell/VEZTracker.h"

#include "shell/PaneRegistry.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kEditing = CPaneRegistry::kQuestionEditing;
constexpr int kViewing = CPaneRegistry::kQuestionViewer;

class VEZTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mode lives in the shared registry, so it is saved here and restored in TearDown.
        savedMode = paneRegistry().currentMode();
        view.resize(300, 300);
        view.show();
    }
    void TearDown() override
    {
        // Delivers any events still queued for the view before the mode is restored.
        QCoreApplication::processEvents();
        paneRegistry().setCurrentMode(savedMode);
    }

    // Queues what the user does; the tracker's loop takes it up.
    void move(const QPoint& at)
    {
        // Posted rather than sent, so the event waits in the queue until track's loop picks it up;
        // the left button is reported as held throughout the move.
        QCoreApplication::postEvent(&view, new QMouseEvent(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton,
                                                           Qt::LeftButton, Qt::NoModifier));
    }
    void button(QEvent::Type type, Qt::MouseButton which, const QPoint& at)
    {
        // A press reports its own button as held; a release reports no buttons held.
        QCoreApplication::postEvent(&view, new QMouseEvent(type, at, view.mapToGlobal(at), which,
                                                           type == QEvent::MouseButtonPress ? which : Qt::NoButton,
                                                           Qt::NoModifier));
    }
    void release(const QPoint& at) { button(QEvent::MouseButtonRelease, Qt::LeftButton, at); }
    void key(int k) { QCoreApplication::postEvent(&view, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier)); }

    int savedMode = 0;
    QWidget view;
};

const QRect kItem(100, 100, 60, 40);  // edges 100..160 x 100..140

} // namespace

TEST_F(VEZTrackerTest, HitCodes)
{
    using T = CVEZTracker;
    // With resizeInside the handles lie inside the rectangle, at 100,100 and 159,139 for the
    // corners. A solid line adds a one-pixel outline outside, so 99 and 160 hit the middle;
    // without a line style they hit nothing. Without resizeInside there are no handles. An
    // inverted rectangle acts like its normal form, and a 20 by 20 rectangle has corner handles
    // but no room for side ones.
    const struct {
        QRect rect;
        int style;
        QPoint point;
        int hit;
    } cases[] = {
        {kItem, T::resizeInside | T::solidLine, {100, 100}, T::hitTopLeft},
        {kItem, T::resizeInside | T::solidLine, {159, 100}, T::hitTopRight},
        {kItem, T::resizeInside | T::solidLine, {159, 139}, T::hitBottomRight},
        {kItem, T::resizeInside | T::solidLine, {100, 139}, T::hitBottomLeft},
        {kItem, T::resizeInside | T::solidLine, {128, 101}, T::hitTop},
        {kItem, T::resizeInside | T::solidLine, {158, 118}, T::hitRight},
        {kItem, T::resizeInside | T::solidLine, {128, 138}, T::hitBottom},
        {kItem, T::resizeInside | T::solidLine, {101, 118}, T::hitLeft},
        {kItem, T::resizeInside | T::solidLine, {130, 120}, T::hitMiddle},
        {kItem, T::resizeInside | T::solidLine, {99, 120}, T::hitMiddle},  // on the outline
        {kItem, T::resizeInside | T::solidLine, {160, 120}, T::hitMiddle},
        {kItem, T::resizeInside | T::solidLine, {98, 120}, T::hitNothing},
        {kItem, T::resizeInside | T::solidLine, {161, 120}, T::hitNothing},
        {kItem, T::resizeInside, {99, 120}, T::hitNothing},
        {kItem, T::resizeInside, {160, 120}, T::hitNothing},
        {kItem, T::solidLine, {100, 100}, T::hitMiddle},  // no handles
        {kItem, T::dottedLine, {159, 139}, T::hitMiddle},
        {kItem, T::dottedLine, {128, 138}, T::hitMiddle},
        {kItem, 0, {99, 99}, T::hitNothing},
        {QRect(160, 140, -60, -40), T::resizeInside, {100, 100}, T::hitTopLeft},  // inverted
        {QRect(100, 100, 20, 20), T::resizeInside, {100, 100}, T::hitTopLeft},
        {QRect(100, 100, 20, 20), T::resizeInside, {109, 100}, T::hitMiddle},  // no room for side handles
    };
    for (const auto& c : cases) {
        // hitTest is called on a const tracker, so it changes no state.
        const CVEZTracker tracker(c.rect, c.style);
        EXPECT_EQ(tracker.hitTest(c.point), c.hit) << c.point.x() << ',' << c.point.y() << " style " << c.style;
    }
}

TEST_F(VEZTrackerTest, CursorOnlyWhileEditing)
{
    const CVEZTracker tracker(kItem, CVEZTracker::resizeInside);
    const struct {
        int mode;
        QPoint point;
        bool handled;
        Qt::CursorShape shape;
    } cases[] = {
        {kEditing, {100, 100}, true, Qt::SizeFDiagCursor},  {kEditing, {159, 100}, true, Qt::SizeBDiagCursor},
        {kEditing, {128, 101}, true, Qt::SizeVerCursor},    {kEditing, {158, 118}, true, Qt::SizeHorCursor},
        {kEditing, {130, 120}, true, Qt::SizeAllCursor},    {kEditing, {50, 50}, false, Qt::CrossCursor},
        {kViewing, {100, 100}, false, Qt::CrossCursor},     {kViewing, {130, 120}, false, Qt::CrossCursor},
    };
    for (const auto& c : cases) {
        paneRegistry().setCurrentMode(c.mode);
        // The cursor is reset before each case, so a case that leaves it alone reads back as
        // CrossCursor.
        view.setCursor(Qt::CrossCursor);
        // A point outside the rectangle, and any point while viewing, returns false and leaves the
        // cursor unchanged.
        EXPECT_EQ(tracker.setCursor(&view, c.point), c.handled) << c.mode << ' ' << c.point.x();
        EXPECT_EQ(view.cursor().shape(), c.shape) << c.mode << ' ' << c.point.x();
    }
}

TEST_F(VEZTrackerTest, TrackedRectangleArithmetic)
{
    using T = CVEZTracker;
    // A middle hit moves the whole rectangle. A corner moves the two edges that meet there, and a
    // side moves one edge.
    const struct {
        int hit;
        QPoint delta;
        QRect expected;
    } cases[] = {
        {T::hitMiddle, {10, -5}, QRect(110, 95, 60, 40)},
        {T::hitTopLeft, {5, 6}, QRect(105, 106, 55, 34)},
        {T::hitTopRight, {5, 6}, QRect(100, 106, 65, 34)},
        {T::hitBottomRight, {-70, -50}, QRect(100, 100, -10, -10)},  // past the opposite corner
        {T::hitBottomLeft, {5, 6}, QRect(105, 100, 55, 46)},
        {T::hitTop, {5, 6}, QRect(100, 106, 60, 34)},
        {T::hitRight, {5, 6}, QRect(100, 100, 65, 40)},
        {T::hitBottom, {5, 6}, QRect(100, 100, 60, 46)},
        {T::hitLeft, {5, 6}, QRect(105, 100, 55, 40)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVEZTracker::trackedRect(kItem, c.hit, c.delta), c.expected) << c.hit;
}

TEST_F(VEZTrackerTest, InteractiveTracking)
{
    enum Step { Move, Release, Escape, RightPress };
    struct Action {
        Step step;
        QPoint at;
    };
    const struct {
        const char* name;
        QPoint start;
        std::vector<Action> actions;
        bool changed;
        QRect result;
    } cases[] = {
        {"drag", {130, 120}, {{Move, {135, 121}}, {Move, {140, 125}}, {Release, {140, 125}}}, true, QRect(110, 105, 60, 40)},
        {"resize past the opposite corner", {159, 139}, {{Move, {80, 90}}, {Release, {80, 90}}}, true, QRect(81, 91, 19, 9)},
        {"side handle", {158, 118}, {{Move, {178, 150}}, {Release, {178, 150}}}, true, QRect(100, 100, 80, 40)},
        {"Esc cancels", {130, 120}, {{Move, {150, 150}}, {Escape, {}}}, false, kItem},
        {"right button cancels", {130, 120}, {{Move, {150, 150}}, {RightPress, {150, 150}}}, false, kItem},
        {"click without move", {130, 120}, {{Release, {130, 120}}}, false, kItem},
        {"moved and back", {130, 120}, {{Move, {150, 150}}, {Move, {130, 120}}, {Release, {130, 120}}}, false, kItem},
        {"start outside", {10, 10}, {}, false, kItem},
    };
    for (const auto& c : cases) {
        CVEZTracker tracker(kItem, CVEZTracker::resizeInside | CVEZTracker::solidLine);
        for (const Action& a : c.actions) {
            switch (a.step) {
            case Move: move(a.at); break;
            case Release: release(a.at); break;
            case Escape: key(Qt::Key_Escape); break;
            case RightPress: button(QEvent::MouseButtonPress, Qt::RightButton, a.at); break;
            }
        }
        // track runs its own loop over the queued events and returns whether the rectangle
        // changed; a net move of zero counts as unchanged.
        EXPECT_EQ(tracker.track(&view, c.start), c.changed) << c.name;
        EXPECT_EQ(tracker.rect, c.result) << c.name;
        // Whatever track shows while dragging must be gone from the view once it returns.
        EXPECT_EQ(view.findChildren<QWidget*>().size(), 0) << c.name << ": rubber band left behind";
    }
}

TEST_F(VEZTrackerTest, FrameColoursOutsideTheItem)
{
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    // Left and top bands take the light colour and right and bottom the dark one. The pair depends
    // on kind and selection, and is the same in both modes.
    const struct {
        int kind;
        int selected;
        QColor light;
        QColor dark;
    } kinds[] = {
        {CVEZTracker::questionBody, 0, QColor(250, 0, 0), QColor(200, 0, 0)},
        {CVEZTracker::answerVariant, 1, QColor(0, 250, 0), QColor(0, 200, 0)},
        {CVEZTracker::answerVariant, 0, QColor(50, 100, 150), QColor(5, 55, 105)},
        {CVEZTracker::textItem, 1, QColor(0, 250, 200), QColor(0, 200, 100)},
        {CVEZTracker::hintItem, 0, QColor(0, 250, 200), QColor(0, 200, 100)},
    };
    // The item fills device pixels 40..99 x 30..69. y-up logical units at zoom 2: the bands are
    // 10 pixels wide; the side bands reach 10 pixels beyond the top and the bottom.
    const QTransform yUp(2, 0, 0, -2, 10, 300);
    for (const int mode : {kViewing, kEditing}) {
        paneRegistry().setCurrentMode(mode);
        for (const auto& k : kinds) {
            QImage image(200, 120, QImage::Format_RGB32);
            image.fill(white);
            CVEZTracker tracker(QRect(40, 30, 60, 40), CVEZTracker::resizeInside | CVEZTracker::solidLine);
            tracker.kind = k.kind;
            tracker.selected = static_cast<std::uint8_t>(k.selected);
            {
                QPainter painter(&image);
                tracker.draw(painter, yUp);
            }
            const auto at = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
            const std::string what = "mode " + std::to_string(mode) + " kind " + std::to_string(k.kind);
            EXPECT_EQ(at(35, 50), k.light) << what << " left";
            // The side bands extend beyond the top and bottom: at zoom 2, pixel row 20 lies in the
            // 10 rows above the item's top.
            EXPECT_EQ(at(30, 20), k.light) << what << " left reaches above";
            EXPECT_EQ(at(70, 25), k.light) << what << " top";
            EXPECT_EQ(at(105, 50), k.dark) << what << " right";
            EXPECT_EQ(at(109, 79), k.dark) << what << " right reaches below";
            EXPECT_EQ(at(70, 75), k.dark) << what << " bottom";
            EXPECT_EQ(at(29, 50), white) << what;
            EXPECT_EQ(at(110, 50), white) << what;
            EXPECT_EQ(at(70, 19), white) << what;
            EXPECT_EQ(at(70, 80), white) << what;
            EXPECT_EQ(at(70, 50), white) << what << " inside";
            // handles and outline only while editing
            const QColor editOnly = mode == kEditing ? black : white;
            EXPECT_EQ(at(42, 32), editOnly) << what << " handle";
            EXPECT_EQ(at(55, 30), editOnly) << what << " outline";
        }
    }
}

TEST_F(VEZTrackerTest, FrameIsFiveLogicalUnits)
{
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    // No kind is set, and the frame draws in the same red pair as an unselected questionBody in
    // the test above.
    CVEZTracker tracker(QRect(40, 30, 60, 40), 0);
    {
        QPainter painter(&image);
        // With scale 1, the 5-unit bands are 5 pixels wide: columns 35 to 39 on the left, 100 to
        // 104 on the right, and rows 25 to 29 on the top.
        tracker.draw(painter, QTransform(1, 0, 0, -1, 0, 120));
    }
    EXPECT_EQ(QColor(image.pixel(34, 50)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(35, 50)), QColor(250, 0, 0));
    EXPECT_EQ(QColor(image.pixel(39, 50)), QColor(250, 0, 0));
    EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(200, 0, 0));
    EXPECT_EQ(QColor(image.pixel(104, 50)), QColor(200, 0, 0));
    EXPECT_EQ(QColor(image.pixel(105, 50)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(70, 24)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(70, 25)), QColor(250, 0, 0));
}

TEST_F(VEZTrackerTest, ViewClosedDuringTheDragCancels)
{
    auto* doomed = new QWidget;
    doomed->resize(300, 300);
    doomed->show();
    // The move is queued for a widget that a zero-delay timer deletes from inside track's loop.
    QCoreApplication::postEvent(doomed, new QMouseEvent(QEvent::MouseMove, QPointF(140, 130),
                                                        doomed->mapToGlobal(QPointF(140, 130)), Qt::NoButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QTimer::singleShot(0, [doomed] { delete doomed; });
    CVEZTracker tracker(kItem, CVEZTracker::resizeInside);
    // track must notice that the view is gone, return false and leave the rectangle as it was.
    EXPECT_FALSE(tracker.track(doomed, {130, 120}));
    EXPECT_EQ(tracker.rect, kItem);
}

// While editing, the style decides the outline and the inside: solid, dotted, hatched or none.
TEST_F(VEZTrackerTest, StylesWhileEditing)
{
    // Hatching alone does not settle the outline, so that case leaves the edge unchecked.
    enum Outline { NoOutline, Solid, Dotted, AnyOutline };
    const struct {
        int style;
        Outline outline;
        bool hatched;
    } cases[] = {
        {CVEZTracker::solidLine, Solid, false},
        {CVEZTracker::dottedLine, Dotted, false},
        {CVEZTracker::hatchInside, AnyOutline, true},
        {CVEZTracker::hatchInside | CVEZTracker::solidLine, Solid, true},
        {0, NoOutline, false},
    };
    // Set once for all cases, since outlines and hatching are drawn only while editing.
    paneRegistry().setCurrentMode(kEditing);
    for (const auto& c : cases) {
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        const CVEZTracker tracker(QRect(40, 30, 60, 40), c.style);
        {
            QPainter painter(&image);
            tracker.draw(painter, QTransform(1, 0, 0, -1, 0, 120));
        }
        // Counts only pure black pixels. A solid outline blackens the whole edge sample and a
        // dotted one only part of it; hatching blackens some but not all of the inside sample.
        const auto black = [&image](int x, int y) { return QColor(image.pixel(x, y)) == QColor(Qt::black); };
        int edgeBlack = 0, edgeCount = 0;
        for (int x = 48; x < 64; ++x, ++edgeCount)  // the top edge, clear of the handles
            edgeBlack += black(x, 30);
        int insideBlack = 0, insideCount = 0;
        for (int y = 40; y < 60; ++y)
            for (int x = 50; x < 90; ++x, ++insideCount)
                insideBlack += black(x, y);
        switch (c.outline) {
        case NoOutline: EXPECT_EQ(edgeBlack, 0) << c.style; break;
        case Solid: EXPECT_EQ(edgeBlack, edgeCount) << c.style; break;
        case Dotted: EXPECT_TRUE(edgeBlack > 0 && edgeBlack < edgeCount) << c.style << ": " << edgeBlack; break;
        case AnyOutline: break;
        }
        if (c.hatched)
            EXPECT_TRUE(insideBlack > 0 && insideBlack < insideCount) << c.style << ": " << insideBlack;
        else
            EXPECT_EQ(insideBlack, 0) << c.style;
    }
}
