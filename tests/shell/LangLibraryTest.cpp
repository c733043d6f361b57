/*
 * Tests the language layer: loading a built library, its numbered texts, message boxes built from
 * them, texts handed to the data model, the 1251 locale, and Qt dialogs following the library's
 * language. Most tests use LangTest: useLanguage loads one built library plus the resource
 * library, and TearDown drops both with the app globals, so every test starts with no library.
 * Boxes never block, because each is answered by a queued modal seam answer matched by its text.
 * The answer's action inspects the box and clicks a button. Text 300 of a library holds its
 * language id, which the globals and findLanguageFile read.
 */
#include "shell/LangLibrary.h"

#include "LangFixture.h"
#include "data/DataHooks.h"
#include "platform/qt/ModalSeam.h"
#include "shell/DialogBase.h"
#include "shell/ShellHooks.h"
#include "shell/TcxMsgBox.h"
#include "shell/VEZFileDlg.h"
#include "support_qt/RccWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QStandardPaths>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <set>
#include <thread>

using modal::Answer;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Builds a minimal library with text 300, the language id, as given, plus text 1, so a test can
// make an id that is well-formed, padded or absent.
QByteArray languageFixture(const QByteArray& text300)
{
    return rccwriter::makeRcc({{"string/300", text300}, {"string/1", "x"}});
}

// The captions of a box's buttons, left to right.
QStringList captions(const CTcxMsgBox& box)
{
    // Each button's shown caption, in the order buttons() lists them.
    QStringList out;
    for (const auto& b : box.buttons())
        out << box.button(b.id)->text();
    return out;
}

}  // namespace

// For each built library, text 300 and languageId carry its id, and its string keys equal the
// first library's. Layout 377 loads with its five controls. Bitmap 392 comes from the language
// library (:/lng/), while icon 128 still comes from the resource library (:/res/).
TEST_F(LangTest, EveryLanguageHasTheSameTextsAndLayouts)
{
    const std::pair<const char*, const char*> languages[] = {{"rus", "1049"}, {"eng", "1033"}, {"lat", "1063"}};
    std::set<QString> first;
    for (const auto& [name, id] : languages) {
        SCOPED_TRACE(name);
        useLanguage(name);
        EXPECT_EQ(loadLangString(300), id);
        EXPECT_EQ(appGlobals().languageId, QString(id).toInt());
        EXPECT_FALSE(loadLangString(551).isEmpty());
        const QStringList keys = resourceSearch().languageLibrary()->entries("string");
        const std::set<QString> set(keys.begin(), keys.end());
        if (first.empty())
            first = set;
        EXPECT_EQ(set, first);
        CDialogBase dialog(377);
        ASSERT_TRUE(dialog.isLoaded());
        for (int id : {1003, 1011, 1214, 1, 2})
            EXPECT_TRUE(dialog.control(id)) << id;
        EXPECT_FALSE(dialog.windowTitle().isEmpty());
        EXPECT_FALSE(resourceSearch().bitmap(392).isNull());
        EXPECT_EQ(resourceSearch().find(ResourceKind::Bitmap, 392), ":/lng/bitmap/392.png");
        EXPECT_EQ(resourceSearch().find(ResourceKind::Icon, 128), ":/res/icon/128.png");
    }
}

TEST_F(LangTest, TextsAreEmptyWithoutLibraryOrNumber)
{
    // With no library loaded, every text is empty.
    EXPECT_EQ(loadLangString(300), QString());
    useLanguage("eng");
    EXPECT_EQ(loadLangString(563), "OK");
    // A number the library lacks also gives an empty text.
    EXPECT_EQ(loadLangString(299), QString());
}

