// Printing the question document to PDF, read back with the poppler tools: pages, where the
// labels and page numbers stand, in which order, and how wide items come out.

#include "ViewFixture.h"

#include "bank/FlashItem.h"
#include "bank/QuestObject.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintDialog.h"
#include "shell/LangLibrary.h"
#include "shell/SharedPrinter.h"
#include "../shell/PdfText.h"
#include "support_qt/PrintOverFile.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using modal::Answer;

namespace {

using Word = PdfWord;

// Puts every item at (30, -30) and takes only the question number, kind, variant count and content
// size; the printed positions checked below differ from this position.
CQuestClientItem* addItem(CDocQuest& doc, int questNum, int kind, int number, QuestSize size)
{
    auto item = std::make_unique<CQuestClientItem>(&doc);
    item->questNum = questNum;
    item->kind = kind;
    item->variantCount = number;
    item->position = {30, -30};
    item->contentSize = size;
    return doc.addItem(std::move(item));
}

}  // namespace

// Prints into a PDF in a temporary folder and finds words by where they stand on the paper.
// pdfWords gives each page's words with coordinates in points, which wordAt compares against
// expectedAt.
class ViewQuestPrintTest : public ViewQuestTest {
protected:
    void SetUp() override
    {
        ViewQuestTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // 600 dpi by default. The instructor is logged in, so labels and keys print, and "Section"
        // is the title expected at the top of each page.
        usePrinter(600);
        CInstructor::getInstance().loggedIn = true;
        doc->title = "Section";
    }
    void TearDown() override
    {
        // The printer is registered for the view process-wide, so it is unregistered before the
        // base teardown runs.
        setSharedPrinterForTests(nullptr);
        ViewQuestTest::TearDown();
    }

    void usePrinter(int dpi, const QString& name = QStringLiteral("q.pdf"))
    {
        // Each call makes a fresh printer for a new file and registers it, so one test can print
        // several jobs into different files.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setResolution(dpi);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter);
        printer->setOutputFileName(dir.filePath(name));
        setSharedPrinterForTests(printer.get());
    }
    QString pdf() const { return printer->outputFileName(); }

    // Prints the document as one job.
    void print()
    {
        // One painter session, so the whole document becomes one job.
        QPainter painter;
        ASSERT_TRUE(painter.begin(printer.get()));
        questView->printQuestions(painter, *printer);
        painter.end();
    }

    // Where a logical point of the printed page lands, in points from the paper's top-left corner.
    QPointF expectedAt(int x, int y) const
    {
        // Logical x runs right and logical y runs down as it grows negative. The logical page is
        // 800 by 1120 units scaled by ux and uy, then fitted to the paint rect by k. On A4 with
        // these margins the rect is about 510 by 785 points, so the width sets k at about 0.100.
        // Logical x 100 then lands about 64 points right of the rect's left edge.
        const QRectF area = printer->pageLayout().paintRect(QPageLayout::Point);
        const double ux = 700.0 / 110, uy = 1100.0 / 180;
        const double k = std::min(area.width() / (800 * ux), area.height() / (1120 * uy));
        return QPointF(area.left() + x * k * ux, area.top() - y * k * uy);
    }

    // The word on a page nearest to a logical point; fails when none is within 4 points.
    static const Word* wordAt(const std::vector<Word>& page, const QPointF& at, const QString& text)
    {
        // The first word with the same text within 4 points on both axes.
        for (const Word& w : page)
            if (w.text == text && std::abs(w.x - at.x()) < 4 && std::abs(w.y - at.y()) < 4)
                return &w;
        return nullptr;
    }

    void expectPageNumbers(const std::vector<std::vector<Word>>& pages)
    {
        // Page numbers, counted from 1, stand at logical (740, -1100), the lower right of the
        // page.
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_NE(wordAt(pages[i], expectedAt(740, -1100), QString::number(i + 1)), nullptr) << "page " << i + 1;
    }

    QTemporaryDir dir;
    std::unique_ptr<QPrinter> printer;
};

