/*
 * Turns the resources/ tree into Qt binary resource files. build runs the steps in order. It
 * parses each language's texts file, then scans the language, library and program places for
 * numbered resources and checks them. It stages each language's strings and its filled-in layouts
 * and menus under stageDir with a qrc of their own. It writes qrcs for the library and run-time
 * files, and only when no error was collected does it run rcc on each qrc. Errors accumulate in
 * one list instead of stopping at the first, so one run reports every problem.
 */
#include "ResBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <set>

namespace resbuild {

namespace {

// Decimal without leading zeros, one to five digits: "0", "300" and "65535" match, "007" and
// "123456" do not. Five digits reach 99999, so isNumberKey adds the 65535 bound.
const QRegularExpression& numberKey()
{
    static const QRegularExpression re(QStringLiteral("^(0|[1-9][0-9]{0,4})$"));
    return re;
}

const QRegularExpression& nameKey()
{
    // Letters, digits, underscores and dots with at least one non-digit: "377.title" and "_x"
    // match, "300" does not. The empty string fails because the middle class needs one character.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.]*[A-Za-z_.][A-Za-z0-9_.]*$"));
    return re;
}

bool isNumberKey(const QString& key)
{
    // "70000" passes the pattern but fails the bound.
    return numberKey().match(key).hasMatch() && key.toInt() <= 65535;
}

bool isKey(const QString& key)
{
    // Anything holding other characters, such as a blank or '-', is not a key.
    return isNumberKey(key) || nameKey().match(key).hasMatch();
}

// Code points, not UTF-16 units: a text is as long as it reads.
int textLength(const QString& text)
{
    // A character beyond the Basic Multilingual Plane takes two QChars but counts once here.
    return static_cast<int>(text.toUcs4().size());
}

// Copies in to out, turning the four escapes into their characters: "a\n" written with a backslash
// gives 'a' and a newline. A trailing backslash, or one before any other character ("a\q"),
// returns false and leaves out holding only the part done so far.
bool unescape(const QString& in, QString& out)
{
    out.clear();
    for (int i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= in.size())
            return false;
        switch (in.at(i).unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return false;
        }
    }
    return true;
}

QString xmlEscape(const QString& text)
{
    QString out = text;
    // The ampersand must go first: done after '<', "&lt;" would turn into "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

bool readFile(const QString& path, QByteArray& data)
{
    // On failure data is left as it was, so callers that ignore the false keep whatever it held,
    // an empty array when fresh.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    data = f.readAll();
    return true;
}

// Writes only when the content differs, so unchanged files keep their time and the build stays quiet.
bool writeIfChanged(const QString& path, const QByteArray& data)
{
    QByteArray old;
    if (readFile(path, old) && old == data)
        return true;
    // mkpath makes new stage folders such as string/ first. QSaveFile writes to a temporary file
    // and commit() moves it into place, so a write that fails leaves any old file whole.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}

// Width and height of a PNG from its header; false when the bytes are no PNG.
bool pngSize(const QByteArray& data, int& width, int& height)
{
    static const char magic[] = "\x89PNG\r\n\x1a\n";
    // Bytes 0 to 7 are the PNG signature and 12 to 15 the type of the first chunk, which must be
    // IHDR. Its width and height follow as big-endian 32-bit numbers at 16 and 20, so 24 bytes is
    // the least that can hold them.
    if (data.size() < 24 || !data.startsWith(QByteArray(magic, 8)) || data.mid(12, 4) != "IHDR")
        return false;
    auto be32 = [&](int at) {
        return (static_cast<quint32>(static_cast<uchar>(data[at])) << 24) |
               (static_cast<quint32>(static_cast<uchar>(data[at + 1])) << 16) |
               (static_cast<quint32>(static_cast<uchar>(data[at + 2])) << 8) |
               static_cast<quint32>(static_cast<uchar>(data[at + 3]));
    };
    width = static_cast<int>(be32(16));
    height = static_cast<int>(be32(20));
    return width > 0 && height > 0;
}

bool isGif(const QByteArray& data)
{
    return data.startsWith("GIF87a") || data.startsWith("GIF89a");
}

// Walks the JSON tree depth first, replacing each "@key" string with its text. Numbers, booleans,
// null and object member names pass unchanged. A string without '@', or with a key missing from
// texts, adds an error and stays as written. Arrays and objects come out as copies through toArray
// and toObject, so each is rewritten and assigned back. A key goes into used only when it is
// found.
void walkMenu(QJsonValue& value, const TextTable& texts, const QString& fileName, QStringList& errors,
              QStringList* used)
{
    if (value.isString()) {
        const QString s = value.toString();
        if (!s.startsWith(QLatin1Char('@'))) {
            errors << QStringLiteral("%1: literal text \"%2\" (menus hold keys only)").arg(fileName, s);
            return;
        }
        const QString key = s.mid(1);
        const auto it = texts.find(key);
        if (it == texts.end()) {
            errors << QStringLiteral("%1: text %2 is missing").arg(fileName, key);
            return;
        }
        if (used)
            *used << key;
        value = it->second;
    } else if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (int i = 0; i < a.size(); ++i) {
            QJsonValue v = a.at(i);
            walkMenu(v, texts, fileName, errors, used);
            a.replace(i, v);
        }
        value = a;
    } else if (value.isObject()) {
        QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            QJsonValue v = it.value();
            walkMenu(v, texts, fileName, errors, used);
            it.value() = v;
        }
        value = o;
    }
}

// What a place's kind folder may hold: the main file's extension and a companion file's.
struct KindInfo {
    const char* name;
    const char* ext;
    const char* companion;  // nullptr: none
    bool languageOnly;      // carries texts, so it exists per language
};

// The languageOnly kinds, dialog and menu, are refused outside language/. The companion column
// pairs a toolbar's .json with its .png strip and a cursor's .png with a .json hot spot.
const KindInfo kKinds[] = {
    {"dialog", "ui", nullptr, true},        {"menu", "json", nullptr, true},
    {"accelerator", "json", nullptr, false}, {"toolbar", "json", "png", false},
    {"bitmap", "png", nullptr, false},       {"icon", "png", nullptr, false},
    {"cursor", "png", "json", false},        {"animation", "gif", nullptr, false},
};

const KindInfo* findKind(const QString& name)
{
    // Exact, case-sensitive match on the folder name; null for an unknown folder, which scanPlace
    // reports.
    for (const KindInfo& k : kKinds)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// One numbered resource found on disk. file and companion are absolute paths, and place is one of
// the three scanned top folders.
struct Item {
    QString kind;
    int number = 0;
    QString place;
    QString file;       // main file
    QString companion;  // its companion, when the kind has one
};

// Checks the contents that a library only carries (no texts in them).
void checkItem(const Item& item, QStringList& errors)
{
    QByteArray data;
    if (!readFile(item.file, data)) {
        errors << QStringLiteral("%1: cannot be read").arg(item.file);
        return;
    }
    const QString k = item.kind;
    int w = 0, h = 0;
    // Bitmaps and icons only need a PNG header with a nonzero size; the size itself is not
    // compared here.
    if (k == QLatin1String("bitmap") || k == QLatin1String("icon")) {
        if (!pngSize(data, w, h))
            errors << QStringLiteral("%1: not a PNG picture").arg(item.file);
    } else if (k == QLatin1String("animation")) {
        if (!isGif(data))
            errors << QStringLiteral("%1: not a GIF animation").arg(item.file);
    } else if (k == QLatin1String("cursor")) {
        QByteArray hot;
        // The hot spot must lie inside the picture: for a 32x32 cursor, [0, 0] to [31, 31] pass
        // and [32, 5] fails. toInt(-1) reads a non-number as -1, so it fails too. A companion that
        // cannot be read leaves hot empty, which parses to no hotSpot and gives the same error.
        if (!pngSize(data, w, h)) {
            errors << QStringLiteral("%1: not a PNG picture").arg(item.file);
            return;
        }
        readFile(item.companion, hot);
        const QJsonArray spot = QJsonDocument::fromJson(hot).object().value(QLatin1String("hotSpot")).toArray();
        if (spot.size() != 2 || spot.at(0).toInt(-1) < 0 || spot.at(1).toInt(-1) < 0 ||
            spot.at(0).toInt() >= w || spot.at(1).toInt() >= h)
            errors << QStringLiteral("%1: needs \"hotSpot\": [x, y] inside the picture").arg(item.companion);
    } else if (k == QLatin1String("toolbar")) {
        const QJsonObject o = QJsonDocument::fromJson(data).object();
        const QJsonArray size = o.value(QLatin1String("buttonSize")).toArray();
        const QJsonArray buttons = o.value(QLatin1String("buttons")).toArray();
        // Each positive id takes one image of the strip, and 0 is a separator with none. The strip
        // must be exactly images buttons wide and one button high: buttonSize [16, 15] with
        // buttons [1, 2, 0, 3] needs a 48x15 PNG. Negative or non-integer entries add one error
        // each.
        int images = 0;
        for (const QJsonValue& b : buttons)
            if (b.toInt(-1) > 0)
                ++images;
            else if (b.toInt(-1) != 0)
                errors << QStringLiteral("%1: buttons are command ids, 0 for a separator").arg(item.file);
        QByteArray strip;
        readFile(item.companion, strip);
        if (size.size() != 2 || buttons.isEmpty() || !pngSize(strip, w, h) ||
            w != images * size.at(0).toInt() || h != size.at(1).toInt())
            errors << QStringLiteral("%1: needs \"buttonSize\" and \"buttons\" matching the picture strip %2")
                          .arg(item.file, item.companion);
    } else if (k == QLatin1String("accelerator")) {
        const QJsonArray keys = QJsonDocument::fromJson(data).object().value(QLatin1String("keys")).toArray();
        // Each entry needs a non-empty key text and a positive command. A non-object entry reads
        // as an empty object and fails as well, with one error per bad entry.
        if (keys.isEmpty())
            errors << QStringLiteral("%1: needs \"keys\": [{\"key\": ..., \"command\": ...}]").arg(item.file);
        for (const QJsonValue& v : keys) {
            const QJsonObject a = v.toObject();
            if (a.value(QLatin1String("key")).toString().isEmpty() || a.value(QLatin1String("command")).toInt() <= 0)
                errors << QStringLiteral("%1: every key needs \"key\" and \"command\"").arg(item.file);
        }
    }
}

// Every kind folder of one place.
void scanPlace(const QString& sourceDir, const QString& place, std::vector<Item>& items, QStringList& errors)
{
    const QDir dir(sourceDir + QLatin1Char('/') + place);
    // A missing place folder is no error, since a place may hold no resources.
    if (!dir.exists())
        return;
    // Only subfolders are visited, and each must name a known kind; files lying directly in the
    // place folder are not looked at.
    for (const QString& kindName : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const KindInfo* kind = findKind(kindName);
        if (!kind) {
            errors << QStringLiteral("%1/%2: unknown kind of resource").arg(place, kindName);
            continue;
        }
        if (kind->languageOnly && place != QLatin1String("language")) {
            errors << QStringLiteral("%1/%2: layouts and menus belong to the language libraries").arg(place, kindName);
            continue;
        }
        const QDir kd(dir.filePath(kindName));
        std::map<int, Item> found;
        std::set<int> companions;
        // Files are grouped by number. The main extension creates the Item and the companion
        // extension only marks the number, so name order between the two does not matter.
        // completeBaseName keeps all but the last suffix, so "5.old.png" has base "5.old" and is
        // refused.
        for (const QFileInfo& fi : kd.entryInfoList(QDir::Files, QDir::Name)) {
            const QString rel = place + QLatin1Char('/') + kindName + QLatin1Char('/') + fi.fileName();
            const QString base = fi.completeBaseName();
            const QString ext = fi.suffix();
            if (!isNumberKey(base)) {
                errors << QStringLiteral("%1: resources are named by number").arg(rel);
                continue;
            }
            const int n = base.toInt();
            if (ext == QLatin1String(kind->ext)) {
                Item& it = found[n];
                it.kind = kindName;
                it.number = n;
                it.place = place;
                it.file = fi.absoluteFilePath();
                if (kind->companion)
                    it.companion = kd.absoluteFilePath(base + QLatin1Char('.') + QLatin1String(kind->companion));
            } else if (kind->companion && ext == QLatin1String(kind->companion)) {
                companions.insert(n);
            } else {
                errors << QStringLiteral("%1: a %2 is a .%3 file").arg(rel, kindName, QLatin1String(kind->ext));
            }
        }
        for (int n : companions)
            if (!found.count(n))
                errors << QStringLiteral("%1/%2/%3.%4 has no main file").arg(place, kindName).arg(n).arg(
                              QLatin1String(kind->companion));
        // Only numbers with every file they need become items. found is ordered by number, so
        // items of one kind come in ascending order.
        for (auto& [n, item] : found) {
            if (kind->companion && !companions.count(n)) {
                errors << QStringLiteral("%1/%2/%3 lacks its .%4 file").arg(place, kindName).arg(n).arg(
                              QLatin1String(kind->companion));
                continue;
            }
            items.push_back(item);
        }
    }
}

// Every entry becomes one file under prefix "/", reached as ":/" plus its alias. Both alias and
// path are escaped because they are written into XML.
QString qrcFile(const std::vector<std::pair<QString, QString>>& entries)
{
    QString out = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    for (const auto& [alias, path] : entries)
        out += QStringLiteral("  <file alias=\"%1\">%2</file>\n").arg(xmlEscape(alias), xmlEscape(path));
    out += QStringLiteral("</qresource>\n</RCC>\n");
    return out;
}

bool runRcc(const QString& rcc, const QString& qrc, const QString& output, QStringList& errors)
{
    // rcc writes to output plus ".part". Only a normal exit with code 0 within two minutes renames
    // that over the output, so a failed run never leaves a partial file under the real name. The
    // old output is removed first because QFile::rename does not replace an existing file.
    QDir().mkpath(QFileInfo(output).absolutePath());
    const QString temp = output + QStringLiteral(".part");
    QProcess p;
    p.start(rcc, {QStringLiteral("--binary"), QStringLiteral("--no-compress"), QStringLiteral("-o"), temp, qrc});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        errors << QStringLiteral("rcc failed on %1: %2").arg(qrc, QString::fromLocal8Bit(p.readAllStandardError()));
        QFile::remove(temp);
        return false;
    }
    QFile::remove(output);
    if (!QFile::rename(temp, output)) {
        errors << QStringLiteral("cannot write %1").arg(output);
        return false;
    }
    return true;
}

}  // namespace

