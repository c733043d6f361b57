// The question view: mapping, scrolling, the rules of what shows, the answer text and the header.

#include "bank/ViewQuest.h"

#include "bank/DocQuest.h"
#include "bank/QuestForms.h"
#include "data/Instructor.h"
#include "platform/core/TextFormat.h"
#include "platform/qt/CommandEvent.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/VEZAdmin.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Language string numbers that headerLine joins into the exam header; in display mode 5,
// kTextSituation replaces the whole line.
constexpr int kTextQuestion = 514;
constexpr int kTextAnswered = 515;
constexpr int kTextPosition = 516;
constexpr int kTextOf = 517;
constexpr int kTextLeft = 529;
constexpr int kTextSituation = 428;

// Assessment mode values as getAssesmentMode returns them: the simulator decides display mode 5
// and shifts the header's numbering.
constexpr int kSimulator = 2;
constexpr int kAttestation = 1;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number a token starts with, as atoi reads it.
int leadingNumber(const QString& token)
{
    return atoiSaturated(token.toStdString());
}

// Strips '+' and space from one end only, the front when left is true, else the back; e.g. "+ 2+3+
// " with left false gives "+ 2+3".
QString trimmed(QString text, bool left)
{
    const auto strip = [](QChar c) { return c == QLatin1Char('+') || c == QLatin1Char(' '); };
    if (left) {
        int i = 0;
        while (i < text.size() && strip(text[i]))
            ++i;
        return text.mid(i);
    }
    int n = text.size();
    while (n > 0 && strip(text[n - 1]))
        --n;
    return text.left(n);
}

}  // namespace

// assessMode is read once here, so later changes in the admin settings do not reach kindShown
// through this view; the scroll range is set now so the bars are valid before the first resize.
CViewQuest::CViewQuest(CDocQuest* doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    assessMode = VEZAdmin::getInstance().getAssesmentMode();
    setObjectName(QStringLiteral("questionView"));
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_doc)
        connect(m_doc, &CDocQuest::updateAllViews, this, &CViewQuest::onDocumentUpdate);
    updateScrollRange();
}

CViewQuest::~CViewQuest() = default;

// ---- mapping ------------------------------------------------------------------------------------

double CViewQuest::scaleX() const
{
    // Device pixels per logical unit: at 96 dpi and zoom 2 a unit is 0.48 pixels, so a larger zoom
    // value shrinks the picture.
    return viewport()->logicalDpiX() / (100.0 * zoom);
}

double CViewQuest::scaleY() const
{
    return viewport()->logicalDpiY() / (100.0 * zoom);
}

// Logical y grows upward, so it is negated before the scroll offset is taken away; e.g. scale
// 0.96, scroll (0, 10), logical (100, -200) gives device (96, 182).
QPoint CViewQuest::mapToDevice(const QuestPoint& p) const
{
    const double h = horizontalScrollBar()->value();
    const double v = verticalScrollBar()->value();
    return QPoint(static_cast<int>(std::lround(p.x * scaleX() - h)), static_cast<int>(std::lround(-p.y * scaleY() - v)));
}

// Inverse of mapToDevice up to rounding: device (96, 182) at the same scale and scroll comes back
// as (100, -200).
QuestPoint CViewQuest::mapToLogical(const QPoint& p) const
{
    const double h = horizontalScrollBar()->value();
    const double v = verticalScrollBar()->value();
    return {static_cast<int>(std::lround((p.x() + h) / scaleX())), static_cast<int>(std::lround(-(p.y() + v) / scaleY()))};
}

