/*
 * Checks printing from the section tree into a PDF through the shared printer. The fixture builds
 * a chapter with three leaves, points the shared printer at a PDF file in a temporary directory,
 * and fills a tree whose current item is the chapter. Tests either install a page hook that
 * records section ids and draws one line per section, or store real questions and print without
 * the hook. Each test queues the print dialog's answer before running the Print command, then
 * reads the PDF's text back. Tests that register editor panes clear them and reset the mode before
 * they end.
 */
#include "SectionDbFixture.h"

#include "bank/DocQuest.h"
#include "bank/QuestClientItem.h"
#include "bank/TreeTexts.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/PdfText.h"
#include "shell/SharedPrinter.h"

#include <QPainter>
#include <QRegularExpression>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

using modal::Answer;

namespace {

// Глава { 1 Первый (_db, 2), 2 Второй (_db, 1), 3 Пустой (NULL) }, printed from the chapter.
class SectionPrintTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        SectionDbTest::SetUp();
        // Arguments after the parent are level, question count and file: the chapter has no
        // questions and "3 Пустой" has "NULL" and none, so only the first two leaves hold
        // questions.
        chapter = addSection("Глава", -1, 0);
        first = addSection("1 Первый", chapter, 1, 2, "_db");
        second = addSection("2 Второй", chapter, 1, 1, "_db");
        addSection("3 Пустой", chapter, 1, 0, "NULL");
        // PDF output lets pdfPageCount and pdfPages read back what was drawn; the shared printer
        // is installed so the Print command draws into this printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        setSharedPrinterForTests(&printer);
        // Menu flag on, as the Print command must be enabled; making the chapter current makes
        // Print cover all of its leaves.
        tree.reset(new CTreeCtrlBase);
        tree->setMenuFlag(true);
        tree->fillFromSections(allSections());
        tree->refreshTree();
        tree->setCurrentItem(tree->topLevelItem(0));
    }
    void TearDown() override
    {
        // Teardown runs in reverse of SetUp: the tree goes while the shared printer still points
        // at a live object, and both go before the database fixture.
        tree.reset();
        setSharedPrinterForTests(nullptr);
        SectionDbTest::TearDown();
    }

    // Each section on pages of its own, as the question printing draws them; a section in
    // nothing draws nothing.
    void installPagePrinter()
    {
        // Returning false tells the printer that this section drew nothing. newPage is called only
        // when the section is not first in the job, so a skipped first section leaves no blank
        // page: with first skipped, second starts the job and the PDF has one page.
        setSectionPagePrinter([this](int id, QPainter& painter, QPrinter& p, bool firstInJob) {
            if (id == nothing)
                return false;
            printed.push_back(id);
            if (!firstInJob)
                p.newPage();
            painter.drawText(QPointF(100, 100), QStringLiteral("section %1").arg(id));
            return true;
        });
    }

    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<CTreeCtrlBase> tree;
    std::vector<int> printed;
    // -1 matches no section id, so by default the hook skips nothing.
    int chapter = 0, first = 0, second = 0, nothing = -1;
};

TEST_F(SectionPrintTest, TheLeavesWithQuestionsPrintInOneJob)
{
    // The skipped leaf must not count as the job's start, otherwise second would call newPage and
    // leave a blank first page.
    nothing = first;  // the first leaf draws nothing: the second starts the job's first page
    installPagePrinter();
    ASSERT_TRUE(tree->commandEnabled(treecmd::Print));

    // an open editor keeps its registrations and the mode stays
    QWidget editorForm;
    // The form pane is registered under the editing mode, then the mode goes back to the main
    // window; the checks after the second print expect both untouched.
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
    paneRegistry().setPane(paneRegistry().formPanes, &editorForm);
    paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);

    // The answer must be queued before runCommand, because the print dialog opens inside it.
    modal::queueAnswer(Answer::result("print", QDialog::Accepted));
    ASSERT_TRUE(tree->runCommand(treecmd::Print));
    EXPECT_EQ(printed, (std::vector<int>{second}));
    EXPECT_EQ(printer.docName(), loadLangString(kTextPrintJob));
    // Without this, an empty language string would make the docName comparison pass trivially.
    EXPECT_FALSE(loadLangString(kTextPrintJob).isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    EXPECT_EQ(pdfPageCount(pdf), 1);
    EXPECT_TRUE(pdfPages(pdf).value(0).contains(QStringLiteral("section %1").arg(second)));

    // both leaves: one page each, in order
    nothing = -1;
    printed.clear();
    modal::queueAnswer(Answer::result("print", QDialog::Accepted));
    ASSERT_TRUE(tree->runCommand(treecmd::Print));
    // The hook returns true for any id, yet "3 Пустой" is never passed to it: only leaves with
    // questions are printed, in tree order.
    EXPECT_EQ(printed, (std::vector<int>{first, second}));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("section %1").arg(first)));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("section %1").arg(second)));
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow);
    EXPECT_EQ(CPaneRegistry::getPaneForMode(paneRegistry().formPanes, CPaneRegistry::kQuestionEditing), &editorForm);
    // The form pane belongs to the editing mode, so that mode is set again to clear it before the
    // mode returns to 0.
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
    paneRegistry().setPane(paneRegistry().formPanes, nullptr);
    paneRegistry().setCurrentMode(0);
}

