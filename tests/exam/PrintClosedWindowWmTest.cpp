// Under a real window manager (the suite runs on a virtual display with openbox), a window closed
// while a print runs, as a person closes it: its close box clicked through the X server, or Esc.
// Whichever window it is, the one that prints or another one open, the print stops, its file
// half written is removed, nothing of the print stays on the screen, the window goes, and a box
// then says the print was stopped and which window closed; the main window asks first whether to
// end the program, naming the print. Not run where no window manager runs.

#include "ExamFixture.h"

#include "data/Report.h"
#include "exam/DatabaseDlg.h"
#include "exam/StatReport.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/PrintStatus.h"
#include "shell/TcxMsgBox.h"
#include "shell/VEZAdmin.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/WmDesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

class PrintClosedWindowWmTest : public examtest::ExamTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        examtest::ExamTest::SetUp();
        setStatisticsLoader(examtest::longStatistics(20000));
        frame->setGeometry(0, 0, 1200, 900);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
        wmdesk::settle();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CStatReportFrame*>(w))
                delete w;
        delete students.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VEZAdmin::getInstance().clearParentDialogs();
        setStatisticsLoader({});
        examtest::ExamTest::TearDown();
    }

    // The students database, open as the instructor opens it, at the left of the screen.
    CDatabaseDlg* openStudents()
    {
        students = new CDatabaseDlg();
        EXPECT_TRUE(students->initDialog());
        students->move(20, 60);
        students->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(students));
        EXPECT_TRUE(wmdesk::waitManaged(students));
        wmdesk::settle();
        return students;
    }

    // Статистика... in the students database opens the report after its load; the person puts it
    // beside the students database.
    static QPointer<CStatReportFrame> openReport(CDatabaseDlg* database)
    {
        modal::queueAnswer(modal::Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
        wmdesk::clickInto(database->control<QAbstractButton>(CDatabaseDlg::Statistics));
        QPointer<CStatReportFrame> report;
        waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* r = qobject_cast<CStatReportFrame*>(w); r && r->isVisible())
                    report = r;
            return !report.isNull();
        });
        if (!report)
            return report;
        report->setGeometry(640, 200, 560, 600);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(report));
        EXPECT_TRUE(wmdesk::waitManaged(report));
        wmdesk::settle();
        return report;
    }

    // Runs of the attestation kind, enough for a print of many pages.
    static void addAttestations(int count)
    {
        const std::string n = std::to_string(count);
        execStatement("INSERT INTO spec_rec (kod, speciality) VALUES (1, 'Driver')");
        execStatement("INSERT INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn) "
                      "SELECT seq, CONCAT('Surname', seq), 'Name', 'Patronymic', 'Group 1', 1, 1100000000 + seq "
                      "FROM seq_1_to_" + n);
        const std::string start = std::to_string(examtest::kStart);
        execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon) SELECT seq, seq, " + start + " + seq, " + start +
                      " + seq + 50 FROM seq_1_to_" + n);
        execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon) SELECT seq, seq, 1, 1, " +
                      start + " + seq, " + start + " + seq + 50 FROM seq_1_to_" + n);
    }

    // Answers the print dialog with a PDF file.
    static void printToFile(const QString& pdf, bool& printing)
    {
        modal::queueAnswer(modal::Answer::action(CPrintDialog::kKey, [&printing, pdf](QDialog& d) {
            printing = true;
            QPrinter* p = static_cast<QPrintDialog&>(d).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            d.done(QDialog::Accepted);
        }));
    }

    // Once the status window of a print shows its third page or a later one, close() once.
    static void closeOnThePrintsThirdPage(QTimer& poll, bool& printing, bool& closed, const std::function<void()>& close)
    {
        QObject::connect(&poll, &QTimer::timeout, [&printing, &closed, close] {
            if (!printing || closed)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible()) {
                    const QString page = status->control<QLabel>(CPrintStatus::kPageText)->text();
                    if (QRegularExpression("^Страница (?:[3-9]|[1-9]\\d+) из").match(page).hasMatch()) {
                        closed = true;
                        close();
                        return;
                    }
                }
        });
        poll.start(5);
    }

    static bool aStatusWindowIsShown()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<CPrintStatus*>(w) && w->isVisible())
                return true;
        return false;
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QTest::qWait(20);
        return done();
    }

    QPointer<CDatabaseDlg> students;
};

}  // namespace