ParsedTexts parseTexts(const QByteArray& utf8, const QString& fileName)
{
    // Works line by line, and each error names file:line. A bad line is skipped and parsing goes
    // on, so one run reports all of them.
    ParsedTexts r;
    const QString all = QString::fromUtf8(utf8);
    // Decoding replaces invalid bytes, so a round trip that differs from the input marks it
    // invalid. Parsing still goes on with the decoded text.
    if (all.toUtf8() != utf8)
        r.errors << QStringLiteral("%1: not valid UTF-8").arg(fileName);
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(i + 1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Only the first '=' splits the line, so a text may contain '=': "101 = a=b" gives key
        // "101" and text "a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            r.errors << QStringLiteral("%1: expected \"key = text\"").arg(where);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (!isKey(key)) {
            r.errors << QStringLiteral("%1: \"%2\" is not a key (a number up to 65535 or a name)").arg(where, key);
            continue;
        }
        // Quotes are stripped only when both ends have one. Blanks inside them survive, which the
        // trimming above would otherwise drop, and a pair of quotes alone gives an empty text.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        QString text;
        if (!unescape(value, text)) {
            r.errors << QStringLiteral("%1: bad escape (use \\n, \\t, \\\" or \\\\)").arg(where);
            continue;
        }
        // The limit counts code points after unescaping, so a written "\n" counts as one
        // character.
        if (textLength(text) > kMaxTextLength) {
            r.errors << QStringLiteral("%1: text %2 is %3 characters long, more than %4")
                            .arg(where, key)
                            .arg(textLength(text))
                            .arg(kMaxTextLength);
            continue;
        }
        // The first line with a key wins; a later duplicate is reported and dropped.
        if (r.texts.count(key)) {
            r.errors << QStringLiteral("%1: text %2 given twice").arg(where, key);
            continue;
        }
        r.texts[key] = text;
    }
    return r;
}

