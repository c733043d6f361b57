/*
 * Embedded question objects: rich text, pictures and foreign objects, made from a class id or
 * loaded from stored envelope fields. The class table maps ids to kinds; load turns a foreign form
 * or any id that is not rich text or a picture into a CForeignObject. Rich text and pictures keep
 * their stored fields and parse them only on first use, writing them back unchanged on save while
 * they are still held. CStoredObjectReader reads many unparsed objects ahead on worker threads,
 * and ready() hands each result to its object on the thread that made the reader. Extents are
 * reported in hundredths of a millimetre, laid out at 96 dpi.
 */
#include "bank/QuestObject.h"

#include "bank/ObjectDlg.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"
#include "shell/VEZFileDlg.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

constexpr int kDefaultDpi = 96;
// Hundredths of a millimetre per inch: 25.4 mm × 100.
constexpr double kHimetricPerInch = 2540.0;
constexpr int kTextObjectOfOtherBuild = 7001;
constexpr int kQuestObjectPictureFilter = 3200;  // %1% the picture files' patterns
constexpr int kQuestObjectPictureTitle = 3102;

// 96 dpi in dots per metre, as QImage keeps resolutions.
int dotsPerMeter(int dpi)
{
    // 96 / 0.0254 = 3779.53, which rounds to 3780 dots per metre.
    return static_cast<int>(std::lround(dpi / 0.0254));
}

// A paint device at 96 dpi, so rich text lays out the same on every screen and printer.
QImage& layoutDevice()
{
    // Built once on first call and shared as the paint device of every adopted rich text document.
    static QImage device = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(dotsPerMeter(kDefaultDpi));
        i.setDotsPerMeterY(dotsPerMeter(kDefaultDpi));
        return i;
    }();
    return device;
}

int himetricOf(int pixels, double dpi)
{
    // 100 px at 96 dpi: 100 × 2540 / 96 = 2645.83, which rounds to 2646; 96 px gives exactly 2540.
    return static_cast<int>(std::lround(pixels * kHimetricPerInch / dpi));
}

}  // namespace

