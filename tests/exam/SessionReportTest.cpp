/*
 * Tests the end-of-session report dialog CEndOtchetDlg against the test database. SetUp opens a
 * session for one student of speciality SP and takes that student's lock. Each test then adds
 * learning runs and control-test results through VEZAdmin before building the dialog. The checks
 * read the report list column by column and print the report to a PDF through the shared printer,
 * with the print dialog answered in advance. Some tests switch to another language library and
 * must load the Russian one back at the end. TearDown resets the server clock, so a learn()
 * stopped by a failed assertion still leaves the clock as it was.
 */
#include "exam/EndOtchetDlg.h"

#include "ExamDbFixture.h"
#include "shell/PdfText.h"

#include "platform/qt/ListCtrl.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/TextCodec.h"
#include "shell/SharedPrinter.h"
#include "support_qt/CutTexts.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

using modal::Answer;

namespace {

// Records the parent-dialog calls it gets.
struct Parent : IParentDialog {
    // The counters let the OK test show that the dialog drops the parent from the admin's list
    // without calling either method on it.
    void showDialog() override { ++shows; }
    void hideDialog() override { ++hides; }
    int shows = 0, hides = 0;
};

class SessionReportTest : public ExamDbTest {
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        kod = speciality("SP");
        pupil = student(cp(u8"Иванов"), kod, "0112345678");
        VEZAdmin& admin = VEZAdmin::getInstance();
        // The lock is taken on the record the open session reports. The OK test expects otherTakes
        // to read 0 while this lock is held and 1 once it is released.
        ASSERT_EQ(admin.openSession(pupil), 0);
        CUserRec s;
        admin.getStudentData(s);
        ASSERT_TRUE(CStudentLock().lock(s));
    }
    void TearDown() override
    {
        sesstest::resetServerClock();
        ExamDbTest::TearDown();
    }

    // A learning run of a minute in the section (a run of ten seconds or less is not kept).
    static void learn(const char* section)
    {
        VEZAdmin& admin = VEZAdmin::getInstance();
        // The server's own time is read first and the clock is pinned to it, so start and stop
        // fall exactly 60 s apart: now and now+60 give a kept run of one minute, above the
        // ten-second floor.
        const long long now = count("SELECT UNIX_TIMESTAMP()");
        sesstest::setServerClock(now);
        ASSERT_EQ(admin.startLearning({cp(section), "doc"}), 0);
        sesstest::setServerClock(now + 60);
        ASSERT_EQ(admin.stopLearning(), 0);
        sesstest::resetServerClock();
    }

    // Collects the given column of every row, top to bottom, so a test can compare or search a
    // whole column at once.
    static QStringList rowTexts(const CListCtrl& list, int column)
    {
        QStringList out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out << list.GetItemText(r, column);
        return out;
    }
    // The text of the report d prints by its Печать button (the print dialog accepted).
    static QString printedText(CEndOtchetDlg& d)
    {
        // The directory and the PDF in it are removed when this function returns, so the file must
        // be read back in the return statement.
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("report.pdf"));
        // With the shared printer aimed at the PDF and an accepted print dialog queued, the click
        // prints without input. The printer is cleared right after, so later code never prints
        // into the deleted file.
        setSharedPrinterForTests(&printer);
        modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
        click(d, 1098);
        setSharedPrinterForTests(nullptr);
        // Pages are joined with form feeds, so one search covers the whole document.
        return pdfPages(dir.filePath("report.pdf")).join('\f');
    }

    int kod = 0;
    int pupil = 0;
};

}  // namespace

TEST_F(SessionReportTest, ShowsTheSessionsLearningAndFinishedRuns)
{
    learn(u8"Тормоза");
    learn(u8"Сигналы");
    {
        CEndOtchetDlg d;
        d.initDialog();
        const CListCtrl& list = *d.reportList();
        // Row 0 holds the surname, and rows 10 and 11 are the two learning runs in the order they
        // were made.
        ASSERT_EQ(list.GetItemCount(), 12);  // rows 0 to 11 only
        EXPECT_EQ(list.GetItemText(0, 1), QString::fromUtf8(u8"Иванов"));
        EXPECT_EQ(list.GetItemText(8, 1), text(478));
        EXPECT_EQ(rowTexts(list, 1).mid(10), (QStringList{QString::fromUtf8(u8"Тормоза"), QString::fromUtf8(u8"Сигналы")}));
    }

    // a control test of three questions with one answer: the unanswered ones show
    VEZAdmin& admin = VEZAdmin::getInstance();
    // A three-question ticket with one answer saved leaves two unanswered. The test finds the row
    // captioned text(453) and expects "2" beside it.
    const auto ticket = sesstest::addTicket(kod, 3, 3);
    ASSERT_EQ(admin.startAssesment(0), 0);
    ASSERT_EQ(admin.beginCard(ticket.ticket), 0);
    CKontrDetailRec detail;
    detail.otwetow = 1;
    ASSERT_EQ(admin.saveAssesment(detail), 0);
    CEndOtchetDlg d;
    d.initDialog();
    const QStringList captions = rowTexts(*d.reportList(), 0);
    const QStringList values = rowTexts(*d.reportList(), 1);
    EXPECT_TRUE(values.contains(text(443)));
    // indexOf gives -1 when the caption is missing, so the ASSERT guards the indexing below.
    const int unanswered = static_cast<int>(captions.indexOf(text(453)));
    ASSERT_GE(unanswered, 0);
    EXPECT_EQ(values[unanswered], "2");
}