TEST_F(ViewQuestPrintTest, ADocumentThatFitsPrintsOnePage)
{
    addItem(*doc, 1, 0, 2, {300, -100});
    addItem(*doc, 1, 1, 1, {200, -50});
    addItem(*doc, 1, 1, 2, {200, -50});
    print();
    // The page count and the word lists from pdfWords must agree.
    EXPECT_EQ(pdfPageCount(pdf()), 1);
    const auto pages = pdfWords(pdf());
    ASSERT_EQ(pages.size(), 1u);
    expectPageNumbers(pages);
    EXPECT_NE(wordAt(pages[0], expectedAt(100, -20), QStringLiteral("Section")), nullptr);
    // the body at -80, its label 15 above its top; the variants one under the other, 30 apart
    EXPECT_NE(wordAt(pages[0], expectedAt(70, -65), loadLangString(462).split(' ').first()), nullptr);
    EXPECT_NE(wordAt(pages[0], expectedAt(70, -210 + 10), QStringLiteral("1")), nullptr);
    EXPECT_NE(wordAt(pages[0], expectedAt(70, -290 + 10), QStringLiteral("2")), nullptr);
}

TEST_F(ViewQuestPrintTest, TallItemsStartPagesWithoutEmptyOnesOrGaps)
{
    const QString textLabel = loadLangString(520);
    const QString hintLabel = loadLangString(521);
    {
        // a tall item after others starts page 2 at the top line; the next item starts page 3
        addItem(*doc, 1, 0, 1, {300, -100});
        addItem(*doc, 1, 1, 1, {200, -100});
        addItem(*doc, 1, 2, 0, {300, -50});
        addItem(*doc, 1, 3, 0, {300, -1000});  // a hint prints before the text
        print();
        const auto pages = pdfWords(pdf());
        ASSERT_EQ(pages.size(), 3u);
        ASSERT_EQ(pdfPageCount(pdf()), 3);
        expectPageNumbers(pages);
        // The hint label on page 2 sits at -65, the same top line as a body's label, so the tall
        // item started a new page rather than following on page 1.
        EXPECT_NE(wordAt(pages[1], expectedAt(70, -80 + 15), hintLabel), nullptr);
        EXPECT_NE(wordAt(pages[2], expectedAt(70, -80 + 15), textLabel), nullptr);
    }
    {
        // two tall items in a row, and a page-tall first item: every page holds an item
        doc->DeleteContents();
        usePrinter(600, QStringLiteral("rows.pdf"));
        // A page-tall first item, then two items too tall to share a page; four pages means the
        // short last item also gets a page of its own.
        addItem(*doc, 1, 0, 0, {300, -1090});
        addItem(*doc, 2, 0, 0, {300, -1050});
        addItem(*doc, 3, 0, 0, {300, -1050});
        addItem(*doc, 4, 0, 0, {300, -40});
        print();
        const auto pages = pdfWords(pdf());
        ASSERT_EQ(pages.size(), 4u);
        EXPECT_EQ(pdfPageCount(pdf()), 4);
        expectPageNumbers(pages);
        const QString label = loadLangString(462).split(' ').first();
        // Each page begins with a body label at -65, so no page is blank or starts lower down.
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_NE(wordAt(pages[i], expectedAt(70, -65), label), nullptr) << "page " << i + 1;
    }
}

TEST_F(ViewQuestPrintTest, WideItemsAreSqueezedToThePageWidth)
{
    CQuestClientItem* wide = addItem(*doc, 1, 0, 0, {1000, -200});
    QImage red(50, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    auto picture = std::make_unique<CPictureObject>();
    picture->setImage(red);
    wide->setObject(std::move(picture));
    print();
    QProcess p;
    const QString png = dir.filePath(QStringLiteral("page"));
    // At 72 dpi one pixel is one point, so pixel columns compare directly with expectedAt.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf(), png});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    const int row = qRound(expectedAt(0, -180).y());
    int left = -1, right = -1;
    for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, row);
        // Strong red with little green picks the picture's pixels, not edges or black text.
        if (c.red() > 200 && c.green() < 60) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    // The picture starts at logical x 80 and spans 690 units. expectedAt(0, 0) is subtracted so
    // that only the scaled width is compared, within 1.5 pixels.
    EXPECT_NEAR(left, expectedAt(80, 0).x(), 1.5);
    EXPECT_NEAR(right + 1 - left, expectedAt(690, 0).x() - expectedAt(0, 0).x(), 1.5);
}