// Computes a×b/c rounded half away from zero, with the product kept in 64 bits; a divisor of 0
// gives 0. Example: 7,3,2 gives num 21, q 10, r 1; 2×1 ≥ 2, so 11. For −7,3,2, q is −10, r is −1
// and the signs differ, so −11.
int mulDivRound(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const long long num = static_cast<long long>(a) * b;
    long long q = num / c;
    const long long r = num % c;
    // half away from zero: compare twice the remainder with the divisor, in magnitude
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        q += ((num < 0) != (c < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

ClassId richTextClassId()
{
    return makeClassId(0x8E2B5F10, 0x3C41, 0x4D7A, {0x9B, 0x1E, 0x6A, 0x0C, 0x52, 0xD4, 0xE7, 0x01});
}

ClassId pictureClassId()
{
    return makeClassId(0x8E2B5F11, 0x3C41, 0x4D7A, {0x9B, 0x1E, 0x6A, 0x0C, 0x52, 0xD4, 0xE7, 0x01});
}

ClassId flashClassId()
{
    return makeClassId(0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00});
}

const std::vector<ObjectClassInfo>& objectClasses()
{
    // Built once. The fourth entry maps a second id to rich text under the same program id. A rich
    // text object keeps the id it was made with, so a save writes that id back.
    static const std::vector<ObjectClassInfo> classes{
        {richTextClassId(), ObjectKind::RichText, "VEZ.RichText.1"},
        {pictureClassId(), ObjectKind::Picture, "VEZ.Picture.1"},
        {flashClassId(), ObjectKind::Flash, "ShockwaveFlash.ShockwaveFlash"},
        // the insert class's old default: rich text under another name
        {makeClassId(0x73FDDC80, 0xAEA9, 0x101A, {0x98, 0xA7, 0x00, 0xAA, 0x00, 0x37, 0x49, 0x59}),
         ObjectKind::RichText, "VEZ.RichText.1"},
    };
    return classes;
}

const ObjectClassInfo* findObjectClass(const ClassId& id)
{
    // Linear scan; the first entry with an equal id wins.
    for (const ObjectClassInfo& c : objectClasses())
        if (c.id == id)
            return &c;
    return nullptr;
}

std::string programIdOf(const ClassId& id)
{
    const ObjectClassInfo* c = findObjectClass(id);
    // An empty string for an id not in the table.
    return c ? c->programId : std::string();
}

CQuestObject::~CQuestObject() = default;

std::unique_ptr<CQuestObject> CQuestObject::create(const ClassId& id)
{
    // Unknown ids and the Flash kind give null. A picture ignores the id and always saves under
    // pictureClassId().
    const ObjectClassInfo* c = findObjectClass(id);
    if (!c)
        return nullptr;
    switch (c->kind) {
    case ObjectKind::RichText:
        return std::make_unique<CRichTextObject>(id);
    case ObjectKind::Picture:
        return std::make_unique<CPictureObject>();
    default:
        return nullptr;
    }
}

std::unique_ptr<CQuestObject> CQuestObject::load(const ObjectData& data)
{
    // With foreignForm set, the class table is not consulted, so even a known id is kept as a
    // foreign object.
    const ObjectClassInfo* c = data.foreignForm ? nullptr : findObjectClass(data.classId);
    if (c && c->kind == ObjectKind::RichText)
        return std::make_unique<CRichTextObject>(data.classId, data.fields);
    if (c && c->kind == ObjectKind::Picture)
        return std::make_unique<CPictureObject>(data.fields);
    return std::make_unique<CForeignObject>(data);
}

// ---- rich text -------------------------------------------------------------------------------

CRichTextObject::CRichTextObject(const ClassId& id) : m_id(id) {}

// Fields are held as stored; the document is built from them only when document() is first called.
CRichTextObject::CRichTextObject(const ClassId& id, std::string storedFields) : m_id(id), m_stored(std::move(storedFields))
{
}

CRichTextObject::~CRichTextObject() = default;

// The document of stored envelope fields (none: an empty one), not laid out. It touches nothing
// but itself, so documents of different objects may be made on different threads at once.
std::unique_ptr<QTextDocument> CRichTextObject::importStored(const std::string* stored)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(2);
    // no page size while the text goes in, so nothing is laid out yet
    doc->setPageSize(QSizeF(0, 0));
    if (stored) {
        // Without an html field the document stays empty.
        if (auto html = findEnvelopeField(*stored, kTagRichTextHtml))
            doc->setHtml(QString::fromUtf8(html->data(), static_cast<int>(html->size())));
    }
    return doc;
}

void CRichTextObject::adopt(std::unique_ptr<QTextDocument> doc) const
{
    m_doc = std::move(doc);
    // The 96 dpi device makes layout independent of the screen the object is shown on.
    m_doc->documentLayout()->setPaintDevice(&layoutDevice());
    // laid out once the lines keep their shaped glyphs, so a draw (a print draws them all) does
    // not shape them again
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next())
        if (QTextLayout* layout = block.layout())
            layout->setCacheEnabled(true);
    // Natural width: each paragraph is as wide as its longest line, and this call lays the text
    // out.
    m_doc->setTextWidth(-1);
    // any change from here on, whoever makes it, is what a save must write
    QObject::connect(m_doc.get(), &QTextDocument::contentsChanged, m_doc.get(), [this] { contentChanged(); });
}

QTextDocument& CRichTextObject::document() const
{
    if (!m_doc)
        adopt(importStored(m_stored ? &*m_stored : nullptr));
    return *m_doc;
}

