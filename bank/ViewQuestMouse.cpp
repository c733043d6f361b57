// The question view's mouse: answer clicks, dragging while editing, double click, the item menu
// and the tracker's cursor.

#include "bank/ViewQuest.h"

#include "bank/DocQuest.h"
#include "bank/QuestForms.h"
#include "data/Instructor.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PopupMenuSeam.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/VEZTracker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Turns mouse input on the viewport into the view's actions. For a student, a left click opens
// items whose activation is 1 and toggles answer variants. The logged-in instructor in question
// editing selects items, moves or sizes them with a tracker, and gets the item menu on the right
// button. A double click opens the current item's object, and mouse moves let a tracker around the
// current item set the cursor.
constexpr int kTextActivationFailed = 205;

bool instructor()
{
    return CInstructor::getInstance().loggedIn;
}

bool editing()
{
    return paneRegistry().currentMode() == CPaneRegistry::kQuestionEditing;
}

}  // namespace

void CViewQuest::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        leftButtonDown(point);
    else if (event->button() == Qt::RightButton)
        rightButtonDown(point);
    event->accept();
}

void CViewQuest::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CViewQuest::leftButtonDown(const QPoint& point)
{
    // Clicks do nothing without a current item or while displayMode is 4.
    if (!m_doc || !m_doc->currentItem || m_doc->displayMode == 4)
        return;
    CQuestClientItem* hit = hitTest(point);
    if (!hit)
        return;
    // For a student, an item with activation 1 is opened first and a variant is then toggled. Only
    // the instructor, while editing a document read whole, goes on to select and drag.
    if (hit->activation == 1 && !instructor()) {
        doItemVerb(hit);
        // opening may have changed the document: take the item again
        hit = hitTest(point);
        if (!hit)
            return;
    }
    if (hit->kind == 1 && !instructor()) {
        variantClicked(*hit);
        return;
    }
    if (!instructor() || !editing() || m_doc->incomplete)
        return;
    setSelection(hit, false);
    // The item is hit-tested again after setSelection has updated every view. The tracker works in
    // device pixels, and its final rectangle is mapped back to question units before the relayout.
    CQuestClientItem* item = hitTest(point);
    if (!item)
        return;
    setSelection(item, false);
    CVEZTracker tracker(deviceRect(item->itemRect()), trackerStyle(*item));
    if (!tracker.track(viewport(), point))
        return;
    item->setItemRect(logicalRect(tracker.rect));
    m_doc->layoutAllQuestions();
    m_doc->SetModifiedFlag(true);
    m_doc->updateAllViewsNow();
}

void CViewQuest::variantClicked(CQuestClientItem& variant)
{
    setSelection(&variant, false);
    IExamQuestForm* form = examForm();
    if (!form)
        return;  // no answer box to write into: the click only makes the variant current
    // The mark flips before the answer text is rebuilt, so answerAfterClick receives the new
    // state.
    variant.selected = !variant.selected;
    form->showAnswerText(answerAfterClick(form->answerText(), variant.variantNumber(), variant.selected));
    m_doc->updateAllViewsNow();
}

void CViewQuest::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_doc || !m_doc->currentItem || !m_doc->currentItem->object())
        return;
    CQuestClientItem* hit = hitTest(event->position().toPoint());
    if (!hit)
        return;
    // Opening goes ahead for an item with activation 2, or for the instructor outside the tickets
    // mode. The item opened is the current one, not the one hit.
    if (hit->activation != 2 &&
        (!instructor() || paneRegistry().currentMode() == CPaneRegistry::kTickets))
        return;
    if (programIdOf(m_doc->insertClsid).empty())
        m_doc->insertClsid = fallbackInsertClass();
    CQuestClientItem& current = *m_doc->currentItem;
    if (current.object() && current.object()->kind() == ObjectKind::Foreign) {
        // an object of another build has nothing that could open it
        langMessageBox(kTextActivationFailed, MB_OK | MB_ICONERROR);
        return;
    }
    openItem(current);
}

void CViewQuest::rightButtonDown(const QPoint& point)
{
    if (!instructor() || !editing() || !m_doc || !m_doc->currentItem)
        return;
    CQuestClientItem* hit = hitTest(point);
    if (!hit)
        return;
    setSelection(hit, false);
    const auto entries = loadMenuResource(kItemMenu);
    if (!entries || entries->empty() || entries->front().items.empty())
        return;
    QMenu menu(this);
    fillMenu(&menu, entries->front().items);
    for (QAction* action : menu.actions()) {
        const int id = action->data().toInt();
        // Entries with id 0 are left as they are. Replace body is enabled only on a question body
        // (kind 0).
        if (id != 0)
            action->setEnabled(commandEnabled(id) && (id != kReplaceBody || hit->kind == 0));
    }
    const int chosen = popupmenu::trackPopupMenu(menu, viewport()->mapToGlobal(point));
    if (chosen != 0)
        onCommand(chosen);
}

void CViewQuest::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    CQuestClientItem* current = m_doc ? m_doc->currentItem : nullptr;
    bool set = false;
    // A hidden current item gets no tracker, so a cursor the tracker set earlier is taken back.
    if (current && current->visible) {
        const CVEZTracker tracker(deviceRect(current->itemRect()), trackerStyle(*current));
        set = tracker.setCursor(viewport(), point);
    }
    if (set)
        m_cursorSet = true;
    else if (m_cursorSet) {
        // only a cursor the tracker set is taken back
        viewport()->unsetCursor();
        m_cursorSet = false;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}
