/*
 * Runs a piece of work on a worker thread behind a modal window that shows how much is done and
 * offers Cancel. The work starts in one of two ways: showEvent queues run, or runShown calls run
 * directly. run hands the work to an answering::Aside and keeps refreshing the label and bar while
 * waiting for it. Cancel only sets an atomic flag, which the work's progress callback reads and
 * reports back as false, and run ends the window with done(IDOK) or done(IDCANCEL).
 * CReportWriteDlg is a file-writing variant with a total and a bar, and writeWithProgress runs one
 * and returns the work's own result.
 */
#include "exam/WorkProgressDlg.h"

#include "data/ResultCode.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/AnsweringWork.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"
#include "platform/qt/WindowOwner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTextCancel = 562;

// One observer shared by every window, empty unless tests set it; the worker thread calls it, so
// setting it while a work runs is not guarded.
std::function<void(std::size_t)>& progressObserver()
{
    static std::function<void(std::size_t)> observer;
    return observer;
}

}  // namespace

void CWorkProgressDlg::setProgressObserverForTests(std::function<void(std::size_t done)> observer)
{
    progressObserver() = std::move(observer);
}

CWorkProgressDlg::CWorkProgressDlg(int titleText, int countText, bool busyBar, QWidget* parent)
    : QDialog(parent), m_countText(countText)
{
    setWindowTitle(loadLangString(titleText));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a form, not a resizable window
    m_label = new QLabel(this);
    m_label->setMinimumWidth(280);
    layout->addWidget(m_label);
    if (busyBar) {
        m_bar = new QProgressBar(this);
        // A range of 0 to 0 turns the bar into a moving busy indicator with no value.
        m_bar->setRange(0, 0);
        layout->addWidget(m_bar);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(loadLangString(kTextCancel), this);
    cancel->setObjectName(QStringLiteral("c%1").arg(IDCANCEL));
    connect(cancel, &QPushButton::clicked, this, &CWorkProgressDlg::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    showCount();
}

CWorkProgressDlg::~CWorkProgressDlg() = default;

QString CWorkProgressDlg::countText() const
{
    // m_count is written by the worker, so it is read once here through the atomic.
    const auto done = static_cast<unsigned long long>(m_count.load());
    // a count of all (%2%) only where the text has room for it
    if (m_total > 0)
        return formatLangText(loadLangString(m_countText), done, static_cast<unsigned long long>(m_total));
    return formatLangText(loadLangString(m_countText), done);
}

// A bar is added only if none exists. Index 1 puts it between the label and the button row, and
// its range is per mille: 3 of 7 rows gives 3 * 1000 / 7 = 428.
void CWorkProgressDlg::setTotal(std::size_t total)
{
    m_total = total;
    if (!m_bar) {
        m_bar = new QProgressBar(this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_bar);
    }
    m_bar->setRange(0, 1000);
    showCount();
}

bool CWorkProgressDlg::workFailed() const
{
    return !m_cancelled && rowsNotRead(workResult);
}

void CWorkProgressDlg::showCount()
{
    m_label->setText(countText());
    // The count is clamped so that a count above the total shows a full bar rather than more than
    // 1000.
    if (m_bar && m_total > 0)
        m_bar->setValue(static_cast<int>(std::min<std::size_t>(m_count, m_total) * 1000 / m_total));
}

int CWorkProgressDlg::runShown(int showAfterMs)
{
    // m_started is set before show, so showEvent does not queue a second run.
    m_started = true;  // the show below starts nothing of itself
    m_showAfterMs = showAfterMs;
    if (showAfterMs <= 0)
        show();
    run();
    return result();
}

void CWorkProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // run is queued with zero delay so that the window is painted before the work starts;
    // m_started keeps a later showing from starting the work again.
    QTimer::singleShot(0, this, &CWorkProgressDlg::run);
}

void CWorkProgressDlg::setVisible(bool visible)
{
    // The owner is looked up while the window is still shown and the active window, and only after
    // hiding does the keyboard go back to it.
    if (!visible && isWindow() && isVisible() && QApplication::activeWindow() == this) {
        QWidget* belongsTo = owner::ownerOf(*this);
        QDialog::setVisible(false);
        owner::returnKeyboard(belongsTo);
        return;
    }
    QDialog::setVisible(visible);
}

void CWorkProgressDlg::reject()
{
    // While the work runs, Cancel cannot end the window; run ends it once the work returns.
    if (m_running) {
        m_cancelled = true;  // the work stops at its next progress call and ends the window
        return;
    }
    QDialog::reject();
}

void CWorkProgressDlg::run()
{
    m_running = true;
    {
        answering::Policy policy;
        policy.lendsConnection = m_lends;
        if (!m_lends)
            policy.onException = RC_BAD_ARG;  // a file that failed, not the server: nothing to ask about
        policy.takesInput = this;  // its Cancel
        // a failed read asks about the server once the work has ended, this window out of sight
        policy.asksAboutServer = m_lends;
        answering::Aside aside(this, policy);
        aside.start([this] {
            // With no work set, the result is RC_OK. The progress callback stores the count, tells
            // any observer, and returns false once Cancel has been pressed.
            return m_work ? m_work([this](std::size_t n) {
                m_count = n;
                if (const auto& observe = progressObserver())
                    observe(n);
                return !m_cancelled.load();
            })
                          : int(RC_OK);
        });
        QElapsedTimer since;
        since.start();
        aside.wait([this, &since] {
            if (m_showAfterMs > 0 && !isVisible() && since.elapsed() >= m_showAfterMs)
                show();
            showCount();
        }, 50);
        // The window is hidden inside the Aside's scope, so a failed read's server question comes
        // with it out of sight.
        workResult = aside.result();
        if (m_lends && workFailed())
            hide();
    }
    m_running = false;
    showCount();
    if (workFailed()) {
        // the helper has asked about the server; the word comes here, and nothing read in part
        // is shown as the result
        hide();
        if (m_tellsFailedRead)
            tellRowsNotRead(m_lends);
    }
    // The work counts as done only as workDone decides, which subclasses may override.
    done(workDone() ? IDOK : IDCANCEL);
}

namespace {

constexpr int kTextSaving = 2704;
constexpr int kTextRowsWritten = 2741;

}  // namespace

CReportWriteDlg::CReportWriteDlg(std::size_t rows, Work write, QWidget* parent)
    : CWorkProgressDlg(kTextSaving, kTextRowsWritten, false, parent)
{
    // A file write runs without lending the connection, so a thrown exception ends as RC_BAD_ARG
    // instead of a server question.
    setLendsConnection(false);  // a file is written, not the database read
    setTotal(rows);
    setWork(std::move(write));
}

// The window is shown at once, since runShown's default delay is 0. The dialog's own return code
// is dropped; what comes back is the work's result code.
int writeWithProgress(QWidget* owner, std::size_t rows, CWorkProgressDlg::Work write)
{
    CReportWriteDlg dialog(rows, std::move(write), owner);
    dialog.runShown();
    return dialog.workResult;
}
