// The statistics report's preview and print as a person meets them on a real display (the suite
// runs under a virtual X server): the preview's pages turned with ▸, the page box and Отмена while
// the screen repaints, and the window closed while it prints.

#include "exam/StatReport.h"

#include "ReportsFixture.h"
#include "StatRowsFixture.h"

#include "platform/qt/PrintDialog.h"
#include "shell/LangLibrary.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "support_qt/DialogEnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <vector>

using modal::Answer;

namespace {

constexpr int kTextLayout = 2742;  // "Разметка страниц..."

class StatReportScreenTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath("shared.pdf"));
        setSharedPrinterForTests(&printer);
        // rows enough for a layout that lasts: about 10,000 pages
        loadMadeStatRows(400000);
        openFrame();
    }
    void openFrame()
    {
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
        frame = openStatisticsReport(&owner);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        delete frame.data();
        setStatisticsLoader({});
        setSharedPrinterForTests(nullptr);
        ReportsDbTest::TearDown();
    }

    // The visible print status window under the report, or null.
    CPrintStatus* shownStatus() const
    {
        for (auto* status : frame->findChildren<CPrintStatus*>())
            if (status->isVisible())
                return status;
        return nullptr;
    }
    bool laidOutNow() const
    {
        CPrintStatus* status = shownStatus();
        return status && status->control<QLabel>(CPrintStatus::kPageText)->text() == loadLangString(kTextLayout);
    }
    QAbstractButton* button(int id) const { return static_cast<QAbstractButton*>(frame->view()->control(id)); }

    // The page box given a number as a person types it, ended with Enter.
    static void typePage(QSpinBox* box, int page)
    {
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, QString::number(page));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // What the screen shows of the preview's page: white paper with dark print on it.
    static bool pageOnScreen(QDialog& preview)
    {
        const QImage shot = preview.screen()->grabWindow(preview.winId()).toImage();
        long white = 0;
        long dark = 0;
        for (int y = shot.height() / 4; y < shot.height() * 3 / 4; y += 2)
            for (int x = shot.width() / 4; x < shot.width() * 3 / 4; x += 2) {
                const int grey = qGray(shot.pixel(x, y));
                white += grey > 245;
                dark += grey < 100;
            }
        return white > 1000 && dark > 10;
    }
    // The screen shows a page once the repaints have come, however late.
    static bool pageShown(QDialog& preview)
    {
        return vez::test::waitUntil([&] { return pageOnScreen(preview); }, 30000);
    }

    QTemporaryDir folder;
    QPrinter printer{QPrinter::HighResolution};
    QWidget owner;
    QPointer<CStatReportFrame> frame;
};

}  // namespace

// The preview lays out the page asked for before it paints it: one step, thirty fast clicks, the
// page box's far jump, Отмена during a jump, ▸ held down, a resize and a close during a layout,
// the last page and back; the program lives through all of it and shows each page.
TEST_F(StatReportScreenTest, ThePreviewTurnsJumpsAndCancelsAsTheScreenRepaints)
{
    bool ran = false;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        ran = true;
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QToolButton* next = nullptr;
        for (auto* b : d.findChildren<QToolButton*>())
            if (b->arrowType() == Qt::RightArrow)
                next = b;
        auto* box = d.findChild<QSpinBox*>();
        ASSERT_TRUE(next && box);
        ASSERT_TRUE(pageShown(d)) << "page 1 is not shown";
        const int estimate = preview.pageCount();
        ASSERT_GT(estimate, 1000);

        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() == 2; }));
        EXPECT_TRUE(pageShown(d));

        for (int i = 0; i < 30; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() == 32; })) << preview.currentPage();
        EXPECT_EQ(box->value(), 32);

        typePage(box, 900);
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() == 900; })) << preview.currentPage();
        EXPECT_TRUE(pageShown(d));

        // Отмена clicked in the status window of a far jump: the preview stays on its page
        bool cancelled = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!cancelled && laidOutNow()) {
                cancelled = true;
                QTest::mouseClick(shownStatus()->control<QAbstractButton>(IDCANCEL), Qt::LeftButton);
            }
        });
        poll.start(20);
        typePage(box, estimate - 1);
        EXPECT_TRUE(vez::test::waitUntil([&] { return cancelled && !shownStatus(); }));
        poll.stop();
        QTest::qWait(100);  // nothing more comes: the cancelled jump stays undone
        EXPECT_EQ(preview.currentPage(), 900);
        EXPECT_EQ(box->value(), 900);
        EXPECT_TRUE(pageShown(d));

        // ▸ held down: the pages step on while it is held, and stop
        QTest::mousePress(next, Qt::LeftButton);
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() > 902; })) << "the held button stood still";
        QTest::mouseRelease(next, Qt::LeftButton);
        // the page asked for last is drawn; then nothing more comes
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() == box->value() && !shownStatus(); }));
        const int held = preview.currentPage();
        EXPECT_GT(held, 902);
        QTest::qWait(500);
        EXPECT_EQ(preview.currentPage(), held) << "the steps ran on after the button was let go";

        // resized while a far page is laid out: that page, at the new size
        bool resized = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!resized && laidOutNow()) {
                resized = true;
                d.resize(d.width() - 200, d.height() - 100);
            }
        });
        poll.start(20);
        typePage(box, estimate - 1);
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() > held && !shownStatus(); }));
        poll.stop();
        EXPECT_TRUE(resized) << "the layout was not seen";
        EXPECT_TRUE(pageShown(d));

        // to the last page by its number (the estimate is corrected there) and back to the first
        typePage(box, preview.pageCount());
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() == preview.pageCount() && !shownStatus(); }));
        EXPECT_TRUE(pageShown(d));
        typePage(box, 1);
        EXPECT_TRUE(vez::test::waitUntil([&] { return preview.currentPage() == 1; }));
        EXPECT_TRUE(pageShown(d));
        for (auto* b : d.findChildren<QPushButton*>())
            if (b->text() == "Закрыть")
                QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }));
    QTest::mouseClick(button(1280), Qt::LeftButton);
    EXPECT_TRUE(ran);

    // closed while a far page is laid out (its status window leaves only the program's own close)
    bool closed = false;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!closed && laidOutNow()) {
                closed = true;
                d.reject();
            }
        });
        poll.start(20);
        typePage(d.findChild<QSpinBox*>(), preview.pageCount() - 1);
        EXPECT_TRUE(vez::test::waitUntil([&] { return closed && !d.isVisible(); }));
    }));
    QTest::mouseClick(button(1280), Qt::LeftButton);
    EXPECT_TRUE(closed);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(shownStatus(), nullptr);
    EXPECT_EQ(frame->view()->listPrintJob().heldEntries(), 0u);
}

