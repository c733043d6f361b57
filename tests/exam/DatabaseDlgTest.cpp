#include "GroupDbFixture.h"

#include "../shell/PdfText.h"
#include "data/Instructor.h"
#include "exam/DatabaseDlg.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/PrintDialog.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "support_qt/TypedEntry.h"
#include "support_qt/TypedText.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/StandInPrintSystem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QEventLoop>
#include <QAbstractButton>
#include <QLabel>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using modal::Answer;

class DatabaseDlgTest : public GroupDbTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        CInstructor::getInstance().openSpeciality(-1);
        GroupDbTest::TearDown();
    }
    void open()
    {
        dialog = std::make_unique<CDatabaseDlg>();
        ASSERT_TRUE(dialog->initDialog());
        dialog->show();
    }
    std::vector<std::string> surnames()
    {
        std::vector<std::string> out;
        for (int r = 0; r < dialog->list()->GetItemCount(); ++r)
            out.push_back(fromQString(dialog->list()->GetItemText(r, 1)));
        return out;
    }
    QComboBox* combo(int id) { return dialog->findChild<QComboBox*>(QStringLiteral("c%1").arg(id)); }
    // The program's printer prints into a PDF file of that name in a folder of the test's.
    QString printsInto(const QString& name)
    {
        const QString file = pdfFolder.filePath(name);
        pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
        pdfPrinter.setOutputFileName(file);
        setSharedPrinterForTests(&pdfPrinter);
        return file;
    }
    std::unique_ptr<CDatabaseDlg> dialog;
    QTemporaryDir pdfFolder;
    QPrinter pdfPrinter;
};

TEST_F(DatabaseDlgTest, ListsEveryoneSortsByColumnAndTheCombosFilter)
{
    addStudent("B", "G");
    addStudent("A", "H");
    addStudent("C", "G");
    open();
    EXPECT_EQ(surnames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(dialog->list()->GetColumnHeading(6), loadLangString(607));
    dialog->onColumnClick(1);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"C", "B", "A"}));
    dialog->onColumnClick(0);  // the key stays
    dialog->onColumnClick(1);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"A", "B", "C"}));

    combo(CDatabaseDlg::GroupCombo)->setCurrentText("G");
    EXPECT_EQ(surnames(), (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("c1006")->isChecked());
    // the empty entry with nothing else set lists everyone again
    combo(CDatabaseDlg::GroupCombo)->setCurrentIndex(0);
    EXPECT_EQ(surnames().size(), 3u);
}

TEST_F(DatabaseDlgTest, TheOpenSpecialityIsShownWhenListedElseForgotten)
{
    dbConnection().query("INSERT INTO spec_rec (speciality, spec_fullname, kod, parent_id) VALUES ('E', 'Else', 2, 0)").execute();
    addStudent("A", "G");
    ASSERT_EQ(CInstructor::getInstance().openSpeciality(1), 0);
    open();
    EXPECT_EQ(combo(CDatabaseDlg::SpecialityCombo)->currentText(), "D");
    EXPECT_EQ(dialog->filterState().filter().speciality, "D");
    dialog.reset();
    ASSERT_EQ(CInstructor::getInstance().openSpeciality(2), 0);
    open();
    EXPECT_EQ(combo(CDatabaseDlg::SpecialityCombo)->currentIndex(), 0);
    EXPECT_EQ(dialog->filterState().filter().speciality, "");
}

TEST_F(DatabaseDlgTest, DeletingTheLastRowSelectsTheOneAboveARefusedDeleteKeepsItsRow)
{
    addStudent("A", "G");
    const int b = addStudent("B", "G");
    open();
    dialog->list()->selectOnly({1});
    {
        RefusingTrigger refuse("users", "UPDATE");
        vez::test::CerrCapture quiet;
        modal::queueAnswer(Answer::button(loadLangString(371), IDYES));
        modal::queueAnswer(Answer::button(loadLangString(2601), IDOK));  // said, not silent
        dialog->onDelete();
    }
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"A", "B"}));
    modal::queueAnswer(Answer::button(loadLangString(371), IDYES));
    dialog->onDelete();
    EXPECT_EQ(surnames(), std::vector<std::string>{"A"});
    EXPECT_EQ(dialog->list()->selectedRows(), std::vector<int>{0});
    EXPECT_EQ(count("SELECT is_deleted FROM users WHERE Pupil_ID = " + std::to_string(b)), 1);
    // a sort does not bring him back
    addStudent("C", "G");
    dialog->onColumnClick(1);
    EXPECT_EQ(surnames(), std::vector<std::string>{"A"});
}

