/*
 * Gives the interface its texts by number from the language library in use, builds message boxes
 * whose buttons, default, escape button and icon come from the MB_ flag bits, and makes a
 * std::locale whose case and collation follow Windows-1251 tables. The library in use is held by
 * resourceSearch(). loadLanguageLibrary swaps a library in, records its id and path in
 * appGlobals() and installs Qt's translations, and every later loadLangString reads from that
 * library. The stored setting keeps a language as a small index, mapped to and from the language
 * id. Libraries are found by listing the "*.lng" files of a folder and reading each one's text
 * 300.
 */
#include "shell/LangLibrary.h"
#include "platform/core/TextFormat.h"

#include "data/SettingsStore.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Globals.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/TcxMsgBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <memory>

namespace {

const char kNoLibraryText[] = "Language library is not found!";
// A library that is there and does not load: the user must not look for a missing file.
const char kDamagedLibraryText[] = "Language library is damaged!";

// Texts are entries "string/<id>" in the library, read as UTF-8; a missing entry gives an empty
// string, and the text is cut to maxChars characters.
QString readText(const ResourceLibrary& library, int id, int maxChars)
{
    const auto data = library.file(QStringLiteral("string/%1").arg(id));
    return data ? QString::fromUtf8(*data).left(maxChars) : QString();
}

// Only buttons, labels and group boxes take the text; a control of any other type keeps what it
// has.
void setControlText(QWidget* control, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        g->setTitle(text);
}

// The buttons of both boxes: the same sets for the same low bits.
std::vector<LangBoxButton> buttonsFor(unsigned flags)
{
    // The low three bits pick the set: 3 or 7 give Yes/No/Cancel, 1 or 5 OK/Cancel, 4 or 6 Yes/No,
    // and 0 or 2 fall to a lone OK. The second number of each pair is the caption's text id.
    switch (flags & 7) {
    case 3:
    case 7: return {{IDYES, 560}, {IDNO, 561}, {IDCANCEL, 562}};
    case 1:
    case 5: return {{IDOK, 563}, {IDCANCEL, 562}};
    case 4:
    case 6: return {{IDYES, 560}, {IDNO, 561}};
    default: return {{IDOK, 563}};
    }
}

StandardIcon iconFor(unsigned flags)
{
    // Both bits 0x10 and 0x20 together are tested first, so they give Warning rather than Question
    // or Error; 0x40 counts only when neither of those bits is set.
    if ((flags & 0x30) == 0x30)
        return StandardIcon::Warning;
    if (flags & 0x20)
        return StandardIcon::Question;
    if (flags & 0x10)
        return StandardIcon::Error;
    if (flags & 0x40)
        return StandardIcon::Information;
    return StandardIcon::None;
}

// library: the language library the captions come from; the one in use when null.
int showBox(const QString& text, const LangBoxSetup& setup, const ResourceLibrary* library = nullptr)
{
    CTcxMsgBox box;
    box.setText(text);
    for (const LangBoxButton& b : setup.buttons) {
        // Captions are read only from a library that is passed in. With none, or with the text
        // missing there, the button is added by its text id and CTcxMsgBox supplies the caption.
        const QString caption = library ? readText(*library, b.textId, kMaxLangTextLength) : QString();
        if (caption.isEmpty())
            box.addButton(b.id, b.id == setup.defaultId, b.id == setup.escapeId, b.textId);
        else
            box.addButtonText(b.id, b.id == setup.defaultId, b.id == setup.escapeId, caption);
    }
    box.metrics.iconTextGap = setup.iconTextGap;
    box.setStandardIcon(setup.icon);
    return box.DoModal();
}

// ---- the locale's tables -----------------------------------------------------------------------

// Letters of 1251 as letters, their case by our tables; everything else as the classic table has it.
const std::ctype_base::mask* cp1251Masks()
{
    // Built once, on the first call. Bytes below 128 copy the classic table.
    static const auto table = [] {
        std::array<std::ctype_base::mask, 256> t{};
        const std::ctype_base::mask* classic = std::ctype<char>::classic_table();
        for (int c = 0; c < 256; ++c) {
            t[c] = c < 128 ? classic[c] : std::ctype_base::mask();
            const char ch = static_cast<char>(c);
            // A high byte whose lowercase differs from it is an upper-case letter, and one whose
            // uppercase differs is a lower-case letter. After that, 0xA0 is space, the other high
            // bytes are punctuation, and 0x98 keeps an empty mask.
            if (c >= 128 && cp1251Lower(ch) != ch)
                t[c] = std::ctype_base::alpha | std::ctype_base::upper | std::ctype_base::print;
            else if (c >= 128 && cp1251Upper(ch) != ch)
                t[c] = std::ctype_base::alpha | std::ctype_base::lower | std::ctype_base::print;
            else if (c == 0xA0)
                t[c] = std::ctype_base::space | std::ctype_base::print;
            else if (c >= 128 && c != 0x98)
                t[c] = std::ctype_base::punct | std::ctype_base::print;
        }
        return t;
    }();
    return table.data();
}

class Cp1251Ctype : public std::ctype<char> {
public:
    // The table is static, so it outlives the facet, and the base constructor's delete flag is
    // left false.
    Cp1251Ctype() : std::ctype<char>(cp1251Masks()) {}

protected:
    char do_toupper(char c) const override { return cp1251Upper(c); }
    const char* do_toupper(char* lo, const char* hi) const override
    {
        for (; lo != hi; ++lo)
            *lo = cp1251Upper(*lo);
        return hi;
    }
    char do_tolower(char c) const override { return cp1251Lower(c); }
    const char* do_tolower(char* lo, const char* hi) const override
    {
        for (; lo != hi; ++lo)
            *lo = cp1251Lower(*lo);
        return hi;
    }
};

// Primary order without regard to case: Latin and Cyrillic alphabetically, Ё after Е, the other
// Cyrillic letters after Я; then the bytes themselves, so distinct texts never compare equal.
const std::array<unsigned short, 256>& primaryWeights()
{
    // Keys work on the uppercase byte. From 0xC0 up, a byte gets 0x1000 plus twice its offset,
    // plus 2 more from 0xC6 on, which leaves room for 0xA8: 0xC5 gives 0x100A, 0xA8 gives 0x100C,
    // 0xC6 gives 0x100E. Other high letters get 0x2000 plus the byte, which puts them after all of
    // these. Every other byte keeps its uppercase value as key, so the two cases of a Latin letter
    // share a key.
    static const auto weights = [] {
        std::array<int, 256> key{};
        for (int c = 0; c < 256; ++c) {
            const int u = static_cast<unsigned char>(cp1251Upper(static_cast<char>(c)));
            if (u >= 0xC0)
                key[c] = 0x1000 + (u - 0xC0) * 2 + (u >= 0xC6 ? 2 : 0);
            else if (u == 0xA8)
                key[c] = 0x1000 + 6 * 2;  // Ё right after Е
            else if (u >= 0x80 && cp1251Lower(static_cast<char>(u)) != static_cast<char>(u))
                key[c] = 0x2000 + u;
            else
                key[c] = u;
        }
        // Each key is replaced by its rank among the sorted keys, plus one. Equal keys get equal
        // weights, and every weight lies in 1..256, so it fits in two bytes.
        std::array<int, 256> sorted = key;
        std::sort(sorted.begin(), sorted.end());
        std::array<unsigned short, 256> w{};
        for (int c = 0; c < 256; ++c)
            w[c] = static_cast<unsigned short>(1 + (std::lower_bound(sorted.begin(), sorted.end(), key[c]) - sorted.begin()));
        return w;
    }();
    return weights;
}

class Cp1251Collate : public std::collate<char> {
protected:
    int do_compare(const char* lo1, const char* hi1, const char* lo2, const char* hi2) const override
    {
        // The transformed keys end with the raw bytes, so two ranges compare equal only when their
        // bytes are equal.
        const std::string a = do_transform(lo1, hi1);
        const std::string b = do_transform(lo2, hi2);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    std::string do_transform(const char* lo, const char* hi) const override
    {
        const auto& w = primaryWeights();
        std::string key;
        // Each byte adds two weight bytes, high then low, and then come two zero bytes and the raw
        // text. No weight is 0, so the 00 00 end mark sorts a text before any longer text that
        // starts with the same letters. Case only decides in the raw tail.
        key.reserve(static_cast<std::size_t>(hi - lo) * 3 + 2);
        for (const char* p = lo; p != hi; ++p) {
            const unsigned short v = w[static_cast<unsigned char>(*p)];
            key += static_cast<char>(v >> 8);
            key += static_cast<char>(v & 0xFF);
        }
        key += '\0';
        key += '\0';
        key.append(lo, hi);
        return key;
    }
    long do_hash(const char* lo, const char* hi) const override
    {
        // Hashing the transform gives equal hashes to ranges that compare equal.
        return static_cast<long>(std::hash<std::string>()(do_transform(lo, hi)));
    }
};

}  // namespace

QString loadLangString(int id)
{
    // Empty when no library is in use.
    const ResourceLibrary* library = resourceSearch().languageLibrary();
    return library ? readText(*library, id, kMaxLangTextLength) : QString();
}

std::string loadLangString1251(unsigned id)
{
    return fromQString(loadLangString(static_cast<int>(id)));
}

QString loadDefaultName(int id)
{
    return plainFor1251(loadLangString(id));
}

std::string loadDefaultName1251(unsigned id)
{
    return fromQString(loadDefaultName(static_cast<int>(id)));
}

LangBoxSetup langBoxSetup(unsigned flags)
{
    LangBoxSetup setup;
    setup.buttons = buttonsFor(flags);
    // One button defaults to OK. Otherwise the default is No when the set ends with No (Yes/No),
    // and Cancel in every other case: Yes/No/Cancel defaults to Cancel. An escape id of -1 means
    // no escape button.
    setup.defaultId = setup.buttons.size() == 1 ? IDOK : (setup.buttons.back().id == IDNO ? IDNO : IDCANCEL);
    setup.escapeId = -1;
    setup.icon = iconFor(flags);
    setup.iconTextGap = setup.buttons.size() == 3 ? -20 : MsgBoxMetrics().iconTextGap;
    return setup;
}

LangBoxSetup frameworkBoxSetup(unsigned flags)
{
    LangBoxSetup setup;
    setup.buttons = buttonsFor(flags);
    // The first button is the default. Cancel, where present, is the escape button, a lone OK
    // escapes to OK, and Yes/No keeps -1.
    setup.defaultId = setup.buttons.front().id;
    setup.escapeId = -1;
    for (const LangBoxButton& b : setup.buttons)
        if (b.id == IDCANCEL)
            setup.escapeId = IDCANCEL;
    if (setup.buttons.size() == 1)
        setup.escapeId = IDOK;
    setup.icon = iconFor(flags);
    setup.iconTextGap = MsgBoxMetrics().iconTextGap;
    return setup;
}

int langMessageBox(int id, unsigned flags)
{
    // Without a library in use, the built-in English text is shown whatever the id.
    const QString text = resourceSearch().languageLibrary() ? loadLangString(id) : QString::fromLatin1(kNoLibraryText);
    return showBox(text, langBoxSetup(flags));
}

int langMessageBoxIn(const QString& libraryPath, int id, unsigned flags)
{
    const std::unique_ptr<ResourceLibrary> library = ResourceLibrary::load(libraryPath);
    const QString text = library ? readText(*library, id, kMaxLangTextLength) : QString();
    // The library in use takes over when the given one cannot be loaded or lacks the text.
    // Otherwise the captions also come from the given library.
    if (text.isEmpty())
        return langMessageBox(id, flags);
    return showBox(text, langBoxSetup(flags), library.get());
}

int messageBox(const QString& text, unsigned flags)
{
    return showBox(text, frameworkBoxSetup(flags));
}

int messageBox(int textId, unsigned flags)
{
    return messageBox(loadLangString(textId), flags);
}

void localizeStandardDialog(QWidget* dialog)
{
    // Only a dialog with control 0xFFFF is changed.
    if (!dialog || !findControl(*dialog, 0xFFFF))
        return;
    dialog->setWindowTitle(loadLangString(564));
    // Pairs of control id and text id.
    static const std::pair<int, int> texts[] = {{IDCANCEL, 562}, {1040, 565}, {1041, 566}, {1072, 567},
                                                {1056, 568},     {1057, 569}, {IDOK, 570},  {0xFFFF, 571}};
    for (const auto& [control, text] : texts)
        if (QWidget* w = findControl(*dialog, control))
            setControlText(w, loadLangString(text));
}

QString missingComponentsMessage(const QString& text)
{
    QString message = QStringLiteral(
        "Для корректной работы программы необходимы отсутствующие компоненты: %s.\n"
        "Произведите повторную установку программы, или обратитесь к предприятию-разработчику:");
    // Every literal "%s" is replaced as plain text; no printf formatting is done.
    return message.replace(QLatin1String("%s"), text);
}

void reportMissingComponents(const QString& text)
{
    messageBox(missingComponentsMessage(text), MB_OK);
}

int languageIdFromIndex(int index)
{
    // Any value outside 1..3 passes through unchanged, so an absent setting read as 0 stays 0.
    switch (index) {
    case 1: return 1049;
    case 2: return 1033;
    case 3: return 1063;
    }
    return index;
}

int languageIndexFromId(int id)
{
    switch (id) {
    case 1049: return 1;
    case 1033: return 2;
    case 1063: return 3;
    }
    return id;
}

int getLanguageId()
{
    return languageIdFromIndex(getKeyInt("lang_id"));
}

int setLanguageId(int id)
{
    return setKeyInt(languageIndexFromId(id), "lang_id");
}

std::locale makeLanguageLocale()
{
    try {
        // The ctype facet is added to the classic locale first and collate on top of it; the
        // locales own both facets. Any exception gives the classic locale.
        return std::locale(std::locale(std::locale::classic(), new Cp1251Ctype), new Cp1251Collate);
    } catch (...) {
        return std::locale::classic();
    }
}

QString languageName(int id)
{
    QLocale locale;
    switch (id) {
    case 1049: locale = QLocale(QLocale::Russian); break;
    // World rather than a country, so the name does not carry a region.
    case 1033: locale = QLocale(QLocale::English, QLocale::World); break;  // not "American English"
    case 1063: locale = QLocale(QLocale::Latvian); break;
    default: return QString::number(id);
    }
    // each language under its own name, as a list entry begins
    QString name = locale.nativeLanguageName();
    // The first letter is raised, so a name that starts in lower case starts in upper case in the
    // list.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString languageFolder()
{
    // Ends with a slash so file names can be appended.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Languages/");
}

QStringList languageFiles(const QString& folder)
{
    QDir dir(folder);
    QStringList names;
    // Only readable regular files whose names end in ".lng", matched with regard to case. Sorting
    // by name decides which file findLanguageFile returns first.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable))
        if (name.endsWith(QLatin1String(".lng")))
            names << name;
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

std::optional<int> libraryLanguageId(const ResourceLibrary& library, int maxChars)
{
    const auto data = library.file(QStringLiteral("string/%1").arg(kLanguageIdText));
    if (!data)
        return std::nullopt;
    // The text is cut to maxChars characters before the number is read.
    return atoiSaturated(QString::fromUtf8(*data).left(maxChars).toStdString());
}

QString findLanguageFile(int id, const QString& folder)
{
    for (const QString& path : languageFiles(folder)) {
        const auto library = ResourceLibrary::load(path);
        // A library without text 300 yields nullopt, which never equals id.
        if (library && libraryLanguageId(*library, 49) == id)
            return path;
    }
    return QString();
}

QString findLanguageFile(int id)
{
    return findLanguageFile(id, languageFolder());
}

QLocale interfaceLocale()
{
    // Follows the language id of the running library; 0 or an unknown id gives the system locale.
    switch (appGlobals().languageId) {
    case 1049: return QLocale(QLocale::Russian, QLocale::Russia);
    case 1063: return QLocale(QLocale::Latvian, QLocale::Latvia);
    case 1033: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale::system();
    }
}

bool installQtTranslations(int languageId)
{
    // The static holds the one translator this function installed. Each call removes and deletes
    // it first, so another id replaces it, and an id without translations leaves none.
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const char* suffix = languageId == 1049 ? "ru" : languageId == 1063 ? "lv" : nullptr;
    // Without an application object nothing is installed.
    if (!suffix || !QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(suffix),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Once installed, the translator is owned by the static.
    installed = translator.release();
    return true;
}

bool loadLanguageLibrary(const QString& path)
{
    // The previous library is taken out first, so none is in use while the new one loads; on
    // failure it is put back.
    std::unique_ptr<ResourceLibrary> previous = resourceSearch().takeLanguageLibrary();
    std::unique_ptr<ResourceLibrary> library = ResourceLibrary::load(path);
    if (!library) {
        // text 311 while no library is in use: the built-in text, which tells the two cases apart
        showBox(QString::fromLatin1(QFileInfo(path).isFile() ? kDamagedLibraryText : kNoLibraryText),
                langBoxSetup(MB_ICONERROR));
        resourceSearch().setLanguageLibrary(std::move(previous));
        return false;
    }
    // A library without text 300 still becomes the one in use, but the language id, its path and
    // the Qt translations stay as they were.
    const std::optional<int> id = libraryLanguageId(*library, 9);
    resourceSearch().setLanguageLibrary(std::move(library));
    if (id) {
        appGlobals().languageId = *id;
        appGlobals().languageLibraryPath = path.toStdString();
        // Qt's own dialogs (files, printing, colours) speak the library's language too
        installQtTranslations(*id);
    }
    return true;
}
