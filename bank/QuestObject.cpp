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

#include <cmath>

namespace {

constexpr int kDefaultDpi = 96;
constexpr double kHimetricPerInch = 2540.0;
constexpr int kTextObjectOfOtherBuild = 7001;

// 96 dpi in dots per metre, as QImage keeps resolutions.
int dotsPerMeter(int dpi)
{
    return static_cast<int>(std::lround(dpi / 0.0254));
}

// A paint device at 96 dpi, so rich text lays out the same on every screen and printer.
QImage& layoutDevice()
{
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
    return static_cast<int>(std::lround(pixels * kHimetricPerInch / dpi));
}

}  // namespace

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
    for (const ObjectClassInfo& c : objectClasses())
        if (c.id == id)
            return &c;
    return nullptr;
}

std::string programIdOf(const ClassId& id)
{
    const ObjectClassInfo* c = findObjectClass(id);
    return c ? c->programId : std::string();
}

CQuestObject::~CQuestObject() = default;

std::unique_ptr<CQuestObject> CQuestObject::create(const ClassId& id)
{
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
    const ObjectClassInfo* c = data.foreignForm ? nullptr : findObjectClass(data.classId);
    if (c && c->kind == ObjectKind::RichText)
        return std::make_unique<CRichTextObject>(data.classId, data.fields);
    if (c && c->kind == ObjectKind::Picture) {
        auto picture = std::make_unique<CPictureObject>();
        if (auto png = findEnvelopeField(data.fields, kTagPicturePng)) {
            QImage image;
            if (image.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<int>(png->size()), "PNG"))
                picture->setImage(image);
        }
        return picture;
    }
    return std::make_unique<CForeignObject>(data);
}

// ---- rich text -------------------------------------------------------------------------------

CRichTextObject::CRichTextObject(const ClassId& id) : m_id(id) {}

CRichTextObject::CRichTextObject(const ClassId& id, std::string storedFields) : m_id(id), m_stored(std::move(storedFields))
{
}

CRichTextObject::~CRichTextObject() = default;

QTextDocument& CRichTextObject::document() const
{
    if (m_doc)
        return *m_doc;
    m_doc = std::make_unique<QTextDocument>();
    m_doc->documentLayout()->setPaintDevice(&layoutDevice());
    m_doc->setDocumentMargin(2);
    if (m_stored) {
        if (auto html = findEnvelopeField(*m_stored, kTagRichTextHtml)) {
            // no page size while the text goes in, so it is not laid out yet; its lines then keep
            // their shaped glyphs, and every draw (a print draws them all) does not shape them again
            m_doc->setPageSize(QSizeF(0, 0));
            m_doc->setHtml(QString::fromUtf8(html->data(), static_cast<int>(html->size())));
            for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next())
                if (QTextLayout* layout = block.layout())
                    layout->setCacheEnabled(true);
        }
    }
    m_doc->setTextWidth(-1);
    // any change from here on, whoever makes it, is what a save must write
    QObject::connect(m_doc.get(), &QTextDocument::contentsChanged, m_doc.get(), [this] { contentChanged(); });
    return *m_doc;
}

QTextDocument& CRichTextObject::laidOut() const
{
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
    document().setHtml(html);
    contentChanged();
}

QSize CRichTextObject::extent() const
{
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
    painter.scale(rect.width() / px.width(), rect.height() / px.height());
    doc.drawContents(&painter, QRectF(QPointF(0, 0), px));
    painter.restore();
}

ObjectData CRichTextObject::save() const
{
    ObjectData data;
    data.classId = m_id;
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

void CPictureObject::setImage(const QImage& image)
{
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
    if (m_image.isNull())
        return QSize();
    const double dpiX = m_image.dotsPerMeterX() * 0.0254;
    const double dpiY = m_image.dotsPerMeterY() * 0.0254;
    return QSize(himetricOf(m_image.width(), dpiX), himetricOf(m_image.height(), dpiY));
}

void CPictureObject::draw(QPainter& painter, const QRect& rect) const
{
    if (!m_image.isNull() && !rect.isEmpty())
        painter.drawImage(rect, m_image);
}

ObjectData CPictureObject::save() const
{
    ObjectData data;
    data.classId = pictureClassId();
    QByteArray png;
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
    if (!editable) {
        CObjectDlg dlg(parent);
        dlg.setPicture(m_image);
        dlg.DoModal();
        return false;
    }
    QString filter;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        filter += (filter.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("*.") + QString::fromLatin1(f);
    CVEZFileDlg chooser(true, QString(), QString(), OFN_FILEMUSTEXIST,
                        QStringLiteral("Pictures (%1)|%1|All files (*.*)|*.*||").arg(filter), parent);
    if (chooser.DoModal() != IDOK)
        return false;
    QImageReader reader(chooser.GetPathName());
    reader.setAutoTransform(true);
    const QImage image = reader.read();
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
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.drawText(rect.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     loadLangString(kTextObjectOfOtherBuild));
    painter.restore();
}
