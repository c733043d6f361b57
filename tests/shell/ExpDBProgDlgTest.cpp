/*
 * Tests the export progress dialog with the Russian texts. The constructor's flag picks the title
 * and first status (strings 166 and 162 for true, 167 and 164 for false). setProgress moves the
 * bar only forward and at most to 100. modal::queueAnswer scripts what runs while DoModal shows
 * the dialog and how each question it raises is answered. CExpDBProgRelay carries calls from a
 * worker thread to the dialog, both while it runs and after it is deleted.
 */
#include "LangFixture.h"
#include "platform/qt/ModalSeam.h"
#include "shell/ExpDBProgDlg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

using modal::Answer;

class ExpDBProgDlgTest : public LangTest {
protected:
    void SetUp() override { useLanguage("rus"); }

    // Buttons are named "c" followed by their id, so button(d, IDCANCEL) finds the one named after
    // IDCANCEL's value; it returns null when there is no such button.
    static QPushButton* button(QDialog& d, int id) { return d.findChild<QPushButton*>(QStringLiteral("c%1").arg(id)); }
};

// The bar takes the share of the work done: only forward, at most full, and only while it shows.
TEST_F(ExpDBProgDlgTest, TheBarMovesOnlyForwardAndOnlyWhileItShows)
{
    CExpDBProgDlg dialog(true);
    ASSERT_TRUE(dialog.isLoaded());
    dialog.initDialog();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), loadLangString(166));
    EXPECT_EQ(dialog.statusText(), loadLangString(162));
    EXPECT_FALSE(button(dialog, IDOK)->isEnabled()) << "OK waits for the end";
    EXPECT_TRUE(button(dialog, IDCANCEL)->isEnabled());

    struct Case {
        int given;
        int shown;
    };
    // The cases run in order, and each one depends on the one before it: after 40, a given 30
    // still shows 40; 250 shows 100; a later 50 stays at 100.
    const Case cases[] = {{0, 0}, {7, 7}, {40, 40}, {30, 40}, {99, 99}, {250, 100}, {50, 100}};
    for (const Case& c : cases) {
        dialog.setProgress(c.given);
        EXPECT_EQ(dialog.progressBar()->value(), c.shown) << c.given;
    }

    CExpDBProgDlg hidden(false);
    hidden.initDialog();
    hidden.show();
    EXPECT_EQ(hidden.windowTitle(), loadLangString(167));
    EXPECT_EQ(hidden.statusText(), loadLangString(164));
    // While the bar is hidden, setProgress(30) leaves it at 0.
    hidden.progressBar()->hide();
    hidden.setProgress(30);
    EXPECT_EQ(hidden.progressBar()->value(), 0);
}

// Cancel asks first; No keeps the dialog. After the end Esc and the close button act as OK and
// ask nothing.
TEST_F(ExpDBProgDlgTest, CancelAsksUntilTheEndThenEscAndCloseAreOk)
{
    CExpDBProgDlg dialog(true);
    // The action gets the running dialog as d inside DoModal, so every check in it happens while
    // the modal loop runs.
    modal::queueAnswer(Answer::action(QStringLiteral("589"), [](QDialog& d) {
        auto& dlg = static_cast<CExpDBProgDlg&>(d);
        // This answer is queued before Cancel is clicked, so the question that the click raises
        // takes it; with No the dialog stays visible.
        modal::queueAnswer(Answer::button(loadLangString(171), IDNO));
        button(d, IDCANCEL)->click();
        ASSERT_TRUE(d.isVisible()) << "No keeps it";
        // finishSucceeded shows the given string, fills the bar to 100, enables OK and makes it
        // the default, and disables Cancel, as the checks below assert.
        dlg.finishSucceeded(163);
        EXPECT_EQ(dlg.statusText(), loadLangString(163));
        EXPECT_EQ(dlg.progressBar()->value(), 100);
        EXPECT_TRUE(button(d, IDOK)->isEnabled());
        EXPECT_TRUE(button(d, IDOK)->isDefault());
        EXPECT_FALSE(button(d, IDCANCEL)->isEnabled());
        // Esc: no question queued, so a question would fail the test
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &esc);
    }));
    // The Esc sent after the end closes the dialog, and DoModal returns IDOK.
    EXPECT_EQ(dialog.DoModal(), IDOK);

    CExpDBProgDlg closed(false);
    modal::queueAnswer(Answer::action(QStringLiteral("589"), [](QDialog& d) {
        // Closing after the end asks nothing and also returns IDOK.
        static_cast<CExpDBProgDlg&>(d).finishSucceeded(165);
        d.close();
    }));
    EXPECT_EQ(closed.DoModal(), IDOK);

    // Yes before the end cancels
    CExpDBProgDlg cancelled(false);
    modal::queueAnswer(Answer::action(QStringLiteral("589"), [](QDialog& d) {
        // With Yes to the question, closing before the end returns IDCANCEL.
        modal::queueAnswer(Answer::button(loadLangString(171), IDYES));
        d.close();
    }));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);

    // from the swap of an import on, nothing cancels
    CExpDBProgDlg locked(false);
    modal::queueAnswer(Answer::action(QStringLiteral("589"), [](QDialog& d) {
        auto& dlg = static_cast<CExpDBProgDlg&>(d);
        // Once cancelling is not allowed, Cancel is disabled and close() leaves the dialog
        // visible. Only finishFailed ends it, and DoModal still returns IDOK.
        dlg.setCancelAllowed(false);
        EXPECT_FALSE(button(d, IDCANCEL)->isEnabled());
        d.close();
        EXPECT_TRUE(d.isVisible());
        dlg.finishFailed();
    }));
    EXPECT_EQ(locked.DoModal(), IDOK);
}

// A worker posting steps while the dialog runs, and after it has closed and gone.
TEST_F(ExpDBProgDlgTest, WorkerUpdatesWhileItRunsAndAfterItIsGone)
{
    // The dialog lives on the heap so it can be deleted while the worker still posts through the
    // relay, which outlives it.
    auto* dialog = new CExpDBProgDlg(true);
    CExpDBProgRelay relay(dialog);
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread worker([&] {
        while (!stop) {
            // Taking the count modulo 100 keeps each posted value in 0 to 99.
            const int percent = posted % 100;
            relay.post([percent](CExpDBProgDlg& d) { d.setProgress(percent); });
            relay.post([](CExpDBProgDlg& d) { d.setStatusText(QStringLiteral("working")); });
            ++posted;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    modal::queueAnswer(Answer::action(QStringLiteral("589"), [&](QDialog& d) {
        auto& dlg = static_cast<CExpDBProgDlg&>(d);
        // The event loop spins until the posted steps raise the bar to 20, which shows that posts
        // arrive while the modal loop runs.
        while (dlg.progressBar()->value() < 20)
            QCoreApplication::processEvents();
        EXPECT_EQ(dlg.statusText(), QStringLiteral("working"));
        dlg.finishSucceeded(163);
        button(d, IDOK)->click();
    }));
    EXPECT_EQ(dialog->DoModal(), IDOK);
    delete dialog;
    // After the delete, the test waits for 50 more rounds, which are 100 posts addressed to the
    // gone dialog, and expects handling them to go through.
    const int before = posted;
    while (posted < before + 50)
        QCoreApplication::processEvents();
    stop = true;
    worker.join();
    // This handles the posts the worker made between the stop and the join.
    QCoreApplication::processEvents();
}