TEST_F(LangTest, TextsReachTheDataModelIn1251)
{
    useLanguage("rus");
    // The data model's text and box calls now go through the shell, which hands texts back in code
    // page 1251.
    installShellDataHooks();
    EXPECT_EQ(dataHooks().loadLangString(562), "\xCE\xF2\xEC\xE5\xED\xE0");  // Отмена
    useLanguage("lat");
    EXPECT_EQ(dataHooks().loadLangString(560), "Ja");  // Jā: 1251 has no ā, its plain letter goes
    // The box itself shows the library's text with ā intact; only the text handed to the data
    // model loses it.
    modal::queueAnswer(Answer::button("Jā", IDYES));
    EXPECT_EQ(dataHooks().langMessageBox(560, MB_YESNO), IDYES);
    // The answer matches by Unicode text, so the 1251 bytes given to messageBox are converted
    // before the box shows them.
    modal::queueAnswer(Answer::button("Ошибка чтения", IDOK));
    EXPECT_EQ(dataHooks().messageBox("\xCE\xF8\xE8\xE1\xEA\xE0 \xF7\xF2\xE5\xED\xE8\xFF", MB_OK), IDOK);
    // Hooks go back to their default so later tests do not reach the shell through them.
    resetDataHooks();
}

TEST_F(LangTest, BoxesAskedForByAWorkerThreadStayUnshown)
{
    useLanguage("rus");
    installShellDataHooks();
    int lang = 0;
    int plain = 0;
    // no answer is queued: a box built on the worker would fail the test (or worse)
    std::thread worker([&] {
        lang = dataHooks().langMessageBox(560, MB_YESNO);
        plain = dataHooks().messageBox("\xCE\xF8\xE8\xE1\xEA\xE0", MB_OK);
    });
    worker.join();
    // Off the GUI thread, both calls return IDOK without building a box.
    EXPECT_EQ(lang, IDOK);
    EXPECT_EQ(plain, IDOK);
    resetDataHooks();
}

TEST(LanguageIndex, MapsKnownIdsAndPassesOthers)
{
    // Each pair is checked both ways: indexes 1, 2 and 3 map to the three known ids, while 1058
    // and 0 pass through unchanged.
    const std::pair<int, int> table[] = {{1, 1049}, {2, 1033}, {3, 1063}, {1058, 1058}, {0, 0}};
    for (const auto& [index, id] : table) {
        EXPECT_EQ(languageIdFromIndex(index), id) << index;
        EXPECT_EQ(languageIndexFromId(id), index) << id;
    }
    // each language under its own name, whatever the interface language
    EXPECT_EQ(languageName(1049), QString::fromUtf8("Русский"));
    EXPECT_EQ(languageName(1033), "English");
    EXPECT_EQ(languageName(1063), QString::fromUtf8("Latviešu"));
    // An id without a name of its own is shown as its number.
    EXPECT_EQ(languageName(1058), "1058");
}

TEST_F(LangTest, FindLanguageFileTakesTheFirstByNameWithTheId)
{
    QTemporaryDir dir;
    const QByteArray lat = languageFixture("1063");
    // Cutting three bytes damages the file, so it is skipped even though its name sorts first.
    writeFile(dir.filePath("0cut.lng"), lat.left(lat.size() - 3));            // damaged: skipped
    writeFile(dir.filePath("a.lng"), rccwriter::makeRcc({{"string/1", "x"}}));  // no text 300
    writeFile(dir.filePath("b.lng"), languageFixture("1033abc"));
    writeFile(dir.filePath("c.lng"), languageFixture("1033"));
    writeFile(dir.filePath("d.lng"), lat);
    writeFile(dir.filePath("e.txt"), languageFixture("1049"));                // not a library name
    writeFile(dir.filePath("f.lng"), QByteArray());                           // empty
    const QString folder = dir.path();

    // b.lng wins over c.lng: it comes first by name, and its text 300 reads as 1033 despite the
    // trailing abc.
    EXPECT_EQ(findLanguageFile(1033, folder), dir.filePath("b.lng"));
    EXPECT_EQ(findLanguageFile(1063, folder), dir.filePath("d.lng"));
    EXPECT_EQ(findLanguageFile(1049, folder), QString());
    EXPECT_EQ(findLanguageFile(0, folder), QString());  // "x" and a missing 300 never read as 0
    EXPECT_EQ(findLanguageFile(1033, dir.filePath("none")), QString());
    // Every *.lng file is listed, including the damaged and empty ones, but e.txt is not.
    EXPECT_EQ(languageFiles(folder).size(), 6);

    // probing leaves the library in use alone
    useLanguage("rus");
    // Probing reads libraries without putting them in use, so Russian stays loaded.
    findLanguageFile(1033, folder);
    EXPECT_EQ(loadLangString(300), "1049");
}

