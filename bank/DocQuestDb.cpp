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

namespace {

// One prepared item stored under the header infoId: its image, and a clip's binding (a clip chosen
// in this document is stored from its file). Touches no item or window.
int storeSaveItem(const CDocQuest::SaveItem& item, int infoId, CDocQuest::SavePlan& plan)
{
    if (infoId == 0)
        return RC_BAD_ARG;
    std::string image;
    try {
        if (!compound::writeContents(writeItemImage(item.record), image)) {
            plan.noStorage = true;
            return RC_2;
        }
    } catch (const CArchiveError&) {
        return RC_2;
    }
    int rowId = 0;
    const int rc = insertFileData(image, infoId, item.record.isFlash, item.record.questNum, rowId);
    if (rc != RC_OK)
        return rc;
    if (!item.record.isFlash)
        return RC_OK;
    const int bound = setFlashClipOleId(item.clipName, rowId);
    if (bound == RC_NOT_FOUND) {
        const int imported = importFlashClip(item.movie, rowId, item.clipName);
        if (imported == RC_DB_ERROR)
            return RC_DB_ERROR;
        if (imported != RC_OK)
            plan.clipWarning = true;
    } else if (bound == RC_DB_ERROR) {
        return RC_DB_ERROR;
    } else if (bound != RC_OK) {
        plan.clipWarning = true;  // no clip name: the item is kept without its clip
    }
    return RC_OK;
}

CDocQuest::SaveItem saveItemOf(const CQuestClientItem& item)
{
    CDocQuest::SaveItem out;
    out.record = item.toRecord();
    if (item.isFlash) {
        const auto& flash = static_cast<const CFlashItem&>(item);
        out.clipName = flash.clipName;
        QString movie = flash.getMovieName();
        if (movie.isEmpty())
            movie = flash.moviePath;
        out.movie = std::filesystem::path(movie.toStdString());
    }
    return out;
}

void tellSaveWarnings(const CDocQuest::SavePlan& plan)
{
    if (plan.noStorage)
        messageBox(QStringLiteral("Failure creating storage on LockBytes"));
}

}  // namespace

int CDocQuest::saveItemToDb(CQuestClientItem& item, int infoId)
{
    SavePlan plan;
    const int rc = storeSaveItem(saveItemOf(item), infoId, plan);
    tellSaveWarnings(plan);
    m_clipWarning = m_clipWarning || plan.clipWarning;
    return rc;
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
    SavePlan plan;
    if (!prepareSave(plan))
        return RC_2;
    const int rc = storePrepared(plan, razdelId, overStored);
    endSave(plan, rc);
    return rc;
}

bool CDocQuest::prepareSave(SavePlan& plan)
{
    if (incomplete) {
        langMessageBox(kTextIncomplete, MB_OK | MB_ICONERROR);
        return false;
    }
    clearCounters();
    computeLastQuestNum();
    plan = SavePlan();
    plan.header.version = kCurrentFormatVersion;
    plan.header.lastQuestNum = lastQuestNum;
    plan.header.bgColor = bgColor;
    plan.header.objectCount = static_cast<std::uint16_t>(std::min<std::size_t>(m_items.size(), 0xFFFF));
    plan.items.reserve(m_items.size());
    for (const auto& item : m_items)
        plan.items.push_back(saveItemOf(*item));
    plan.storedInfoId = storedInfoId;
    plan.foundInfoId = foundInfoId;
    return true;
}

int CDocQuest::storePrepared(SavePlan& plan, int razdelId, bool overStored, const SaveProgress& progress)
{
    plan.clipWarning = false;
    plan.noStorage = false;
    try {
        CDbTransaction transaction;
        // decided on the header as it is now, locked until the commit: a save of another
        // workstation in between replaces nothing unasked
        if (plan.storedInfoId >= 0) {
            const int now = lockFileInfoId(razdelId);
            if (now != (overStored ? plan.foundInfoId : plan.storedInfoId)) {
                plan.foundInfoId = now;
                return kStoredElsewhere;
            }
        }
        if (saveFileInfo(plan.header, razdelId) != RC_OK)
            return RC_3;
        std::size_t stored = 0;
        for (const SaveItem& item : plan.items) {
            // stopped before the commit: the transaction leaves the stored node as it was
            if (progress && !progress(stored))
                return RC_CANCELLED;
            if (storeSaveItem(item, plan.header.infoId, plan) != RC_OK)
                return RC_2;
            ++stored;
        }
        if (progress && !progress(stored))
            return RC_CANCELLED;
        transaction.commit();
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        return RC_2;
    }
    plan.storedInfoId = plan.header.infoId;
    return RC_OK;
}

void CDocQuest::endSave(const SavePlan& plan, int result)
{
    tellSaveWarnings(plan);
    foundInfoId = plan.foundInfoId;
    if (result != RC_OK)
        return;
    storedInfoId = plan.storedInfoId;
    if (plan.clipWarning)
        langMessageBox(kTextClipNotStored, MB_OK | MB_ICONWARNING);
    m_clipWarning = false;
    SetModifiedFlag(false);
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
    // rows that stop short of the header's last question are a part, however they were read
    int lastRead = 0;
    for (const CQuestItemRow& row : stored.rows)
        lastRead = std::max(lastRead, row.parentId);
    const bool stopsShort = questFilter < 1 && lastRead < stored.header.lastQuestNum;
    // the images are items now
    std::vector<CQuestItemRow>().swap(stored.rows);
    // a filtered load reads one question: it is no document to save either
    incomplete = rc != RC_OK || questFilter >= 1 || stopsShort;
    emit updateAllViews(0, nullptr);
    return rc;
}
