/*
 * Runs a rich text editing dialog whose field accepts pasted pictures and whose tools format the
 * text and reflect its state. The field's class is registered with the layout loader before the
 * base constructor loads the template, and OnInitDialog wires each tool found to a method;
 * showCharFormat and showParagraph keep the tools in step with the caret. Pictures, whether
 * pasted, loaded from a file or referenced by the text, are kept inside the text as PNG data
 * addresses, and html() turns any remaining reference into one before returning the text. setHtml
 * and setPicture fill the field, the latter read-only with every tool hidden.
 */
#include "bank/ObjectDlg.h"

#include "platform/qt/ColorDialog.h"
#include "platform/qt/ControlLoader.h"
#include "shell/LangLibrary.h"
#include "shell/VEZFileDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QUrl>

#include <cmath>

namespace {
constexpr int kTemplate = 7100;
constexpr int kNotAPictureText = 7101;
constexpr int kObjectDlgPictureFilter = 3200;  // %1% the picture files' patterns
constexpr int kObjectDlgPictureTitle = 3102;
// Every control id from kFirstTool to kLastTool counts as a tool for hiding in read-only mode.
constexpr int kFirstTool = CObjectDlg::kFont;
constexpr int kLastTool = CObjectDlg::kPictureClipboard;

// Lines of a paragraph as the alignment and list tools draw them.
QIcon linesIcon(Qt::Alignment alignment, int listStyle = 0)
{
    // Four rows at y 2, 6, 10 and 14 on a transparent 16 x 16 icon.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    const int widths[] = {14, 10, 14, 8};
    for (int i = 0; i < 4; ++i) {
        const int y = 2 + i * 4;
        if (listStyle != 0) {
            if (listStyle == QTextListFormat::ListDisc) {
                p.fillRect(1, y - 1, 2, 2, Qt::black);
            } else {  // a small figure
                p.drawLine(2, y - 1, 2, y + 1);
                p.drawLine(1, y - 1, 2, y - 1);
            }
            p.drawLine(5, y, 15, y);
            continue;
        }
        const int w = alignment == Qt::AlignJustify ? 14 : widths[i];
        int x = 1;
        // Centred rows start at 1 + (14 - w) / 2 and right-aligned ones at 15 - w: a row of width
        // 10 starts at 3 or at 5.
        if (alignment == Qt::AlignHCenter)
            x = 1 + (14 - w) / 2;
        else if (alignment == Qt::AlignRight)
            x = 15 - w;
        p.drawLine(x, y, x + w, y);
    }
    return QIcon(pixmap);
}

QIcon swatchIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The border is drawn 13 x 13 so that, with the 1 pixel pen, it covers the same 14 pixels as
    // the fill.
    p.fillRect(1, 1, 14, 14, colour);
    p.setPen(Qt::darkGray);
    p.drawRect(1, 1, 13, 13);
    return QIcon(pixmap);
}

