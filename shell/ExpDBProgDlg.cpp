/*
 * Tracks the dialog's state in flags: m_finished and m_succeeded record the outcome,
 * m_cancelAllowed and m_cancelRefused gate Cancel, and m_cancelHandler can refuse a confirmed
 * Cancel. finishSucceeded makes OK the default button, while finishFailed closes the dialog at
 * once through OnOK. CExpDBProgRelay queues each posted call to its own thread and runs it only
 * while its QPointer still holds the dialog.
 */
#include "shell/ExpDBProgDlg.h"

#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// Control ids of the bar and the status label; the ids below them name texts and captions.
constexpr int kBar = 1294;
constexpr int kStatus = 1295;
constexpr int kTextExporting = 162;
constexpr int kTextImporting = 164;
constexpr int kCaptionExport = 166;
constexpr int kCaptionImport = 167;
constexpr int kTextCancelQuestion = 171;
constexpr int kBarEnd = 100;

}  // namespace

CExpDBProgDlg::CExpDBProgDlg(bool exportFlag, QWidget* parent)
    : CDialogBase(kTemplate, parent), m_export(exportFlag)
{
}

bool CExpDBProgDlg::OnInitDialog()
{
    m_bar = control<QProgressBar>(kBar);
    m_status = control<QLabel>(kStatus);
    if (m_bar) {
        m_bar->setRange(0, kBarEnd);
        m_bar->setValue(0);
    }
    setStatusText(loadLangString(m_export ? kTextExporting : kTextImporting));
    setWindowTitle(loadLangString(m_export ? kCaptionExport : kCaptionImport));
    // OK waits for the end of the operation
    if (auto* ok = control<QPushButton>(IDOK))
        ok->setEnabled(false);
    return true;
}

void CExpDBProgDlg::setProgress(int percent)
{
    // Calls are dropped while the bar is missing or hidden; 150 is clamped to 100, and 40 arriving
    // after 60 leaves the bar at 60.
    if (!m_bar || !m_bar->isVisible())
        return;
    percent = std::min(percent, kBarEnd);
    if (percent > m_bar->value())
        m_bar->setValue(percent);
}

void CExpDBProgDlg::completeProgress()
{
    if (m_bar)
        m_bar->setValue(kBarEnd);
}

void CExpDBProgDlg::setStatusText(const QString& text)
{
    if (m_status) {
        m_status->setText(text);
        // Painted at once rather than at the next pass of the event loop.
        m_status->repaint();
    }
}

QString CExpDBProgDlg::statusText() const
{
    return m_status ? m_status->text() : QString();
}

void CExpDBProgDlg::finishSucceeded(int statusTextId)
{
    m_finished = true;
    m_succeeded = true;
    auto* ok = control<QPushButton>(IDOK);
    auto* cancel = control<QPushButton>(IDCANCEL);
    // Cancel gives up its default role before OK takes it, so only OK is the default.
    if (cancel) {
        cancel->setDefault(false);
        cancel->setAutoDefault(false);
        cancel->setEnabled(false);
    }
    setStatusText(loadLangString(statusTextId));
    completeProgress();
    if (ok) {
        ok->setEnabled(true);
        ok->setDefault(true);
        ok->setFocus();
    }
    // A Cancel refused earlier gets its notice only now that the work has run.
    if (m_cancelRefused)
        tellFinished();
}

void CExpDBProgDlg::tellFinished()
{
    m_cancelRefused = false;
    if (!m_finishedNotice.isEmpty())
        messageBox(m_finishedNotice, MB_OK | MB_ICONINFORMATION);
}

void CExpDBProgDlg::finishFailed()
{
    m_finished = true;
    if (auto* ok = control<QPushButton>(IDOK))
        ok->setEnabled(true);
    OnOK();
}

void CExpDBProgDlg::setCancelAllowed(bool allowed)
{
    m_cancelAllowed = allowed;
    if (auto* cancel = control<QPushButton>(IDCANCEL))
        cancel->setEnabled(allowed && !m_finished);
}

void CExpDBProgDlg::OnCancel()
{
    // once the work is done there is nothing to cancel: Esc and close confirm what was made
    if (m_finished) {
        OnOK();
        return;
    }
    // Nothing happens while Cancel is disallowed or after one refusal, so the question is never
    // asked twice.
    if (!m_cancelAllowed || m_cancelRefused)
        return;
    if (messageBox(kTextCancelQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // the work went on while the question was open: it may have ended, or passed the point from
    // which it runs to its end
    if (m_finished) {
        if (m_succeeded)
            tellFinished();
        return;  // a failure has been told and has closed the dialog
    }
    // A handler returning false records the refusal and disables Cancel; with no handler, a
    // confirmed Cancel ends the dialog with IDCANCEL.
    if (m_cancelHandler && !m_cancelHandler()) {
        m_cancelRefused = true;  // told once the work has ended
        setCancelAllowed(false);
        return;
    }
    done(IDCANCEL);
}

CExpDBProgRelay::CExpDBProgRelay(CExpDBProgDlg* dialog) : m_dialog(dialog) {}

void CExpDBProgRelay::post(std::function<void(CExpDBProgDlg&)> call)
{
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            // The QPointer is null once the dialog is destroyed, so a call queued before then is
            // skipped.
            if (m_dialog)
                call(*m_dialog);
        },
        Qt::QueuedConnection);
}
