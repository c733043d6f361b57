// The database form of question documents: a header row per question node (file_info) and one
// row per item (file_data) holding the item image, a compound file whose "Contents" is the item
// record alone. A save replaces the node's document in one transaction, so a failure keeps the
// stored one.

#include "bank/ComboEditer.h"
#include "bank/DocQuest.h"
#include "bank/FlashItem.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/FlashClip.h"
#include "data/Instructor.h"
#include "data/QuestionDocumentCheck.h"
#include "data/ResultCode.h"
#include "platform/core/CompoundFile.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"

#include <mysql++.h>

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kTextClipNotStored = 324;
constexpr int kTextIncomplete = 7003;
constexpr int kTextItemUnreadable = 2854;
constexpr std::uint32_t kDefaultDbColor = 0xC0C0C0;

void logUploadError(int rowId)
{
    logErrorText("CDocQuest::uploadOleItem ole_id " + std::to_string(rowId));
}

}  // namespace

int CDocQuest::saveItemToDb(CQuestClientItem& item, int infoId)
{
    if (infoId == 0)
        return RC_BAD_ARG;
    std::string image;
    try {
        if (!compound::writeContents(writeItemImage(item.toRecord()), image)) {
            messageBox(QStringLiteral("Failure creating storage on LockBytes"));
            return RC_2;
        }
    } catch (const CArchiveError&) {
        return RC_2;
    }
    int rowId = 0;
    const int rc = insertFileData(image, infoId, item.isFlash, item.questNum, rowId);
    if (rc != RC_OK)
        return rc;
    if (!item.isFlash)
        return RC_OK;

    auto& flash = static_cast<CFlashItem&>(item);
    const int bound = setFlashClipOleId(flash.clipName, rowId);
    if (bound == RC_NOT_FOUND) {
        // a clip chosen in this document: store it from the file the item shows
        QString movie = flash.getMovieName();
        if (movie.isEmpty())
            movie = flash.moviePath;
        const int imported = importFlashClip(std::filesystem::path(movie.toStdString()), rowId, flash.clipName);
        if (imported == RC_DB_ERROR)
            return RC_DB_ERROR;
        if (imported != RC_OK)
            m_clipWarning = true;
    } else if (bound == RC_DB_ERROR) {
        return RC_DB_ERROR;
    } else if (bound != RC_OK) {
        m_clipWarning = true;  // no clip name: the item is kept without its clip
    }
    return RC_OK;
}

int CDocQuest::uploadOleItem(int rowId, bool flash, const std::string& bytes, int questNum, CQuestClientItem** out)
{
    if (out)
        *out = nullptr;
    std::string contents;
    const compound::ReadStatus status = compound::readContents(bytes, contents);
    if (status == compound::ReadStatus::NotCompound) {
        logUploadError(rowId);
        langMessageBox(kTextItemUnreadable, MB_OK | MB_ICONERROR);
        return RC_2;
    }
    if (status != compound::ReadStatus::Ok) {
        logUploadError(rowId);
        return RC_NOT_LOADED;
    }
    QuestItemRecord record;
    try {
        record = readItemImage(contents);
    } catch (const CArchiveError&) {
        logUploadError(rowId);
        return RC_NOT_LOADED;
    }
    if (record.isFlash != flash) {
        logUploadError(rowId);
        return RC_NOT_LOADED;
    }
    std::unique_ptr<CQuestClientItem> item;
    if (flash)
        item = std::make_unique<CFlashItem>(this, false);
    else
        item = std::make_unique<CQuestClientItem>(this);
    item->fromRecord(record, questNum);
    CQuestClientItem* added = addItem(std::move(item));
    if (flash)
        static_cast<CFlashItem*>(added)->loadFlashItem();
    if (out)
        *out = added;
    return RC_OK;
}

int CDocQuest::loadItemsFromDb(int infoId, int questFilter, int questNum, std::vector<CQuestClientItem*>* list)
{
    if (infoId == 0)
        return RC_BAD_ARG;
    // all rows first: a Flash row's clip is read on the same connection while the items load
    std::vector<CQuestItemRow> rows;
    const int rc = loadFileData(infoId, questFilter, rows);
    if (rc != RC_OK)
        return rc;
    return addItemRows(rows, questNum, list);
}