// The picture as a data address: the text keeps it inside itself.
QString pictureAddress(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Equal pictures give the same address, so the text's resource for it is replaced rather than
    // added again.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Puts a picture at the caret, at its own size in the text's 96 dpi, kept inside the text.
void insertPictureAt(QTextEdit& edit, const QImage& picture)
{
    const QString address = pictureAddress(picture);
    // Registering the picture under its own address lets the text show it without resolving the
    // data address itself.
    edit.document()->addResource(QTextDocument::ImageResource, QUrl(address), picture);
    QTextImageFormat f;
    f.setName(address);
    // A picture of 300 pixels at about 7559 dots per metre (about 192 dpi) is inserted 150 wide;
    // pictures without a resolution count as 96 dpi.
    const double dpiX = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() * 0.0254 : 96.0;
    const double dpiY = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() * 0.0254 : 96.0;
    f.setWidth(std::round(picture.width() * 96.0 / dpiX));
    f.setHeight(std::round(picture.height() * 96.0 / dpiY));
    edit.textCursor().insertImage(f);
}

// The text field: a picture on the clipboard pastes like text does.
class CRichTextEdit : public QTextEdit {
public:
    explicit CRichTextEdit(QWidget* parent) : QTextEdit(parent) {}

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // When HTML comes along the default handling is used, so the HTML's own markup is pasted.
        if (source->hasImage() && !source->hasHtml()) {
            const QImage picture = qvariant_cast<QImage>(source->imageData());
            if (!picture.isNull()) {
                insertPictureAt(*this, picture);
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }
};

// The template, once the text field's class is known to the layout loader.
int templateWithTextField()
{
    // The static makes the registration run once per program, before the first template load.
    static const bool registered = [] {
        registerControlClass(QStringLiteral("CRichTextEdit"), [](QWidget* parent) { return new CRichTextEdit(parent); });
        return true;
    }();
    (void)registered;
    return kTemplate;
}

}  // namespace

// templateWithTextField runs in the base initializer, so the class is registered before the
// template is loaded.
CObjectDlg::CObjectDlg(QWidget* parent) : CDialogBase(templateWithTextField(), parent)
{
    initDialog();
}

CObjectDlg::~CObjectDlg() = default;

bool CObjectDlg::OnInitDialog()
{
    QTextEdit* e = editor();
    // Without the text field no tool is connected.
    if (!e)
        return true;
    e->setAcceptRichText(true);

    if (auto* font = control<QFontComboBox>(kFont))
        connect(font, &QFontComboBox::textActivated, this, &CObjectDlg::setFontFamily);
    if (auto* size = control<QComboBox>(kSize)) {
        for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
            size->addItem(QString::number(points));
        connect(size, &QComboBox::textActivated, this, [this](const QString& text) {
            bool ok = false;
            const double points = text.toDouble(&ok);  // locale-free
            // Sizes that do not parse, are not positive or are above 1638 are ignored.
            if (ok && points > 0 && points <= 1638)
                setFontSize(points);
        });
    }
    const auto button = [this](int id) { return control<QAbstractButton>(id); };
    if (auto* b = button(kBold)) {
        // Each style button shows its own style in its font.
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        connect(b, &QAbstractButton::clicked, this, &CObjectDlg::setBold);
    }
    if (auto* b = button(kItalic)) {
        QFont f = b->font();
        f.setItalic(true);
        b->setFont(f);
        connect(b, &QAbstractButton::clicked, this, &CObjectDlg::setItalic);
    }
    if (auto* b = button(kUnderline)) {
        QFont f = b->font();
        f.setUnderline(true);
        b->setFont(f);
        connect(b, &QAbstractButton::clicked, this, &CObjectDlg::setUnderline);
    }
    if (auto* b = button(kColour)) {
        b->setIcon(swatchIcon(Qt::black));
        connect(b, &QAbstractButton::clicked, this, [this] { chooseColour(); });
    }
    const std::pair<int, Qt::Alignment> alignments[] = {
        {kAlignLeft, Qt::AlignLeft}, {kAlignCentre, Qt::AlignHCenter}, {kAlignRight, Qt::AlignRight},
        {kAlignJustify, Qt::AlignJustify}};
    for (const auto& [id, alignment] : alignments)
        if (auto* b = button(id)) {
            b->setIcon(linesIcon(alignment));
            connect(b, &QAbstractButton::clicked, this, [this, a = alignment] { setAlignment(a); });
        }
    for (const auto& [id, style] : {std::pair{kBullets, QTextListFormat::ListDisc}, std::pair{kNumbers, QTextListFormat::ListDecimal}})
        if (auto* b = button(id)) {
            b->setIcon(linesIcon(Qt::AlignLeft, style));
            connect(b, &QAbstractButton::clicked, this, [this, s = style] { toggleList(s); });
        }
    // Undo and redo start disabled and follow the field's availability signals.
    if (auto* b = button(kUndo)) {
        b->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        b->setEnabled(false);
        connect(b, &QAbstractButton::clicked, e, &QTextEdit::undo);
        connect(e, &QTextEdit::undoAvailable, b, &QWidget::setEnabled);
    }
    if (auto* b = button(kRedo)) {
        b->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        b->setEnabled(false);
        connect(b, &QAbstractButton::clicked, e, &QTextEdit::redo);
        connect(e, &QTextEdit::redoAvailable, b, &QWidget::setEnabled);
    }
    if (auto* b = button(kPictureFile))
        connect(b, &QAbstractButton::clicked, this, [this] { insertPictureFromFile(); });
    if (auto* b = button(kPictureClipboard))
        connect(b, &QAbstractButton::clicked, this, [this] { insertPictureFromClipboard(); });
    // The clipboard tool is enabled only while the clipboard holds a picture.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CObjectDlg::updateClipboardTool);
    updateClipboardTool();

    connect(e, &QTextEdit::currentCharFormatChanged, this, &CObjectDlg::showCharFormat);
    connect(e, &QTextEdit::cursorPositionChanged, this, &CObjectDlg::showParagraph);
    showCharFormat(e->currentCharFormat());
    showParagraph();
    e->setFocus();  // typing goes to the text, not to the first tool
    return true;
}

QTextEdit* CObjectDlg::editor() const
{
    return control<QTextEdit>(kEditor);
}

void CObjectDlg::setHtml(const QString& html, bool readOnly)
{
    QTextEdit* e = editor();
    if (!e)
        return;
    // Replacing the text also resets what undo can reach.
    e->setHtml(html);  // the undo history starts here
    e->setReadOnly(readOnly);
    // Read-only hides every tool, and the field's tools come back when it is editable again.
    for (int id = kFirstTool; id <= kLastTool; ++id)
        if (QWidget* tool = control(id))
            tool->setVisible(!readOnly);
    showCharFormat(e->currentCharFormat());
    showParagraph();
}

void CObjectDlg::setPicture(const QImage& picture)
{
    if (QTextEdit* e = editor()) {
        // The picture is stored under a fixed name that the HTML then refers to.
        e->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("vez:picture")), picture);
        setHtml(QStringLiteral("<img src=\"vez:picture\">"), true);
    }
}

