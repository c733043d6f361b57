// All questions of the editor's node printed from its menu: the print's status window counts the
// pages as they are printed, and its Cancel, clicked as a user does, stops the print and leaves no
// part of a file behind.

#include "EditorInMainFrame.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintDialog.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "../shell/PdfText.h"

#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using modal::Answer;

namespace {

constexpr int kPrintAllCommand = 32850;
constexpr int kTallQuestions = 9;

class QuestEditorPrintTest : public EditorInMainFrameTest {
protected:
    void SetUp() override
    {
        EditorInMainFrameTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // the node holds questions each as tall as half a page and more: a page each
        CDocQuest doc;
        for (int q = 1; q <= kTallQuestions; ++q) {
            CQuestClientItem* body = add(doc, q, 0, 0, {30, -30}, {300, -700});
            body->answerKey = "1";
            body->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
        }
        doc.lastQuestNum = kTallQuestions;
        execStatement("DELETE FROM file_info WHERE razdel_id = 810");
        ASSERT_EQ(doc.saveToDb(kNode), 0);
        execStatement("UPDATE razdel_rec SET numb_vopr = " + std::to_string(kTallQuestions) + " WHERE id = 810");
        editor->document()->SetModifiedFlag(false);
        editor->form()->reloadQuestionList();
        ASSERT_EQ(editor->document()->lastQuestNum, kTallQuestions);
    }
    void TearDown() override
    {
        setSharedPrinterForTests(nullptr);
        EditorInMainFrameTest::TearDown();
    }

    // A PDF printer into the file name, as the print dialog gives it.
    QString usePdf(const QString& name)
    {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setResolution(300);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(dir.filePath(name));
        setSharedPrinterForTests(printer.get());
        return printer->outputFileName();
    }

    // What the status window showed while the pages printed.
    struct StatusSeen {
        bool shown = false;
        int pages = -1;      // the bar's range
        int lastPage = -1;   // the bar's furthest value
        QString pageText;
        bool cancelled = false;
    };
    // Prints all questions from the main menu; with cancelAt, Cancel is clicked in the status
    // window once it shows that page.
    StatusSeen printAll(int cancelAt = 0)
    {
        StatusSeen seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* status = qobject_cast<CPrintStatus*>(w);
                if (!status || !status->isVisible())
                    continue;
                seen.shown = true;
                auto* bar = status->control<QProgressBar>(CPrintStatus::kProgress);
                if (bar) {
                    seen.pages = bar->maximum();
                    seen.lastPage = std::max(seen.lastPage, bar->value());
                }
                if (auto* text = status->control<QLabel>(CPrintStatus::kPageText))
                    seen.pageText = text->text();
                auto* cancel = status->control<QAbstractButton>(IDCANCEL);
                if (cancelAt > 0 && !seen.cancelled && bar && bar->value() >= cancelAt && cancel && cancel->isVisible()) {
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    seen.cancelled = true;
                }
            }
        });
        look.start(0);
        modal::queueAnswer(Answer::result(QString::fromLatin1(CPrintDialog::kKey), QDialog::Accepted));
        EXPECT_TRUE(chooseFromMenu(kPrintAllCommand));
        look.stop();
        return seen;
    }

    QTemporaryDir dir;
    std::unique_ptr<QPrinter> printer;
};

}  // namespace

TEST_F(QuestEditorPrintTest, TheStatusWindowCountsThePagesAndItsCancelLeavesNoFile)
{
    // the whole print: the status window told every page of all
    const QString whole = usePdf(QStringLiteral("whole.pdf"));
    const StatusSeen printed = printAll();
    EXPECT_TRUE(printed.shown);
    const int pages = pdfPageCount(whole);
    EXPECT_GE(pages, kTallQuestions);
    EXPECT_EQ(printed.pages, pages);
    EXPECT_EQ(printed.lastPage, pages);
    EXPECT_TRUE(printed.pageText.contains(QString::number(pages))) << printed.pageText.toStdString();

    // Cancel clicked at the third page: the print stops, no file is left, nothing is said
    const QString stopped = usePdf(QStringLiteral("stopped.pdf"));
    const StatusSeen cancelled = printAll(3);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_LT(cancelled.lastPage, pages);
    EXPECT_FALSE(QFileInfo::exists(stopped));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CPrintStatus*>(w) && w->isVisible());
    // the editor is as it was, and prints again
    ASSERT_FALSE(editor.isNull());
    EXPECT_FALSE(editor->document()->IsModified());
    const QString again = usePdf(QStringLiteral("again.pdf"));
    EXPECT_TRUE(printAll().shown);
    EXPECT_EQ(pdfPageCount(again), pages);
}
