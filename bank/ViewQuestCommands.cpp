// The question view's commands and the operations the question windows call.

#include "bank/ViewQuest.h"

#include "bank/DocQuest.h"
#include "bank/FlashItem.h"
#include "bank/QuestForms.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "data/Section.h"
#include "platform/core/CompoundFile.h"
#include "platform/core/Cp1251.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/ColorDialog.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "shell/AnsweringWork.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"

#include <QApplication>
#include <QCursor>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace {

// Carries out the view's menu commands and the operations the question windows call on the shown
// document: reading a node's questions from the database or from its question file, inserting,
// renumbering, selecting, scrolling to and opening items, and saving. onCommand runs a command
// only when commandEnabled allows it, and a document not read whole allows only saving item files
// and zooming. Most steps change the document's current item and then call updateAllViewsNow so
// every view redraws. lastShownItem is cleared whenever the item it names may be deleted or the
// zoom changes.
constexpr int kTextFileNotWritten = 7004;
constexpr int kTextReadingQuestions = 2744;
constexpr int kTextObjectServerFailed = 2947;


// A question's body is its item of kind 0. The first such item in document order is returned, or
// null when the question has none.
CQuestClientItem* bodyOf(const CDocQuest& doc, int questNum)
{
    for (const auto& item : doc.items())
        if (item->questNum == questNum && item->kind == 0)
            return item.get();
    return nullptr;
}

// Replaces the file's contents with bytes. Returns false when the file cannot be opened or when
// the write or the close fails, so a partial write counts as a failure.
bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The stored file name (1251) as a path of this system: "\" read as "/", relative names in the
// program folder. When that file is missing, each part is matched without regard to case.
std::filesystem::path questionFilePath(const std::string& stored)
{
    std::string name = cp1251ToUtf8(stored);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    std::filesystem::path path(name);
    if (path.is_relative())
        path = std::filesystem::path(getExeFolder()) / path;
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return path;
    // The walk starts at the root. Each part that exists, and each "." or "..", is appended
    // unchanged; any other part is replaced by the first directory entry equal to it ignoring
    // case, so "Quest/A.QST" can resolve to "quest/a.qst". A part with no match returns the
    // unmatched path, which the caller's regular-file check then reports as missing.
    std::filesystem::path found = path.root_path();
    for (const auto& part : path.relative_path()) {
        const std::filesystem::path exact = found / part;
        if (part == "." || part == ".." || std::filesystem::exists(exact, ec)) {
            found = exact;
            continue;
        }
        const QString want = QString::fromStdString(part.string());
        bool matched = false;
        // An error opening or stepping through the directory ends the scan, which then counts as
        // no match.
        for (std::filesystem::directory_iterator it(found, ec), end; !ec && it != end; it.increment(ec)) {
            const QString have = QString::fromStdString(it->path().filename().string());
            if (have.compare(want, Qt::CaseInsensitive) == 0) {
                found /= it->path().filename();
                matched = true;
                break;
            }
        }
        if (!matched)
            return path;
    }
    return found;
}

}  // namespace

// ---- commands -----------------------------------------------------------------------------------

std::function<bool(CViewQuest&, CQuestClientItem&)>& CViewQuest::propertiesHook()
{
    static std::function<bool(CViewQuest&, CQuestClientItem&)> hook;
    return hook;
}

bool CViewQuest::commandEnabled(int id) const
{
    // a document not read whole is shown, never changed
    const bool whole = !(m_doc && m_doc->incomplete);
    // Saving item files and zooming change nothing stored, so they stay enabled even without a
    // document or with one not read whole.
    switch (id) {
    case kSaveItemFiles:
    case kZoomIn:
    case kZoomOut: return true;
    default: break;
    }
    if (!whole)
        return false;
    switch (id) {
    case kItemProperties: return static_cast<bool>(propertiesHook());
    case kDeleteItem:
    case kAddVariant:
    case kAddHint:
    case kAddText:
    case kEditItem:
    case kReplaceBody: return true;
    default: return false;
    }
}

