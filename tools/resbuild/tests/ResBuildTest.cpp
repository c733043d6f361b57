/*
 * Tests the resource builder. A table-driven suite writes a small valid source tree into a
 * temporary folder and applies one change per case. It then runs build with an empty rcc path, so
 * the sources are only checked. Each case expects either success or an error containing a given
 * fragment. Further tests call fillLayout, fillMenu and parseTexts directly, and one test checks
 * the project's real resources folder.
 */
#include "ResBuild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace resbuild;

namespace {

// Creates any missing parent folders first. ASSERT_TRUE returns from this void helper when the
// open fails, so nothing is written in that case.
void put(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A PNG header is all the build looks at.
QByteArray png(int w, int h)
{
    // The literal holds NUL bytes, so its length of 16 is passed explicitly; without it the array
    // would end at the first NUL.
    QByteArray d("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Appends width and then height as four big-endian bytes each, so 68 becomes 00 00 00 44.
    for (int v : {w, h})
        for (int shift : {24, 16, 8, 0})
            d.append(static_cast<char>((v >> shift) & 0xff));
    // Thirteen zero bytes follow the size fields, giving 37 bytes in all.
    return d + QByteArray(13, '\0');
}

// The title and button text refer to text keys 1.title and 10 with @. The label keeps a literal
// "-" because it is marked notr="true", and the Valid case accepts it, while LiteralInLayout shows
// that a plain literal is refused.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>d1</class>
 <widget class="QDialog" name="d1">
  <property name="windowTitle"><string>@1.title</string></property>
  <widget class="QPushButton" name="c1"><property name="text"><string>@10</string></property></widget>
  <widget class="QLabel" name="c5"><property name="text"><string notr="true">-</string></property></widget>
 </widget>
</ui>
)";

// The smallest sources that build: two languages, one layout, one picture of each place.
void writeSources(const QString& root)
{
    // Key 300 holds each language's id; SameLanguageId shows that the two files may not share one.
    // The quoted value keeps its inner blanks.
    put(root + "/texts/aa.txt", "# first\n300 = 1049\n10 = \"  OK \"\n1.title = Окно\n");
    put(root + "/texts/bb.txt", "300 = 1033\n10 = OK\n1.title = Window\n");
    put(root + "/language/dialog/1.ui", kLayout);
    put(root + "/language/bitmap/392.png", png(4, 4));
    put(root + "/library/cursor/105.png", png(32, 32));
    put(root + "/library/cursor/105.json", R"({"hotSpot": [3, 2]})");
    put(root + "/program/toolbar/191.json", R"({"buttonSize": [34, 34], "buttons": [32771, 0, 32772]})");
    put(root + "/program/toolbar/191.png", png(68, 34));
    put(root + "/runtime/version.txt", "5.4.38");
    put(root + "/files.txt", "vezres.dll\n");
}

// name also becomes the gtest name through the generator passed to INSTANTIATE_TEST_SUITE_P. error
// is a fragment that must appear in the joined error list.
struct Case {
    const char* name;
    std::function<void(const QString& root)> change;
    const char* error;  // nullptr: builds
};

class ResBuildCases : public ::testing::TestWithParam<Case> {};

TEST_P(ResBuildCases, ChecksTheSources)
{
    // Each case gets its own temporary folder, which is removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString root = dir.filePath("src");
    writeSources(root);
    GetParam().change(root);
    // The fields are source, stage, out and rcc in that order; the empty rcc path means the build
    // only checks the sources.
    const Result r = build({root, dir.filePath("stage"), dir.filePath("out"), QString()});
    if (!GetParam().error) {
        EXPECT_TRUE(r.ok) << r.errors.join('\n').toStdString();
        return;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.errors.join('\n').contains(QString::fromUtf8(GetParam().error)))
        << "got: " << r.errors.join('\n').toStdString();
}

// These 254 characters take 508 bytes in UTF-8. LongestText passes with exactly 254 characters,
// and TooLong fails with one more, so the limit is counted in characters.
const QString kLong254 = QString(254, QChar(0x0416));  // Cyrillic: counted in characters, not bytes

INSTANTIATE_TEST_SUITE_P(
    Table, ResBuildCases,
    ::testing::Values(
        Case{"Valid", [](const QString&) {}, nullptr},
        Case{"LongestText", [](const QString& r) {
                 put(r + "/texts/aa.txt", "300=1049\n10=" + kLong254.toUtf8() + "\n1.title=x\n");
             }, nullptr},
        Case{"TooLong", [](const QString& r) {
                 put(r + "/texts/aa.txt", "300=1049\n10=" + kLong254.toUtf8() + "x\n1.title=x\n");
             }, "more than 254"},
        Case{"LanguageLacksNumber", [](const QString& r) { put(r + "/texts/bb.txt", "300=1033\n1.title=W\n"); },
             "bb.txt lacks text 10"},
        Case{"LanguageLacksKey", [](const QString& r) { put(r + "/texts/bb.txt", "300=1033\n10=OK\n"); },
             "bb.txt lacks text 1.title"},
        Case{"Duplicate", [](const QString& r) { put(r + "/texts/bb.txt", "300=1033\n10=OK\n10=Ok\n1.title=W\n"); },
             "text 10 given twice"},
        Case{"SameLanguageId", [](const QString& r) { put(r + "/texts/bb.txt", "300=1049\n10=OK\n1.title=W\n"); },
             "language id of its own"},
        Case{"BadEscape", [](const QString& r) { put(r + "/texts/bb.txt", "300=1033\n10=C:\\dir\n1.title=W\n"); },
             "bad escape"},
        Case{"NotAKey", [](const QString& r) { put(r + "/texts/bb.txt", "300=1033\n10=OK\n1 title=W\n"); },
             "is not a key"},
        Case{"LiteralInLayout", [](const QString& r) {
                 QByteArray ui(kLayout);
                 put(r + "/language/dialog/1.ui", ui.replace("<string>@10</string>", "<string>OK</string>"));
             }, "literal text \"OK\""},
        Case{"LayoutKeyMissing", [](const QString& r) {
                 QByteArray ui(kLayout);
                 // No language file defines key 11.
                 put(r + "/language/dialog/1.ui", ui.replace("@10", "@11"));
             }, "text 11 is missing"},
        Case{"UnusedKey", [](const QString& r) {
                 // Both languages get 2.title, so neither file lacks a key, yet no layout refers
                 // to it.
                 put(r + "/texts/aa.txt", "300=1049\n10=OK\n1.title=x\n2.title=y\n");
                 put(r + "/texts/bb.txt", "300=1033\n10=OK\n1.title=x\n2.title=y\n");
             }, "text 2.title is used by no layout"},
        Case{"SameNumberTwoPlaces", [](const QString& r) { put(r + "/library/bitmap/392.png", png(4, 4)); },
             "bitmap 392 is in both language and library"},
        Case{"NotNumbered", [](const QString& r) { put(r + "/library/bitmap/splash.png", png(4, 4)); },
             "named by number"},
        Case{"WrongFileKind", [](const QString& r) { put(r + "/library/bitmap/7.bmp", "BM"); }, "is a .png file"},
        Case{"NotAPicture", [](const QString& r) { put(r + "/library/icon/128.png", "GIF89a"); }, "not a PNG"},
        Case{"CursorWithoutHotSpot", [](const QString& r) { QFile::remove(r + "/library/cursor/105.json"); },
             "lacks its .json"},
        Case{"HotSpotOutside", [](const QString& r) { put(r + "/library/cursor/105.json", R"({"hotSpot":[32,0]})"); },
             "hotSpot"},
        Case{"ToolbarStripTooShort", [](const QString& r) { put(r + "/program/toolbar/191.png", png(34, 34)); },
             "picture strip"},
        Case{"MenuOutsideLanguage", [](const QString& r) { put(r + "/library/menu/128.json", "{}"); },
             "belong to the language libraries"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResBuild, FillsEveryLanguageIntoTheLayout)
{
    // The values hold XML-special characters and a newline, to check how the layout is escaped.
    TextTable texts{{"10", "Yes & <no>"}, {"1.title", "Two\nlines"}};
    QStringList errors, used;
    const QString out = fillLayout(QString::fromUtf8(kLayout), texts, "1.ui", errors, &used);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // & and < > come back as entities, so the filled layout stays well-formed XML.
    EXPECT_TRUE(out.contains("<string>Yes &amp; &lt;no&gt;</string>"));
    EXPECT_TRUE(out.contains("<string>Two\nlines</string>"));
    EXPECT_TRUE(out.contains("<string notr=\"true\">-</string>"));
    // Counts the two keys 10 and 1.title; the notr label adds nothing.
    EXPECT_EQ(used.size(), 2);
}

TEST(ResBuild, FillsMenuTextsAndRefusesLiterals)
{
    TextTable texts{{"20", "&File"}, {"21", "E&xit"}};
    QStringList errors;
    const QByteArray out = fillMenu(
        R"({"items":[{"text":"@20","items":[{"id":57665,"text":"@21"},{"separator":true}]}]})", texts, "m", errors);
    EXPECT_TRUE(errors.isEmpty());
    // @ references are replaced and the JSON is written again with its keys in alphabetical order,
    // so items comes before text. The id and separator entries pass through unchanged.
    EXPECT_EQ(out, QByteArray(R"({"items":[{"items":[{"id":57665,"text":"E&xit"},{"separator":true}],"text":"&File"}]})"));
    // errors is reused, so a size of 1 also confirms that the first call added nothing; the bare
    // "File" is the one literal refused.
    fillMenu(R"({"items":[{"text":"File"}]})", texts, "m", errors);
    EXPECT_EQ(errors.size(), 1);
}

TEST(ResBuild, TextsKeepQuotedBlanksAndSkipComments)
{
    // Comment and blank lines are skipped and CRLF is accepted. Only the first = splits key from
    // value, so 11 keeps "x = y". Quotes keep blanks and allow escaped quotes, and an empty value
    // is allowed.
    const ParsedTexts p = parseTexts("# c\n\n10 = \"  a \\\"b\\\" \"\r\n11=x = y\n12 =\n", "t");
    EXPECT_TRUE(p.errors.isEmpty());
    EXPECT_EQ(p.texts.at("10"), "  a \"b\" ");
    EXPECT_EQ(p.texts.at("11"), "x = y");
    EXPECT_EQ(p.texts.at("12"), "");
}

// The real sources build: every language has every text.
TEST(ResBuild, ProjectResourcesAreComplete)
{
    QTemporaryDir dir;
    // Runs the build on the real resources tree, which must pass every check.
    const Result r = build({VEZ_RESOURCES_DIR, dir.filePath("stage"), dir.filePath("out"), QString()});
    EXPECT_TRUE(r.ok) << r.errors.join('\n').toStdString();
}

}  // namespace