TEST_F(ViewQuestPrintTest, ItemsPrintInQuestionOrder)
{
    // Items are added out of question and kind order, so the print itself must order them.
    CQuestClientItem* second = addItem(*doc, 2, 0, 0, {300, -40});
    second->answerKey = "1";
    addItem(*doc, 1, 2, 0, {300, -40});
    addItem(*doc, 1, 1, 2, {300, -40});
    addItem(*doc, 1, 3, 0, {300, -40});
    CQuestClientItem* first = addItem(*doc, 1, 0, 2, {300, -40});
    first->answerKey = "2+1";
    first->noteText = "n";
    addItem(*doc, 1, 1, 1, {300, -40});
    print();
    const auto pages = pdfWords(pdf());
    ASSERT_EQ(pages.size(), 1u);
    // the labels' column, top to bottom
    std::vector<Word> column;
    for (const Word& w : pages[0])
        if (std::abs(w.x - expectedAt(70, 0).x()) < 4)
            column.push_back(w);
    std::sort(column.begin(), column.end(), [](const Word& a, const Word& b) { return a.y < b.y; });
    QStringList order;
    for (const Word& w : column)
        order << w.text;
    const QString label = loadLangString(462).split(' ').first();
    const QString key = loadLangString(519).trimmed();
    // Within each question the order is body label, key, variants 1 and 2, hint (521) and text
    // (520); question 2 follows with its own label and key.
    EXPECT_EQ(order, (QStringList{label, key, QStringLiteral("1"), QStringLiteral("2"), loadLangString(521),
                                  loadLangString(520), label, key}));
    // the body's line: its number and note
    const QString all = pdfPages(pdf()).join(QLatin1Char('\n'));
    // String 518 comes before the note, with or without a space, depending on how the text is
    // extracted.
    EXPECT_TRUE(all.contains(loadLangString(518) + QStringLiteral("n")) || all.contains(loadLangString(518) + QStringLiteral(" n")));
    EXPECT_TRUE(all.contains(QStringLiteral("2+1")));

    // a student's print: no body labels, no keys
    CInstructor::getInstance().loggedIn = false;
    usePrinter(600, QStringLiteral("student.pdf"));
    print();
    const QString student = pdfPages(pdf()).join(QLatin1Char('\n'));
    EXPECT_FALSE(student.contains(label));
    EXPECT_FALSE(student.contains(QStringLiteral("2+1")));
    EXPECT_TRUE(student.contains(loadLangString(521)));
}

TEST_F(ViewQuestPrintTest, TheResolutionChangesNothingOnPaper)
{
    addItem(*doc, 1, 0, 1, {300, -400});
    addItem(*doc, 1, 1, 1, {300, -500});
    addItem(*doc, 1, 3, 0, {300, -300});
    std::vector<std::vector<std::vector<Word>>> runs;
    // The same document at 300 and 1200 dpi: every word's text and position must match within half
    // a point on both pages.
    for (int dpi : {300, 1200}) {
        usePrinter(dpi, QStringLiteral("r%1.pdf").arg(dpi));
        print();
        runs.push_back(pdfWords(pdf()));
    }
    ASSERT_EQ(runs[0].size(), 2u);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t p = 0; p < runs[0].size(); ++p) {
        ASSERT_EQ(runs[0][p].size(), runs[1][p].size()) << "page " << p;
        for (std::size_t i = 0; i < runs[0][p].size(); ++i) {
            EXPECT_EQ(runs[0][p][i].text, runs[1][p][i].text);
            EXPECT_NEAR(runs[0][p][i].x, runs[1][p][i].x, 0.5);
            EXPECT_NEAR(runs[0][p][i].y, runs[1][p][i].y, 0.5);
        }
    }
}

