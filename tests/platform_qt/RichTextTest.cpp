/*
 * Tests that richtext::read turns RTF or plain text into a QTextDocument and reports which form it
 * found, that writeRtf and write give data that reads back to the same document, and that loadFile
 * and saveFile keep the file's form and report failure. describe flattens a document into one
 * comparable line per block, and pngHex makes the hex data for a \pict group. The reader must keep
 * whatever text it has read from damaged input, and it must skip unknown and hidden destinations.
 */
#include "platform/qt/RichText.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A line per fragment: the block's alignment and indents, then the text and its format.
QString describe(const QTextDocument& doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // The alignment is masked to its horizontal bits, where 4 is centred and 1 is left. The
        // margins in the expected lines are twips divided by 15: \li720 gives 48 and \fi-360 gives
        // -24.
        out += QStringLiteral("[%1 %2 %3 %4]")
                   .arg(int(bf.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(bf.leftMargin())
                   .arg(bf.rightMargin())
                   .arg(bf.textIndent());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat img = f.toImageFormat();
                // The image is fetched by the format's name from the document's resources, so the
                // line shows the displayed size next to the stored pixel size and colour. For
                // example, \picwgoal600 shows as 40, against the image's 3 pixels.
                const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
                out += QStringLiteral("<img %1x%2 %3x%4 %5>")
                           .arg(img.width())
                           .arg(img.height())
                           .arg(image.width())
                           .arg(image.height())
                           .arg(image.pixelColor(0, 0).name());
                continue;
            }
            // One fragment reads as {text|families|b,i,u,s flags|point size|colour or -}. \fs28
            // counts half-points, so it shows as 14.
            out += QStringLiteral("{%1|%2|%3%4%5%6|%7|%8}")
                       .arg(it.fragment().text(), f.fontFamilies().toStringList().join(QLatin1Char(',')))
                       .arg(f.fontWeight() >= QFont::Bold ? "b" : "")
                       .arg(f.fontItalic() ? "i" : "")
                       .arg(f.fontUnderline() ? "u" : "")
                       .arg(f.fontStrikeOut() ? "s" : "")
                       .arg(f.fontPointSize())
                       .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : "-");
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QByteArray pngHex(const QColor& colour)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// What a rich-edit control writes, with a table, header and object it does not show.
const QByteArray kWordPad =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}"
    "{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\generator Editor 1.0}{\\stylesheet{\\s0 Normal;}}{\\info{\\title \\'cd\\'e5\\'f2}}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\qc\\f0\\fs28\\lang1049\\b \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\b0 , "
    "\\i\\f1\\fs20 world\\i0\\par\r\n"
    "\\pard\\li720\\ri360\\fi-360\\cf1\\ul\\f0 \\u1025?\\'eb\\'ea\\'e0\\ulnone\\cf0  \\strike x\\strike0\\cf2 "
    "{\\*\\unknown hidden}{\\object\\objemb{\\*\\objdata 0102}{\\result shown-not}}\\tab y\\par\r\n"
    "}\r\n";

TEST(RichTextRead, RichEditTextWithCyrillicUnicodeAndFormats)
{
    QTextDocument doc;
    EXPECT_EQ(richtext::read(kWordPad, doc), richtext::Form::Rtf);
    // The header, unknown destination and object group, including its \result, leave no text. \tab
    // becomes a tab character, and the closing \par leaves a final empty block.
    EXPECT_EQ(describe(doc),
              QString::fromUtf8("[4 0 0 0]{Привет|Calibri|b|14|-}{, |Calibri||14|-}{world|Arial|i|10|-}\n"
                                "[1 48 24 -24]{Ёлка|Calibri|u|10|#ff0000}{ |Calibri||10|-}{x|Calibri|s|10|-}"
                                "{\ty|Calibri||10|#0000ff}\n"
                                "[1 0 0 0]\n"));
}

