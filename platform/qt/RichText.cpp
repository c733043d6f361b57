/*
 * Converts between rich text bytes and a QTextDocument. Reader walks the bytes once, saving a
 * State copy on each '{' and restoring it on '}'. Control words change that State, fill the font,
 * colour or picture tables, or add text, which is batched by format and inserted through one
 * QTextCursor. Writer walks blocks and fragments, building the body first while it collects fonts
 * and colours, then puts the header with both tables in front. The free functions choose rich or
 * plain text by the leading "{\rtf".
 */
#include "platform/qt/RichText.h"

#include "platform/qt/TextCodec.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace richtext {

namespace {

// Twips per pixel at 96 dots per inch.
constexpr double kTwipsPerPixel = 15.0;

// Where a group's content goes; being part of State, it returns to the outer destination when the
// group ends.
enum class Dest { Text, FontTable, ColorTable, Picture, Skip };

struct Font {
    QString name;
    int charset = 204;
};

struct State {
    Dest dest = Dest::Text;
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0, background = 0;
    int uc = 1;
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0, rightIndent = 0, firstIndent = 0;
};

// Destinations whose contents are not shown.
const std::set<std::string>& skippedDestinations()
{
    // Any of these words switches its group to Dest::Skip, dropping everything up to the group's
    // closing brace.
    static const std::set<std::string> names = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
        "footerf", "object", "fldinst", "listtable", "listoverridetable", "pntext", "pntxta", "pntxtb",
        "rsidtbl", "generator", "xmlnstbl", "nonshppict", "themedata", "colorschememapping", "latentstyles",
        "datastore", "filetbl", "revtbl", "author", "operator", "title", "subject", "keywords", "comment",
        "doccomm", "company", "footnote", "annotation", "atnid", "atnauthor", "bkmkstart", "bkmkend", "private",
        "mmathPr", "pgdsctbl", "wgrffmtfilter", "userprops", "docvar", "fchars", "lchars", "xe", "tc"};
    return names;
}

// Holds references to the bytes and the document; construct it and call run once.
class Reader {
public:
    Reader(const QByteArray& bytes, QTextDocument& document)
        : m_in(bytes), m_doc(document), m_cursor(&document)
    {
    }