// The add and replace commands go to the editor form and do nothing without one. Edit and
// properties need a current item. A Flash item is edited by choosing its clip file; any other item
// has its object opened.
bool CViewQuest::onCommand(int id)
{
    if (!commandEnabled(id))
        return false;
    IQuestEditorForm* form = editorForm();
    CQuestClientItem* current = m_doc ? m_doc->currentItem : nullptr;
    switch (id) {
    case kDeleteItem: deleteCurrentItem(); break;
    case kAddVariant:
        if (form)
            form->runFormCommand(IQuestEditorForm::kAddVariant);
        break;
    case kAddHint:
        if (form)
            form->runFormCommand(IQuestEditorForm::kAddHint);
        break;
    case kAddText:
        if (form)
            form->runFormCommand(IQuestEditorForm::kAddText);
        break;
    case kReplaceBody:
        if (form)
            form->replaceQuestionBody();
        break;
    case kEditItem:
        if (current) {
            if (current->isFlash)
                static_cast<CFlashItem*>(current)->chooseSwfFile();
            else
                openItem(*current);
        }
        break;
    case kSaveItemFiles: saveCurrentItemToFiles(); break;
    case kItemProperties:
        if (current)
            propertiesHook()(*this, *current);
        break;
    // kZoomIn steps zoom down by 0.1 only while it is above 0.5, and kZoomOut steps it up only
    // while it is below 1.8, so zoom stays roughly between 0.4 and 1.9.
    case kZoomIn:
        if (zoom > 0.5)
            zoomBy(-0.1);
        break;
    case kZoomOut:
        if (zoom < 1.8)
            zoomBy(0.1);
        break;
    default: return false;
    }
    return true;
}

void CViewQuest::zoomBy(double step)
{
    // Clearing lastShownItem makes the next resetItemsOnQuestionChange hide the players again. The
    // scroll range is recomputed for the new scale before every view redraws.
    zoom += step;
    lastShownItem = nullptr;
    updateScrollRange();
    if (m_doc)
        m_doc->updateAllViewsNow();
}

void CViewQuest::deleteCurrentItem()
{
    if (!m_doc || !m_doc->currentItem)
        return;
    CQuestClientItem* item = m_doc->currentItem;
    IQuestEditorForm* form = editorForm();
    const int q = item->questNum;
    CQuestClientItem* body = bodyOf(*m_doc, q);
    // Deleting a body is left to the editor form. A variant, a text or a hint is deleted here, and
    // its body's bookkeeping is updated to match.
    switch (item->kind) {
    case 0:
        if (form)
            form->runFormCommand(IQuestEditorForm::kDeleteQuestion);
        break;
    case 1: {
        // The number is read before the deletion so later variants can close the gap. For example,
        // deleting variant 2 of four turns 3 and 4 into 2 and 3, and keyWithoutVariant drops 2
        // from the body's answer key.
        const int n = item->variantNumber();
        if (body)
            --body->variantCount;
        for (const auto& other : m_doc->items())
            if (other->questNum == q && other->kind == 1 && other->variantNumber() > n)
                other->setVariantNumber(other->variantNumber() - 1);
        if (lastShownItem == item)
            lastShownItem = nullptr;
        m_doc->deleteItem(item);
        // currentItem is cleared right after deleteItem so it does not name the deleted item
        // during the relayout. The body then becomes current.
        m_doc->currentItem = nullptr;
        m_doc->layoutAllQuestions();
        if (body) {
            m_doc->currentItem = body;
            body->answerKey = keyWithoutVariant(body->answerKey, n);
        }
        m_doc->SetModifiedFlag(true);
        if (form)
            form->showCurrentQuestion();
        break;
    }
    case 2:
    case 3: {
        // the text flag is 1, the hint flag 2
        const int flag = item->kind == 2 ? 1 : 2;
        // Clearing the body's extras bit records that the question no longer has that text or
        // hint.
        if (body)
            body->extras &= ~flag;
        if (lastShownItem == item)
            lastShownItem = nullptr;
        m_doc->deleteItem(item);
        m_doc->currentItem = nullptr;
        m_doc->SetModifiedFlag(true);
        if (form)
            form->showCurrentQuestion();
        break;
    }
    default: break;
    }
    m_doc->updateAllViewsNow();
    m_doc->SetModifiedFlag(true);
}

