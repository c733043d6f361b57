// The question editor's save as the program runs it (its progress window installed with the
// examination's windows): the items stored of all are shown with a Cancel, clicked as a user does;
// a cancelled save stores nothing and keeps the edit to be saved, and the next save stores it.

#include "../bank/EditorInMainFrame.h"

#include "exam/ExamWindows.h"
#include "exam/WorkProgressDlg.h"
#include "platform/qt/MessageBoxIds.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kSavedQuestions = 12;

class QuestEditorSaveProgressTest : public EditorInMainFrameTest {
protected:
    void SetUp() override
    {
        EditorInMainFrameTest::SetUp();
        registerExamWindows();  // the program's own save runner
        // a node of several questions, each a body and two variants
        CDocQuest doc;
        for (int q = 1; q <= kSavedQuestions; ++q) {
            CQuestClientItem* body = add(doc, q, 0, 2, {30, -30}, {300, -60});
            body->answerKey = "1";
            body->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
            for (int v = 1; v <= 2; ++v)
                add(doc, q, 1, v, {30, -100 - 50 * v}, {200, -40})->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
        }
        doc.lastQuestNum = kSavedQuestions;
        execStatement("DELETE FROM file_info WHERE razdel_id = 810");
        ASSERT_EQ(doc.saveToDb(kNode), 0);
        execStatement("UPDATE razdel_rec SET numb_vopr = " + std::to_string(kSavedQuestions) + " WHERE id = 810");
        editor->document()->SetModifiedFlag(false);
        editor->form()->reloadQuestionList();
        ASSERT_EQ(editor->document()->lastQuestNum, kSavedQuestions);
        items = editor->document()->items().size();
    }
    void TearDown() override
    {
        CWorkProgressDlg::setProgressObserverForTests({});
        EditorInMainFrameTest::TearDown();
    }

    static std::string storedTag() { return firstText("SELECT help_tag FROM help_rec WHERE section_id = 810"); }
    static long long headerId() { return std::stoll(firstText("SELECT MAX(id) FROM file_info WHERE razdel_id = 810")); }
    static long long itemRows()
    {
        return countOf("file_data d JOIN file_info i ON i.id = d.info_id WHERE i.razdel_id = 810");
    }

    // What the save's progress window showed.
    struct ProgressSeen {
        bool shown = false;
        QString text;
        int bar = -1;  // thousandths
        bool cancelled = false;
    };
    // Clicks Save; with cancelAt, the store waits at that item until Cancel was clicked in the
    // progress window.
    ProgressSeen save(std::size_t cancelAt = 0)
    {
        ProgressSeen seen;
        std::atomic<bool> pressed{false};
        CWorkProgressDlg::setProgressObserverForTests([&pressed, cancelAt](std::size_t n) {
            for (int i = 0; cancelAt > 0 && n == cancelAt && !pressed && i < 6000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<CWorkProgressDlg*>(w);
                if (!d || !d->isVisible())
                    continue;
                seen.shown = true;
                auto* bar = d->findChild<QProgressBar*>();
                // once the window has shown where the store waits
                if (cancelAt == 0 || pressed || d->count() < cancelAt || !bar || bar->value() == 0)
                    continue;
                seen.text = d->findChild<QLabel*>()->text();
                seen.bar = bar->value();
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("c%1").arg(IDCANCEL)), Qt::LeftButton);
                pressed = true;
            }
        });
        look.start(5);
        EXPECT_TRUE(clickButton(CQuestFormView::kSave));
        look.stop();
        CWorkProgressDlg::setProgressObserverForTests({});
        seen.cancelled = pressed;
        return seen;
    }

    std::size_t items = 0;
};

}  // namespace

TEST_F(QuestEditorSaveProgressTest, CancelInTheProgressWindowStoresNothingAndTheNextSaveStores)
{
    const long long header = headerId();
    const long long rows = itemRows();
    const std::string tagBefore = storedTag();
    ASSERT_EQ(rows, static_cast<long long>(items));

    typeTag(QStringLiteral("brakes.html"));
    const ProgressSeen cancelled = save(items / 2);
    EXPECT_TRUE(cancelled.shown);
    ASSERT_TRUE(cancelled.cancelled);
    // the window said how far the store had got, of all
    EXPECT_TRUE(cancelled.text.contains(QString::number(items))) << cancelled.text.toStdString();
    EXPECT_GT(cancelled.bar, 0);
    EXPECT_LT(cancelled.bar, 1000);
    // nothing stored: the header, the items and the help tag as they were
    EXPECT_EQ(headerId(), header);
    EXPECT_EQ(itemRows(), rows);
    EXPECT_EQ(storedTag(), tagBefore);
    // the edit stays to be saved, and no window of the save is left
    EXPECT_TRUE(editor->document()->IsModified());
    EXPECT_TRUE(editor->form()->control(CQuestFormView::kSave)->isEnabled());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CWorkProgressDlg*>(w) && w->isVisible());

    // saved again without a Cancel: stored whole (a store this short shows no window)
    save();
    EXPECT_FALSE(editor->document()->IsModified());
    EXPECT_NE(headerId(), header);
    EXPECT_EQ(itemRows(), rows);
    EXPECT_EQ(storedTag(), "brakes.html");
}

TEST_F(QuestEditorSaveProgressTest, TheBusyCursorShowsFromTheClickUntilTheProgressWindowShows)
{
    typeTag(QStringLiteral("signals.html"));
    std::atomic<bool> windowSeen{false};
    // the store waits at its first item until the window has shown
    CWorkProgressDlg::setProgressObserverForTests([&windowSeen](std::size_t n) {
        for (int i = 0; n == 1 && !windowSeen && i < 1000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    bool busyBefore = false;
    bool busyWithWindow = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        const bool busy = cursor && cursor->shape() == Qt::WaitCursor;
        bool shown = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<CWorkProgressDlg*>(w) && w->isVisible());
        if (shown) {
            windowSeen = true;
            busyWithWindow = busyWithWindow || busy;
        } else if (!windowSeen) {
            busyBefore = busyBefore || busy;
        }
    });
    look.start(5);
    EXPECT_TRUE(clickButton(CQuestFormView::kSave));
    look.stop();
    CWorkProgressDlg::setProgressObserverForTests({});
    EXPECT_TRUE(windowSeen);
    EXPECT_TRUE(busyBefore) << "typing meanwhile is lost without a sign";
    EXPECT_FALSE(busyWithWindow) << "the window's Cancel takes a click";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(editor->document()->IsModified());
    EXPECT_EQ(storedTag(), "signals.html");
}