    // One edit block makes the load a single undo step. The flush writes the last text run, and
    // the last paragraph gets its block format here because otherwise only \par applies it.
    void run()
    {
        m_doc.clear();
        m_cursor = QTextCursor(&m_doc);
        m_cursor.beginEditBlock();
        parse();
        flush();
        m_cursor.setBlockFormat(blockFormat());
        m_cursor.endEditBlock();
    }

private:
    // ---- tokens ----
    void parse()
    {
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            if (c == '{') {
                if (static_cast<int>(m_stack.size()) >= kMaxGroupDepth)
                    return;  // deeper than any document: show what was read
                // The next control word is the group's first, where fonttbl, colortbl and pict are
                // recognised without \*.
                m_stack.push_back(m_state);
                m_starred = false;
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                m_skipChars = 0;
                if (m_stack.empty())
                    return;
                endGroup();
                if (m_stack.empty())
                    return;  // the document's closing brace
                continue;
            }
            if (c == '\\') {
                controlSequence();
                m_groupStart = false;
                continue;
            }
            m_groupStart = false;
            if (c == '\r' || c == '\n')
                continue;
            character(static_cast<unsigned char>(c));
        }
    }

    // A non-letter after the backslash is a control symbol. Otherwise up to 32 letters form the
    // word, then an optional '-' and digits form the parameter, of which only the first ten digits
    // count, and one following space is consumed. Example: \li12345678901 reads 1234567890, which
    // is clamped below to 1000000000.
    void controlSequence()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            symbol(c);
            return;
        }
        std::string word;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]) && word.size() < 32)
            word.push_back(m_in[m_pos++]);
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && m_in[m_pos] >= '0' && m_in[m_pos] <= '9') {
            if (digits++ < 10)
                param = param * 10 + (m_in[m_pos] - '0');
            hasParam = true;
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        const int value = static_cast<int>(std::max<long long>(-1000000000LL, std::min<long long>(param, 1000000000LL)));
        // \bin is handled before the fallback skip, so its raw bytes are always stepped over and
        // never read as text.
        if (word == "bin") {
            binary(hasParam ? value : 0);
            return;
        }
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        controlWord(word, hasParam, value);
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void symbol(char c)
    {
        switch (c) {
        // \'hh needs exactly two hex digits; with fewer, the digits read are dropped. The byte is
        // decoded like a text byte, or joins the font name in the font table.
        case '\'': {
            int value = 0;
            int digits = 0;
            for (; digits < 2 && m_pos < m_in.size(); ++digits) {
                const int d = hexValue(m_in[m_pos]);
                if (d < 0)
                    break;
                value = value * 16 + d;
                ++m_pos;
            }
            if (digits < 2)
                return;  // cut short: no character
            if (m_skipChars > 0) {
                --m_skipChars;
                return;
            }
            if (m_state.dest == Dest::Text || m_state.dest == Dest::FontTable)
                byteText(static_cast<unsigned char>(value));
            return;
        }
        case '*':
            m_starred = true;
            return;
        case '{': case '}': case '\\':
            character(static_cast<unsigned char>(c), true);
            return;
        case '~':
            text(QString(QChar(0x00A0)));
            return;
        case '_':
            text(QString(QChar(0x2011)));
            return;
        case '\r': case '\n':
            paragraph();
            return;
        default:
            return;  // optional hyphen and the like
        }
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Count is clamped to the bytes left; a negative count reads nothing.
    void binary(int count)
    {
        const int n = std::max(0, std::min(count, static_cast<int>(m_in.size() - m_pos)));
        if (m_state.dest == Dest::Picture)
            m_picture.append(m_in.constData() + m_pos, n);
        m_pos += n;
    }

    // ---- groups and destinations ----
    void enterDestination(Dest dest)
    {
        m_state.dest = dest;
    }

    // Restores the outer State, then finishes what the group built: a font entry left without ';'
    // is stored, and leaving the outermost picture group decodes its image.
    void endGroup()
    {
        const State inner = m_state;
        m_state = m_stack.back();
        m_stack.pop_back();
        if (inner.dest == Dest::FontTable && m_fontNumber >= 0 && !m_fontName.isEmpty()) {
            finishFont();
        }
        if (inner.dest == Dest::Picture && m_state.dest != Dest::Picture)
            finishPicture();
        // a paragraph's properties stay with the group that set them, except that a group's end
        // never takes back what \par already applied
    }

    // Destination words count only as a group's first word or after \*; a skipped destination name
    // switches to Skip anywhere. Inside a table or picture, words go to that destination's
    // handler; elsewhere they change State or add text.
    void controlWord(const std::string& word, bool hasParam, int value)
    {
        const bool starred = m_starred;
        m_starred = false;
        if (m_state.dest == Dest::Skip)
            return;
        if (m_groupStart || starred) {
            if (word == "fonttbl") return enterDestination(Dest::FontTable);
            if (word == "colortbl") return enterDestination(Dest::ColorTable);
            if (word == "pict") {
                m_picture.clear();
                m_halfByte = -1;
                m_pictureKind = 0;
                m_pictureW = m_pictureH = m_goalW = m_goalH = 0;
                m_scaleX = m_scaleY = 100;
                return enterDestination(Dest::Picture);
            }
            // These groups are read as ordinary text, so a field's shown result and a shape's
            // picture appear.
            if (word == "shppict" || word == "fldrslt")
                return;  // the picture or the field's shown text
            if (starred || skippedDestinations().count(word))
                return enterDestination(Dest::Skip);
        }
        if (skippedDestinations().count(word))
            return enterDestination(Dest::Skip);
        switch (m_state.dest) {
        case Dest::FontTable: return fontWord(word, value);
        case Dest::ColorTable: return colorWord(word, value);
        case Dest::Picture: return pictureWord(word, hasParam, value);
        default: break;
        }
        // A toggle without a parameter or with a nonzero one switches on: \b and \b1 set bold, \b0
        // clears it.
        const bool on = !hasParam || value != 0;
        if (word == "par") return paragraph();
        if (word == "line") return text(QString(QChar(QChar::LineSeparator)));
        if (word == "tab") return text(QStringLiteral("\t"));
        if (word == "emdash") return text(QString(QChar(0x2014)));
        if (word == "endash") return text(QString(QChar(0x2013)));
        if (word == "bullet") return text(QString(QChar(0x2022)));
        if (word == "lquote") return text(QString(QChar(0x2018)));
        if (word == "rquote") return text(QString(QChar(0x2019)));
        if (word == "ldblquote") return text(QString(QChar(0x201C)));
        if (word == "rdblquote") return text(QString(QChar(0x201D)));
        if (word == "u") {
            // a 16-bit value, negative above 32767; anything else is no character
            if (value >= -32768 && value <= 65535)
                text(QString(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value))));
            m_skipChars = m_state.uc;
            return;
        }
        if (word == "uc") { m_state.uc = std::max(0, std::min(value, 10)); return; }
        if (word == "ansicpg") { m_codePage = value; return; }
        if (word == "deff") { m_defaultFont = value; return; }
        // Resets character formatting only; destination, uc and paragraph properties stay, as
        // \pard resets those.
        if (word == "plain") {
            const State keep = m_state;
            m_state = State();
            m_state.dest = keep.dest;
            m_state.uc = keep.uc;
            m_state.align = keep.align;
            m_state.leftIndent = keep.leftIndent;
            m_state.rightIndent = keep.rightIndent;
            m_state.firstIndent = keep.firstIndent;
            return;
        }
        if (word == "pard") {
            m_state.align = Qt::AlignLeft;
            m_state.leftIndent = m_state.rightIndent = m_state.firstIndent = 0;
            return;
        }
        if (word == "f") { m_state.font = value; return; }
        // A missing, zero or negative size means 24 half-points (12 pt); larger sizes stop at
        // 3276.
        if (word == "fs") { m_state.halfPoints = value > 0 ? std::min(value, 3276) : 24; return; }
        if (word == "b") { m_state.bold = on; return; }
        if (word == "i") { m_state.italic = on; return; }
        if (word == "ul") { m_state.underline = on; return; }
        if (word == "ulnone") { m_state.underline = false; return; }
        if (word == "strike") { m_state.strike = on; return; }
        if (word == "cf") { m_state.color = value; return; }
        if (word == "cb" || word == "highlight") { m_state.background = value; return; }
        if (word == "ql") { m_state.align = Qt::AlignLeft; return; }
        if (word == "qc") { m_state.align = Qt::AlignHCenter; return; }
        if (word == "qr") { m_state.align = Qt::AlignRight; return; }
        if (word == "qj") { m_state.align = Qt::AlignJustify; return; }
        if (word == "li") { m_state.leftIndent = value; return; }
        if (word == "ri") { m_state.rightIndent = value; return; }
        if (word == "fi") { m_state.firstIndent = value; return; }
    }

    // Each \f starts an entry, storing the previous one if it has a name; the charset is 204 until
    // \fcharset sets it.
    void fontWord(const std::string& word, int value)
    {
        if (word == "f") {
            if (m_fontNumber >= 0 && !m_fontName.isEmpty())
                finishFont();
            m_fontNumber = value;
            m_fontName.clear();
            m_fontCharset = 204;
        } else if (word == "fcharset") {
            m_fontCharset = value;
        }
    }

    // Trims spaces and one trailing ';' from the name; a later entry with the same number replaces
    // this one.
    void finishFont()
    {
        QString name = m_fontName.trimmed();
        if (name.endsWith(QLatin1Char(';')))
            name.chop(1);
        m_fonts[m_fontNumber] = Font{name.trimmed(), m_fontCharset};
        m_fontName.clear();
        m_fontNumber = -1;
    }

    // Components are clamped to 0..255; any word here marks the pending entry as given, and it is
    // stored at the next ';'.
    void colorWord(const std::string& word, int value)
    {
        const int v = std::max(0, std::min(value, 255));
        if (word == "red") m_color.setRed(v);
        else if (word == "green") m_color.setGreen(v);
        else if (word == "blue") m_color.setBlue(v);
        m_colorSet = true;
    }

    // The last kind word wins: a metafile or bitmap word sets the kind back to 0, so that picture
    // is dropped even after a PNG or JPEG word.
    void pictureWord(const std::string& word, bool hasParam, int value)
    {
        if (word == "pngblip") m_pictureKind = 1;
        else if (word == "jpegblip") m_pictureKind = 2;
        else if (word == "picw") m_pictureW = value;
        else if (word == "pich") m_pictureH = value;
        else if (word == "picwgoal") m_goalW = value;
        else if (word == "pichgoal") m_goalH = value;
        else if (word == "picscalex") m_scaleX = value;
        else if (word == "picscaley") m_scaleY = value;
        else if (word == "wmetafile" || word == "emfblip" || word == "dibitmap" || word == "wbitmap" ||
                 word == "macpict")
            m_pictureKind = 0;
        (void)hasParam;
    }

    // Only PNG and JPEG data that decode are inserted, as resources named rtfimage:1, rtfimage:2
    // and on, after the pending text is flushed. Size is the goal in twips over 15, else the
    // image's pixels, times the scale percent: picwgoal 1500 with picscalex 50 gives 1500 / 15 *
    // 0.5 = 50 pixels. A scale of zero or less counts as 100; each side stops at 100000.
    void finishPicture()
    {
        if (m_pictureKind == 0)
            return;
        QImage image;
        if (!image.loadFromData(m_picture, m_pictureKind == 1 ? "PNG" : "JPEG"))
            return;
        flush();
        const QUrl name(QStringLiteral("rtfimage:%1").arg(++m_images));
        m_doc.addResource(QTextDocument::ImageResource, name, image);
        QTextImageFormat format;
        format.setName(name.toString());
        const double scaleX = (m_scaleX > 0 ? m_scaleX : 100) / 100.0;
        const double scaleY = (m_scaleY > 0 ? m_scaleY : 100) / 100.0;
        const double w = m_goalW > 0 ? m_goalW / kTwipsPerPixel : image.width();
        const double h = m_goalH > 0 ? m_goalH / kTwipsPerPixel : image.height();
        format.setWidth(std::min(w * scaleX, 100000.0));
        format.setHeight(std::min(h * scaleY, 100000.0));
        m_cursor.insertImage(format);
    }

    // ---- text ----
    void character(unsigned char c, bool literal = false)
    {
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (m_state.dest) {
        case Dest::Text:
            byteText(c);
            return;
        case Dest::FontTable:
            // A bare ';' ends the font entry; other characters, spaces included, build the name.
            if (c == ';' && !literal) {
                if (m_fontNumber >= 0)
                    finishFont();
            } else {
                byteText(c);
            }
            return;
        case Dest::ColorTable:
            // An entry without colour words, like the usual empty first one, is stored invalid and
            // never applied; the next entry starts from black.
            if (c == ';') {
                m_colors.push_back(m_colorSet ? m_color : QColor());
                m_color = QColor(0, 0, 0);
                m_colorSet = false;
            }
            return;
        case Dest::Picture:
            // Two hex digits make one picture byte; other characters are ignored, so a pair may be
            // split by spaces.
            if (hexValue(static_cast<char>(c)) >= 0) {
                if (m_halfByte < 0) {
                    m_halfByte = hexValue(static_cast<char>(c));
                } else {
                    m_picture.append(static_cast<char>(m_halfByte * 16 + hexValue(static_cast<char>(c))));
                    m_halfByte = -1;
                }
            }
            return;
        case Dest::Skip:
            return;
        }
    }

    // One byte of text in the code page of the current font.
    void byteText(unsigned char c)
    {
        const char b = static_cast<char>(c);
        QString s;
        // ASCII, and any byte outside a Latin code page, goes through the 1251 table; a high byte
        // in a Latin code page becomes the character with the same number.
        if (c < 0x80 || !latinCodePage())
            s = toQString(std::string(1, b));
        else
            s = QString(QChar(c));
        if (m_state.dest == Dest::FontTable)
            m_fontName += s;
        else
            text(s);
    }

    // In text, a font with charset 0 is Latin, charset 1 defers to \ansicpg, and any other charset
    // is not; otherwise \ansicpg decides and only 1252 is Latin. With the defaults, 1251 and
    // charset 204, high bytes are read as 1251.
    bool latinCodePage() const
    {
        auto it = m_fonts.find(m_state.font >= 0 ? m_state.font : m_defaultFont);
        if (it != m_fonts.end() && m_state.dest == Dest::Text) {
            if (it->second.charset == 0)
                return true;
            if (it->second.charset != 1)  // 1: the default code page
                return false;
        }
        return m_codePage == 1252;
    }

    // Font -1 means the \deff font; an unknown or unnamed font leaves the family unset. Colour
    // index 0, an index past the table or an invalid entry leaves that colour unset.
    QTextCharFormat charFormat() const
    {
        QTextCharFormat f;
        auto it = m_fonts.find(m_state.font >= 0 ? m_state.font : m_defaultFont);
        if (it != m_fonts.end() && !it->second.name.isEmpty())
            f.setFontFamilies({it->second.name});
        f.setFontPointSize(m_state.halfPoints / 2.0);
        f.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(m_state.italic);
        f.setFontUnderline(m_state.underline);
        f.setFontStrikeOut(m_state.strike);
        if (m_state.color > 0 && m_state.color < static_cast<int>(m_colors.size()) && m_colors[m_state.color].isValid())
            f.setForeground(m_colors[m_state.color]);
        if (m_state.background > 0 && m_state.background < static_cast<int>(m_colors.size()) &&
            m_colors[m_state.background].isValid())
            f.setBackground(m_colors[m_state.background]);
        return f;
    }

    // Twips become pixels: \li300 gives a 20 pixel left margin.
    QTextBlockFormat blockFormat() const
    {
        QTextBlockFormat f;
        f.setAlignment(m_state.align);
        f.setLeftMargin(m_state.leftIndent / kTwipsPerPixel);
        f.setRightMargin(m_state.rightIndent / kTwipsPerPixel);
        f.setTextIndent(m_state.firstIndent / kTwipsPerPixel);
        return f;
    }

    // Text outside the document destination is dropped. A change of format flushes the earlier
    // run, so each inserted run has one format.
    void text(const QString& s)
    {
        if (m_state.dest != Dest::Text)
            return;
        const QTextCharFormat f = charFormat();
        if (!m_pending.isEmpty() && f != m_pendingFormat)
            flush();
        m_pendingFormat = f;
        m_pending += s;
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        m_cursor.insertText(m_pending, m_pendingFormat);
        m_pending.clear();
    }

    // Writes pending text, applies the State's paragraph format to the ending block and starts a
    // new one; does nothing outside document text.
    void paragraph()
    {
        if (m_state.dest != Dest::Text)
            return;
        flush();
        m_cursor.setBlockFormat(blockFormat());
        m_cursor.insertBlock();
    }

    const QByteArray& m_in;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    std::vector<State> m_stack;
    State m_state;
    bool m_starred = false;
    bool m_groupStart = false;
    int m_skipChars = 0;
    int m_codePage = 1251;
    int m_defaultFont = 0;

    std::map<int, Font> m_fonts;
    // Number of the font entry being read, -1 when none is open.
    int m_fontNumber = -1;
    int m_fontCharset = 204;
    QString m_fontName;

    std::vector<QColor> m_colors;
    QColor m_color{0, 0, 0};
    bool m_colorSet = false;

    QByteArray m_picture;
    // First hex digit of a picture byte awaiting its second, or -1.
    int m_halfByte = -1;
    int m_pictureKind = 0;  // 1 PNG, 2 JPEG, 0 other
    int m_pictureW = 0, m_pictureH = 0, m_goalW = 0, m_goalH = 0, m_scaleX = 100, m_scaleY = 100;
    int m_images = 0;

    QString m_pending;
    QTextCharFormat m_pendingFormat;
};

