#pragma once

// The question document: the items of one or many questions (sharing a question number each:
// one body, its answer variants, a text item and a hint item), their layout, and their two
// stored forms: the ".qst" file (a compound file whose "Contents" holds the document) and the
// database form (a header row in file_info, one file_data row per item).

#include "bank/QuestClientItem.h"
#include "bank/archive/QuestArchive.h"
#include "data/QuestionDocumentCheck.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFlashItem;
class IQuestSaveForm;

class CDocQuest : public QObject {
    Q_OBJECT
public:
    // update hints
    static constexpr int kHintItemRemoved = 1;

    explicit CDocQuest(QObject* parent = nullptr);
    ~CDocQuest() override;

    // ---- fields ----
    bool insertFlash = false;
    int marginX = 30;
    int stepY = -30;
    ClassId insertClsid{};
    int lastQuestNum = 0;
    int objectCount = 0;
    int displayMode = 0;
    CQuestClientItem* currentItem = nullptr;
    int variantLayout = 1;
    // The background colour (0x00BBGGRR): the view's brush until a load or the colour dialog sets it.
    std::uint32_t bgColor = 0xFFFFFF;
    // The window's title (1251); printed on the first page.
    std::string title;
    // Set by a database load that did not read every stored row (or failed); a save is then
    // refused until a complete load. Deleting the contents keeps it.
    bool incomplete = false;

    // ---- items ----
    const std::vector<std::unique_ptr<CQuestClientItem>>& items() const { return m_items; }
    // Appends an item; the document owns it.
    CQuestClientItem* addItem(std::unique_ptr<CQuestClientItem> item);
    // Deletes an item without asking anything.
    void deleteItem(CQuestClientItem* item);
    // Items in question order, each question's body first, the others in their relative order.
    void orderItemsByQuestion();

    // The insert class from the settings store (nInsertFlashObject, data1..3, data40..47; the low
    // 32, 16 and 8 bits of each).
    void readInsertObjectClsid();

    int countMarkedItems(int questNum) const;
    bool findFirstItem(int questNum);
    int deleteQuestionItems(int questNum);
    // A new item of the insert class (a Flash item runs the clip chooser; null when cancelled).
    CQuestClientItem* createItem();
    void removeItem(CQuestClientItem* item);
    void computeLastQuestNum();
    void stepItemOrder(int questNum, int delta);
    int setItemRole(int questNum, int type);
    void setItemsLeft();
    void setQuestionItemsLeft(int questNum, int x);

    void layoutQuestion(int questNum, int dx, int dy);
    void layoutAllQuestions();
    void layoutQuestionBack(int questNum, int gap);
    void mergeItemsFrom(int questNum, int gapX, int gapY);

    // ---- the ".qst" form ----
    // The document to or from the "Contents" of its file: storing fills contents; loading replaces
    // the document by contents and gives false (document empty) on bad input.
    bool Serialize(bool storing, std::string& contents);
    // The "Contents" of the document (always "v3.1", the count also when 0).
    std::string serializeContents();
    // Replaces the document by the one in contents; false (document left empty) on bad input.
    bool loadContents(const std::string& contents);
    // Writes the file; false when it cannot be written (the old file stays).
    bool saveQstFile(const std::filesystem::path& path);
    // Reads the file; on failure the document stays empty, text 7002 naming the file is shown,
    // and false returned.
    bool openQstFile(const std::filesystem::path& path);

    // ---- framework duties ----
    void DeleteContents();
    bool OnNewDocument();
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    // Asks whether to save (text 325) and saves through the document's own form; true when the
    // window may close: not modified, No, or Yes and the save stored it.
    bool SaveModified();
    // The editor form that saves this document; null for none (then Yes cannot save and the
    // window stays).
    void setSaveForm(IQuestSaveForm* form) { m_saveForm = form; }
    IQuestSaveForm* saveForm() const { return m_saveForm; }

