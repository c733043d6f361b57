#include "GroupDbFixture.h"

#include "../shell/PdfText.h"
#include "data/Instructor.h"
#include "exam/DatabaseDlg.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/PrintDialog.h"
#include "shell/SharedPrinter.h"
#include "support_qt/TypedEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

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
    std::unique_ptr<CDatabaseDlg> dialog;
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

TEST_F(DatabaseDlgTest, PrintsTheListUnderItsTitle)
{
    addStudent("Ivanov", "G");
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("students.pdf"));
    setSharedPrinterForTests(&printer);
    open();
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    dialog->onPrint();
    setSharedPrinterForTests(nullptr);
    const QString text = pdfPages(dir.filePath("students.pdf")).join('\n');
    EXPECT_TRUE(text.contains(loadLangString(144))) << text.toStdString();
    EXPECT_TRUE(text.contains("Ivanov"));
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
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) {
            QEventLoop loop;
            QObject::connect(&d, &QDialog::finished, &loop, &QEventLoop::quit);
            if (d.isVisible())
                loop.exec();
        }));
        modal::queueAnswer(Answer::action(button == CDatabaseDlg::Results ? "207" : "394", [&](QDialog& d) {
            shown = true;
            d.reject();
        }));
        b->click();
        EXPECT_TRUE(shown) << button;
    }
}

// A search text with characters no stored name can hold is named in a box, never sought with "?"
// in their place (which would find a name stored with a real "?").
TEST_F(DatabaseDlgTest, ASearchTextIsSoughtAsTypedOrRefusedWithAMessage)
{
    addStudent("J?nis", "G");
    addStudent("Abc", "G");
    open();
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("c%1").arg(CDatabaseDlg::SearchEdit));
    auto* filter = dialog->findChild<QPushButton*>(QStringLiteral("c%1").arg(CDatabaseDlg::TextFilter));
    ASSERT_TRUE(edit && filter);
    edit->setFocus();
    vez::test::typeText(edit, QString::fromUtf8(u8"Jānis"));
    modal::queueAnswer(Answer::button(QString::fromUtf8(u8"\"ā\""), IDOK));
    filter->click();
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"Abc", "J?nis"}));

    edit->clear();
    vez::test::typeText(edit, QStringLiteral("J?n"));
    filter->click();
    EXPECT_EQ(surnames(), std::vector<std::string>{"J?nis"});
}