void CViewQuest::saveCurrentItemToFiles()
{
    // Writes three files into the working directory: the item image, the object envelope (left
    // empty for a Flash item) and the compound image. Writing stops at the first file that fails,
    // after a message naming that file.
    if (!m_doc || !m_doc->currentItem)
        return;
    const QuestItemRecord record = m_doc->currentItem->toRecord();
    std::string image;
    std::string itemRecord;
    std::string envelope;
    try {
        itemRecord = writeItemImage(record);
        if (!record.isFlash)
            envelope = writeObjectEnvelope(record.object);
    } catch (const CArchiveError&) {
        itemRecord.clear();
    }
    compound::writeContents(itemRecord, image);
    const std::pair<const char*, const std::string*> files[] = {
        {"saveOleItem1.dat", &itemRecord}, {"saveOleItem2.dat", &envelope}, {"saveOleItem3.dat", &image}};
    for (const auto& [name, bytes] : files) {
        if (!writeFile(std::filesystem::current_path() / name, *bytes)) {
            messageBox(formatLangText(loadLangString(kTextFileNotWritten), QString::fromLatin1(name)),
                       MB_OK | MB_ICONERROR);
            return;
        }
    }
}

// ---- operations -----------------------------------------------------------------------------------

bool CViewQuest::loadQuestion(int razdelId, int questFilter, Read read)
{
    // Empties the document before reading. With InPlace, a failed read checks the connection at
    // once. With Aside, runAnswering does the fetch while the windows keep answering, and the
    // lambda's code tells it what failed. When takeStored does not return RC_OK, the node's
    // question file is read instead.
    if (!m_doc)
        return false;
    WaitCursor wait;
    m_doc->OnNewDocument();
    m_doc->currentItem = nullptr;
    lastShownItem = nullptr;
    // read aside, the windows answering meanwhile (a large node or a slow server takes seconds)
    CDocQuest::Stored stored;
    // what the link failed to read: a lost server is asked about once the read has ended
    const auto notRead = [&stored] {
        // found is checked before rowsRead, so a failure to find the node is reported ahead of a
        // failure to read its rows.
        return rowsNotRead(stored.found) ? stored.found : rowsNotRead(stored.rowsRead) ? stored.rowsRead : int(RC_OK);
    };
    if (read == Read::InPlace) {
        CDocQuest::fetchStored(razdelId, questFilter, stored);
        if (notRead() != RC_OK)
            checkDbConnection(false);
    } else {
        answering::runAnswering(
            [&](const answering::Done&) {
                CDocQuest::fetchStored(razdelId, questFilter, stored);
                return notRead();
            },
            [](std::size_t) { return loadLangString(kTextReadingQuestions); });
    }
    bool ok = m_doc->takeStored(stored, questFilter, nullptr) == RC_OK;
    if (!ok)
        ok = loadQuestionFile(razdelId) == RC_OK;
    m_doc->updateAllViewsNow();
    return ok;
}