// state goes from 0 to 1 for whichever of a worker or ready() wins the exchange, then to 2 with
// release once document or image is filled; a reader that sees 2 with acquire also sees that data.
struct CStoredObjectReader::Slot {
    const CRichTextObject* text = nullptr;
    const CPictureObject* picture = nullptr;
    // 0 waiting, 1 being read, 2 read
    std::atomic<int> state{0};
    std::unique_ptr<QTextDocument> document;
    QImage image;
};

CStoredObjectReader::CStoredObjectReader(const std::vector<const CQuestObject*>& objects)
    : m_home(QThread::currentThread())
{
    // Nulls, repeats, objects already parsed and kinds other than rich text or pictures get no
    // slot, so ready() returns at once for them.
    std::vector<std::pair<const CRichTextObject*, const CPictureObject*>> pending;
    for (const CQuestObject* object : objects) {
        if (!object || m_index.count(object))
            continue;
        if (object->kind() == ObjectKind::RichText) {
            const auto* text = static_cast<const CRichTextObject*>(object);
            if (!text->isParsed()) {
                m_index[object] = pending.size();
                pending.push_back({text, nullptr});
            }
        } else if (object->kind() == ObjectKind::Picture) {
            const auto* picture = static_cast<const CPictureObject*>(object);
            if (!picture->isDecoded()) {
                m_index[object] = pending.size();
                pending.push_back({nullptr, picture});
            }
        }
    }
    m_count = pending.size();
    // A fixed array, since slots hold atomics that cannot be moved as a vector grows.
    m_slots = std::make_unique<Slot[]>(m_count);
    for (std::size_t i = 0; i < m_count; ++i) {
        m_slots[i].text = pending[i].first;
        m_slots[i].picture = pending[i].second;
    }
    // a few objects are read as they are drawn; a run of many on up to three threads besides
    constexpr std::size_t kWorthThreads = 32;
    // Below 32 pending objects no thread starts; each read then happens inside ready().
    if (m_count < kWorthThreads)
        return;
    const unsigned cores = std::thread::hardware_concurrency();
    // 8 cores give 7, capped to 3; 2 cores give 1; a count of 0 (unknown) or 1 also gives 1.
    const std::size_t threads = std::min<std::size_t>(cores > 1 ? cores - 1 : 1, 3);
    try {
        for (std::size_t t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // no more threads to be had: those started and the drawing share the work
    }
}

CStoredObjectReader::~CStoredObjectReader()
{
    // Workers stop taking new slots; a read already under way finishes before join returns. The
    // joins run before any member, and so before the slots, is destroyed.
    m_stop = true;
    for (std::thread& t : m_threads)
        t.join();
}

// Neither object is changed here; the result waits in the slot. A picture without stored fields
// leaves a null image.
void CStoredObjectReader::read(Slot& slot) const
{
    if (slot.text) {
        const auto& stored = slot.text->m_stored;
        slot.document = CRichTextObject::importStored(stored ? &*stored : nullptr);
        // A document made on a worker belongs to that thread; it is moved to the home thread so
        // that adopt() can connect it and use it there.
        if (QThread::currentThread() != m_home)
            slot.document->moveToThread(m_home);
    } else if (slot.picture && slot.picture->m_stored) {
        slot.image = CPictureObject::decodeStored(*slot.picture->m_stored);
    }
}

void CStoredObjectReader::work()
{
    for (std::size_t i = m_next++; i < m_count && !m_stop; i = m_next++) {
        Slot& slot = m_slots[i];
        int waiting = 0;
        // The exchange fails when ready() already took the slot; the worker then moves on to the
        // next index.
        if (!slot.state.compare_exchange_strong(waiting, 1))
            continue;  // taken by the drawing
        read(slot);
        slot.state.store(2, std::memory_order_release);
    }
}

void CStoredObjectReader::ready(const CQuestObject* object)
{
    const auto found = m_index.find(object);
    if (found == m_index.end())
        return;
    Slot& slot = m_slots[found->second];
    int waiting = 0;
    // When the slot is still waiting, it is read here on the calling thread; otherwise a worker
    // holds it, and the loop below waits for it.
    if (slot.state.compare_exchange_strong(waiting, 1)) {
        read(slot);
        slot.state.store(2, std::memory_order_release);
    }
    while (slot.state.load(std::memory_order_acquire) != 2)
        std::this_thread::yield();
    // handed over once; drawn or read meanwhile by another way, the object keeps what it has
    if (slot.text && slot.document && !slot.text->isParsed())
        slot.text->adopt(std::move(slot.document));
    if (slot.picture && !slot.picture->isDecoded())
        slot.picture->adopt(std::move(slot.image));
    slot.document.reset();
    // A second ready() for the same object returns at once; the object then uses its own lazy
    // read.
    m_index.erase(found);
}

QTextDocument& CRichTextObject::laidOut() const
{
    // The width is reset only when the page size differs from the natural one, so repeated draws
    // and extent calls do not lay the text out again.
    QTextDocument& doc = document();
    // setting the width lays the whole text out again, even when it is already the natural one
    if (doc.pageSize() != QSizeF(-1, -1))
        doc.setTextWidth(-1);
    return doc;
}

QString CRichTextObject::html() const
{
    return document().toHtml();
}

void CRichTextObject::setHtml(const QString& html)
{
    // what was stored is replaced, never parsed for that
    contentChanged();
    document().setHtml(html);
}

QSize CRichTextObject::extent() const
{
    // A width of 150.3 px becomes 151 px, then 151 × 2540 / 96 = 3995.4, which rounds to 3995.
    const QSizeF px = laidOut().size();
    return QSize(himetricOf(static_cast<int>(std::ceil(px.width())), kDefaultDpi),
                 himetricOf(static_cast<int>(std::ceil(px.height())), kDefaultDpi));
}

void CRichTextObject::draw(QPainter& painter, const QRect& rect) const
{
    if (rect.isEmpty())
        return;
    QTextDocument& doc = laidOut();
    const QSizeF px = doc.size();
    if (px.isEmpty())
        return;
    painter.save();
    painter.translate(rect.topLeft());
    // The natural size is stretched to fill rect without keeping its aspect: a 200×100 text drawn
    // into 400×100 is scaled by 2 and 1.
    painter.scale(rect.width() / px.width(), rect.height() / px.height());
    doc.drawContents(&painter, QRectF(QPointF(0, 0), px));
    painter.restore();
}

ObjectData CRichTextObject::save() const
{
    ObjectData data;
    data.classId = m_id;
    // While the stored fields are held they are written back byte for byte; otherwise the HTML is
    // serialised, parsing the stored fields first if needed.
    if (m_stored) {
        data.fields = *m_stored;
        return data;
    }
    const QByteArray html = document().toHtml().toUtf8();
    data.fields = joinEnvelopeFields({{kTagRichTextHtml, std::string(html.constData(), html.size())}});
    return data;
}

bool CRichTextObject::open(QWidget* parent, bool editable)
{
    CObjectDlg dlg(parent);
    // Reports a change only when the object is editable, the dialog is accepted and the HTML
    // string differs from the one shown.
    const QString before = document().toHtml();
    dlg.setHtml(before, !editable);
    const int rc = dlg.DoModal();
    if (!editable || rc != IDOK)
        return false;
    const QString after = dlg.html();
    if (after == before)
        return false;
    setHtml(after);
    return true;
}

// ---- picture ---------------------------------------------------------------------------------

CPictureObject::CPictureObject() = default;

// m_decoded is false, so the first call to image() decodes the fields.
CPictureObject::CPictureObject(std::string storedFields) : m_stored(std::move(storedFields)), m_decoded(false) {}

QImage CPictureObject::decodeStored(const std::string& stored)
{
    QImage image;
    // A missing or undecodable PNG field gives a null image.
    if (auto png = findEnvelopeField(stored, kTagPicturePng))
        if (!image.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<int>(png->size()), "PNG"))
            image = QImage();
    // a resolution Qt made up (none stored) reads as the default
    if (!image.isNull() && (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)) {
        image.setDotsPerMeterX(dotsPerMeter(kDefaultDpi));
        image.setDotsPerMeterY(dotsPerMeter(kDefaultDpi));
    }
    return image;
}

