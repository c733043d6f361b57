#pragma once

// The objects question items show, in place of embedded objects: a closed set of kinds. Rich text
// (kept as Qt rich text), a picture (kept as PNG) and foreign bytes (an object of a class we
// cannot read, kept verbatim and drawn as a grey frame). Nothing in an object runs. Each kind
// draws stretched into a device rectangle, gives its extent in HIMETRIC (1/100 mm), and stores
// itself as the fields of our object envelope under its class id.

#include "bank/archive/QuestArchive.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QPainter;
class QThread;
class QTextDocument;
class QWidget;

enum class ObjectKind { RichText, Picture, Flash, Foreign };

// A class the insert choice may name.
struct ObjectClassInfo {
    ClassId id;
    ObjectKind kind;
    std::string programId;  // empty: none
};

// The classes we know: our rich text and picture, the Flash control, and another name of rich text.
const std::vector<ObjectClassInfo>& objectClasses();
// The entry of a class id; null for a class we do not know.
const ObjectClassInfo* findObjectClass(const ClassId& id);
// The program id of a class; empty for one we do not know.
std::string programIdOf(const ClassId& id);
ClassId richTextClassId();
ClassId pictureClassId();
ClassId flashClassId();

// a × b / c rounded half away from zero; 0 when c is 0.
int mulDivRound(int a, int b, int c);

class CQuestObject {
public:
    virtual ~CQuestObject();

    virtual ObjectKind kind() const = 0;
    virtual ClassId classId() const = 0;
    // Draws the content stretched into rect (device units, upright).
    virtual void draw(QPainter& painter, const QRect& rect) const = 0;
    // The content's extent in HIMETRIC, both parts positive; invalid when it cannot be had.
    virtual QSize extent() const = 0;
    virtual ObjectData save() const = 0;
    // Opens the object: editable, the editor (true when the content changed); otherwise it is
    // only shown, and nothing changes.
    virtual bool open(QWidget* parent, bool editable) = 0;

    // A new, empty object of the class; null for a class no kind of ours can create.
    static std::unique_ptr<CQuestObject> create(const ClassId& id);
    // The object of stored data: our kinds by class id, anything else foreign. Never null.
    static std::unique_ptr<CQuestObject> load(const ObjectData& data);
};

// Rich text read from storage is kept as stored and parsed into a document only when it is first
// drawn, measured, read or edited: a large node opens without parsing what is never shown. Until
// its content changes, a save gives back exactly the fields read.
class CRichTextObject : public CQuestObject {
public:
    explicit CRichTextObject(const ClassId& id);
    // The object of stored envelope fields, not parsed yet.
    CRichTextObject(const ClassId& id, std::string storedFields);
    ~CRichTextObject() override;
    ObjectKind kind() const override { return ObjectKind::RichText; }
    ClassId classId() const override { return m_id; }
    void draw(QPainter& painter, const QRect& rect) const override;
    QSize extent() const override;
    ObjectData save() const override;
    bool open(QWidget* parent, bool editable) override;

    QString html() const;
    void setHtml(const QString& html);
    // The parsed document; a change made through it is saved.
    QTextDocument& document() const;
    // Whether the stored text has been parsed.
    bool isParsed() const { return m_doc != nullptr; }

private:
    friend class CStoredObjectReader;
    static std::unique_ptr<QTextDocument> importStored(const std::string* stored);
    // Takes an imported document as this object's, laid out at 96 dpi.
    void adopt(std::unique_ptr<QTextDocument> doc) const;
    // The document without a text width (its natural size), parsed first if need be.
    QTextDocument& laidOut() const;
    // Drops the stored fields: the document is now what a save writes.
    void contentChanged() const { m_stored.reset(); }

    ClassId m_id;
    // the envelope fields as read, while the content is unchanged
    mutable std::optional<std::string> m_stored;
    mutable std::unique_ptr<QTextDocument> m_doc;
};

// Reads the stored rich text and pictures of objects a run is about to draw in turn (a print): a few
// threads parse the HTML and decode the pictures ahead of the drawing, in the order given, and
// ready() hands each over (a text is laid out on the calling thread, where the fonts of the
// windows live). Objects already read, and those of other kinds, are left alone.
class CStoredObjectReader {
public:
    explicit CStoredObjectReader(const std::vector<const CQuestObject*>& objects);
    ~CStoredObjectReader();
    CStoredObjectReader(const CStoredObjectReader&) = delete;
    CStoredObjectReader& operator=(const CStoredObjectReader&) = delete;

    // The object read, from the threads or here when they have not come to it yet.
    void ready(const CQuestObject* object);

private:
    struct Slot;
    void read(Slot& slot) const;
    void work();

    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_count = 0;
    std::map<const CQuestObject*, std::size_t> m_index;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
    QThread* m_home = nullptr;
};

// A picture read from storage is decoded when first needed, and saved as read until replaced.
class CPictureObject : public CQuestObject {
public:
    CPictureObject();
    // The object of stored envelope fields, not decoded yet.
    explicit CPictureObject(std::string storedFields);
    ObjectKind kind() const override { return ObjectKind::Picture; }
    ClassId classId() const override { return pictureClassId(); }
    void draw(QPainter& painter, const QRect& rect) const override;
    QSize extent() const override;
    ObjectData save() const override;
    // Editable: the file chooser, any picture format Qt reads; read-only: the picture shown.
    bool open(QWidget* parent, bool editable) override;

    const QImage& image() const;
    // A picture without a resolution of its own is taken at 96 dpi.
    void setImage(const QImage& image);
    // Whether the stored picture has been decoded.
    bool isDecoded() const { return m_decoded; }

private:
    friend class CStoredObjectReader;
    // The picture of stored fields; on any thread.
    static QImage decodeStored(const std::string& stored);
    void adopt(QImage image) const;

    // the envelope fields as read, while the picture is unchanged
    std::optional<std::string> m_stored;
    mutable QImage m_image;
    mutable bool m_decoded = true;
};

class CForeignObject : public CQuestObject {
public:
    explicit CForeignObject(const ObjectData& data) : m_data(data) {}
    ObjectKind kind() const override { return ObjectKind::Foreign; }
    ClassId classId() const override { return m_data.classId; }
    // A grey frame with text 7001 (the object belongs to another build).
    void draw(QPainter& painter, const QRect& rect) const override;
    QSize extent() const override { return QSize(); }
    ObjectData save() const override { return m_data; }
    bool open(QWidget*, bool) override { return false; }

private:
    ObjectData m_data;
};