QString fillLayout(const QString& ui, const TextTable& texts, const QString& fileName, QStringList& errors,
                   QStringList* used)
{
    // First read it as XML: every text must be a key, empty, or marked as not for translation.
    QXmlStreamReader xml(ui);
    // Two passes over the same text. The XML reader decides which <string> elements hold keys and
    // counts them; then a regex rewrites the raw text so every other byte stays as written. When
    // the regex replaces fewer keys than were counted, a key was written in a form it does not
    // match, such as with blanks or inside a child element, and that is reported.
    int keyCount = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("string"))
            continue;
        const bool notr = xml.attributes().value(QLatin1String("notr")) == QLatin1String("true");
        // IncludeChildElements gathers the text of nested elements too, so a string whose only
        // child element holds "@x" is judged as "@x".
        const QString content = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (notr || content.isEmpty())
            continue;
        if (!content.startsWith(QLatin1Char('@'))) {
            errors << QStringLiteral("%1: literal text \"%2\" (layouts hold keys: \"@key\")").arg(fileName, content);
            continue;
        }
        const QString key = content.mid(1);
        if (!isKey(key))
            errors << QStringLiteral("%1: \"%2\" is not a key").arg(fileName, content);
        else if (!texts.count(key))
            errors << QStringLiteral("%1: text %2 is missing").arg(fileName, key);
        // Counted whether or not the key is valid or found, so that the count can be compared with
        // the regex matches below.
        ++keyCount;
    }
    // A malformed file gives an empty result, and no filling is tried.
    if (xml.hasError()) {
        errors << QStringLiteral("%1: %2 at line %3").arg(fileName, xml.errorString()).arg(xml.lineNumber());
        return {};
    }
    // Then fill the keys in place, keeping the rest of the file as it was written.
    static const QRegularExpression re(QStringLiteral("(<string(?:\\s[^>]*)?>)@([A-Za-z0-9_.]+)(</string>)"));
    QString out;
    int last = 0;
    int replaced = 0;
    auto it = re.globalMatch(ui);
    while (it.hasNext()) {
        const auto m = it.next();
        out += ui.mid(last, m.capturedStart() - last);
        const auto t = texts.find(m.captured(2));
        // A missing key becomes empty text, already reported by the first pass. The text is
        // XML-escaped because it lands between tags.
        out += m.captured(1) + (t == texts.end() ? QString() : xmlEscape(t->second)) + m.captured(3);
        if (used && t != texts.end())
            *used << m.captured(2);
        last = m.capturedEnd();
        ++replaced;
    }
    out += ui.mid(last);
    if (replaced != keyCount)
        errors << QStringLiteral("%1: write each key as <string>@key</string>").arg(fileName);
    return out;
}