void CPictureObject::adopt(QImage image) const
{
    m_image = std::move(image);
    m_decoded = true;
}

const QImage& CPictureObject::image() const
{
    // Decoded once. m_decoded stays true even for a null result, so a failed decode is not tried
    // again.
    if (!m_decoded)
        adopt(m_stored ? decodeStored(*m_stored) : QImage());
    return m_image;
}

void CPictureObject::setImage(const QImage& image)
{
    // Dropping the stored fields makes save() encode this image as PNG.
    m_stored.reset();
    m_decoded = true;
    m_image = image;
    if (m_image.isNull())
        return;
    // a resolution Qt made up (none stored) reads as the default
    if (m_image.dotsPerMeterX() <= 0 || m_image.dotsPerMeterY() <= 0) {
        m_image.setDotsPerMeterX(dotsPerMeter(kDefaultDpi));
        m_image.setDotsPerMeterY(dotsPerMeter(kDefaultDpi));
    }
}

QSize CPictureObject::extent() const
{
    const QImage& picture = image();
    if (picture.isNull())
        return QSize();
    // 3780 dots per metre gives 96.012 dpi, so 300 px becomes 762000 / 96.012 = 7936.5, which
    // rounds to 7937.
    const double dpiX = picture.dotsPerMeterX() * 0.0254;
    const double dpiY = picture.dotsPerMeterY() * 0.0254;
    return QSize(himetricOf(picture.width(), dpiX), himetricOf(picture.height(), dpiY));
}

