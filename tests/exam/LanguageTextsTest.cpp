// The program's own texts in Latvian and English: the windows of the results, their prints and
// their spreadsheet files show each language text in its own letters (no "?" for a letter
// Windows-1251 lacks) and no Russian beside it; only data read from the database is 1251.

#include "support_qt/LanguageOfDialogs.h"
#include "ReportsFixture.h"

#include "exam/ContrDbDlg.h"
#include "exam/DatabaseDlg.h"
#include "exam/NVDOtchet.h"
#include "exam/ProtocolDlgs.h"
#include "exam/TimeDbDlg.h"
#include "platform/qt/ListCtrl.h"
#include "data/DataHooks.h"
#include "shell/LangLibrary.h"
#include "shell/ShellHooks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using modal::Answer;

namespace {

constexpr std::int64_t kTextsStart = 1699920000;

// The texts a window shows: its title, labels, buttons, group boxes, and its lists' headings and cells.
QStringList shownTexts(const QWidget& window)
{
    QStringList texts{window.windowTitle()};
    for (const auto* label : window.findChildren<QLabel*>())
        texts << label->text();
    for (const auto* button : window.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const auto* box : window.findChildren<QGroupBox*>())
        texts << box->title();
    for (const auto* list : window.findChildren<CListCtrl*>()) {
        for (int c = 0; c < list->GetColumnCount(); ++c)
            texts << list->GetColumnHeading(c);
        for (int r = 0; r < list->GetItemCount(); ++r)
            for (int c = 0; c < list->GetColumnCount(); ++c)
                texts << list->GetItemText(r, c);
    }
    texts.removeAll(QString());
    return texts;
}

// The texts of the Latvian library that hold a "?" of their own.
QStringList latvianTextsWithQuestionMarks()
{
    QFile file(QStringLiteral(VEZ_SOURCE_DIR "/resources/texts/lat.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const qsizetype eq = line.indexOf(QStringLiteral(" = "));
        if (eq > 0 && line.indexOf('?', eq) > 0)
            out << line.mid(eq + 3).remove('"');
    }
    return out;
}

// Texts holding a "?" that no library text explains (a letter lost on the way).
QStringList lostLetters(const QStringList& texts)
{
    static const QStringList own = latvianTextsWithQuestionMarks();
    QStringList lost;
    for (const QString& t : texts) {
        if (!t.contains('?'))
            continue;
        const bool explained = std::any_of(own.begin(), own.end(), [&t](const QString& o) {
            return o.contains(t.trimmed()) || t.contains(o.trimmed());
        });
        if (!explained)
            lost << t;
    }
    return lost;
}

QStringList cyrillic(const QStringList& texts)
{
    static const QRegularExpression letters(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    QStringList found;
    for (const QString& t : texts)
        if (t.contains(letters))
            found << t;
    return found;
}

// A spreadsheet file as its reader shows it: 1251 with numeric references for the other letters.
QString readSpreadsheet(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString text = toQString(file.readAll().toStdString());
    static const QRegularExpression reference(QStringLiteral("&#(\\d+);"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const char32_t cp = m.captured(1).toUInt();
        out += QString::fromUcs4(&cp, 1);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

class LanguageTextsTest : public ResultRowsTest {
protected:
    void SetUp() override
    {
        ResultRowsTest::SetUp();
        storedLanguage = getLanguageId();
        CTimeDbDlg::resetSort();
        CTimeDbDlg::setProtocolWindowOpener(nullptr);
    }
    void TearDown() override
    {
        dialog.reset();
        flushDeletes();
        VEZAdmin::getInstance().clearParentDialogs();
        resetDataHooks();
        setLanguageId(storedLanguage);
        loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng")));
        ResultRowsTest::TearDown();
    }

    // The language chosen and its library found and loaded as the start-up does it.
    static void chooseLanguage(int id)
    {
        setLanguageId(id);
        const QString library = findLanguageFile(getLanguageId(), builtLibrary(QStringLiteral("Languages")));
        ASSERT_FALSE(library.isEmpty()) << id;
        ASSERT_TRUE(loadLanguageLibrary(library));
        installShellDataHooks();
    }

    // A student with Latin names (data: whatever the language) and a run of kind.
    static void addLatinRun(int pupil, int run, int kind, std::int64_t start, int ticket = 5)
    {
        execStatement("INSERT IGNORE INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn) VALUES (" +
                      n(pupil) + ", 'Ozols', 'Janis', 'P', 'Depo', 1, '11000000" + n(pupil % 100) + "')");
        execStatement("INSERT IGNORE INTO spec_rec (kod, speciality) VALUES (1, 'Driver')");
        execStatement("INSERT IGNORE INTO bilet_rec (id, card_name, is_control_blt) VALUES (5, 'T5', 0)");
        execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon) VALUES (" + n(run) + ", " + n(pupil) + ", " +
                      n(start) + ", " + n(start + 90) + ")");
        execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon) VALUES (" + n(run) +
                      ", " + n(run) + ", " + n(kind) + ", " + n(ticket) + ", " + n(start) + ", " + n(start + 90) + ")");
    }

    void openDatabase()
    {
        dialog = std::make_unique<CDatabaseDlg>();
        ASSERT_TRUE(dialog->initDialog());
        dialog->show();
    }
    QAbstractButton* button(int id) { return dialog->control<QAbstractButton>(id); }

    static CTimeDbDlg* shownSessions()
    {
        CTimeDbDlg* found = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* s = qobject_cast<CTimeDbDlg*>(w); s && s->isVisible())
                found = s;
        return found;
    }

    // The results browser opened by its button; inspect runs while it is up.
    void withResultsBrowser(const std::function<void(CContrDbDlg&)>& inspect)
    {
        bool shown = false;
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
        modal::queueAnswer(Answer::action("207", [&](QDialog& d) {
            shown = true;
            auto* browser = qobject_cast<CContrDbDlg*>(&d);
            ASSERT_NE(browser, nullptr);
            inspect(*browser);
            d.reject();
        }));
        button(CDatabaseDlg::Results)->click();
        EXPECT_TRUE(shown);
    }

    // The protocol of the first run of the sessions window, opened by a double click on it.
    CContrDetalDlg* openProtocol()
    {
        dialog->list()->selectOnly({0});
        button(CDatabaseDlg::Sessions)->click();
        CTimeDbDlg* sessions = shownSessions();
        if (!sessions)
            return nullptr;
        sessionsWindow = sessions;
        QAbstractItemView* view = sessions->list();
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        return qobject_cast<CContrDetalDlg*>(sessions->protocolWindow());
    }

    // Exports the protocol through its button (the save dialog answered with path).
    static void exportProtocol(CContrDetalDlg& protocol, const QString& path)
    {
        modal::queueAnswer(Answer::action("file", [path](QDialog& dialog) {
            auto& f = static_cast<QFileDialog&>(dialog);
            f.selectFile(path);
            dialog.accept();
        }));
        protocol.control<QAbstractButton>(1296)->click();
    }

    static QString printProtocol(CContrDetalDlg& protocol)
    {
        QTemporaryDir folder;
        const QString pdf = folder.filePath("protocol.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        setSharedPrinterForTests(&printer);
        modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
        protocol.control<QAbstractButton>(1098)->click();
        setSharedPrinterForTests(nullptr);
        return pdfPages(pdf).join('\f');
    }

    int storedLanguage = 0;
    std::unique_ptr<CDatabaseDlg> dialog;
    QPointer<CTimeDbDlg> sessionsWindow;
};

}  // namespace

// In Latvian, chosen as the program chooses it: the results browser, the sessions window and the
// stored run's protocol show their library texts whole, and so do the browser's and the
// protocol's prints (read back from the PDF) and spreadsheet files (read back from the file).
TEST_F(LanguageTextsTest, LatvianWindowsPrintsAndFilesShowTheLibraryTextsWhole)
{
    chooseLanguage(1063);
    const QString heading = loadLangString(542);
    const QString attestation = loadLangString(427);
    ASSERT_TRUE(heading.contains(QChar(0x0161))) << "the heading holds letters 1251 lacks: " << heading.toStdString();
    addLatinRun(1, 10, 1, kTextsStart + 100);
    addLatinRun(1, 11, 2, kTextsStart + 200);
    // the first run's ticket is deleted: the database gives the language's text for its name
    addLatinRun(1, 12, 1, kTextsStart + 50, 99);
    const QString deletedTicket = loadLangString(960);
    QTemporaryDir folder;
    openDatabase();
    dialog->control<QCheckBox>(CDatabaseDlg::AttestationBox)->click();

    // the results browser, its print and its file
    withResultsBrowser([&](CContrDbDlg& browser) {
        const QStringList texts = shownTexts(browser);
        EXPECT_TRUE(texts.contains(heading)) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(attestation)) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(deletedTicket)) << texts.join('|').toStdString();
        EXPECT_EQ(lostLetters(texts).join('|').toStdString(), "");
        const QString printed = printedText(browser, 1098);
        EXPECT_TRUE(printed.contains(heading)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(attestation)) << printed.toStdString();
        exportAs(browser, folder, "browser.xls");
        const QString file = readSpreadsheet(folder.filePath("browser.xls"));
        for (const QString& expected : {heading, attestation, loadLangString(436), loadLangString(2950), loadLangString(2953)})
            EXPECT_TRUE(file.contains(expected)) << expected.toStdString();
        EXPECT_FALSE(file.contains('?'));
        EXPECT_EQ(cyrillic(file.split('\n')).join('|').toStdString(), "") << "the file's column titles are the language's";
    });

    // the training register's file: its titles and captions in Latvian, the typed heading whole
    bool registerShown = false;
    modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
    modal::queueAnswer(Answer::action("394", [&](QDialog& d) {
        registerShown = true;
        auto* reg = qobject_cast<CNVDOtchet*>(&d);
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(lostLetters(shownTexts(*reg)).join('|').toStdString(), "");
        reg->control<QLineEdit>(1003)->setText(QString::fromUtf8(u8"Nodarbību žurnāls"));
        exportAs(*reg, folder, "register.xls");
        const QString file = readSpreadsheet(folder.filePath("register.xls"));
        for (const QString& expected : {QString::fromUtf8(u8"Nodarbību žurnāls"), loadLangString(2948), loadLangString(2949),
                                        loadLangString(2951), loadLangString(124), deletedTicket})
            EXPECT_TRUE(file.contains(expected)) << expected.toStdString();
        EXPECT_FALSE(file.contains('?'));
        EXPECT_EQ(cyrillic(file.split('\n')).join('|').toStdString(), "");
        d.reject();
    }));
    button(CDatabaseDlg::Customer)->click();
    EXPECT_TRUE(registerShown);

    // the sessions window and the run's protocol, its print and its file
    CContrDetalDlg* protocol = openProtocol();
    ASSERT_NE(protocol, nullptr);
    ASSERT_TRUE(sessionsWindow);
    EXPECT_TRUE(shownTexts(*sessionsWindow).contains(attestation));
    EXPECT_EQ(lostLetters(shownTexts(*sessionsWindow)).join('|').toStdString(), "");
    const QStringList texts = shownTexts(*protocol);
    for (int id : {436, 440, 441, 427, 960})
        EXPECT_TRUE(texts.contains(loadLangString(id))) << loadLangString(id).toStdString() << "\n" << texts.join('|').toStdString();
    EXPECT_EQ(lostLetters(texts).join('|').toStdString(), "");
    const QString printed = printProtocol(*protocol);
    for (int id : {434, 436, 440, 427})
        EXPECT_TRUE(printed.contains(loadLangString(id))) << loadLangString(id).toStdString() << "\n" << printed.toStdString();
    exportProtocol(*protocol, folder.filePath("protocol.xls"));
    const QString file = readSpreadsheet(folder.filePath("protocol.xls"));
    for (int id : {436, 440, 441, 427})
        EXPECT_TRUE(file.contains(loadLangString(id))) << loadLangString(id).toStdString();
    EXPECT_FALSE(file.contains('?'));
    sessionsWindow->closeAll();
}

// In English and in Latvian no window of the results speaks Russian: the browser's columns, its
// file, the sessions window and the protocol come from the library; the data here is Latin.
TEST_F(LanguageTextsTest, EnglishAndLatvianResultWindowsHoldNoRussian)
{
    addLatinRun(1, 10, 1, kTextsStart + 100);
    QTemporaryDir folder;
    for (int language : {1033, 1063}) {
        SCOPED_TRACE(language);
        chooseLanguage(language);
        openDatabase();
        dialog->control<QCheckBox>(CDatabaseDlg::AttestationBox)->click();
        EXPECT_EQ(cyrillic(shownTexts(*dialog)).join('|').toStdString(), "");
        withResultsBrowser([&](CContrDbDlg& browser) {
            EXPECT_EQ(browser.list()->GetColumnHeading(5), loadLangString(105));
            EXPECT_EQ(browser.list()->GetColumnHeading(8), loadLangString(123));
            EXPECT_EQ(cyrillic(shownTexts(browser)).join('|').toStdString(), "");
            const QString name = QStringLiteral("browser%1.xls").arg(language);
            exportAs(browser, folder, name);
            EXPECT_EQ(cyrillic(readSpreadsheet(folder.filePath(name)).split('\n')).join('|').toStdString(), "");
        });
        CContrDetalDlg* protocol = openProtocol();
        ASSERT_NE(protocol, nullptr);
        EXPECT_EQ(cyrillic(shownTexts(*sessionsWindow)).join('|').toStdString(), "");
        EXPECT_EQ(cyrillic(shownTexts(*protocol)).join('|').toStdString(), "");
        sessionsWindow->closeAll();
        dialog.reset();
        flushDeletes();
        VEZAdmin::getInstance().clearParentDialogs();
    }
}

// In English and in Latvian the results' exports speak the interface's language: the save dialogs'
// filters and proposed names, and the box that says the file was saved (no program opened it),
// come from the library, with the library's button.
TEST_F(LanguageTextsTest, ExportDialogsAndTheirBoxesSpeakTheInterfacesLanguage)
{
    addLatinRun(1, 10, 1, kTextsStart + 100);
    QTemporaryDir folder;
    opens = false;
    const struct {
        int id;
        const char* library;
    } languages[] = {{1033, "eng"}, {1063, "lat"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.library);
        chooseLanguage(language.id);
        const QString code = QLatin1String(language.library);
        int saves = 0;
        const auto saveAndCheck = [&] {
            modal::queueAnswer(Answer::action("file", [&, code](QDialog& d) {
                EXPECT_EQ(languagecheck::textsOutsideLanguage(d, code).join('|').toStdString(), "");
                static_cast<QFileDialog&>(d).selectFile(folder.filePath(QStringLiteral("%1-%2.xls").arg(code).arg(++saves)));
                d.accept();
            }));
            modal::queueAnswer(Answer::action("box", [code](QDialog& box) {
                EXPECT_EQ(languagecheck::textsOutsideLanguage(box, code).join('|').toStdString(), "");
                box.done(IDOK);
            }));
        };
        openDatabase();
        dialog->control<QCheckBox>(CDatabaseDlg::AttestationBox)->click();
        withResultsBrowser([&](CContrDbDlg& browser) {
            saveAndCheck();
            browser.control<QAbstractButton>(1296)->click();
        });
        CContrDetalDlg* protocol = openProtocol();
        ASSERT_NE(protocol, nullptr);
        saveAndCheck();
        protocol->control<QAbstractButton>(1296)->click();
        EXPECT_EQ(saves, 2);
        sessionsWindow->closeAll();
        dialog.reset();
        flushDeletes();
        VEZAdmin::getInstance().clearParentDialogs();
    }
}

// One word for the simulator runs in every language: the students database's filter that chooses
// them and the sessions window's kind column that lists them say it alike (the column said
// "Situation" where the filter said "Simulator"); the attestations likewise.
TEST_F(LanguageTextsTest, TheRunKindFilterAndTheKindColumnNameTheRunsAlike)
{
    addLatinRun(1, 10, 1, kTextsStart + 100);
    addLatinRun(1, 11, 2, kTextsStart + 200);
    for (int language : {1049, 1063, 1033}) {
        SCOPED_TRACE(language);
        chooseLanguage(language);
        openDatabase();
        const QString attestations = button(CDatabaseDlg::AttestationBox)->text().remove('&');
        const QString simulator = button(CDatabaseDlg::SimulatorBox)->text().remove('&');
        dialog->list()->selectOnly({0});
        button(CDatabaseDlg::Sessions)->click();
        CTimeDbDlg* sessions = shownSessions();
        ASSERT_NE(sessions, nullptr);
        QStringList kinds;
        for (int r = 0; r < sessions->list()->GetItemCount(); ++r)
            kinds << sessions->list()->GetItemText(r, 3);
        ASSERT_EQ(kinds.size(), 2) << kinds.join('|').toStdString();
        // the column names one run, the filter the runs: the same word but its ending
        EXPECT_TRUE(attestations.startsWith(kinds[0].chopped(1))) << attestations.toStdString() << " | " << kinds[0].toStdString();
        EXPECT_TRUE(simulator.startsWith(kinds[1].chopped(1))) << simulator.toStdString() << " | " << kinds[1].toStdString();
        sessions->closeAll();
        dialog.reset();
        flushDeletes();
        VEZAdmin::getInstance().clearParentDialogs();
    }
}