// No hook is installed here, so each section's questions are printed from the database.
TEST_F(SectionPrintTest, EachSectionsQuestionsPrintFromPageOneWithoutAnEditor)
{
    // each leaf's questions stored in the database
    for (int id : {first, second}) {
        CDocQuest doc;
        // Two items per section, numbered 1 and 2, with lastQuestNum matching the highest number;
        // saveToDb returns 0 on success.
        for (int n = 1; n <= 2; ++n) {
            auto item = std::make_unique<CQuestClientItem>(&doc);
            item->questNum = n;
            item->kind = 0;
            item->position = {0, 0};
            item->contentSize = {3000, 2000};
            doc.addItem(std::move(item));
        }
        doc.lastQuestNum = 2;
        ASSERT_EQ(doc.saveToDb(id), 0);
    }
    // an open editor's panes, which printing must not take
    QWidget editorForm, editorView;
    // The editor stays current here, with both form and view panes set, unlike the first test
    // which switches back to the main window.
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionEditing);
    paneRegistry().setPane(paneRegistry().formPanes, &editorForm);
    paneRegistry().setPane(paneRegistry().viewPanes, &editorView);

    modal::queueAnswer(Answer::result("print", QDialog::Accepted));
    ASSERT_TRUE(tree->runCommand(treecmd::Print));
    const QStringList pages = pdfPages(dir.filePath(QStringLiteral("out.pdf")));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QString::fromUtf8("1 Первый")));
    EXPECT_TRUE(pages[1].contains(QString::fromUtf8("2 Второй")));
    // The last word on each page is the page number, and it is "1" on both pages, so numbering
    // restarts for each section.
    for (const QString& page : pages)
        EXPECT_EQ(page.trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).last(), QStringLiteral("1"));
    // Printing neither changed the mode nor replaced the editor's panes.
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kQuestionEditing);
    EXPECT_EQ(paneRegistry().getPane(paneRegistry().formPanes), &editorForm);
    EXPECT_EQ(paneRegistry().getPane(paneRegistry().viewPanes), &editorView);
    paneRegistry().setPane(paneRegistry().formPanes, nullptr);
    paneRegistry().setPane(paneRegistry().viewPanes, nullptr);
    paneRegistry().setCurrentMode(0);
}

TEST_F(SectionPrintTest, CancelPrintsNothingAndAJobThatCannotStartIsReported)
{
    installPagePrinter();
    // A rejected dialog must not even create the output file.
    modal::queueAnswer(Answer::result("print", QDialog::Rejected));
    tree->runCommand(treecmd::Print);
    EXPECT_TRUE(printed.empty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));

    // The directory does not exist, so the job cannot start; the failure message is answered with
    // OK, and the hook is never called.
    printer.setOutputFileName(dir.filePath(QStringLiteral("missing/out.pdf")));
    modal::queueAnswer(Answer::result("print", QDialog::Accepted));
    modal::queueAnswer(Answer::button(loadLangString(kTextPrintFailed), IDOK));
    tree->runCommand(treecmd::Print);
    EXPECT_TRUE(printed.empty());

    // a single leaf prints itself
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    // The tree must be expanded so findItem can reach the leaf; with a leaf current, Print covers
    // only that leaf.
    tree->expandAll();
    tree->setCurrentItem(findItem(*tree, "2 Второй"));
    modal::queueAnswer(Answer::result("print", QDialog::Accepted));
    tree->runCommand(treecmd::Print);
    EXPECT_EQ(printed, (std::vector<int>{second}));
}

}  // namespace
