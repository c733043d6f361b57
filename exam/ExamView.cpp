#include "exam/ExamView.h"

#include <QWidget>

// The question view joins the window here; until then the pane is an empty area.
namespace examview {

void resetItemsOnQuestionChange(QWidget*) {}

void doItemVerb(QWidget*, CQuestClientItem*) {}

void zoomStep(QWidget*, double) {}

QWidget* makeQuestionView(CDocQuest*, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    pane->setAutoFillBackground(true);
    pane->setBackgroundRole(QPalette::Base);
    return pane;
}

}  // namespace examview
