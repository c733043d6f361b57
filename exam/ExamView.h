#pragma once

// What the examination form asks of the question view in its right pane. The view is reached
// through these few calls so the form does not depend on how the pane is made.

class CDocQuest;
class CQuestClientItem;
class QWidget;

namespace examview {

// The question shown is about to change: the view drops its selection and open item.
void resetItemsOnQuestionChange(QWidget* view);
// Activates the item (a body whose activation asks for it).
void doItemVerb(QWidget* view, CQuestClientItem* item);
// One zoom step (-0.1: drawn larger, 0.1: smaller) inside the view's bounds.
void zoomStep(QWidget* view, double step);
// The right pane of a new examination window, showing its document.
QWidget* makeQuestionView(CDocQuest* doc, QWidget* parent);

}  // namespace examview