int CViewQuest::loadQuestionFile(int razdelId)
{
    CRazdelRec section;
    const int rc = loadSectionById(razdelId, section);
    // A connection or database error from the look-up triggers the reconnect check, and the error
    // is still returned unchanged.
    if (rc == RC_NO_CONNECTION || rc == RC_DB_ERROR)
        checkDbConnection(false);
    if (rc != RC_OK)
        return rc;
    // A section without a file name, a path that is not a regular file, and a file that
    // openQstFile rejects all give RC_FILE_NOT_FOUND.
    if (section.file.empty() || !m_doc)
        return RC_FILE_NOT_FOUND;
    const std::filesystem::path path = questionFilePath(section.file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return RC_FILE_NOT_FOUND;
    if (!m_doc->openQstFile(path))
        return RC_FILE_NOT_FOUND;
    m_doc->title = section.file;
    m_doc->updateAllViewsNow();
    return RC_OK;
}

int CViewQuest::saveQuestionToDb(const std::string& text, int razdelId)
{
    (void)text;  // no item is ever active in place, so there is nothing to close first
    if (!m_doc)
        return RC_NOT_LOADED;
    // The current item is put back after saveToDb, so the selection survives the save.
    CQuestClientItem* current = m_doc->currentItem;
    const int rc = m_doc->saveToDb(razdelId);
    m_doc->currentItem = current;
    return rc;
}

void CViewQuest::checkInsertClass()
{
    // Nothing is asked when a Flash item is to be inserted or the insert class has a program id.
    // Without an editor form, or when its class dialog is not confirmed, the fallback class is
    // set.
    if (!m_doc || m_doc->insertFlash || !programIdOf(m_doc->insertClsid).empty())
        return;
    IQuestEditorForm* form = editorForm();
    if (!form || form->runInsertClassDialog() != IDOK)
        m_doc->insertClsid = fallbackInsertClass();
}

int CViewQuest::insertItemForQuestion(int questNum)
{
    // Returns 0 with the new item current. Returns -1 when there is no document, no item is
    // created, or the item's object cannot be made; in the last case a message names the server
    // and the item is deleted.
    if (!m_doc)
        return -1;
    WaitCursor wait;
    checkInsertClass();
    CQuestClientItem* item = m_doc->createItem();
    if (!item)
        return -1;
    // y starts at stepY and moves to one step below the lowest bottom among the question's other
    // items. For example, with stepY -20 and bottoms -100 and -300, y goes to -120 and then to
    // -320, in either order of the items.
    int y = m_doc->stepY;
    for (const auto& other : m_doc->items()) {
        if (other.get() == item || other->questNum != questNum)
            continue;
        const int bottom = other->position.y + other->size().cy;
        if (bottom < y)
            y = bottom + m_doc->stepY;
    }
    item->position = {m_doc->marginX, y};
    item->questNum = questNum;
    // no role yet: the layout below would take a kind 0 for the question's body and lay it there
    item->kind = CQuestClientItem::kNoRole;
    if (!item->isFlash) {
        if (!item->object()) {
            const QString server = QString::fromStdString(programIdOf(m_doc->insertClsid));
            messageBox(formatLangText(loadLangString(kTextObjectServerFailed), server), MB_OK | MB_ICONERROR);
            m_doc->deleteItem(item);
            return -1;
        }
        item->refreshExtent();
    }
    // The count rises only for an item that was kept, Flash items included.
    ++m_doc->objectCount;
    m_doc->currentItem = item;
    m_doc->layoutAllQuestions();
    return 0;
}

void CViewQuest::insertItemAtTop()
{
    if (!m_doc)
        return;
    WaitCursor wait;
    checkInsertClass();
    CQuestClientItem* item = m_doc->createItem();
    if (!item)
        return;
    // The item gets the margin and the first step but no question number or kind, and there is no
    // relayout. An item without an object is not opened.
    item->position = {m_doc->marginX, m_doc->stepY};
    m_doc->currentItem = item;
    if (item->object()) {
        item->refreshExtent();
        // shown: its editor opens, so the new body gets its content
        openItem(*item);
    }
    m_doc->updateAllViewsNow();
}

// Makes room for a question at n: with n = 4, questions 3, 4 and 5 become 3, 5 and 6.
void CViewQuest::renumberFrom(int n)
{
    if (m_doc)
        for (const auto& item : m_doc->items())
            if (item->questNum >= n)
                ++item->questNum;
}

// Closes the gap after question n: with n = 4, questions 3, 5 and 6 become 3, 4 and 5. Items still
// numbered n keep their number.
void CViewQuest::renumberAfter(int n)
{
    if (m_doc)
        for (const auto& item : m_doc->items())
            if (item->questNum > n)
                --item->questNum;
}

void CViewQuest::setSelection(CQuestClientItem* item, bool keepActive)
{
    (void)keepActive;  // nothing is active in place
    // Selecting the item that is already current does nothing. Otherwise this view repaints and
    // every view is updated.
    if (!m_doc || item == m_doc->currentItem)
        return;
    m_doc->currentItem = item;
    viewport()->update();
    m_doc->updateAllViewsNow();
}

void CViewQuest::scrollToItem(const CQuestClientItem& item)
{
    // room above as on the left: the item's coloured frame and its label lie above its top, and a
    // top at the very origin cut them off
    const int above = std::max(m_doc ? std::abs(m_doc->stepY) : 0, kRoomAboveItem);
    // The item's top-left, shifted left by the margin and up by the room above, becomes the
    // viewport's top-left. y is negated because question y grows upward while the bar grows
    // downward. For example, an item at y -500 with stepY -20 aims at -470, and the bar goes to
    // 470 times scaleY.
    const QuestPoint to{item.position.x - (m_doc ? m_doc->marginX : 0), item.position.y + above};
    horizontalScrollBar()->setValue(static_cast<int>(to.x * scaleX()));
    verticalScrollBar()->setValue(static_cast<int>(-to.y * scaleY()));
    viewport()->repaint();
}

void CViewQuest::ensureItemVisible(const CQuestClientItem& item)
{
    const int above = static_cast<int>(std::max(m_doc ? std::abs(m_doc->stepY) : 0, kRoomAboveItem) * scaleY());
    // The rectangle grows by the room above at the top and by half of it at the bottom. For
    // example, with a viewport 400 high and a grown rectangle from 350 to 450, the bar moves down
    // by 450 - 400 + 1 = 51.
    const QRect shown = deviceRect(item.itemRect()).adjusted(0, -above, 0, above / 2);
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    if (shown.top() >= 0 && shown.bottom() < height)
        return;
    if (shown.top() < 0 || shown.height() > height)
        bar->setValue(bar->value() + shown.top());
    else
        bar->setValue(bar->value() + shown.bottom() - height + 1);
    viewport()->repaint();
}

bool CViewQuest::openItem(CQuestClientItem& item)
{
    // m_openItem names the item only while openObject runs, with a repaint before and after. The
    // result tells whether openObject reported the item changed.
    m_openItem = &item;
    viewport()->update();
    const bool changed = item.openObject(this);
    m_openItem = nullptr;
    viewport()->update();
    return changed;
}

void CViewQuest::doItemVerb(CQuestClientItem* item)
{
    // Without an argument the current item is opened. With no item at all nothing happens.
    if (!item && m_doc)
        item = m_doc->currentItem;
    if (!item)
        return;
    WaitCursor wait;
    // the open verb (Ctrl held) and the primary verb both open our objects
    openItem(*item);
}

void CViewQuest::resetItemsOnQuestionChange()
{
    if (!m_doc)
        return;
    // Players are hidden once per change of the current item, and the current item is then
    // recorded. A null current item never matches, so the players are hidden on every call until
    // an item is current.
    if (lastShownItem && lastShownItem == m_doc->currentItem)
        return;
    for (const auto& item : m_doc->items())
        item->hidePlayer();
    lastShownItem = m_doc->currentItem;
}

void CViewQuest::chooseBackground()
{
    if (!m_doc)
        return;
    CColorDialog dialog(backgroundColor(), this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QColor c = dialog.currentColor();
    // Packed as 0x00BBGGRR with red in the low byte; for example, pure blue (0, 0, 255) is stored
    // as 0xFF0000.
    m_doc->bgColor = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
                     (static_cast<std::uint32_t>(c.blue()) << 16);
    m_doc->updateAllViewsNow();
    m_doc->SetModifiedFlag(true);
}