QString CObjectDlg::html() const
{
    QTextEdit* e = editor();
    if (!e)
        return QString();
    // Read-only text is returned as it is, with its references left in place.
    if (!e->isReadOnly())
        embedPictures();
    return e->toHtml();
}

void CObjectDlg::embedPictures() const
{
    // a picture pasted as a reference to a file would be lost to everyone else: it goes in
    QTextDocument* doc = editor()->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments that are not pictures, or already data addresses, are left alone.
            QTextImageFormat f = fragment.charFormat().toImageFormat();
            if (!f.isValid() || f.name().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                continue;
            const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
            QImage picture;
            // The resource may be a QImage or raw bytes; bytes are decoded with QImage's loaders.
            if (resource.canConvert<QImage>() && resource.typeId() != QMetaType::QByteArray)
                picture = qvariant_cast<QImage>(resource);
            else if (resource.typeId() == QMetaType::QByteArray)
                picture.loadFromData(resource.toByteArray());
            if (picture.isNull())
                continue;  // nothing to keep: the reference stays as it was
            const QString address = pictureAddress(picture);
            doc->addResource(QTextDocument::ImageResource, QUrl(address), picture);
            f.setName(address);
            QTextCursor c(doc);
            c.setPosition(fragment.position());
            // The cursor spans exactly this fragment, so only its format changes.
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
}

// ---- the tools -------------------------------------------------------------------------------

void CObjectDlg::mergeFormat(const QTextCharFormat& format)
{
    QTextEdit* e = editor();
    if (!e || e->isReadOnly())
        return;
    QTextCursor cursor = e->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // Also sets the format for text typed next at the caret.
    e->mergeCurrentCharFormat(format);
    showCharFormat(e->currentCharFormat());
}

void CObjectDlg::setFontFamily(const QString& family)
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    mergeFormat(f);
}

void CObjectDlg::setFontSize(double points)
{
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(f);
}

void CObjectDlg::setBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(f);
}

void CObjectDlg::setItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeFormat(f);
}

void CObjectDlg::setUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeFormat(f);
}

bool CObjectDlg::chooseColour()
{
    QTextEdit* e = editor();
    if (!e || e->isReadOnly())
        return false;
    CColorDialog dialog(e->textColor(), this);
    // A cancelled colour dialog changes nothing and returns false.
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    QTextCharFormat f;
    f.setForeground(dialog.currentColor());
    mergeFormat(f);
    return true;
}

void CObjectDlg::setAlignment(Qt::Alignment alignment)
{
    QTextEdit* e = editor();
    if (!e || e->isReadOnly())
        return;
    // AlignAbsolute keeps left meaning left even in right-to-left paragraphs.
    e->setAlignment(alignment | Qt::AlignAbsolute);
    showParagraph();
}