TEST_F(DatabaseDlgTest, EveryEndLeavesTheParentDialogList)
{
    const struct {
        const char* what;
        std::function<void(CDatabaseDlg&)> end;
    } ends[] = {
        {"cancel", [](CDatabaseDlg& d) { d.findChild<QPushButton*>("c2")->click(); }},
        {"close box", [](CDatabaseDlg& d) { d.close(); }},
        {"closeDialog", [](CDatabaseDlg& d) { d.closeDialog(); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        open();
        ASSERT_EQ(VEZAdmin::getInstance().parentDialogs().size(), 1u);
        e.end(*dialog);
        EXPECT_TRUE(VEZAdmin::getInstance().parentDialogs().empty());
        VEZAdmin::getInstance().showParentDialogs();
        EXPECT_FALSE(dialog->isVisible());
        dialog.reset();
    }
}

// The print button prints the list under its title; the job and the PDF bear the window's title,
// and the status window names the file it prints to.
TEST_F(DatabaseDlgTest, PrintsTheListUnderItsTitle)
{
    addStudent("Ivanov", "G");
    const QString file = printsInto("students.pdf");
    open();
    QString device;
    QTimer::singleShot(0, [&device] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible())
                device = status->control<QLabel>(CPrintStatus::kDeviceText)->text();
    });
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("c%1").arg(int(CDatabaseDlg::Print))), Qt::LeftButton);
    setSharedPrinterForTests(nullptr);
    const QString text = pdfPages(file).join('\n');
    EXPECT_TRUE(text.contains(loadLangString(144))) << text.toStdString();
    EXPECT_TRUE(text.contains("Ivanov"));
    EXPECT_EQ(pdfInfoField(file, "Title"), dialog->windowTitle());
    EXPECT_TRUE(device.contains(dialog->windowTitle())) << device.toStdString();
    EXPECT_TRUE(device.contains(file)) << device.toStdString();
}

// A long list's print (a centre's students take over a second) shows its pages in the status
// window, and its Cancel, clicked there while the pages print, stops it: no file is left, the
// windows are usable again.
TEST_F(DatabaseDlgTest, CancelInThePrintsStatusWindowStopsTheStudentsList)
{
    for (int i = 0; i < 150; ++i)
        addStudent("Student" + std::to_string(1000 + i), "G");
    const QString file = printsInto("students.pdf");
    open();
    QString pageWhenCancelled;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible() && pageWhenCancelled.isEmpty()) {
                const QString page = status->control<QLabel>(CPrintStatus::kPageText)->text();
                if (!page.contains(QLatin1Char('2')))
                    continue;
                pageWhenCancelled = page;
                QTest::mouseClick(status->control<QAbstractButton>(IDCANCEL), Qt::LeftButton);
            }
    });
    look.start(0);
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("c%1").arg(int(CDatabaseDlg::Print))), Qt::LeftButton);
    look.stop();
    setSharedPrinterForTests(nullptr);
    EXPECT_FALSE(pageWhenCancelled.isEmpty()) << "the status window never showed page 2";
    EXPECT_FALSE(QFile::exists(file)) << "a cancelled print leaves a file";
    EXPECT_TRUE(dialog->isEnabled());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CPrintStatus*>(w) && w->isVisible()) << "the status window stays";
}

// Long group names print on one line where the page has room: the list goes landscape rather than
// wrapping them down its rows. A student with a 255-character surname beside them changes that for
// no other row: the group names stay on one line, the few longest ("№ 100" beside "№ 1".."№ 9")
// too, and every character of his surname is printed.
TEST_F(DatabaseDlgTest, LongGroupNamesPrintOnOneLine)
{
    auto add = [this](const std::string& surname, int i) {
        CUserRec r;
        r.Surname = surname;
        r.Name = cp("Александр");
        r.Patronymic = cp("Владимирович");
        r.Cluster = cp("Группа повышения квалификации машинистов депо № ") + std::to_string(i % 10 == 0 ? 100 : i % 10);
        r.Inn = "03123456" + std::to_string(10 + i);
        r.kod_spec = kDriver;
        r.birthYear = 1980;
        r.birthMonth = r.birthDay = 1;
        ASSERT_EQ(insertStudent(r), 0);
    };
    for (int i = 1; i <= 40; ++i)
        add(cp("Кузнецов"), i);
    open();
    for (const int students : {40, 41}) {
        SCOPED_TRACE(students);
        if (students == 41) {
            add(std::string(255, cp("Щ")[0]), 41);
            dialog.reset();
            open();
        }
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("students.pdf"));
        setSharedPrinterForTests(&printer);
        modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
        dialog->findChild<QPushButton*>(QStringLiteral("c1098"))->click();
        setSharedPrinterForTests(nullptr);
        const QString text = pdfPages(dir.filePath("students.pdf")).join('\n');
        // blanks only: a line break inside the name is no match
        static const QRegularExpression whole(QStringLiteral("Группа\\h+повышения\\h+квалификации\\h+машинистов\\h+депо\\h+№\\h+\\d+"));
        EXPECT_EQ(text.count(whole), students) << text.toStdString();
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("депо\\h+№\\h+100\\b"))), 4);
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\b03123456\\d\\d\\b"))), students);
        EXPECT_EQ(text.count(QString::fromUtf8("Щ")), students == 41 ? 255 : 0);
        EXPECT_EQ(text.count(QString::fromUtf8("Владимирович")), students) << "a patronymic broken";
    }
}