TEST_F(SessionReportTest, OkReleasesTheLockAndForgetsTheParentsOtherClosesKeepBoth)
{
    Parent parent;
    VEZAdmin& admin = VEZAdmin::getInstance();
    admin.registerParentDialog(&parent);
    {
        CEndOtchetDlg d;
        d.initDialog();
        // reject() is what the close box does. Afterwards the session and the registered parent
        // must remain, and the lock must still be held (otherTakes 0).
        static_cast<QDialog&>(d).reject();  // the close box
        EXPECT_NE(d.result(), IDOK);
    }
    EXPECT_TRUE(admin.hasSession());
    EXPECT_EQ(admin.parentDialogs().size(), 1u);
    EXPECT_EQ(otherTakes(pupil), 0);

    CEndOtchetDlg d;
    d.initDialog();
    // OK must unregister the parent without calling showDialog or hideDialog and release the
    // student lock, yet leave the session open.
    click(d, IDOK);
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_TRUE(admin.parentDialogs().empty());
    EXPECT_EQ(parent.shows + parent.hides, 0);
    EXPECT_EQ(otherTakes(pupil), 1);
    EXPECT_TRUE(admin.hasSession()) << "the frame closes the session";
}

TEST_F(SessionReportTest, PrintsTheReport)
{
    learn(u8"Тормоза");
    CEndOtchetDlg d;
    d.initDialog();
    // A fixed size gives the print a known layout.
    d.resize(500, 400);
    const QString pdf = printedText(d);
    for (const QString& expected : {QString::fromUtf8(u8"Статистика обучения"), text(481), text(436),
                                    QString::fromUtf8(u8"Иванов"), text(478), QString::fromUtf8(u8"Тормоза")})
        EXPECT_TRUE(pdf.contains(expected)) << expected.toStdString() << "\n" << pdf.toStdString();
}

// In Latvian, chosen as the program chooses its library, the report at the session's end shows
// and prints its texts in their own letters and no Russian of its own.
TEST_F(SessionReportTest, InLatvianTheReportShowsAndPrintsItsTextsWhole)
{
    learn("Bremzes");
    VEZAdmin& admin = VEZAdmin::getInstance();
    const auto ticket = sesstest::addTicket(kod, 3, 3);
    ASSERT_EQ(admin.startAssesment(1), 0);
    ASSERT_EQ(admin.beginCard(ticket.ticket), 0);
    CKontrDetailRec detail;
    detail.otwetow = 1;
    ASSERT_EQ(admin.saveAssesment(detail), 0);
    // The current language id is kept so that it, and the Russian library, can be put back before
    // the checks run.
    const int stored = getLanguageId();
    setLanguageId(1063);
    ASSERT_TRUE(loadLanguageLibrary(findLanguageFile(getLanguageId(), builtLibrary(QStringLiteral("Languages")))));

    CEndOtchetDlg d;
    d.initDialog();
    d.resize(500, 400);
    const QStringList shown = rowTexts(*d.reportList(), 0) + rowTexts(*d.reportList(), 1);
    const QString pdf = printedText(d);
    setLanguageId(stored);
    // The expected texts are read while the other library is still loaded, so they are the strings
    // the dialog showed and printed.
    const QStringList expected = {text(436), text(440), text(441), text(427), text(478), text(2940), text(481)};
    ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));

    // Only the first five must be on screen; the last two are checked in the PDF alone.
    for (const QString& t : expected.mid(0, 5))
        EXPECT_TRUE(shown.contains(t)) << t.toStdString() << "\n" << shown.join('|').toStdString();
    // A '?' in any shown cell would mean a letter was lost on conversion.
    for (const QString& t : shown)
        EXPECT_FALSE(t.contains('?')) << t.toStdString();
    for (const QString& t : expected)
        EXPECT_TRUE(pdf.contains(t)) << t.toStdString() << "\n" << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QString::fromUtf8(u8"Статистика"))) << pdf.toStdString();
}

// The report's lines show whole in the box as it opens, in the three languages: a long group name
// beside the short captions takes the room it needs (it was cut to "Группа повышения квалифи…").
TEST_F(SessionReportTest, ALongGroupShowsWholeInEveryLanguage)
{
    execStatement("UPDATE users SET Cluster = " + sqlQuoted(cp(u8"Группа повышения квалификации машинистов тепловозов")) +
                  " WHERE Pupil_ID = " + std::to_string(pupil));
    VEZAdmin& admin = VEZAdmin::getInstance();
    // The session is opened again after the update, and the dialog's group cell is then expected
    // to hold the long name.
    ASSERT_EQ(admin.openSession(pupil), 0);
    learn("Bremzes");
    const int stored = getLanguageId();
    for (int language : {1049, 1033, 1063}) {
        SCOPED_TRACE(language);
        setLanguageId(language);
        ASSERT_TRUE(loadLanguageLibrary(findLanguageFile(getLanguageId(), builtLibrary(QStringLiteral("Languages")))));
        CEndOtchetDlg d;
        d.initDialog();
        // The dialog is shown and events are processed so that its layout is done before cutTexts
        // looks for cut-off texts; an empty result means every text fits.
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(rowTexts(*d.reportList(), 1).contains(toQString(cp(u8"Группа повышения квалификации машинистов тепловозов"))));
        EXPECT_EQ(cuttexts::cutTexts(d).join('\n').toStdString(), "");
    }
    setLanguageId(stored);
    ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
}
