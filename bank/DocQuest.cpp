/*
 * Holds the question items of one document, grouped by question number and kind (0 body, 1
 * variant, 2 text, 3 hint), and it lays them out, stores them to and reads them from a compound
 * file, and asks whether to save changes before a close. Each item is owned by m_items; the raw
 * pointers handed out, currentItem among them, stay valid until deleteItem erases that item.
 * currentItem, lastQuestNum, objectCount and variantLayout are shared by the layout, serialization
 * and save code. lastQuestNum must be current before the layout loops use it: serializeContents
 * recomputes it, while loadContents takes it from the file. Views learn of each removal through
 * updateAllViews before the item is freed.
 */
#include "bank/DocQuest.h"

#include "bank/ComboEditer.h"
#include "bank/FlashItem.h"
#include "data/Instructor.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "data/SettingsStore.h"
#include "platform/core/CompoundFile.h"
#include "platform/core/TextOrder.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/WaitCursor.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

namespace {

// Text numbers passed to the language library's message box and string lookups.
constexpr int kTextNoBody = 324;
constexpr int kTextSaveChanges = 325;
constexpr int kTextNoAnswerKey = 142;
constexpr int kTextSituationOneQuestion = 150;
constexpr int kTextFileNotReadable = 7002;

}  // namespace

CDocQuest::CDocQuest(QObject* parent) : QObject(parent)
{
    // Reads the insert settings here so that createItem already knows whether to make a flash item
    // or a plain object.
    readInsertObjectClsid();
}

CDocQuest::~CDocQuest()
{
    // Cleared first so that currentItem never points at an item that the clear is about to free.
    currentItem = nullptr;
    m_items.clear();
}

// Takes ownership and sets the item's back-pointer to this document; the returned pointer lives as
// long as the item stays in m_items.
CQuestClientItem* CDocQuest::addItem(std::unique_ptr<CQuestClientItem> item)
{
    item->setDocument(this);
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

// An item not in the list changes nothing except that currentItem is cleared when it matches;
// erasing the item frees it.
void CDocQuest::deleteItem(CQuestClientItem* item)
{
    if (currentItem == item)
        currentItem = nullptr;
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& p) { return p.get() == item; });
    if (it != m_items.end())
        m_items.erase(it);
}

// Orders by question number, with the body ahead of the other items of its question; the stable
// sort keeps the others in their previous relative order.
void CDocQuest::orderItemsByQuestion()
{
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
        if (a->questNum != b->questNum)
            return a->questNum < b->questNum;
        return a->kind == 0 && b->kind != 0;
    });
}

void CDocQuest::readInsertObjectClsid()
{
    CKeyValueReadScope once;  // twelve keys, one read of the table
    if (getKeyInt("nInsertFlashObject") != 0) {
        insertFlash = true;
        insertClsid = flashClassId();
        return;
    }
    insertFlash = false;
    // Each data4 key is masked to one byte and data2 and data3 to 16 bits, so a stored data2 of
    // 0x12345 gives 0x2345.
    std::array<std::uint8_t, 8> tail{};
    for (int i = 0; i < 8; ++i)
        tail[i] = static_cast<std::uint8_t>(getKeyInt("data4" + std::to_string(i)) & 0xFF);
    insertClsid = makeClassId(static_cast<std::uint32_t>(getKeyInt("data1")),
                              static_cast<std::uint16_t>(getKeyInt("data2") & 0xFFFF),
                              static_cast<std::uint16_t>(getKeyInt("data3") & 0xFFFF), tail);
}

// Returns the first kind-0 item in list order, or null when the number has no body.
CQuestClientItem* CDocQuest::bodyOf(int questNum) const
{
    for (const auto& item : m_items)
        if (item->questNum == questNum && item->kind == 0)
            return item.get();
    return nullptr;
}

int CDocQuest::countMarkedItems(int questNum) const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [&](const auto& item) {
        return item->questNum == questNum && item->kind == 1;
    }));
}

bool CDocQuest::findFirstItem(int questNum)
{
    // a number without a body shows nothing, never the item that happens to come last
    currentItem = bodyOf(questNum);
    return currentItem != nullptr;
}

int CDocQuest::deleteQuestionItems(int questNum)
{
    // Pointers are collected first because deleteItem erases from m_items, which would invalidate
    // the loop's iterators.
    std::vector<CQuestClientItem*> doomed;
    for (const auto& item : m_items)
        if (item->questNum == questNum)
            doomed.push_back(item.get());
    for (CQuestClientItem* item : doomed)
        deleteItem(item);
    // Returns 1 even when no item had that number.
    return 1;
}