// ---- writing ----

class Writer {
public:
    explicit Writer(const QTextDocument& document) : m_doc(document) {}

    QByteArray run()
    {
        QByteArray body;
        bool first = true;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            if (!first)
                body += "\\par\n";
            first = false;
            paragraphFormat(block.blockFormat(), body);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const QTextCharFormat format = fragment.charFormat();
                if (format.isImageFormat()) {
                    picture(format.toImageFormat(), body);
                    continue;
                }
                characterFormat(format, body);
                // The space ends the last control word, so text starting with a letter or digit is
                // not read into it.
                body += ' ';
                escape(fragment.text(), body);
            }
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1";
        out += "{\\fonttbl";
        for (int i = 0; i < static_cast<int>(m_fonts.size()); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 ";
            escape(m_fonts[i], out);
            out += ";}";
        }
        if (m_fonts.empty())
            out += "{\\f0\\fnil\\fcharset204 ;}";
        out += "}\n";
        if (!m_colors.empty()) {
            // The leading ';' is an empty entry, so the first colour is index 1, as colorIndex
            // counts.
            out += "{\\colortbl ;";
            for (const QColor& c : m_colors)
                out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                       QByteArray::number(c.blue()) + ';';
            out += "}\n";
        }
        out += body;
        out += "\n}\n";
        return out;
    }