    // ---- the database form ----
    // 0; 50 without info id; 20 without connection; 2 when no image could be made; 10 on a
    // database error, and the Flash clip binding's failure.
    int saveItemToDb(CQuestClientItem& item, int infoId);
    // Reads one item image into a new item of this document; 2 when the bytes are no compound
    // file; 60 when the record cannot be read (no item then).
    int uploadOleItem(int rowId, bool flash, const std::string& bytes, int questNum, CQuestClientItem** out);
    // 0, 50 without info id, 10, or 60 when a row could not be read (the others still load).
    int loadItemsFromDb(int infoId, int questFilter, int questNum, std::vector<CQuestClientItem*>* list);
    // The rows read into items: 0, or 60 when a row could not be read (the others still load).
    int addItemRows(const std::vector<CQuestItemRow>& rows, int questNum, std::vector<CQuestClientItem*>* list);
    // 0, 3 header not saved, 2 an item not saved or the document incomplete (the stored one stays),
    // kStoredElsewhere when the node's stored document is no longer the one this document read or
    // last stored (another workstation or window saved it meanwhile; nothing is stored). overStored:
    // the user chose to replace the document found then (foundInfoId); when the node was stored
    // again since, that is kStoredElsewhere too.
    int saveToDb(int razdelId, bool overStored = false);

    // A save in three steps, so that its store may run aside behind a progress window: prepareSave
    // takes what the save writes on the windows' thread; storePrepared writes it, touching no item
    // or window; endSave ends it here with storePrepared's answer (saveToDb runs the three).
    struct SaveItem {
        QuestItemRecord record;
        std::string clipName;
        std::filesystem::path movie;  // the clip's file, for a clip chosen in this document
    };
    struct SavePlan {
        CQuestHeader header;
        std::vector<SaveItem> items;
        int storedInfoId = -1;
        int foundInfoId = -1;
        bool clipWarning = false;
        bool noStorage = false;  // an item's image could not be made
    };
    // Told the items stored so far; false stops the save (80, nothing stored).
    using SaveProgress = std::function<bool(std::size_t stored)>;
    // false when the document may not be saved (incomplete: text 7003 was shown).
    bool prepareSave(SavePlan& plan);
    // saveToDb's answers, and 80 when progress stopped it; inside the caller's transaction, if any.
    static int storePrepared(SavePlan& plan, int razdelId, bool overStored, const SaveProgress& progress = {});
    void endSave(const SavePlan& plan, int result);

    int loadFromDb(int razdelId, int questFilter, std::vector<CQuestClientItem*>* list);

    // A node's stored rows before they become items. fetchStored touches no document or window, so
    // a worker thread may run it (a node without a header gets an empty one, as loadFromDb does);
    // takeStored makes the items on the windows' thread: the two are loadFromDb.
    struct Stored {
        int found = 0;  // selectFileInfo's answer
        CQuestHeader header;
        int rowsRead = 0;  // loadFileData's
        std::vector<CQuestItemRow> rows;
    };
    static void fetchStored(int razdelId, int questFilter, Stored& stored);
    int takeStored(Stored& stored, int questFilter, std::vector<CQuestClientItem*>* list);

    // The save's answer when the node was stored elsewhere since this document read it.
    static constexpr int kStoredElsewhere = 4;
    // The id of the node's stored header as this document read or last stored it; -1 while it
    // holds nothing read from the database (its save then checks nothing).
    int storedInfoId = -1;
    // The id of the node's stored header that the last refused save found: the one the user is
    // asked about, and all that a save over it may replace.
    int foundInfoId = -1;

    // Emits updateAllViews.
    void updateAllViewsNow(int hint = 0, CQuestClientItem* item = nullptr) { emit updateAllViews(hint, item); }

signals:
    void updateAllViews(int hint, CQuestClientItem* item);

private:
    CQuestClientItem* bodyOf(int questNum) const;
    void clearCounters();

    std::vector<std::unique_ptr<CQuestClientItem>> m_items;
    bool m_modified = false;
    bool m_clipWarning = false;  // a clip could not be bound or stored during a save
    IQuestSaveForm* m_saveForm = nullptr;
};