TEST_F(LangTest, AFailedLoadShowsItsBoxAndKeepsThePreviousLibrary)
{
    useLanguage("eng");
    QTemporaryDir dir;
    writeFile(dir.filePath("bad.lng"), "qres\0\0\0\3");
    const std::pair<QString, const char*> cases[] = {
        {dir.filePath("bad.lng"), "Language library is damaged!"},
        {dir.filePath("missing.lng"), "Language library is not found!"},
    };
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(text);
        // Each failure box has only OK and no Esc result.
        modal::queueAnswer(Answer::action(text, [](QDialog& d) {
            auto& box = static_cast<CTcxMsgBox&>(d);
            EXPECT_EQ(captions(box), QStringList({"OK"}));
            EXPECT_EQ(box.escapeId(), -1);
            box.button(IDOK)->click();
        }));
        // The failed load returns false and keeps the English library, its id and its path in the
        // globals.
        EXPECT_FALSE(loadLanguageLibrary(path));
        EXPECT_EQ(loadLangString(300), "1033");
        EXPECT_EQ(appGlobals().languageId, 1033);
        EXPECT_EQ(appGlobals().languageLibraryPath, builtLibrary("Languages/vezeng.lng").toStdString());
    }
    // and the previous library serves layouts again
    EXPECT_TRUE(CDialogBase(377).isLoaded());
}

TEST(LangBoxSetup, FlagsChooseButtonsDefaultIconAndGap)
{
    struct Row {
        unsigned flags;
        std::vector<int> buttons;
        int defaultId;
        StandardIcon icon;
        int gap;
    };
    const Row table[] = {
        {0x30, {IDOK}, IDOK, StandardIcon::Warning, 10},
        {0x24, {IDYES, IDNO}, IDNO, StandardIcon::Question, 10},
        {0x23, {IDYES, IDNO, IDCANCEL}, IDCANCEL, StandardIcon::Question, -20},
        {0x40, {IDOK}, IDOK, StandardIcon::Information, 10},
        {0x01, {IDOK, IDCANCEL}, IDCANCEL, StandardIcon::None, 10},
        {0x00, {IDOK}, IDOK, StandardIcon::None, 10},
        {0x15, {IDOK, IDCANCEL}, IDCANCEL, StandardIcon::Error, 10},
        {0x06, {IDYES, IDNO}, IDNO, StandardIcon::None, 10},
    };
    // Traced through the rows, the low flag bits choose the buttons and the default is the last
    // button in each row. 0x10, 0x20, 0x30 and 0x40 choose Error, Question, Warning and
    // Information. The gap is 10 except with three buttons, where it is -20.
    for (const Row& row : table) {
        SCOPED_TRACE(row.flags);
        const LangBoxSetup setup = langBoxSetup(row.flags);
        std::vector<int> ids;
        for (const auto& b : setup.buttons)
            ids.push_back(b.id);
        EXPECT_EQ(ids, row.buttons);
        EXPECT_EQ(setup.defaultId, row.defaultId);
        EXPECT_EQ(setup.escapeId, -1);
        EXPECT_EQ(setup.icon, row.icon);
        EXPECT_EQ(setup.iconTextGap, row.gap);
    }
}

TEST_F(LangTest, LanguageBoxShowsTheLanguagesButtonsWithoutEscape)
{
    useLanguage("rus");
    // The Russian box shows its captions with focus on the default No and no close button. Neither
    // Esc nor close() ends it; only a button click does.
    modal::queueAnswer(Answer::action("Языковая библиотека не найдена.", [](QDialog& d) {
        auto& box = static_cast<CTcxMsgBox&>(d);
        EXPECT_EQ(captions(box), QStringList({"Да", "Нет"}));
        EXPECT_EQ(box.focusWidget(), box.button(IDNO));
        EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(box.icon().isNull());
        EXPECT_EQ(box.windowTitle(), "VEZ");
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box.focusWidget(), &esc);
        EXPECT_TRUE(box.isVisible());
        box.close();
        EXPECT_TRUE(box.isVisible());
        box.button(IDYES)->click();
    }));
    EXPECT_EQ(langMessageBox(311, MB_YESNO | MB_ICONQUESTION), IDYES);
}