TEST_F(ViewQuestPrintTest, ASecondRunInTheJobStartsAPageNumberedOne)
{
    addItem(*doc, 1, 0, 0, {300, -100});
    QPainter painter;
    ASSERT_TRUE(painter.begin(printer.get()));
    // Two runs in one painter session. The second starts a new page, numbered 1 again and with the
    // title, so page numbers do not run on across runs.
    questView->printQuestions(painter, *printer, true);
    questView->printQuestions(painter, *printer, false);
    painter.end();
    const auto pages = pdfWords(pdf());
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        EXPECT_NE(wordAt(page, expectedAt(740, -1100), QStringLiteral("1")), nullptr);
        EXPECT_NE(wordAt(page, expectedAt(100, -20), QStringLiteral("Section")), nullptr);
    }
}

// Only a Flash clip needs its question shown before the print (for its picture): those questions
// are shown once each, then the one the user had; a node without clips prints straight away.
TEST_F(ViewQuestPrintTest, PrintAllQuestionsShowsTheQuestionsWithClipsThenPrintsOnce)
{
    useForm(&editor);
    // The editor lists 4 questions, and index 1 is selected.
    editor.entries = 4;
    editor.selected = 1;
    addItem(*doc, 1, 0, 0, {300, -100});
    modal::queueAnswer(Answer::result(QString::fromLatin1(CPrintDialog::kKey), QDialog::Accepted));
    // Without clips the editor's selection is untouched, one page prints, and the job is named
    // with string 522.
    questView->printAllQuestions();
    EXPECT_TRUE(editor.selections.empty());
    EXPECT_EQ(pdfPageCount(pdf()), 1);
    EXPECT_EQ(printer->docName(), loadLangString(522));

    // Clips go into questions 4 and 2, in that order.
    for (const int questNum : {4, 2}) {
        addItem(*doc, questNum, 0, 1, {300, -100});
        auto flash = std::make_unique<CFlashItem>(doc.get(), true);
        flash->questNum = questNum;
        flash->kind = 1;
        flash->variantCount = 1;
        flash->clipName = "signal.swf";
        doc->addItem(std::move(flash));
    }
    addItem(*doc, 3, 0, 0, {300, -100});
    usePrinter(600, QStringLiteral("clips.pdf"));
    modal::queueAnswer(Answer::result(QString::fromLatin1(CPrintDialog::kKey), QDialog::Accepted));
    questView->printAllQuestions();
    // Questions 2 and 4 sit at indexes 1 and 3. Each is shown once, in index order, and then index
    // 1, the user's choice, is selected again.
    EXPECT_EQ(editor.selections, (std::vector<int>{1, 3, 1}));
    EXPECT_GE(pdfPageCount(pdf()), 1);

    // Cancel prints nothing
    usePrinter(600, QStringLiteral("cancelled.pdf"));
    modal::queueAnswer(Answer::result(QString::fromLatin1(CPrintDialog::kKey), QDialog::Rejected));
    questView->printAllQuestions();
    // A rejected dialog creates no file.
    EXPECT_FALSE(QFileInfo::exists(pdf()));

    // a job that cannot start: message 357
    usePrinter(600, QStringLiteral("no-such-folder/q.pdf"));
    modal::queueAnswer(Answer::result(QString::fromLatin1(CPrintDialog::kKey), QDialog::Accepted));
    // A job into a missing folder cannot start; message 357 is answered, and no file appears.
    modal::queueAnswer(Answer::result(loadLangString(357), IDOK));
    questView->printAllQuestions();
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

TEST_F(ViewQuestPrintTest, FlashItemsPrintTheirPicture)
{
    addItem(*doc, 1, 0, 1, {300, -100});
    auto flash = std::make_unique<CFlashItem>(doc.get(), true);
    flash->questNum = 1;
    flash->kind = 1;
    flash->variantCount = 1;
    flash->clipName = "signal.swf";
    CFlashItem* item = static_cast<CFlashItem*>(doc->addItem(std::move(flash)));
    print();
    // without a picture of the clip the frame and the clip's name stand for it
    EXPECT_TRUE(pdfPages(pdf()).join(QLatin1Char('\n')).contains(QStringLiteral("signal.swf")));
    EXPECT_FALSE(item->snapshotMode);
}

// A document of many texts and pictures never shown (read by other threads ahead of the drawing):
// every one is printed, in question order, and each is still saved as it was read.
TEST_F(ViewQuestPrintTest, ManyItemsNeverShownAllPrintAndStayAsRead)
{
    constexpr int kQuestionCount = 30;
    std::vector<std::pair<CQuestClientItem*, ObjectData>> stored;
    for (int q = 1; q <= kQuestionCount; ++q) {
        for (int v = 0; v <= 1; ++v) {
            // Every item has variant count 1; the body is kind 0 and the variant kind 1.
            CQuestClientItem* item = addItem(*doc, q, v == 0 ? 0 : 1, v == 0 ? 1 : 1, {300, -40});
            ObjectData data;
            data.classId = richTextClassId();
            const std::string html = "<p>Word" + std::to_string(q) + (v == 0 ? "body" : "variant") + "</p>";
            data.fields = joinEnvelopeFields({{kTagRichTextHtml, html}});
            item->setObject(CQuestObject::load(data));
            stored.push_back({item, data});
        }
        // Every third question also gets a picture item of kind 2.
        if (q % 3 == 0) {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(Qt::red);
            auto shown = std::make_unique<CPictureObject>();
            shown->setImage(picture);
            CQuestClientItem* item = addItem(*doc, q, 2, 0, {100, -40});
            // Loaded from saved data, so the object comes from stored bytes, not from a live
            // image.
            item->setObject(CQuestObject::load(shown->save()));
            stored.push_back({item, item->object()->save()});
        }
    }
    print();
    const QString printed = pdfPages(pdf()).join(QLatin1Char(' '));
    qsizetype at = 0;
    // Each word is searched from where the previous one was found, so the words must appear in
    // question order, body before variant.
    for (int q = 1; q <= kQuestionCount; ++q)
        for (const char* part : {"body", "variant"}) {
            const QString word = QStringLiteral("Word%1%2").arg(q).arg(QLatin1String(part));
            const qsizetype found = printed.indexOf(word, at);
            EXPECT_GE(found, at) << word.toStdString();
            if (found >= 0)
                at = found;
        }
    // After the print, every object still saves to the same data, and each one has been decoded or
    // parsed.
    for (const auto& [item, data] : stored) {
        EXPECT_TRUE(item->object()->save() == data);
        if (item->object()->kind() == ObjectKind::Picture)
            EXPECT_TRUE(static_cast<const CPictureObject*>(item->object())->isDecoded());
        else
            EXPECT_TRUE(static_cast<const CRichTextObject*>(item->object())->isParsed());
    }
}

// The node printed into a file that exists, answered Yes to its replacing: Cancel during the pages
// leaves the earlier file as it was; a print that ends replaces it; nothing else stays beside it.
TEST_F(ViewQuestPrintTest, APrintReplacesAnExistingFileOnlyWhenItEndsWhole)
{
    // Twelve items 1000 units tall give at least 12 pages, so a cancel at page two falls in the
    // middle of the job.
    for (int q = 1; q <= 12; ++q)
        addItem(*doc, q, 0, 1, {300, -1000});
    const QByteArray earlier("%PDF-1.4 the earlier complete document");
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "ended");
        // The earlier file is rewritten before each run, so both runs start from the same file.
        vez::test::writeBytes(pdf(), earlier);
        std::unique_ptr<vez::test::CancelAtPageTwo> canceller;
        if (cancel)
            canceller = std::make_unique<vez::test::CancelAtPageTwo>();
        modal::queueAnswer(Answer::result(QString::fromLatin1(CPrintDialog::kKey), QDialog::Accepted));
        questView->printAllQuestions();
        if (cancel) {
            // clicked shows the cancel really came during the pages; the file then still holds the
            // earlier bytes.
            EXPECT_TRUE(canceller->clicked()) << "the print's pages were not seen";
            EXPECT_EQ(vez::test::readBytes(pdf()), earlier);
        } else {
            EXPECT_GE(pdfPageCount(pdf()), 12);
        }
        // Only q.pdf remains in the folder after either run, so no partial or temporary file stays
        // behind.
        EXPECT_EQ(vez::test::filesIn(dir.path()), QStringList{QStringLiteral("q.pdf")});
    }
}
