/*
 * Forwards the examination form's calls to the question view. Each call casts the pane to
 * CViewQuest and does nothing when the cast fails. The factory builds that view on the given
 * document.
 */
#include "exam/ExamView.h"

#include "bank/DocQuest.h"
#include "bank/ViewQuest.h"

namespace examview {

namespace {
CViewQuest* asView(QWidget* view)
{
    return qobject_cast<CViewQuest*>(view);
}
}  // namespace

void resetItemsOnQuestionChange(QWidget* view)
{
    if (CViewQuest* v = asView(view))
        v->resetItemsOnQuestionChange();
}

void doItemVerb(QWidget* view, CQuestClientItem* item)
{
    if (CViewQuest* v = asView(view))
        v->doItemVerb(item);
}

void zoomStep(QWidget* view, double step)
{
    // A negative step gives the zoom-in command; any other step, zero included, gives zoom-out.
    if (CViewQuest* v = asView(view))
        v->onCommand(step < 0 ? CViewQuest::kZoomIn : CViewQuest::kZoomOut);
}

QWidget* makeQuestionView(CDocQuest* doc, QWidget* parent)
{
    return new CViewQuest(doc, parent);
}

}  // namespace examview