void CPictureObject::draw(QPainter& painter, const QRect& rect) const
{
    if (rect.isEmpty())
        return;
    const QImage& picture = image();
    // drawImage scales the picture to rect; a null image draws nothing.
    if (!picture.isNull())
        painter.drawImage(rect, picture);
}

ObjectData CPictureObject::save() const
{
    ObjectData data;
    data.classId = pictureClassId();
    if (m_stored) {
        data.fields = *m_stored;
        return data;
    }
    QByteArray png;
    // A null image is saved as an empty PNG field.
    if (!m_image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        m_image.save(&buffer, "PNG");
    }
    data.fields = joinEnvelopeFields({{kTagPicturePng, std::string(png.constData(), png.size())}});
    return data;
}

bool CPictureObject::open(QWidget* parent, bool editable)
{
    // Read-only: the dialog only shows the picture, and nothing changes.
    if (!editable) {
        CObjectDlg dlg(parent);
        dlg.setPicture(image());
        dlg.DoModal();
        return false;
    }
    QString filter;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        filter += (filter.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("*.") + QString::fromLatin1(f);
    CVEZFileDlg chooser(true, QString(), QString(), OFN_FILEMUSTEXIST,
                        formatLangText(loadLangString(kQuestObjectPictureFilter), filter), parent);
    chooser.setTitle(kQuestObjectPictureTitle);
    if (chooser.DoModal() != IDOK)
        return false;
    QImageReader reader(chooser.GetPathName());
    // Orientation metadata stored in the file, such as a rotation, is applied to the read image.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // An unreadable file leaves the object as it was.
    if (image.isNull())
        return false;
    setImage(image);
    return true;
}

// ---- foreign ---------------------------------------------------------------------------------

void CForeignObject::draw(QPainter& painter, const QRect& rect) const
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(Qt::NoBrush);
    // Drawn one pixel in from the right and bottom so that the 1 px outline stays inside rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // Inset 4 px from the frame; the message says the object comes from another build.
    painter.drawText(rect.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     loadLangString(kTextObjectOfOtherBuild));
    painter.restore();
}