// The print system refuses the list: a queue that refuses jobs, one deleted after the print dialog
// opened, or one deleted as the document goes. The refusal is said, and the printer chosen is
// forgotten, so the next print starts from the default one. A queue that takes it: nothing said.
TEST_F(DatabaseDlgTest, APrintTheQueueRefusesIsSaidAndItsPrinterForgotten)
{
    addStudent("Ivanov", "G");
    struct Case {
        const char* what;
        bool accepting, exists;  // the queue once the dialog closed
        bool deletedAsSent;
        int refusal;  // the text said; 0: printed
    };
    const Case cases[] = {
        {"the queue refuses jobs", false, true, false, 61703},
        {"the queue deleted after the dialog opened", true, false, false, 61704},
        {"the queue deleted as the document goes", true, true, true, 61704},
        {"the queue takes the document", true, true, false, 0},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInPrintSystem queue;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("students.pdf");
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        setSharedPrinterForTests(&printer);
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
            queue.accepting = c.accepting;
            queue.exists = c.exists;
            if (c.deletedAsSent)
                QTimer::singleShot(0, [&queue] { queue.exists = false; });
            d.done(QDialog::Accepted);
        }));
        if (c.refusal) {
            const QString refusal = loadLangString(c.refusal);
            ASSERT_TRUE(refusal.contains("%1%"));
            modal::queueAnswer(Answer::button(refusal.mid(refusal.indexOf("%1%") + 3), IDOK));
        }
        dialog->findChild<QPushButton*>(QStringLiteral("c%1").arg(int(CDatabaseDlg::Print)))->click();
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
        EXPECT_EQ(queue.taken, c.refusal ? 0 : 1);
        EXPECT_EQ(QFile::exists(pdf), c.deletedAsSent || !c.refusal)
            << "a document is made only for a queue that took jobs when it started";
        EXPECT_EQ(sharedPrinter(1) == &printer, !c.refusal) << "a refused printer is still the one chosen";
        if (!c.refusal)
            EXPECT_TRUE(pdfPages(pdf).join('\n').contains("Ivanov"));
        setSharedPrinterForTests(nullptr);
    }
}

// The results browser and the customer report open over the report's rows of the filter.
TEST_F(DatabaseDlgTest, ResultsAndCustomerReportOpenOverTheSelection)
{
    addStudent("A", "G");
    open();
    // the two reports are offered once a run kind is chosen
    dialog->findChild<QCheckBox*>(QStringLiteral("c%1").arg(int(CDatabaseDlg::AttestationBox)))->click();
    for (int button : {int(CDatabaseDlg::Results), int(CDatabaseDlg::Customer)}) {
        auto* b = dialog->findChild<QPushButton*>(QStringLiteral("c%1").arg(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        bool shown = false;
        // the rows are built behind the progress window first
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
        modal::queueAnswer(Answer::action(button == CDatabaseDlg::Results ? "207" : "394", [&](QDialog& d) {
            shown = true;
            d.reject();
        }));
        b->click();
        EXPECT_TRUE(shown) << button;
    }
}

// Names are stored without the letters 1251 lacks ("Jānis" as "Janis"): a search text with them is
// sought by their plain letters. A character without a plain
// letter is named in a box, never sought with "?" in its place (which would find a name stored
// with a real "?").
TEST_F(DatabaseDlgTest, ASearchTextIsSoughtAsNamesAreStoredOrRefusedWithAMessage)
{
    addStudent("J?nis", "G");
    addStudent("Janis", "G");
    addStudent("Abc", "G");
    open();
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CDatabaseDlg::SearchEdit));
    auto* filter = dialog->findChild<QPushButton*>(QStringLiteral("c%1").arg(CDatabaseDlg::TextFilter));
    ASSERT_TRUE(edit && filter);
    const auto search = [&](const char* typed) {
        vez::test::typeInto(*edit, QString::fromUtf8(typed));
        QTest::mouseClick(filter, Qt::LeftButton);
    };
    search(u8"Jānis");
    EXPECT_EQ(surnames(), std::vector<std::string>{"Janis"});
    search(u8"jĀn");
    EXPECT_EQ(surnames(), std::vector<std::string>{"Janis"});

    // a search stores nothing: the box says the characters cannot be sought, not saved
    modal::queueAnswer(Answer::action(QString::fromUtf8(u8"\"中\""), [](QDialog& box) {
        const QString text = modal::identityText(box);
        const QString sought = formatLangText(loadLangString(3000), QString::fromUtf8(u8"\"中\""));
        EXPECT_TRUE(text.contains(sought)) << text.toStdString();
        EXPECT_FALSE(text.contains(loadLangString(2842).section(QLatin1Char(':'), 0, 0))) << text.toStdString();
        box.done(IDOK);
    }));
    search(u8"J中nis");
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(surnames(), std::vector<std::string>{"Janis"}) << "the list changed after a refusal";

    search("J?n");
    EXPECT_EQ(surnames(), std::vector<std::string>{"J?nis"});
}