int CDocQuest::addItemRows(const std::vector<CQuestItemRow>& rows, int questNum, std::vector<CQuestClientItem*>* list)
{
    int result = RC_OK;
    for (const CQuestItemRow& row : rows) {
        CQuestClientItem* item = nullptr;
        const int up = uploadOleItem(row.id, row.isFlash, row.data, questNum, &item);
        if (up != RC_OK) {
            if (result == RC_OK)
                result = up;
            continue;
        }
        if (CInstructor::getInstance().loggedIn && item->kind == 0) {
            if (auto* form = dynamic_cast<CComboEditer*>(paneRegistry().getPane(paneRegistry().formPanes)))
                form->addComboString(QString::asprintf("%03d", item->questNum));
        }
        if (list)
            list->push_back(item);
    }
    return result;
}

int CDocQuest::saveToDb(int razdelId, bool overStored)
{
    if (incomplete) {
        langMessageBox(kTextIncomplete, MB_OK | MB_ICONERROR);
        return RC_2;
    }
    clearCounters();
    computeLastQuestNum();
    CQuestHeader header;
    header.version = kCurrentFormatVersion;
    header.lastQuestNum = lastQuestNum;
    header.bgColor = bgColor;
    header.objectCount = static_cast<std::uint16_t>(std::min<std::size_t>(m_items.size(), 0xFFFF));
    m_clipWarning = false;
    try {
        CDbTransaction transaction;
        // decided on the header as it is now, locked until the commit: a save of another
        // workstation in between replaces nothing unasked
        if (storedInfoId >= 0) {
            const int now = lockFileInfoId(razdelId);
            if (now != (overStored ? foundInfoId : storedInfoId)) {
                foundInfoId = now;
                return kStoredElsewhere;
            }
        }
        if (saveFileInfo(header, razdelId) != RC_OK)
            return RC_3;
        for (const auto& item : m_items)
            if (saveItemToDb(*item, header.infoId) != RC_OK)
                return RC_2;
        transaction.commit();
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        return RC_2;
    }
    storedInfoId = header.infoId;
    if (m_clipWarning)
        langMessageBox(kTextClipNotStored, MB_OK | MB_ICONWARNING);
    m_clipWarning = false;
    SetModifiedFlag(false);
    return RC_OK;
}

int CDocQuest::loadFromDb(int razdelId, int questFilter, std::vector<CQuestClientItem*>* list)
{
    Stored stored;
    fetchStored(razdelId, questFilter, stored);
    return takeStored(stored, questFilter, list);
}

void CDocQuest::fetchStored(int razdelId, int questFilter, Stored& stored)
{
    stored = Stored();
    stored.found = selectFileInfo(stored.header, razdelId);
    if (stored.found == RC_NOT_FOUND) {
        // the node's empty header, unless a save elsewhere has stored the node since the read:
        // then that is read, never replaced
        CQuestHeader empty;
        empty.version = kCurrentFormatVersion;
        empty.bgColor = kDefaultDbColor;
        if (addFileInfo(empty, razdelId) == RC_1)
            stored.found = selectFileInfo(stored.header, razdelId);
        else
            stored.header = empty;  // no id when the insert failed: nothing is read, nothing saved
    }
    if (stored.found != RC_OK && stored.found != RC_NOT_FOUND)
        return;
    stored.rowsRead = stored.header.infoId == 0 ? RC_BAD_ARG : loadFileData(stored.header.infoId, questFilter, stored.rows);
}

int CDocQuest::takeStored(Stored& stored, int questFilter, std::vector<CQuestClientItem*>* list)
{
    clearCounters();
    // Until every stored row was read, a save could only replace the stored questions by fewer:
    // the document stays incomplete, whatever is loaded into it later (a ".qst" fallback too).
    incomplete = true;
    storedInfoId = -1;
    if (stored.found != RC_OK && stored.found != RC_NOT_FOUND)
        return stored.found;
    // what a save of this document may replace without asking
    storedInfoId = stored.header.infoId;
    lastQuestNum = stored.header.lastQuestNum;
    bgColor = stored.header.bgColor;
    objectCount = stored.header.objectCount;
    const int rc = stored.rowsRead != RC_OK ? stored.rowsRead : addItemRows(stored.rows, 0, list);
    // the images are items now
    std::vector<CQuestItemRow>().swap(stored.rows);
    // a filtered load reads one question: it is no document to save either
    incomplete = rc != RC_OK || questFilter >= 1;
    emit updateAllViews(0, nullptr);
    return rc;
}