void CObjectDlg::toggleList(int style)
{
    QTextEdit* e = editor();
    if (!e || e->isReadOnly())
        return;
    QTextCursor cursor = e->textCursor();
    // One edit block, so one undo reverses the whole change.
    cursor.beginEditBlock();
    QTextList* list = cursor.currentList();
    // The same style again removes the list; another style restyles the whole existing list; no
    // list makes one, indented one step more.
    if (list && list->format().style() == style) {
        // out of the list: every paragraph of the selection
        QTextDocument* doc = e->document();
        QTextBlock block = doc->findBlock(cursor.selectionStart());
        const QTextBlock last = doc->findBlock(cursor.selectionEnd());
        for (;; block = block.next()) {
            if (QTextList* in = block.textList()) {
                in->remove(block);
                QTextCursor c(block);
                QTextBlockFormat bf = c.blockFormat();
                bf.setIndent(0);
                c.setBlockFormat(bf);
            }
            // Stops at the selection's last paragraph or at the document's end, whichever comes
            // first.
            if (block == last || !block.isValid())
                break;
        }
    } else if (list) {
        QTextListFormat f = list->format();
        f.setStyle(static_cast<QTextListFormat::Style>(style));
        list->setFormat(f);
    } else {
        QTextListFormat f;
        f.setStyle(static_cast<QTextListFormat::Style>(style));
        f.setIndent(cursor.blockFormat().indent() + 1);
        cursor.createList(f);
    }
    cursor.endEditBlock();
    showParagraph();
}

void CObjectDlg::insertPicture(const QImage& picture)
{
    QTextEdit* e = editor();
    // Ignored in read-only mode or for an empty picture.
    if (!e || e->isReadOnly() || picture.isNull())
        return;
    insertPictureAt(*e, picture);
}

bool CObjectDlg::insertPictureFromFile()
{
    QTextEdit* e = editor();
    if (!e || e->isReadOnly())
        return false;
    QString filter;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        filter += (filter.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("*.") + QString::fromLatin1(f);
    CVEZFileDlg chooser(true, QString(), QString(), OFN_FILEMUSTEXIST,
                        formatLangText(loadLangString(kObjectDlgPictureFilter), filter), this);
    chooser.setTitle(kObjectDlgPictureTitle);
    if (chooser.DoModal() != IDOK)
        return false;
    QImageReader reader(chooser.GetPathName());
    // Applies the orientation stored in the file, so photos are inserted upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    // A file that cannot be read as a picture gets an error naming its path.
    if (picture.isNull()) {
        messageBox(formatLangText(loadLangString(kNotAPictureText), chooser.GetPathName()), MB_ICONERROR);
        return false;
    }
    insertPicture(picture);
    return true;
}

bool CObjectDlg::insertPictureFromClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return false;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull())
        return false;
    insertPicture(picture);
    return true;
}

// ---- the tools show the text's state -------------------------------------------------------------

void CObjectDlg::showCharFormat(const QTextCharFormat& format)
{
    const auto check = [this](int id, bool on) {
        if (auto* b = control<QAbstractButton>(id))
            b->setChecked(on);
    };
    check(kBold, format.fontWeight() >= QFont::Bold);
    check(kItalic, format.fontItalic());
    check(kUnderline, format.fontUnderline());
    const QFont font = format.font();
    if (auto* f = control<QFontComboBox>(kFont)) {
        // Signals are blocked so showing the caret's font does not feed back into the text.
        const QSignalBlocker quiet(f);
        f->setCurrentFont(font);
    }
    if (auto* s = control<QComboBox>(kSize)) {
        const QSignalBlocker quiet(s);
        // A format without a point size shows the application font's size.
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : QApplication::font().pointSizeF();
        s->setEditText(QString::number(points));
    }
    if (auto* b = control<QAbstractButton>(kColour)) {
        const QBrush brush = format.foreground();
        // No foreground brush means default text colour, shown as black.
        b->setIcon(swatchIcon(brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color()));
    }
}

void CObjectDlg::showParagraph()
{
    QTextEdit* e = editor();
    if (!e)
        return;
    // Only the horizontal part decides which alignment button is checked.
    const Qt::Alignment a = e->alignment() & Qt::AlignHorizontal_Mask;
    const auto check = [this](int id, bool on) {
        if (auto* b = control<QAbstractButton>(id))
            b->setChecked(on);
    };
    check(kAlignCentre, a & Qt::AlignHCenter);
    check(kAlignRight, a & Qt::AlignRight);
    check(kAlignJustify, a & Qt::AlignJustify);
    // Left is checked whenever none of the other alignments is set.
    check(kAlignLeft, !(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    const QTextList* list = e->textCursor().currentList();
    // Only disc and decimal lists light a button; other list styles leave both off.
    check(kBullets, list && list->format().style() == QTextListFormat::ListDisc);
    check(kNumbers, list && list->format().style() == QTextListFormat::ListDecimal);
}

void CObjectDlg::updateClipboardTool()
{
    if (QWidget* b = control(kPictureClipboard)) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // Called at start-up and on every clipboard change.
        b->setEnabled(data && data->hasImage());
    }
}