QByteArray fillMenu(const QByteArray& json, const TextTable& texts, const QString& fileName, QStringList& errors,
                    QStringList* used)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // The root must be an object; otherwise the parser's message is added and an empty result
    // returned.
    if (doc.isNull() || !doc.isObject()) {
        errors << QStringLiteral("%1: %2").arg(fileName, pe.errorString());
        return {};
    }
    QJsonValue root = doc.object();
    walkMenu(root, texts, fileName, errors, used);
    // Compact output drops the source's layout. Strings that failed stay as written.
    return QJsonDocument(root.toObject()).toJson(QJsonDocument::Compact);
}

Result build(const Options& o)
{
    Result r;
    QStringList& errors = r.errors;
    const QDir src(o.sourceDir);

    // Texts of every language.
    struct Language {
        QString name;  // "rus" -> vezrus.lng
        TextTable texts;
    };
    std::vector<Language> languages;
    // Languages take their name from the file's base name and are read in name order. A file that
    // cannot be read parses as empty, giving a language with no texts.
    for (const QFileInfo& fi : QDir(src.filePath(QStringLiteral("texts"))).entryInfoList({QStringLiteral("*.txt")},
                                                                                        QDir::Files, QDir::Name)) {
        QByteArray data;
        readFile(fi.absoluteFilePath(), data);
        ParsedTexts p = parseTexts(data, QStringLiteral("texts/") + fi.fileName());
        errors << p.errors;
        languages.push_back({fi.completeBaseName(), std::move(p.texts)});
    }
    if (languages.empty())
        errors << QStringLiteral("texts/: no language (texts/<name>.txt)");

    // Every language must hold every key any language has: if rus has 101 and 102 and eng only
    // 101, eng.txt is reported as lacking 102.
    std::set<QString> allKeys;
    for (const Language& l : languages)
        for (const auto& [k, v] : l.texts)
            allKeys.insert(k);
    std::set<int> ids;
    for (const Language& l : languages) {
        for (const QString& k : allKeys)
            if (!l.texts.count(k))
                errors << QStringLiteral("texts/%1.txt lacks text %2").arg(l.name, k);
        // Text 300, where a language has it, must itself be a number key and differ from every
        // other language's. Two languages both giving "7" are refused.
        const auto id = l.texts.find(QStringLiteral("300"));
        if (id != l.texts.end() && (!isNumberKey(id->second) || !ids.insert(id->second.toInt()).second))
            errors << QStringLiteral("texts/%1.txt: text 300 must be a language id of its own").arg(l.name);
    }

    // Every numbered resource, and where it lives: a number of one kind lives in one place.
    std::vector<Item> items;
    // The places are scanned in this order, which fixes the order of items and so of later
    // messages.
    for (const char* place : {"language", "library", "program"})
        scanPlace(o.sourceDir, QLatin1String(place), items, errors);
    std::map<std::pair<QString, int>, QString> where;
    for (const Item& it : items) {
        // A kind and number may live in one place only. A second sighting is reported, naming the
        // place found first.
        const auto [pos, fresh] = where.emplace(std::make_pair(it.kind, it.number), it.place);
        if (!fresh)
            errors << QStringLiteral("%1 %2 is in both %3 and %4").arg(it.kind).arg(it.number).arg(pos->second, it.place);
        // Dialogs and menus are checked per language instead, as they are filled.
        if (it.kind != QLatin1String("dialog") && it.kind != QLatin1String("menu"))
            checkItem(it, errors);
    }

    // Fill each language in.
    std::set<QString> usedKeys;
    std::vector<std::pair<QString, QString>> qrcs;  // qrc file, output
    for (const Language& l : languages) {
        // Each language stages into its own folder under stageDir. Only number keys become
        // string/<key> resources; name keys exist to be filled into layouts and menus.
        const QString stage = o.stageDir + QLatin1Char('/') + l.name;
        std::vector<std::pair<QString, QString>> entries;
        for (const auto& [key, text] : l.texts) {
            if (!isNumberKey(key))
                continue;
            const QString path = stage + QStringLiteral("/string/") + key;
            if (!writeIfChanged(path, text.toUtf8()))
                errors << QStringLiteral("cannot write %1").arg(path);
            entries.emplace_back(QStringLiteral("string/") + key, path);
        }
        // Only language-place items are staged per language. Dialogs and menus are rewritten with
        // this language's texts, and other kinds are listed from their source files unchanged.
        for (const Item& it : items) {
            if (it.place != QLatin1String("language"))
                continue;
            const QString rel = QStringLiteral("%1/%2").arg(it.kind).arg(it.number);
            const QString shown = QStringLiteral("language/") + rel;
            QStringList used;
            QByteArray data;
            readFile(it.file, data);
            // A fill that reports errors still writes its result, even an empty one; the collected
            // errors keep rcc from running later.
            if (it.kind == QLatin1String("dialog")) {
                data = fillLayout(QString::fromUtf8(data), l.texts, shown + QStringLiteral(".ui"), errors, &used).toUtf8();
            } else if (it.kind == QLatin1String("menu")) {
                data = fillMenu(data, l.texts, shown + QStringLiteral(".json"), errors, &used);
            } else {
                entries.emplace_back(rel + QLatin1Char('.') + QFileInfo(it.file).suffix(), it.file);
                if (!it.companion.isEmpty())
                    entries.emplace_back(rel + QLatin1Char('.') + QFileInfo(it.companion).suffix(), it.companion);
                continue;
            }
            // Keys used by any language count, since every language must hold the same keys.
            usedKeys.insert(used.begin(), used.end());
            const QString path = stage + QLatin1Char('/') + rel + QLatin1Char('.') + QFileInfo(it.file).suffix();
            if (!writeIfChanged(path, data))
                errors << QStringLiteral("cannot write %1").arg(path);
            entries.emplace_back(rel + QLatin1Char('.') + QFileInfo(it.file).suffix(), path);
        }
        const QString qrc = o.stageDir + QLatin1Char('/') + l.name + QStringLiteral(".qrc");
        writeIfChanged(qrc, qrcFile(entries).toUtf8());
        qrcs.emplace_back(qrc, QStringLiteral("Languages/vez%1.lng").arg(l.name));
    }
    // A name key that no layout or menu took is an error. Number keys are exempt because they are
    // staged as strings of their own.
    for (const QString& k : allKeys)
        if (!isNumberKey(k) && !usedKeys.count(k))
            errors << QStringLiteral("text %1 is used by no layout or menu").arg(k);

    // The resource library and the run-time library.
    std::vector<std::pair<QString, QString>> lib;
    // Library-place items go into library.qrc straight from their sources. Program-place items are
    // checked above but go into none of the resource files built here.
    for (const Item& it : items) {
        if (it.place != QLatin1String("library"))
            continue;
        const QString rel = QStringLiteral("%1/%2.").arg(it.kind).arg(it.number);
        lib.emplace_back(rel + QFileInfo(it.file).suffix(), it.file);
        if (!it.companion.isEmpty())
            lib.emplace_back(rel + QFileInfo(it.companion).suffix(), it.companion);
    }
    const QString libQrc = o.stageDir + QStringLiteral("/library.qrc");
    writeIfChanged(libQrc, qrcFile(lib).toUtf8());
    qrcs.emplace_back(libQrc, QStringLiteral("vezres.dll"));

    const QString version = src.filePath(QStringLiteral("runtime/version.txt"));
    // When version.txt is missing, the qrc is still written naming it, and the error alone stops
    // rcc from running.
    if (!QFileInfo::exists(version))
        errors << QStringLiteral("runtime/version.txt is missing");
    const QString rtmQrc = o.stageDir + QStringLiteral("/runtime.qrc");
    writeIfChanged(rtmQrc, qrcFile({{QStringLiteral("version"), QFileInfo(version).absoluteFilePath()}}).toUtf8());
    qrcs.emplace_back(rtmQrc, QStringLiteral("vezrtm.dll"));

    // Any error, or an empty rcc path, ends the build before rcc; ok is then true only when no
    // error was found.
    if (!errors.isEmpty() || o.rccPath.isEmpty()) {
        r.ok = errors.isEmpty();
        return r;
    }
    for (const auto& [qrc, out] : qrcs) {
        // The first rcc failure returns with ok false, and outputs lists only what was written
        // before it.
        if (!runRcc(o.rccPath, qrc, o.outDir + QLatin1Char('/') + out, errors))
            return r;
        r.outputs << out;
    }
    const QString list = src.filePath(QStringLiteral("files.txt"));
    QByteArray listData;
    // files.txt is copied to outDir unchanged, and its file is rewritten only when the bytes
    // differ.
    if (!readFile(list, listData) || !writeIfChanged(o.outDir + QStringLiteral("/files.txt"), listData)) {
        errors << QStringLiteral("cannot copy files.txt");
        return r;
    }
    r.outputs << QStringLiteral("files.txt");
    r.ok = true;
    return r;
}

}  // namespace resbuild
