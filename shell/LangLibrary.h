#pragma once

// The interface language: language libraries ("*.lng" in Languages/), texts by number, the
// message boxes over those texts, the find dialog's texts and the language's locale.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <boost/format.hpp>

#include <locale>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class ResourceLibrary;
enum class StandardIcon : int;

// Text id of a language library, and the name that "Language library is not found!" stands for.
inline constexpr int kLanguageIdText = 300;
inline constexpr int kMaxLangTextLength = 254;

// Text id of the language library in use; empty when there is none or it lacks the text.
QString loadLangString(int id);
// The same in Windows-1251 for the data model; what 1251 lacks becomes "?".
std::string loadLangString1251(unsigned id);
// A text that becomes a stored name (a default name, a prefix of one) in the form 1251 keeps
// (plainFor1251): shown so, it is stored as shown.
QString loadDefaultName(int id);
std::string loadDefaultName1251(unsigned id);

// Shows language text id in the program's box with the buttons and icon of flags (MB_ values);
// without a library in use, "Language library is not found!". No Esc, no close button.
// Returns the id of the pressed button.
int langMessageBox(int id, unsigned flags);
// The same box with its text and captions from the library at libraryPath (a language the user
// has just chosen); from the library in use when that one cannot be read or lacks the text.
int langMessageBoxIn(const QString& libraryPath, int id, unsigned flags);

// The framework's message box: caption "vez", buttons and icon by flags; the first button is the
// default; Esc and the close button give Cancel, or OK when it is alone; Yes/No has neither.
int messageBox(const QString& text, unsigned flags = 0);
int messageBox(int textId, unsigned flags = 0);

// What langMessageBox shows for flags.
struct LangBoxButton {
    int id;
    int textId;
};
struct LangBoxSetup {
    std::vector<LangBoxButton> buttons;
    int defaultId;
    int escapeId;
    StandardIcon icon;
    int iconTextGap;  // dialog units; -20 in the three-button box
};
LangBoxSetup langBoxSetup(unsigned flags);
// The framework's box for flags (see messageBox).
LangBoxSetup frameworkBoxSetup(unsigned flags);

// Gives our find dialog (it has the label c65535) its caption and control texts; others untouched.
void localizeStandardDialog(QWidget* dialog);

// The start-up message about missing components, with text put in place of the name.
void reportMissingComponents(const QString& text);
QString missingComponentsMessage(const QString& text);

// Language index (the stored setting lang_id) <-> language id: 1 1049, 2 1033, 3 1063; others unchanged.
int languageIdFromIndex(int index);
int languageIndexFromId(int id);
// The stored interface language (setting lang_id) as an id; 0 when the setting is absent.
int getLanguageId();
// Stores an id as its index.
int setLanguageId(int id);

// A locale with our Windows-1251 case and collation tables, the same for every language. Never throws.
std::locale makeLanguageLocale();

// The language of an id under its own name from QLocale ("Русский", "English", "Latviešu"); other
// ids as the number.
QString languageName(int id);

// The language library's folder: the program folder's "Languages/".
QString languageFolder();
// The "*.lng" files of a folder in file-name order, with their folder.
QStringList languageFiles(const QString& folder);
// The number text 300 of a library starts with (read as atoi does); nullopt without text 300.
std::optional<int> libraryLanguageId(const ResourceLibrary& library, int maxChars);
// The first library of the folder whose text 300 reads id; empty when none. Damaged files are skipped.
QString findLanguageFile(int id, const QString& folder);
QString findLanguageFile(int id);

// Qt's own translations for the language (1049 Russian, 1063 Latvian) in place of the ones in
// use; any other id leaves Qt's dialogs in English. False when none were installed.
bool installQtTranslations(int languageId);
// The locale of the interface's language (the library in use), for what the toolkit writes in a
// locale's words; the desktop's locale while no library is in use.
QLocale interfaceLocale();

// Makes the library at path the one in use. When it does not load, shows text 311 (which then reads
// "Language library is not found!") and puts the previous library back in use; false.
bool loadLanguageLibrary(const QString& path);

// A library text with values, applied type-safely: a format that does not fit its values shows the
// raw format. Values are QString, numbers or ASCII literals; model text converts with toQString first.
namespace langformat {
inline std::string arg(const QString& s) { return s.toStdString(); }
inline const char* arg(const char* s) { return s; }
std::string arg(const std::string&) = delete;  // 1251 text: convert with toQString
template <class T>
const T& arg(const T& value) { return value; }
}  // namespace langformat

template <class... Args>
QString formatLangText(const QString& format, const Args&... args)
{
    try {
        boost::format f(format.toStdString());
        (void)std::initializer_list<int>{(f % langformat::arg(args), 0)...};
        return QString::fromStdString(f.str());
    } catch (const boost::io::format_error&) {
        return format;
    }
}