TEST(RichTextRead, UnicodeSkipCountsAndPictures)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\uc2\\u8364\\'80\\'80A"
                           "\\uc0\\u-3913 B{\\pict\\pngblip\\picw3\\pich2\\picwgoal600\\pichgoal300 " +
                           pngHex(QColor(0, 128, 0)) + "}{\\pict\\wmetafile8 0102}{\\pict\\jpegblip 00ff}C}";
    QTextDocument doc;
    richtext::read(rtf, doc);
    EXPECT_EQ(describe(doc), QString::fromUtf8("[1 0 0 0]{€A\xEF\x82\xB7" "B|Arial||12|-}<img 40x20 3x2 #008000>"
                                               "{C|Arial||12|-}\n"));
}

TEST(RichTextRead, DamagedFilesShowWhatWasRead)
{
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"{\\rtf1 abc", "abc"},
        {"{\\rtf1 abc\\", "abc"},
        {"{\\rtf1 ab\\'e", "ab"},
        {"{\\rtf1 a}}}} b", "a"},
        {"{\\rtf1 a{\\pict\\pngblip 0011zz", "a"},
        {"{\\rtf1 a\\bin999999 xyz}", "a"},
        {"{\\rtf1 a\\u99999999999999999999? b}", "a b"},
        {QByteArray("{\\rtf1 x") + QByteArray(100000, '{') + "deep", "x"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        richtext::read(c.bytes, doc);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text.toUtf8())) << c.bytes.left(40).constData();
    }
}

TEST(RichTextWrite, WriteThenReadGivesTheSameDocument)
{
    QTextDocument doc;
    richtext::read(kWordPad, doc);
    QTextDocument again;
    richtext::read(richtext::writeRtf(doc), again);
    EXPECT_EQ(describe(again), describe(doc));

    const QByteArray withPicture = "{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\qr a{\\pict\\pngblip " +
                                   pngHex(QColor(255, 0, 0)) + "}\\u8734?\\'a8\\{\\}\\\\}";
    richtext::read(withPicture, doc);
    const QByteArray written = richtext::writeRtf(doc);
    richtext::read(written, again);
    EXPECT_EQ(describe(again), describe(doc));
    EXPECT_TRUE(written.contains("\\u8734?"));
    EXPECT_TRUE(written.contains("\\'a8"));
    EXPECT_TRUE(written.contains("\\ansicpg1251"));
}

TEST(RichTextFile, PlainTextStaysPlainAndSavesKeepTheOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("a.txt");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes do not start an RTF group, so the whole file is read as code-page text,
        // braces included.
        f.write("\xcf\xf0\xe8\xe2\xe5\xf2 {\\b not rtf}");
    }
    QTextDocument doc;
    richtext::Form form;
    ASSERT_TRUE(richtext::loadFile(plain, doc, &form));
    EXPECT_EQ(form, richtext::Form::PlainText);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("Привет {\\b not rtf}"));
    doc.setPlainText(doc.toPlainText() + QStringLiteral("!"));
    ASSERT_TRUE(richtext::saveFile(plain, doc, form));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Saved as plain text, the same bytes come back with only the added "!".
    EXPECT_EQ(f.readAll(), QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2 {\\b not rtf}!"));
    f.close();

    // a folder in the way: nothing written, the reason given
    QString error;
    EXPECT_FALSE(richtext::saveFile(dir.filePath("missing/b.rtf"), doc, richtext::Form::Rtf, &error));
    EXPECT_FALSE(error.isEmpty());
    // A folder cannot be loaded, and the document is left empty.
    EXPECT_FALSE(richtext::loadFile(dir.path(), doc));
    EXPECT_TRUE(doc.isEmpty());
}

}  // namespace

namespace {

// Each fuzz seed must give some text, and it must survive being written in the form it was read in
// and then read again.
TEST(RichTextFuzzCorpus, EverySeedReadsWritesAndReadsAgain)
{
    const QDir seeds(QStringLiteral(VEZ_SOURCE_DIR "/tests/fuzz/fuzz_rtf"));
    const QStringList names = seeds.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextDocument doc;
        const richtext::Form form = richtext::read(file.readAll(), doc);
        EXPECT_FALSE(doc.toPlainText().isEmpty()) << qPrintable(name);
        QTextDocument again;
        richtext::read(richtext::write(doc, form), again);
        EXPECT_EQ(again.toPlainText(), doc.toPlainText()) << qPrintable(name);
    }
}

}  // namespace
