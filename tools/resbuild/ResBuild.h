#pragma once

// The resource build: reads the sources in resources/ (texts per language, layouts, menus,
// accelerator tables, pictures), checks them, fills every language's texts into the layouts and
// menus, and writes one Qt binary resource file per language plus the resource and run-time
// libraries. Nothing in a library runs: it holds data only.

#include <QString>
#include <QStringList>

#include <map>

namespace resbuild {

// One language's texts: key -> text. Keys are numbers ("300") or names ("377.title").
using TextTable = std::map<QString, QString>;

// Texts longer than this are refused (the message functions cut there).
inline constexpr int kMaxTextLength = 254;

struct ParsedTexts {
    TextTable texts;
    QStringList errors;
};

// Parses a texts file: "key = text" lines, "#" comments and blank lines skipped; a text in double
// quotes keeps its blanks; \n, \t, \" and \\ escapes. Duplicates, bad keys and long texts are errors.
ParsedTexts parseTexts(const QByteArray& utf8, const QString& fileName);

// Replaces every "@key" text of a layout with the language's text; the keys used are added to used.
// Literal texts (neither empty, nor a key, nor marked notr="true") are errors.
QString fillLayout(const QString& ui, const TextTable& texts, const QString& fileName, QStringList& errors,
                   QStringList* used = nullptr);

// Replaces every "@key" string value of a menu with the language's text; any other string is an error.
QByteArray fillMenu(const QByteArray& json, const TextTable& texts, const QString& fileName,
                    QStringList& errors, QStringList* used = nullptr);

struct Options {
    QString sourceDir;  // resources/
    QString stageDir;   // scratch folder of the build
    QString outDir;     // the program folder
    QString rccPath;    // Qt's resource compiler; empty: check and stage only
};

struct Result {
    bool ok = false;
    QStringList errors;
    QStringList outputs;  // files written into outDir
};

Result build(const Options& options);

}  // namespace resbuild
