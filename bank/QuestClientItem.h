#pragma once

// An item of a question document: the body, an answer variant, the text item or the hint item of
// a question, with its roles, its place and size in question coordinates (1/100 inch at zoom 1,
// y upward, so sizes have a negative cy) and the object it shows. Items are never active in
// place: opening one runs a modal editor or viewer, and when it closes the extent is refreshed
// and the question laid out again.

#include "bank/QuestObject.h"
#include "bank/archive/QuestArchive.h"

#include <QRect>
#include <QString>

#include <memory>
#include <string>

class CDocQuest;
class QPainter;
class QWidget;

struct QuestSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const QuestSize& o) const { return cx == o.cx && cy == o.cy; }
};

struct QuestPoint {
    int x = 0;
    int y = 0;
};

// (left, top, right, bottom) in question coordinates: top is the larger y.
struct QuestRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CQuestClientItem {
public:
    // A new item of doc with every default; doc may be null (reading, tests).
    explicit CQuestClientItem(CDocQuest* doc = nullptr);
    virtual ~CQuestClientItem();
    CQuestClientItem(const CQuestClientItem&) = delete;
    CQuestClientItem& operator=(const CQuestClientItem&) = delete;

    CDocQuest* document() const { return m_doc; }
    void setDocument(CDocQuest* doc) { m_doc = doc; }

    // ---- fields, in their stored order's names ----
    bool selected = false;
    std::string clipName;
    QuestSize iconSize;
    QuestSize contentSize;
    QuestSize iconExtent;
    QuestSize contentExtent;
    bool isFlash = false;
    bool visible = true;
    QuestPoint position{10, -10};
    int questNum = 0;
    // 0 body, 1 answer variant, 2 text item, 3 hint item; kNoRole while a new item waits for
    // the command that added it to give it its role.
    static constexpr int kNoRole = -1;
    int kind = 0;
    int activation = 0;
    int extras = 0;
    int variantCount = 0;  // a body's variant count, a variant's number
    std::string spareText;
    std::string noteText;
    std::string answerKey;
    bool snapshotMode = false;

    int variantNumber() const { return variantCount; }
    void setVariantNumber(int n) { variantCount = n; }

    // The aspect is always content: the icon pair is only kept.
    QuestSize size() const { return contentSize; }
    QuestSize extent() const { return contentExtent; }
    QuestRect itemRect() const
    {
        return {position.x, position.y, position.x + contentSize.cx, position.y + contentSize.cy};
    }

    CQuestObject* object() const { return m_object.get(); }
    void setObject(std::unique_ptr<CQuestObject> object) { m_object = std::move(object); }
    std::unique_ptr<CQuestObject> takeObject() { return std::move(m_object); }

    // ---- operations ----
    virtual bool releasePlayer() { return true; }
    // Position = the rect's top-left, size = its width and height; views update before and after.
    virtual void setItemRect(const QuestRect& rect);
    // Draws the object stretched into rect, in device units and upright.
    virtual void drawItem(QPainter& painter, const QRect& rect);
    virtual bool hidePlayer() { return true; }
    virtual bool createPlayer() { return true; }
    virtual QString getMovieName() const { return QString(); }

    // Takes the object's extent: the first time (a stored extent part of 0) the size part is the
    // extent in 1/100 inch; later the size scales with the extent. Updates the views when it
    // changed; false when nothing changed or the object has no extent.
    bool refreshExtent();

    // Opens the object: the editor while the instructor is logged in and the mode is question
    // editing, else a read-only view. After an edit the extent is refreshed, the document marked
    // modified and the item's question laid out again. True when the object changed.
    bool openObject(QWidget* parent);

    // The stored record (a Flash item's without object data).
    QuestItemRecord toRecord() const;
    // Takes a stored record; a question number above 0 replaces the stored one. The object of a
    // non-Flash item comes from its data.
    void fromRecord(const QuestItemRecord& record, int questNumOverride = 0);

protected:
    void updateViews();

private:
    CDocQuest* m_doc;
    std::unique_ptr<CQuestObject> m_object;
};