// Closed while it prints (the window manager's close, which its close box and Alt+F4 send): the
// print stops as its Отмена stops it, leaving no file, and the window closes after it, whether
// the close came during the layout of the pages asked for or between pages; a box then says so.
TEST_F(StatReportScreenTest, ClosedWhileItPrintsTheWindowStopsThePrintAndThenCloses)
{
    struct Case {
        int from, to;
        QString closeAt;  // the status text the close comes at (a pattern)
    };
    // (a page from the third on: pages pass faster than the test looks)
    const Case cases[] = {{1, 400, "Страница (?:[3-9]|[1-9]\\d+) из"}, {6000, 6002, QRegularExpression::escape(loadLangString(kTextLayout))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closeAt.toStdString());
        if (!frame)
            openFrame();
        const QString pdf = folder.filePath(QString("closed%1.pdf").arg(c.from));
        bool printing = false;  // (the layout before the print dialog has a modal status window)
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [pdf, c, &printing](QDialog& d) {
            printing = true;
            QPrinter* p = static_cast<QPrintDialog&>(d).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            p->setPrintRange(QPrinter::PageRange);
            p->setFromTo(c.from, c.to);
            d.done(QDialog::Accepted);
        }));
        bool said = false;
        modal::queueAnswer(Answer::action(QString::fromUtf8("прервана: во время печати закрыто окно «%1»").arg(frame->windowTitle()),
                                          [&](QDialog& d) {
                                              said = true;
                                              EXPECT_TRUE(frame.isNull() || !frame->isVisible()) << "the box came before the window went";
                                              d.done(IDOK);
                                          }));
        bool closed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CPrintStatus* status = shownStatus();
            if (printing && !closed && status && QRegularExpression("^" + c.closeAt).match(status->control<QLabel>(CPrintStatus::kPageText)->text()).hasMatch()) {
                closed = true;
                frame->windowHandle()->close();
            }
        });
        poll.start(5);
        QTest::mouseClick(button(1277), Qt::LeftButton);
        poll.stop();
        ASSERT_TRUE(closed) << "the print's status was not seen";
        EXPECT_FALSE(QFile::exists(pdf)) << "a stopped print leaves no file";
        EXPECT_EQ(shownStatus(), nullptr);
        EXPECT_TRUE(vez::test::waitUntil([&] { return frame.isNull(); }, 5000)) << "the window did not close after the print";
        EXPECT_TRUE(vez::test::waitUntil([&] { return said; }, 5000)) << "the stopped print said nothing";
    }
}

// The bar of "Разметка страниц..." moves with the pages laid out toward the page asked for, in a
// print of a range far on and in the preview's jump there, and is not full before the end.
TEST_F(StatReportScreenTest, TheLayoutsBarMovesWithThePagesTowardThePageAskedFor)
{
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "the preview's jump" : "the print of pages 6000-6002");
        bool asked = false;
        std::vector<int> bar;
        QStringList percents;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (asked && laidOutNow()) {
                CPrintStatus* status = shownStatus();
                const int value = status->control<QProgressBar>(CPrintStatus::kProgress)->value();
                if (bar.empty() || bar.back() != value) {
                    bar.push_back(value);
                    percents << status->control<QLabel>(CPrintStatus::kPercentText)->text();
                }
            }
        });
        poll.start(5);
        if (preview) {
            modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
                auto& p = static_cast<CPrintPreviewDialog&>(d);
                asked = true;
                typePage(d.findChild<QSpinBox*>(), 6000);
                EXPECT_TRUE(vez::test::waitUntil([&] { return p.currentPage() == 6000; }));
                d.reject();
            }));
            QTest::mouseClick(button(1280), Qt::LeftButton);
        } else {
            const QString pdf = folder.filePath("range.pdf");
            modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
                asked = true;
                QPrinter* p = static_cast<QPrintDialog&>(d).printer();
                p->setOutputFormat(QPrinter::PdfFormat);
                p->setOutputFileName(pdf);
                p->setPrintRange(QPrinter::PageRange);
                p->setFromTo(6000, 6002);
                d.done(QDialog::Accepted);
            }));
            QTest::mouseClick(button(1277), Qt::LeftButton);
            EXPECT_TRUE(QFile::exists(pdf));
        }
        poll.stop();
        // the last layout of the run, the one toward the page (a print may have measured its
        // columns again before it, from 0 % on)
        const std::string seen = percents.join(' ').toStdString();
        const auto drop = std::is_sorted_until(bar.rbegin(), bar.rend(), std::greater<int>());
        const std::vector<int> toward(drop.base(), bar.end());
        ASSERT_GE(toward.size(), 3u) << seen;
        EXPECT_LT(toward.front(), 50) << seen;
        EXPECT_LT(toward.back(), 100) << seen;
    }
}
