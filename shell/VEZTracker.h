#pragma once

// The rectangle tracker of the question view's items. The view builds one per item whenever it
// draws, hit-tests or sets the cursor, fills in the rectangle (device pixels of the view) and the
// style, and before drawing the item's kind and selected mark. Handles, cursors and the outline
// only show while a question is being edited (mode 5); the coloured frame by kind always does.

#include <QRect>
#include <QTransform>
#include <Qt>

#include <cstdint>

class QPainter;
class QPoint;
class QWidget;

class CVEZTracker {
public:
    // Style bits, combinable.
    enum Style {
        solidLine = 1,
        dottedLine = 2,
        resizeInside = 8,
        hatchInside = 32,
    };

    // Hit codes: the eight handles clockwise from the top-left corner's, then the sides', then the
    // item itself.
    enum Hit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    // Kinds of the framed item.
    enum Kind { questionBody = 0, answerVariant = 1, textItem = 2, hintItem = 3 };

    CVEZTracker() = default;
    CVEZTracker(const QRect& rect, int style) : rect(rect), style(style) {}

    QRect rect;          // in the view's device pixels
    int style = 0;
    int handleSize = 6;  // pixels
    std::int32_t kind = questionBody;
    std::uint8_t selected = 0;  // an answer variant marked selected gets the green frame

    // What the point hits. Without resize handles any point of the rectangle is the middle.
    int hitTest(const QPoint& point) const;
    // The rectangle of one handle (hitTopLeft to hitLeft); empty when the rectangle is too small to
    // show that handle.
    QRect handleRect(int hit) const;
    static Qt::CursorShape cursorFor(int hit);

    // In mode 5, over the tracker: sets the view's cursor for the hit and answers true. Otherwise
    // false and the cursor is left alone (the view puts its own back).
    bool setCursor(QWidget* view, const QPoint& point) const;

    // Draws into a painter working in the view's device pixels. logicalToDevice is the view's
    // mapping of its y-up logical units to pixels: the 5-unit frame is laid out in logical units and
    // its bands mapped back point by point, never painted through the flipped mapping.
    void draw(QPainter& painter, const QTransform& logicalToDevice) const;

    // The rectangle after the pointer moved by delta while dragging what hit names (not normalised).
    static QRect trackedRect(const QRect& start, int hit, const QPoint& delta);

    // Lets the user move (middle) or size (handle) the rectangle from a left-button press at start
    // until the button is released; Esc or the right button cancels. A rubber band follows the
    // pointer. True only when the rectangle changed; the result is normalised.
    bool track(QWidget* view, const QPoint& start);
};