// The statistics report prints (Печать) while the students database, from which it was opened, is
// open: the report's close box, the students database's close box, or Esc in the students database.
TEST_F(PrintClosedWindowWmTest, TheStatisticsPrintStopsWhenAWindowClosesAndSaysSo)
{
    enum class Closed { ReportsCloseBox, StudentsCloseBox, StudentsEsc };
    const struct {
        const char* name;
        Closed closed;
    } cases[] = {
        {"the report's close box", Closed::ReportsCloseBox},
        {"the students database's close box", Closed::StudentsCloseBox},
        {"Esc in the students database", Closed::StudentsEsc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CDatabaseDlg> database = openStudents();
        ASSERT_TRUE(database);
        const QString databaseTitle = database->windowTitle();

        QPointer<CStatReportFrame> report = openReport(database);
        ASSERT_TRUE(report) << "Статистика... opened no report";
        const QString reportTitle = report->windowTitle();

        QTemporaryDir folder;
        const QString pdf = folder.filePath("statistics.pdf");
        bool printing = false;
        printToFile(pdf, printing);
        QWidget* closing = c.closed == Closed::ReportsCloseBox ? static_cast<QWidget*>(report.data()) : database.data();
        QString said;
        modal::queueAnswer(modal::Answer::action("*", [&](QDialog& d) {
            for (const QLabel* label : d.findChildren<QLabel*>())
                said += label->text();
            EXPECT_FALSE(closing && closing->isVisible()) << "the box came before the window went";
            d.done(IDOK);
        }));
        bool closed = false;
        QTimer poll;
        closeOnThePrintsThirdPage(poll, printing, closed, [&] {
            if (c.closed == Closed::StudentsEsc) {
                wmdesk::clickTitleBar(database);
                wmdesk::pressKeys("Esc");
            } else {
                wmdesk::clickCloseBox(closing);
            }
        });
        wmdesk::clickInto(report->view()->control(1277));
        ASSERT_TRUE(waitFor([&] { return closed; })) << "the print's pages were not seen";
        EXPECT_TRUE(waitFor([&] { return !said.isEmpty(); }, 10000)) << "the stopped print said nothing";
        poll.stop();
        EXPECT_FALSE(QFile::exists(pdf)) << "a stopped print leaves no file";
        EXPECT_FALSE(aStatusWindowIsShown());
        const QString gone = c.closed == Closed::ReportsCloseBox ? reportTitle : databaseTitle;
        EXPECT_TRUE(said.contains(QString::fromUtf8("прервана: во время печати закрыто окно «%1»").arg(gone)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(pdf)) << said.toStdString();
        if (c.closed == Closed::ReportsCloseBox) {
            EXPECT_TRUE(waitFor([&] { return report.isNull() || !report->isVisible(); })) << "the report stayed";
            EXPECT_TRUE(database && database->isVisible()) << "the students database went with the report";
        } else {
            EXPECT_TRUE(waitFor([&] { return database.isNull() || !database->isVisible(); })) << "the students database stayed";
            EXPECT_TRUE(report && report->isVisible()) << "the report went with the students database";
        }
        delete report.data();
        delete database.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VEZAdmin::getInstance().clearParentDialogs();
    }
}

// The results browser (Результаты... in the students database, attestations ticked) prints many
// pages to a file: its close box stops the print as every window's close does, and says so.
TEST_F(PrintClosedWindowWmTest, TheResultsBrowsersCloseBoxStopsItsPrintAndSaysSo)
{
    addAttestations(3000);
    QPointer<CDatabaseDlg> database = openStudents();
    ASSERT_TRUE(database);
    wmdesk::clickInto(database->control<QCheckBox>(CDatabaseDlg::AttestationBox));
    wmdesk::settle();

    QTemporaryDir folder;
    const QString pdf = folder.filePath("results.pdf");
    bool printing = false;
    bool closed = false;
    bool browserShown = false;
    QString browserTitle;
    QString said;
    modal::queueAnswer(modal::Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
    modal::queueAnswer(modal::Answer::action("207", [&](QDialog& d) {
        browserShown = true;
        browserTitle = d.windowTitle();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        printToFile(pdf, printing);
        QPointer<QDialog> browser(&d);
        modal::queueAnswer(modal::Answer::action("*", [&](QDialog& box) {
            for (const QLabel* label : box.findChildren<QLabel*>())
                said += label->text();
            EXPECT_TRUE(browser.isNull() || !browser->isVisible()) << "the box came before the browser went";
            box.done(IDOK);
        }));
        QTimer poll;
        closeOnThePrintsThirdPage(poll, printing, closed, [&] { wmdesk::clickCloseBox(browser); });
        wmdesk::clickInto(d.findChild<QAbstractButton*>(QStringLiteral("c1098")));
        // the browser ends by itself once its print has stopped
        EXPECT_TRUE(waitFor([&] { return browser.isNull() || !browser->isVisible(); })) << "the browser stayed";
        poll.stop();
    }));
    wmdesk::clickInto(database->control<QAbstractButton>(CDatabaseDlg::Results));
    ASSERT_TRUE(waitFor([&] { return browserShown; })) << "Результаты... opened no browser";
    ASSERT_TRUE(waitFor([&] { return closed; })) << "the print's pages were not seen";
    EXPECT_TRUE(waitFor([&] { return !said.isEmpty(); }, 10000)) << "the stopped print said nothing";
    EXPECT_FALSE(QFile::exists(pdf)) << "the print ran to its end";
    EXPECT_FALSE(aStatusWindowIsShown());
    EXPECT_TRUE(said.contains(QString::fromUtf8("прервана: во время печати закрыто окно «%1»").arg(browserTitle)))
        << said.toStdString();
    EXPECT_TRUE(database && database->isVisible()) << "the students database went with the browser";
}

// The main window's close box, clicked while the statistics report prints: the question whether to
// end the program comes first, while the print runs, and names it. Нет lets the print go on to its
// end (its file written, no word); Да stops it (no file) and the program ends, without a word of the
// stopped print. The answers are clicked in the box.
TEST_F(PrintClosedWindowWmTest, TheMainWindowsCloseBoxAsksFirstAndNamesThePrint)
{
    const struct {
        const char* name;
        int answer;
    } cases[] = {{"Нет", IDNO}, {"Да", IDYES}};
    // the main window's title bar on the screen, its close box clear of the other windows
    frame->setGeometry(40, 60, 1100, 800);
    ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
    wmdesk::settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CDatabaseDlg> database = openStudents();
        ASSERT_TRUE(database);
        QPointer<CStatReportFrame> report = openReport(database);
        ASSERT_TRUE(report) << "Статистика... opened no report";

        QTemporaryDir folder;
        const QString pdf = folder.filePath("statistics.pdf");
        bool printing = false;
        printToFile(pdf, printing);
        QString asked;
        bool printRanWhileAsked = false;
        modal::queueAnswer(modal::Answer::action(loadLangString(330), [&](QDialog& d) {
            asked = modal::identityText(d);
            printRanWhileAsked = aStatusWindowIsShown();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            EXPECT_TRUE(wmdesk::waitManaged(&d));
            wmdesk::settle();
            if (QPushButton* b = static_cast<CTcxMsgBox&>(d).button(c.answer))
                wmdesk::clickInto(b);
            EXPECT_TRUE(vez::test::waitUntil([&d] { return !d.isVisible(); }, 10000)) << "the click did not answer";
            if (d.isVisible())
                d.done(c.answer);
        }));
        bool closed = false;
        QTimer poll;
        closeOnThePrintsThirdPage(poll, printing, closed, [&] { wmdesk::clickCloseBox(frame.get()); });
        wmdesk::clickInto(report->view()->control(1277));
        ASSERT_TRUE(waitFor([&] { return closed; })) << "the print's pages were not seen";
        poll.stop();
        EXPECT_TRUE(waitFor([&] { return modal::queuedAnswers() == 0; })) << "the program did not ask whether to end";
        EXPECT_TRUE(printRanWhileAsked) << "the print had stopped or ended before the question";
        EXPECT_TRUE(asked.contains(QString::fromUtf8("Завершить работу программы?"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("«%1»").arg(report->windowTitle()))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(pdf)) << asked.toStdString();
        EXPECT_TRUE(waitFor([&] { return !aStatusWindowIsShown(); }, 60000)) << "the print went on for ever";
        if (c.answer == IDNO) {
            EXPECT_TRUE(QFile::exists(pdf)) << "Нет stopped the print";
            QTest::qWait(300);  // nothing more comes: the program stays
            EXPECT_TRUE(frame->isVisible()) << "Нет ended the program";
            EXPECT_TRUE(report && report->isVisible()) << "the report went";
            EXPECT_TRUE(report && report->view()->control(1277)->isEnabled());
        } else {
            EXPECT_TRUE(waitFor([&] { return !frame->isVisible(); }, 10000)) << "Да left the program running";
            EXPECT_FALSE(QFile::exists(pdf)) << "Да let the print run to its end";
        }
        delete report.data();
        delete database.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VEZAdmin::getInstance().clearParentDialogs();
    }
}