// Because y flips, the logical top can map below the bottom; the minimum corner and the absolute
// sizes give a normalized QRect either way.
QRect CViewQuest::deviceRect(const QuestRect& rect) const
{
    const QPoint a = mapToDevice({rect.left, rect.top});
    const QPoint b = mapToDevice({rect.right, rect.bottom});
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

QuestRect CViewQuest::logicalRect(const QRect& device) const
{
    // the right and bottom edges lie outside the rectangle
    const QuestPoint a = mapToLogical(device.topLeft());
    // Uses x + width and y + height rather than bottomRight, which QRect places one pixel inside
    // the rectangle.
    const QuestPoint b = mapToLogical(QPoint(device.x() + device.width(), device.y() + device.height()));
    return {a.x, a.y, b.x, b.y};
}

// The same mapping as mapToDevice, as a painter transform and without its rounding: scale, flip y,
// then shift by the scroll values.
QTransform CViewQuest::logicalToDevice() const
{
    return QTransform(scaleX(), 0, 0, -scaleY(), -horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

QColor CViewQuest::backgroundColor() const
{
    // The colour holds red in the low byte, green in the next and blue in the third; without a
    // document the background is white.
    const std::uint32_t c = m_doc ? m_doc->bgColor : 0xFFFFFFu;
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// ---- scrolling ----------------------------------------------------------------------------------

void CViewQuest::updateScrollRange()
{
    m_scrollUpdateQueued = false;
    // the items' frames lie 5 units outside them: the range reaches past the lowest frame
    constexpr int kFrame = 5;
    // Content size in pixels from the logical extent plus the frame; e.g. scrollMax.cy 1000 at
    // scale 0.96 gives ceil(1005 * 0.96) = 965.
    const int w = static_cast<int>(std::ceil((scrollMax.cx + kFrame) * scaleX()));
    const int h = static_cast<int>(std::ceil((scrollMax.cy + kFrame) * scaleY()));
    // Neither axis goes below kInitialTotal; only when both sit exactly at that floor are the
    // fixed initial steps used, else a page is a tenth of the total and a line a tenth of a page.
    m_total = QSize(std::max(kInitialTotal, w), std::max(kInitialTotal, h));
    const bool initial = m_total == QSize(kInitialTotal, kInitialTotal);
    const QSize page = initial ? QSize(kInitialPage, kInitialPage) : m_total / 10;
    const QSize line = initial ? QSize(kInitialLine, kInitialLine) : page / 10;
    const QSize shown = viewport()->size();
    // Each range is the total minus the visible size, clamped at 0 so content smaller than the
    // view does not scroll; page steps are capped at the visible size and kept at 1 or more.
    horizontalScrollBar()->setRange(0, std::max(0, m_total.width() - shown.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_total.height() - shown.height()));
    horizontalScrollBar()->setPageStep(std::min(page.width(), std::max(1, shown.width())));
    verticalScrollBar()->setPageStep(std::min(page.height(), std::max(1, shown.height())));
    horizontalScrollBar()->setSingleStep(std::max(1, line.width()));
    verticalScrollBar()->setSingleStep(std::max(1, line.height()));
}

void CViewQuest::scrollContentsBy(int dx, int dy)
{
    // moves the picture and the viewport's children (players, overlays) together
    viewport()->scroll(dx, dy);
}

// The scroll ranges depend on the viewport's size, so they are recomputed after the base class has
// resized it.
void CViewQuest::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// On a removal hint, the pointers held to the removed item are cleared so they no longer refer to
// it; every hint repaints the viewport.
void CViewQuest::onDocumentUpdate(int hint, CQuestClientItem* item)
{
    if (hint == CDocQuest::kHintItemRemoved && item) {
        if (item == lastShownItem)
            lastShownItem = nullptr;
        if (item == m_openItem)
            m_openItem = nullptr;
    }
    viewport()->update();
}

// Command events go to onCommand and are reported handled; every other event goes to the base
// class.
bool CViewQuest::event(QEvent* event)
{
    if (event->type() == CommandEvent::eventType()) {
        onCommand(static_cast<CommandEvent*>(event)->id());
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// ---- forms --------------------------------------------------------------------------------------

IExamQuestForm* CViewQuest::examForm()
{
    // Both forms come from the same formPanes slot; dynamic_cast gives null when the pane there is
    // not of the asked kind, so callers must check the result.
    return dynamic_cast<IExamQuestForm*>(paneRegistry().getPane(paneRegistry().formPanes));
}

IQuestEditorForm* CViewQuest::editorForm()
{
    return dynamic_cast<IQuestEditorForm*>(paneRegistry().getPane(paneRegistry().formPanes));
}

// Sets the save-enable suppression only when an editor form is present, and hands that form (or
// null) back to the caller.
IQuestEditorForm* CViewQuest::setFormPaneFlag(bool value)
{
    IQuestEditorForm* form = editorForm();
    if (form)
        form->setSuppressSaveEnable(value);
    return form;
}

ClassId CViewQuest::fallbackInsertClass()
{
    return makeClassId(0x73FDDC80, 0xAEA9, 0x101A, {0x98, 0xA7, 0x00, 0xAA, 0x00, 0x37, 0x49, 0x59});
}

// With no document nothing needs saving; otherwise the document's SaveModified decides whether the
// view may close.
bool CViewQuest::canClose()
{
    return !m_doc || m_doc->SaveModified();
}

// ---- what shows ---------------------------------------------------------------------------------

bool CViewQuest::kindShown(int displayMode, int kind, int assessMode)
{
    // Mode 4 hides every item and mode 5 shows items only in the simulator, whatever their kind;
    // modes 1 to 3 drop kinds 2 and/or 3, and any other mode, 0 included, shows every kind.
    switch (displayMode) {
    case 1: return kind != 2 && kind != 3;
    case 2: return kind != 2;
    case 3: return kind != 3;
    case 4: return false;
    case 5: return assessMode == kSimulator;
    default: return true;
    }
}

bool CViewQuest::itemShown(const CQuestClientItem& item) const
{
    // Without a document, mode 0 applies, which shows every visible item.
    return item.visible && kindShown(m_doc ? m_doc->displayMode : 0, item.kind, assessMode);
}

// ---- answer text and key --------------------------------------------------------------------------

QString CViewQuest::answerAfterClick(const QString& before, int number, bool selected)
{
    // Toggles number in a '+'-joined answer: a number already present is removed even when
    // selected is true, and an absent one is added only when selected; e.g. "1+3" with 3 gives
    // "1", and "1" with 3 selected gives "1+3".
    QString text = before;
    // The trailing '+' lets an added number follow directly; on removal, the split then yields a
    // final empty part that the right trim clears.
    if (!text.isEmpty())
        text += QLatin1Char('+');
    const QString own = QString::number(number);
    bool present = false;
    QString token;
    // Tokens split on space, '+' and ','; the added space flushes the last token, and a match must
    // equal the number's text exactly, so "03" does not count as present.
    for (const QChar c : text + QLatin1Char(' ')) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('+') || c == QLatin1Char(',')) {
            if (token == own)
                present = true;
            token.clear();
        } else {
            token += c;
        }
    }
    if (present || !selected) {
        QString kept;
        // Removal compares each '+' part by its leading number, so a part such as "3,4" is dropped
        // as well when number is 3.
        for (const QString& part : text.split(QLatin1Char('+'))) {
            if (leadingNumber(part) != number)
                kept += part + QLatin1Char('+');
        }
        text = trimmed(kept, false);
    } else {
        text += own;
    }
    // Strips any '+' or space left at the front, e.g. from a before that began with one.
    return trimmed(text, true);
}

// Removes number n from a key and lowers every higher number by one, copying other characters as
// they stand; e.g. "1+3+4" with n 3 gives "1+3".
std::string CViewQuest::keyWithoutVariant(const std::string& key, int n)
{
    // '+' wins over ','; only the chosen separator is dropped beside a removed number, and with
    // none, just the digits go.
    const char sep = key.find('+') != std::string::npos ? '+' : key.find(',') != std::string::npos ? ',' : '\0';
    std::string out;
    std::size_t i = 0;
    while (i < key.size()) {
        if (!isDigit(key[i])) {
            out += key[i++];
            continue;
        }
        std::size_t end = i;
        while (end < key.size() && isDigit(key[end]))
            ++end;
        const std::string_view digits(key.data() + i, end - i);
        // Runs longer than 12 digits get -1, below any non-negative n, so they are copied
        // unchanged and stoll cannot overflow.
        const long long value = digits.size() > 12 ? -1 : std::stoll(std::string(digits));
        if (value == n) {
            // the number goes with one separator next to it: the one after it, else the one before
            if (sep && end < key.size() && key[end] == sep)
                ++end;
            else if (sep && !out.empty() && out.back() == sep)
                out.pop_back();
        } else if (value > n) {
            // E.g. with n 3, a later "4" becomes "3".
            out += std::to_string(value - 1);
        } else {
            out.append(digits);
        }
        i = end;
    }
    return out;
}

// Empty while an instructor is logged in or no exam form is present; in display mode 5 the line is
// the situation text alone.
QString CViewQuest::headerLine() const
{
    if (CInstructor::getInstance().loggedIn)
        return QString();
    const IExamQuestForm* form = examForm();
    if (!form)
        return QString();
    if (m_doc && m_doc->displayMode == 5)
        return loadLangString(kTextSituation);
    // In the simulator the index is shown as it is and the count is one lower; otherwise the
    // zero-based index is shown plus one, so index 2 of 10 reads as 3 of 10.
    const bool simulator = assessMode == kSimulator;
    const int index = form->currentQuestionIndex();
    const int count = form->getQuestionCount() - (simulator ? 1 : 0);
    const int left = form->questionsLeft();
    QString line = loadLangString(kTextQuestion) + loadLangString(kTextPosition) +
                   QString::number(simulator ? index : index + 1) + loadLangString(kTextOf) + QString::number(count);
    // Mode 4 adds the answered text after three spaces, before the count of questions left.
    if (m_doc && m_doc->displayMode == 4)
        line += QStringLiteral("   ") + loadLangString(kTextAnswered);
    return line + loadLangString(kTextLeft) + QString::number(left);
}