TEST_F(LangTest, BeforeAnyLibraryButtonsStillHaveCaptions)
{
    // No library is loaded, so text and captions fall back to English.
    modal::queueAnswer(Answer::action("Language library is not found!", [](QDialog& d) {
        auto& box = static_cast<CTcxMsgBox&>(d);
        // in the language of the message itself
        EXPECT_EQ(captions(box), QStringList({"Yes", "No", "Cancel"}));
        EXPECT_EQ(box.metrics.iconTextGap, -20);
        box.button(IDCANCEL)->click();
    }));
    EXPECT_EQ(langMessageBox(340, MB_YESNOCANCEL), IDCANCEL);
}

TEST_F(LangTest, FrameworkBoxEscapesToCancelOrTheLoneOk)
{
    useLanguage("eng");
    struct Row {
        unsigned flags;
        int escapeResult;  // -1: Esc does nothing
    };
    for (const Row& row : {Row{MB_OK, IDOK}, Row{MB_OKCANCEL, IDCANCEL}, Row{MB_YESNOCANCEL, IDCANCEL}, Row{MB_YESNO, -1}}) {
        SCOPED_TRACE(row.flags);
        // Unlike langBoxSetup, frameworkBoxSetup makes the first button the default. Esc answers
        // with Cancel or the lone OK, and the close box is shown only when Esc has a result. A
        // Yes/No box ignores Esc, so the action clicks No.
        const LangBoxSetup setup = frameworkBoxSetup(row.flags);
        EXPECT_EQ(setup.defaultId, setup.buttons.front().id);
        modal::queueAnswer(Answer::action("Sure?", [row](QDialog& d) {
            auto& box = static_cast<CTcxMsgBox&>(d);
            EXPECT_EQ(box.focusWidget(), box.button(box.buttons().front().id));
            EXPECT_EQ(bool(box.windowFlags() & Qt::WindowCloseButtonHint), row.escapeResult != -1);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &esc);
            if (row.escapeResult == -1)
                box.button(IDNO)->click();
        }));
        EXPECT_EQ(messageBox("Sure?", row.flags), row.escapeResult == -1 ? IDNO : row.escapeResult);
    }
}

// Closing the framework's box (its close box) answers as Esc does; a Yes/No box stays open.
TEST_F(LangTest, FrameworkBoxClosesToCancelOrTheLoneOk)
{
    useLanguage("eng");
    const std::pair<unsigned, int> table[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL},
                                              {MB_YESNO, -1}};
    for (const auto& [flags, closeResult] : table) {
        SCOPED_TRACE(flags);
        modal::queueAnswer(Answer::action("Close?", [closeResult = closeResult](QDialog& d) {
            // Closing a box that has an Esc result ends it with that result; a Yes/No box stays
            // visible, and the action clicks Yes instead.
            d.close();
            EXPECT_EQ(d.isVisible(), closeResult == -1);
            if (closeResult == -1)
                static_cast<CTcxMsgBox&>(d).button(IDYES)->click();
        }));
        EXPECT_EQ(messageBox("Close?", flags), closeResult == -1 ? IDYES : closeResult);
    }
}

TEST_F(LangTest, MissingComponentsNameIsPutInAsItIs)
{
    // The %d and %s in the path must come out as text, not be read as format fields.
    const QString message = missingComponentsMessage("/opt/vez/files%d%s.txt");
    EXPECT_TRUE(message.startsWith("Для корректной работы программы необходимы отсутствующие компоненты: "
                                   "/opt/vez/files%d%s.txt.\n"));
    EXPECT_TRUE(message.endsWith("обратитесь к предприятию-разработчику:"));
    modal::queueAnswer(Answer::button("files%d%s.txt", IDOK));
    reportMissingComponents("/opt/vez/files%d%s.txt");
}