private:
    static QByteArray twips(double pixels) { return QByteArray::number(qRound(pixels * kTwipsPerPixel)); }

    // \pard comes first, so no earlier paragraph's properties carry over; left alignment and zero
    // margins then need nothing. Pixels become twips: 10 pixels give \li150.
    void paragraphFormat(const QTextBlockFormat& f, QByteArray& out)
    {
        out += "\\pard";
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignRight)
            out += "\\qr";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        if (f.leftMargin() != 0)
            out += "\\li" + twips(f.leftMargin());
        if (f.rightMargin() != 0)
            out += "\\ri" + twips(f.rightMargin());
        if (f.textIndent() != 0)
            out += "\\fi" + twips(f.textIndent());
    }

    // Position of the family, added at the end on first use; an empty family gets its own unnamed
    // entry.
    int fontIndex(const QString& family)
    {
        for (int i = 0; i < static_cast<int>(m_fonts.size()); ++i)
            if (m_fonts[i] == family)
                return i;
        m_fonts.push_back(family);
        return static_cast<int>(m_fonts.size()) - 1;
    }

    int colorIndex(const QColor& c)
    {
        for (int i = 0; i < static_cast<int>(m_colors.size()); ++i)
            if (m_colors[i] == c)
                return i + 1;
        m_colors.push_back(c);
        return static_cast<int>(m_colors.size());
    }

    // \plain comes first, then every property again, so no fragment depends on the one before. A
    // format with no point size is written as 12 pt; half-points round, so 10.5 pt gives \fs21. A
    // colour is written only for a brush with a style.
    void characterFormat(const QTextCharFormat& f, QByteArray& out)
    {
        out += "\\plain";
        const QStringList families = f.fontFamilies().toStringList();
        out += "\\f" + QByteArray::number(families.isEmpty() ? fontIndex(QString()) : fontIndex(families.front()));
        const double points = f.fontPointSize() > 0 ? f.fontPointSize() : 12.0;
        out += "\\fs" + QByteArray::number(qRound(points * 2));
        if (f.fontWeight() >= QFont::Bold)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline())
            out += "\\ul";
        if (f.fontStrikeOut())
            out += "\\strike";
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            out += "\\highlight" + QByteArray::number(colorIndex(f.background().color()));
    }

    // Looks the image up as a QImage or QPixmap resource, else loads the name as a path, else
    // leaves it out. It is always re-encoded as PNG; picw and pich give its pixels, the goals its
    // shown size in twips, and the hex runs 128 characters per line.
    void picture(const QTextImageFormat& f, QByteArray& out)
    {
        const QVariant resource = m_doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage image = resource.value<QImage>();
        if (image.isNull())
            image = resource.value<QPixmap>().toImage();
        if (image.isNull())
            image.load(f.name());
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const double w = f.width() > 0 ? f.width() : image.width();
        const double h = f.height() > 0 ? f.height() : image.height();
        out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
               QByteArray::number(image.height()) + "\\picwgoal" + twips(w) + "\\pichgoal" + twips(h) + "\n";
        const QByteArray hex = png.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            out += hex.mid(i, 128);
            out += '\n';
        }
        out += '}';
    }

    static void escape(const QString& text, QByteArray& out)
    {
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += static_cast<char>(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator) {
                out += "\\line ";
            } else if (u == 0x00A0) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += static_cast<char>(u);
            } else if (u < 0x20) {
                continue;
            } else {
                const std::string b = fromQString(QString(ch));
                if (b.size() == 1 && b[0] != '?') {
                    out += "\\'" + QByteArray::number(static_cast<unsigned char>(b[0]), 16).rightJustified(2, '0');
                } else {
                    out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
                }
            }
        }
    }

    const QTextDocument& m_doc;
    std::vector<QString> m_fonts;
    std::vector<QColor> m_colors;
};

}  // namespace

