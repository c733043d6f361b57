#pragma once

// How a question view maps question coordinates (y upward) to its device pixels. The question
// view implements it; items that place child windows (the Flash player) or draw ask the view of
// the current mode through it.

#include "bank/QuestClientItem.h"

#include <QRect>

class QWidget;

class IQuestViewMapping {
public:
    virtual ~IQuestViewMapping() = default;
    // The rectangle in device pixels, normalised (upright).
    virtual QRect deviceRect(const QuestRect& rect) const = 0;
};

// The view's mapping when it has one; otherwise one unit a pixel with y turned down.
QRect deviceRectInView(const QWidget* view, const QuestRect& rect);
// The question view registered for the current mode; null when there is none.
QWidget* currentQuestionView();