TEST(LangFormat, AppliesValuesOrShowsTheRawText)
{
    // Both %1%-style and printf-style markers are filled from the values in order.
    EXPECT_EQ(formatLangText("Page %1% of %2%", 3, QString("пять")), "Page 3 of пять");
    EXPECT_EQ(formatLangText("%d tickets", 12), "12 tickets");
    EXPECT_EQ(formatLangText("to %1%", "LPT1"), "to LPT1");
    EXPECT_EQ(formatLangText("Page %1% of %2%", 3), "Page %1% of %2%");  // too few values
    EXPECT_EQ(formatLangText("Done", 3), "Done");                        // too many
    EXPECT_EQ(formatLangText("100%", 1), "100%");                       // a broken format
}

TEST(LanguageLocale, UsesOur1251CaseAndOrder)
{
    // The ctype and collate facets of this locale work on single 1251 bytes.
    const std::locale loc = makeLanguageLocale();
    const auto& ct = std::use_facet<std::ctype<char>>(loc);
    EXPECT_EQ(ct.toupper('\xE0'), '\xC0');  // а -> А
    EXPECT_EQ(ct.toupper('\xB8'), '\xA8');  // ё -> Ё
    EXPECT_EQ(ct.tolower('Q'), 'q');
    EXPECT_TRUE(ct.is(std::ctype_base::alpha, '\xFF'));
    EXPECT_TRUE(ct.is(std::ctype_base::upper, '\xA8'));
    EXPECT_FALSE(ct.is(std::ctype_base::alpha, '\xB9'));  // №

    const auto& co = std::use_facet<std::collate<char>>(loc);
    auto less = [&](const std::string& a, const std::string& b) {
        return co.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) < 0;
    };
    const std::string e = "\xC5\xE6", yo = "\xB8\xE6", zh = "\xC6\xF3\xEA";  // Еж, ёж, Жук
    // ёж sorts between Еж and Жук, although its byte is below that of Е, so ё is ordered by letter
    // rather than by byte.
    EXPECT_TRUE(less(e, yo));
    EXPECT_TRUE(less(yo, zh));
    EXPECT_TRUE(less("Zebra", "\xE0\xE8\xF1\xF2"));  // Latin before Cyrillic
    // Case is weighed only after the letters, so apple comes before Banana.
    EXPECT_TRUE(less("apple", "Banana"));             // case does not lead
    EXPECT_NE(co.compare(e.data(), e.data() + 2, "\xE5\xE6", "\xE5\xE6" + 2), 0);  // but still tells them apart
    // transform keys order the same way compare does, shown here for Еж and ёж.
    EXPECT_EQ(co.transform(e.data(), e.data() + 2) < co.transform(yo.data(), yo.data() + 2), true);
}