bool isRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

void readRtf(const QByteArray& bytes, QTextDocument& document)
{
    Reader(bytes, document).run();
}

Form read(const QByteArray& bytes, QTextDocument& document)
{
    if (isRtf(bytes)) {
        readRtf(bytes, document);
        return Form::Rtf;
    }
    document.setPlainText(toQString(bytes.toStdString()));
    return Form::PlainText;
}

QByteArray writeRtf(const QTextDocument& document)
{
    return Writer(document).run();
}

QByteArray write(const QTextDocument& document, Form form)
{
    if (form == Form::Rtf)
        return writeRtf(document);
    // Plain form keeps only the text, in 1251; formatting and images are lost.
    return QByteArray::fromStdString(fromQString(document.toPlainText()));
}

bool loadFile(const QString& path, QTextDocument& document, Form* form)
{
    QFile file(path);
    // A path that is not a regular file fails before opening; on any failure the document is
    // emptied.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        document.clear();
        return false;
    }
    const Form f = read(file.readAll(), document);
    if (form)
        *form = f;
    return true;
}

bool saveFile(const QString& path, const QTextDocument& document, Form form, QString* error)
{
    QSaveFile file(path);
    // Nothing replaces the old file before commit; the error text comes from the first failing
    // step.
    if (!file.open(QIODevice::WriteOnly) || file.write(write(document, form)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace richtext
