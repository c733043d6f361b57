/*
 * Implements a question item's geometry, drawing, editing and storage, plus two helpers that map
 * question rectangles to device pixels and find the question view. Size and extent are kept
 * together: refreshExtent rescales contentSize from the object's current extent. openObject runs
 * it after an edit and then lays the question out again. toRecord and fromRecord copy the fields
 * one to one, and a Flash item's record carries no object data.
 */
#include "bank/QuestClientItem.h"

#include "bank/DocQuest.h"
#include "bank/QuestViewMapping.h"
#include "data/Instructor.h"
#include "shell/PaneRegistry.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// HIMETRIC (1/100 mm) to 1/100 inch.
int toQuestUnits(int himetric)
{
    // 1 inch is 2540 HIMETRIC, so 2540 gives mulDivRound(2540, 10, 254) = 100.
    return mulDivRound(himetric, 10, 254);
}

}  // namespace

// A view that implements IQuestViewMapping converts the rectangle itself. Otherwise question units
// are used as pixels with y flipped: (left 10, top -10, right 110, bottom -60) gives x 10, y 10,
// width 100, height 50.
QRect deviceRectInView(const QWidget* view, const QuestRect& rect)
{
    if (const auto* mapping = dynamic_cast<const IQuestViewMapping*>(view))
        return mapping->deviceRect(rect);
    // right and bottom lie outside the rectangle, as in question coordinates
    const int x = std::min(rect.left, rect.right);
    const int y = std::min(-rect.top, -rect.bottom);
    return QRect(x, y, std::abs(rect.right - rect.left), std::abs(rect.top - rect.bottom));
}

QWidget* currentQuestionView()
{
    return paneRegistry().getPane(paneRegistry().viewPanes);
}

CQuestClientItem::CQuestClientItem(CDocQuest* doc) : m_doc(doc) {}

CQuestClientItem::~CQuestClientItem() = default;

void CQuestClientItem::updateViews()
{
    if (m_doc)
        m_doc->updateAllViewsNow(0, this);
}

void CQuestClientItem::setItemRect(const QuestRect& rect)
{
    // Views are told once while the old place still holds and once after the new one is set.
    updateViews();
    position = {rect.left, rect.top};
    // Size is right minus left and bottom minus top, so with the larger top the cy comes out
    // negative, as the y-up convention needs.
    contentSize = {rect.right - rect.left, rect.bottom - rect.top};
    updateViews();
}

void CQuestClientItem::drawItem(QPainter& painter, const QRect& rect)
{
    // normalized() turns the negative height that a negative cy gives into an upright rectangle
    // before drawing.
    if (m_object)
        m_object->draw(painter, rect.normalized());
}

bool CQuestClientItem::refreshExtent()
{
    if (!m_object)
        return false;
    // An invalid extent (a negative part) leaves the item unchanged.
    const QSize e = m_object->extent();
    if (!e.isValid())
        return false;
    const QuestSize now{e.width(), e.height()};
    if (now == contentExtent)
        return false;
    // Example: a stored extent of (0, 0) and a new one of (2540, 1270) give a size of (100, -50).
    // If the extent later doubles to (5080, 2540), the size scales to (200, -100). cy is negated
    // before scaling and again after, because it is stored negative.
    QuestSize size = contentSize;
    // a part stored as 0 has no scale yet: it converts as the first time
    size.cx = contentExtent.cx == 0 ? toQuestUnits(now.cx) : mulDivRound(contentSize.cx, now.cx, contentExtent.cx);
    size.cy = contentExtent.cy == 0 ? -toQuestUnits(now.cy)
                                    : -mulDivRound(-contentSize.cy, now.cy, contentExtent.cy);
    contentSize = size;
    contentExtent = now;
    updateViews();
    return true;
}

bool CQuestClientItem::openObject(QWidget* parent)
{
    if (!m_object)
        return false;
    // The editor opens only for a logged-in instructor in question-editing mode; anyone else gets
    // the read-only view.
    const bool editable = CInstructor::getInstance().loggedIn &&
                          paneRegistry().currentMode() == CPaneRegistry::kQuestionEditing;
    if (!m_object->open(parent, editable))
        return false;
    // The extent is refreshed before layoutQuestion so the layout uses the new size.
    refreshExtent();
    if (m_doc) {
        m_doc->SetModifiedFlag(true);
        m_doc->layoutQuestion(questNum, m_doc->marginX, m_doc->stepY);
        m_doc->updateAllViewsNow(0, this);
    }
    return true;
}

QuestItemRecord CQuestClientItem::toRecord() const
{
    QuestItemRecord r;
    r.noteText = noteText;
    r.spareText = spareText;
    r.answerKey = answerKey;
    r.variantValue = variantCount;
    r.questNum = questNum;
    r.activation = activation;
    r.extras = extras;
    r.kind = kind;
    r.isFlash = isFlash;
    r.clipName = clipName;
    r.x = position.x;
    r.y = position.y;
    r.sizeCx = contentSize.cx;
    r.sizeCy = contentSize.cy;
    r.extentCx = contentExtent.cx;
    r.extentCy = contentExtent.cy;
    r.iconSizeCx = iconSize.cx;
    r.iconSizeCy = iconSize.cy;
    r.iconExtentCx = iconExtent.cx;
    r.iconExtentCy = iconExtent.cy;
    // A Flash item, or one with no object, stores no object data.
    if (!isFlash && m_object)
        r.object = m_object->save();
    return r;
}

void CQuestClientItem::fromRecord(const QuestItemRecord& r, int questNumOverride)
{
    noteText = r.noteText;
    spareText = r.spareText;
    answerKey = r.answerKey;
    variantCount = r.variantValue;
    // Only a positive override replaces the stored question number; 0 or a negative keeps the
    // record's.
    questNum = questNumOverride > 0 ? questNumOverride : r.questNum;
    activation = r.activation;
    extras = r.extras;
    kind = r.kind;
    isFlash = r.isFlash;
    clipName = r.clipName;
    position = {r.x, r.y};
    contentSize = {r.sizeCx, r.sizeCy};
    contentExtent = {r.extentCx, r.extentCy};
    iconSize = {r.iconSizeCx, r.iconSizeCy};
    iconExtent = {r.iconExtentCx, r.iconExtentCy};
    if (!isFlash)
        m_object = CQuestObject::load(r.object);
}