TEST_F(LangTest, QtsOwnDialogsSpeakTheLibrarysLanguage)
{
    struct Case {
        const char* library;
        bool translated;
    };
    // Russian and Latvian translate Qt's own texts and English leaves them. The second Russian
    // case shows switching back after Latvian works.
    const Case cases[] = {{"rus", true}, {"eng", false}, {"lat", true}, {"rus", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        useLanguage(c.library);
        for (const auto& [context, text] : {std::pair{"QFileDialog", "Save As"}, std::pair{"QPrintDialog", "Print"},
                                            std::pair{"QColorDialog", "Select Color"}}) {
            const QString shown = QCoreApplication::translate(context, text);
            EXPECT_EQ(shown != QLatin1String(text), c.translated) << context << ": " << shown.toStdString();
        }
        // the file dialog's buttons as the user sees them
        CVEZFileDlg dialog(false, QStringLiteral("xls"), QString(), OFN_OVERWRITEPROMPT,
                           QStringLiteral("Excel (*.xls)|*.xls||"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        const QString cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        // The caption counts as untranslated with or without the accelerator mark.
        EXPECT_EQ(cancel != QStringLiteral("Cancel") && cancel != QStringLiteral("&Cancel"), c.translated)
            << cancel.toStdString();
    }
    // Installing for 1033 leaves Qt's source texts in place, as the check below shows.
    installQtTranslations(1033);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As"));
}

// The file list's size, kind and date of a file in the interface's language, not the desktop's:
// the test runs under a Russian locale, so Russian words there come from the desktop.
TEST_F(LangTest, TheFileDialogsColumnsSpeakTheLibrarysLanguage)
{
    QTemporaryDir dir;
    QFile sheet(dir.filePath(QStringLiteral("results.xls")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    // 3000 bytes give the size column a value whose form depends on the locale.
    sheet.write(QByteArray(3000, 'x'));
    sheet.close();
    const QDateTime modified = QFileInfo(sheet.fileName()).lastModified();
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    struct Case {
        const char* library;
        QLocale locale;
    };
    const Case cases[] = {{"lat", QLocale(QLocale::Latvian, QLocale::Latvia)},
                          {"eng", QLocale(QLocale::English, QLocale::UnitedStates)},
                          {"rus", QLocale(QLocale::Russian, QLocale::Russia)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        useLanguage(c.library);
        CVEZFileDlg dialog(false, QStringLiteral("xls"), QString(), OFN_OVERWRITEPROMPT,
                           QStringLiteral("Excel (*.xls)|*.xls||"));
        dialog.setDirectory(dir.path());
        dialog.show();
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QModelIndex row;
        // The list fills asynchronously, so poll for up to 60 seconds until results.xls has a row.
        const bool listed = QTest::qWaitFor([&] {
            const QAbstractItemModel* m = list->model();
            for (int r = 0; m && r < m->rowCount(list->rootIndex()); ++r)
                if (m->index(r, 0, list->rootIndex()).data().toString() == QLatin1String("results.xls"))
                    row = m->index(r, 0, list->rootIndex());
            return row.isValid();
        }, 60000);
        ASSERT_TRUE(listed);
        const auto cell = [&](int column) { return row.siblingAtColumn(column).data().toString(); };
        // The date (column 3) and size (column 1) must match the library's locale, not the
        // desktop's.
        EXPECT_EQ(cell(3), c.locale.toString(modified, QLocale::ShortFormat));
        EXPECT_EQ(cell(1), c.locale.formattedDataSize(3000));
        // Only the Russian case may contain Cyrillic; anywhere else it would have come from the
        // desktop's Russian locale.
        if (std::string(c.library) != "rus")
            for (int column = 1; column <= 3; ++column)
                EXPECT_FALSE(cell(column).contains(cyrillic)) << column << ": " << cell(column).toStdString();
        dialog.reject();
    }
}

TEST(FileDialog, SaveDialogsStartInTheDocumentsFolderUnlessAPathIsGiven)
{
    QTemporaryDir dir;
    // the documents folder, or the home folder on a desktop without one
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(documents).exists())
        documents = QDir::homePath();
    // If the test ran in the documents folder, a dialog starting in the current folder could not
    // be told apart from one starting in documents.
    ASSERT_NE(QDir(documents).absolutePath(), QDir::currentPath()) << "the test runs in the documents folder";
    struct Case {
        bool open;
        QString name;
        QString expected;  // empty: not the documents folder
    };
    const Case cases[] = {
        {false, QStringLiteral("report.xls"), documents},
        {false, QString(), documents},
        {false, dir.filePath(QStringLiteral("report.xls")), dir.path()},
        {true, QString(), QString()},
    };
    // Save dialogs start in documents for a bare or empty name and in the given folder for a path;
    // an open dialog does not start in documents.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        CVEZFileDlg dialog(c.open, QStringLiteral("xls"), c.name, OFN_OVERWRITEPROMPT, QStringLiteral("X (*.xls)|*.xls||"));
        if (c.expected.isEmpty())
            EXPECT_NE(dialog.directory().absolutePath(), QDir(documents).absolutePath());
        else
            EXPECT_EQ(dialog.directory().absolutePath(), QDir(c.expected).absolutePath());
    }
}