CQuestClientItem* CDocQuest::createItem()
{
    if (insertFlash) {
        auto flash = std::make_unique<CFlashItem>(this, true);
        // When the player cannot be created, the new flash item is freed here and is never added.
        if (!flash->createPlayer())
            return nullptr;
        return addItem(std::move(flash));
    }
    auto item = std::make_unique<CQuestClientItem>(this);
    item->setObject(CQuestObject::create(insertClsid));
    return addItem(std::move(item));
}

void CDocQuest::removeItem(CQuestClientItem* item)
{
    // Views are told before deleteItem so that they can drop the item while it still exists.
    SetModifiedFlag(true);
    emit updateAllViews(kHintItemRemoved, item);
    deleteItem(item);
}

void CDocQuest::computeLastQuestNum()
{
    // The largest number among the bodies, or 0 without a body; bodies 1 and 3 with a variant of
    // question 5 give 3.
    lastQuestNum = 0;
    for (const auto& item : m_items)
        if (item->kind == 0)
            lastQuestNum = std::max(lastQuestNum, item->questNum);
}

void CDocQuest::stepItemOrder(int questNum, int delta)
{
    CQuestClientItem* body = bodyOf(questNum);
    if (!body) {
        langMessageBox(kTextNoBody, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Only the sign of delta counts: 5 adds one and -3 takes one away.
    body->variantCount += delta > 0 ? 1 : -1;
}

int CDocQuest::setItemRole(int questNum, int type)
{
    CQuestClientItem* body = bodyOf(questNum);
    if (!body) {
        langMessageBox(kTextNoBody, MB_OK | MB_ICONINFORMATION);
        return -1;
    }
    // extras works as a pair of flags: 0 neither, 1 or 2 one of them, 3 both; asking again for a
    // flag that is already set returns -1 with no change.
    if (body->extras == 3 || body->extras == type)
        return -1;
    // For example, extras 1 with type 2 becomes 3, and extras 0 with type 2 becomes 2.
    if (body->extras == 0)
        body->extras = type;
    else if ((body->extras == 1 && type == 2) || (body->extras == 2 && type == 1))
        body->extras = 3;
    return 1;
}

void CDocQuest::setItemsLeft()
{
    // Only x changes; each item keeps its y.
    for (const auto& item : m_items)
        item->position.x = marginX;
}

void CDocQuest::setQuestionItemsLeft(int questNum, int x)
{
    for (const auto& item : m_items)
        if (item->questNum == questNum)
            item->position.x = x;
    // every question in a column; the chosen one from x, so its body moves too
    variantLayout = 3;
    for (int n = 1; n <= lastQuestNum; ++n)
        layoutQuestion(n, n == questNum ? x : marginX, stepY);
    // A number outside 1..lastQuestNum is not reached by the loop, so it is laid out on its own.
    if (questNum > lastQuestNum || questNum < 1)
        layoutQuestion(questNum, x, stepY);
    // Set back to 1, the automatic mode, whatever the mode was before the call.
    variantLayout = 1;
}

// Places the body at (dx, dy) and then lines the variants, hints and texts up below it; a question
// without a body starts its variants at y0 of 0.
void CDocQuest::layoutQuestion(int questNum, int dx, int dy)
{
    int y0 = 0;
    std::vector<CQuestClientItem*> variants;
    std::vector<CQuestClientItem*> hints;
    std::vector<CQuestClientItem*> texts;
    for (const auto& p : m_items) {
        CQuestClientItem* item = p.get();
        if (item->questNum != questNum)
            continue;
        switch (item->kind) {
        case 0:
            item->position = {dx, dy};
            // With dy 10 and a body 40 high, the body sits at y 10 and the variants start at y 60.
            y0 = dy + item->size().cy + dy;
            break;
        case 1:
            variants.push_back(item);
            break;
        case 2:
            texts.push_back(item);
            break;
        case 3:
            hints.push_back(item);
            break;
        default:
            break;
        }
    }
    std::stable_sort(variants.begin(), variants.end(),
                     [](const CQuestClientItem* a, const CQuestClientItem* b) { return a->variantNumber() < b->variantNumber(); });

    // Mode 2 forces a row and mode 3 a column; in mode 1 the first two variants decide: the same y
    // gives a row, the same x gives a column, and otherwise they stay where they are.
    enum class Arrangement { None, Row, Column } arrangement = Arrangement::None;
    if (variants.size() >= 2) {
        const QuestPoint a = variants[0]->position;
        const QuestPoint b = variants[1]->position;
        if (variantLayout == 2 || (variantLayout == 1 && a.y == b.y))
            arrangement = Arrangement::Row;
        else if (variantLayout == 3 || (variantLayout == 1 && a.x == b.x))
            arrangement = Arrangement::Column;
    } else if (variantLayout == 3) {
        arrangement = Arrangement::Column;
    }

    int line = y0;
    if (arrangement == Arrangement::Row) {
        int x0 = 0;
        int bottom = 0;
        for (CQuestClientItem* v : variants) {
            // Each variant of the row starts at the right edge of the previous one plus dx, with
            // the first one at dx.
            v->position = {x0 + dx, y0};
            x0 = v->position.x + v->size().cx;
            bottom = std::min(bottom, v->position.y + v->size().cy + dy);
        }
        line = bottom;
    } else if (arrangement == Arrangement::Column) {
        // Only y changes, so each variant keeps its x; heights 20 and 30 with y0 60 and dy 10 give
        // y 60 and 90, and line becomes 130.
        for (CQuestClientItem* v : variants) {
            v->position.y = y0;
            y0 = y0 + v->size().cy + dy;
        }
        line = y0;
    }
    line += dy;
    // Hints are stacked first and texts after them, each with a gap of dy.
    for (const auto* list : {&hints, &texts}) {
        for (CQuestClientItem* item : *list) {
            item->position.y = line;
            line += item->size().cy + dy;
        }
    }
}

void CDocQuest::layoutAllQuestions()
{
    // Uses the current variantLayout and reaches only the numbers 1..lastQuestNum.
    for (int n = 1; n <= lastQuestNum; ++n)
        layoutQuestion(n, marginX, stepY);
}

void CDocQuest::layoutQuestionBack(int questNum, int gap)
{
    // A negative dy puts the body at y equal to -gap and takes gap away at each step instead of
    // adding it.
    layoutQuestion(questNum, marginX, -gap);
}

void CDocQuest::mergeItemsFrom(int questNum, int gapX, int gapY)
{
    std::vector<CQuestClientItem*> list;
    for (const auto& item : m_items)
        if (item->questNum == questNum)
            list.push_back(item.get());
    // body, variants by number, hint, text; anything else last
    auto rank = [](const CQuestClientItem* i) {
        switch (i->kind) {
        case 0: return 0;
        case 1: return 1;
        case 3: return 2;
        case 2: return 3;
        default: return 4;
        }
    };
    // Equal ranks order by variantNumber among variants; the other ties keep their list order.
    stableMergeSort(list, [&](const CQuestClientItem* a, const CQuestClientItem* b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a->kind == 1 && a->variantNumber() < b->variantNumber();
    });
    if (list.empty() || list.front()->kind != 0)
        return;  // nothing to line up under
    const CQuestClientItem* body = list.front();
    // Variants go gapY above the body's bottom edge, so a body at y 100 that is 50 high puts them
    // at y 140.
    const int line = body->position.y + body->size().cy;
    int x0 = body->position.x;
    int bottom = 0;
    bool placed = false;
    for (CQuestClientItem* item : list) {
        if (item->kind != 1)
            continue;
        // The first variant starts at the body's x and each later one starts gapX after the
        // previous one's right edge.
        item->position = {placed ? x0 + gapX : x0, line - gapY};
        x0 = item->position.x + item->size().cx;
        const int b = item->position.y + item->size().cy;
        bottom = placed ? std::min(bottom, b) : b;
        placed = true;
    }
    // Without variants the hints and texts are not moved.
    if (!placed)
        return;
    for (CQuestClientItem* item : list) {
        if (item->kind != 2 && item->kind != 3)
            continue;
        // Hints, then texts, are chained downward, each starting gapY above the previous bottom.
        item->position.y = bottom - gapY;
        bottom = item->position.y + item->size().cy;
    }
}

// ---- the ".qst" form ---------------------------------------------------------------------------

void CDocQuest::clearCounters()
{
    currentItem = nullptr;
    objectCount = 0;
    lastQuestNum = 0;
}

// Storing always returns true; loading returns false when the contents could not be parsed.
bool CDocQuest::Serialize(bool storing, std::string& contents)
{
    if (storing) {
        contents = serializeContents();
        return true;
    }
    return loadContents(contents);
}

std::string CDocQuest::serializeContents()
{
    // The reset leaves no item current after a save, and the recount makes the stored last
    // question number match the bodies.
    clearCounters();
    computeLastQuestNum();
    QuestContent content;
    content.lastQuestNum = lastQuestNum;
    content.bgColor = bgColor;
    for (const auto& item : m_items)
        content.items.push_back(item->toRecord());
    std::string bytes = writeQuestContent(content);
    emit updateAllViews(0, nullptr);
    return bytes;
}

bool CDocQuest::loadContents(const std::string& bytes)
{
    // Runs before the parse, so a parse error leaves an empty document with the counters at zero.
    DeleteContents();
    clearCounters();
    QuestContent content;
    bool ok = true;
    try {
        content = readQuestContent(bytes);
    } catch (const CArchiveError&) {
        ok = false;
    }
    if (ok) {
        lastQuestNum = content.lastQuestNum;
        bgColor = content.bgColor;
        objectCount = static_cast<int>(content.items.size());
        for (const QuestItemRecord& record : content.items) {
            std::unique_ptr<CQuestClientItem> item;
            if (record.isFlash)
                item = std::make_unique<CFlashItem>(this, false);
            else
                item = std::make_unique<CQuestClientItem>(this);
            item->fromRecord(record);
            // When the load ends, the last item read is the current one.
            currentItem = addItem(std::move(item));
            if (currentItem->isFlash)
                static_cast<CFlashItem*>(currentItem)->loadFlashItem();
        }
    }
    // Views are refreshed even after a failed load, so they show the empty document.
    emit updateAllViews(0, nullptr);
    return ok;
}

bool CDocQuest::saveQstFile(const std::filesystem::path& path)
{
    // When the write fails, the modified flag keeps its value.
    if (!compound::writeContentsFile(path, serializeContents()))
        return false;
    SetModifiedFlag(false);
    return true;
}

bool CDocQuest::openQstFile(const std::filesystem::path& path)
{
    std::string contents;
    bool ok = compound::readContentsFile(path, contents) == compound::ReadStatus::Ok;
    // When the read fails, loadContents is not called.
    ok = ok && loadContents(contents);
    // A read or parse failure both end with an empty document and text 7002 naming the path.
    if (!ok) {
        DeleteContents();
        clearCounters();
        messageBox(formatLangText(loadLangString(kTextFileNotReadable), QString::fromStdString(path.string())),
                   MB_OK | MB_ICONERROR);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

// ---- framework duties --------------------------------------------------------------------------

void CDocQuest::DeleteContents()
{
    // Removes from the back, notifying views before each removal as removeItem does; an already
    // empty document keeps its modified flag as it was.
    while (!m_items.empty()) {
        CQuestClientItem* item = m_items.back().get();
        SetModifiedFlag(true);
        emit updateAllViews(kHintItemRemoved, item);
        deleteItem(item);
    }
    currentItem = nullptr;
    // the incomplete mark stays: only a complete database load clears it
}

bool CDocQuest::OnNewDocument()
{
    DeleteContents();
    // Cleared after DeleteContents, which had set it for each item removed.
    SetModifiedFlag(false);
    emit updateAllViews(0, nullptr);
    return true;
}

bool CDocQuest::SaveModified()
{
    if (!IsModified())
        return true;
    // Cancel keeps the window open, No discards the changes, and only Yes goes on to save.
    const int answer = langMessageBox(kTextSaveChanges, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDNO)
        return true;
    WaitCursor wait;
    // the window's own form: after a log-out or with another window in front the current mode's
    // form is not this document's
    IQuestSaveForm* form = m_saveForm;
    // Without a form, or when its item check fails, nothing is saved and the window stays open.
    if (!form || !form->checkQuestionItems())
        return false;
    if (lastQuestNum != 0) {
        // Without a current item the check falls to question 1.
        const int current = currentItem ? currentItem->questNum : 1;
        // As a side effect, findFirstItem moves currentItem to the body of that question, or to
        // null; a variant of question 2 as the current item leaves the body of question 2 current.
        if (findFirstItem(current) && currentItem->variantCount > 0 && currentItem->answerKey.empty()) {
            langMessageBox(kTextNoAnswerKey, MB_OK | MB_ICONERROR);
            return false;
        }
        CRazdelRec section;
        // When the section cannot be read, this check is skipped.
        if (CInstructor::getInstance().getSectionInfo(section) == RC_OK && section.situation && lastQuestNum == 1) {
            langMessageBox(kTextSituationOneQuestion, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    // The form's save result decides whether the window may close.
    return form->saveQuestion();
}
