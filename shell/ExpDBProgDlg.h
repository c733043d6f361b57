#pragma once

// The modal dialog shown while a database export or import runs on its worker thread: a bar that
// shows how much of the work is done, a status line, OK and Cancel.
//
// Only the user-interface thread touches it. The worker reaches it through a CExpDBProgRelay,
// which queues each call to the user-interface thread and drops it once the dialog is gone.

#include "shell/DialogBase.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;

class CExpDBProgDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 589;

    explicit CExpDBProgDlg(bool exportFlag, QWidget* parent = nullptr);

    // The share of the work done, 0 to 100; taken while the bar is shown, and only forward (the
    // bar never goes back).
    void setProgress(int percent);
    void completeProgress();
    void setStatusText(const QString& text);
    // The operation has run: OK is the default button and enabled, Cancel disabled; from now on
    // Esc and closing the window end the dialog as OK would, without a question.
    void finishSucceeded(int statusTextId);
    // An error ended the operation (its message has been shown): the dialog closes with OK.
    void finishFailed();
    // While not allowed (an import from the swap of the folders on), Cancel is disabled and Esc
    // and closing the window do nothing.
    void setCancelAllowed(bool allowed);
    // Asked after a confirmed Cancel: false when the operation has passed its point of no return
    // and runs to its end. Without one every confirmed Cancel is taken.
    void setCancelHandler(std::function<bool()> handler) { m_cancelHandler = std::move(handler); }
    // What a Cancel confirmed too late is told once the operation has run: what was made (the
    // archive written, the database now in use).
    void setFinishedNotice(const QString& text) { m_finishedNotice = text; }

    bool isExport() const { return m_export; }
    bool isFinished() const { return m_finished; }
    QProgressBar* progressBar() const { return m_bar; }
    QString statusText() const;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    bool m_export;
    void tellFinished();

    bool m_finished = false;
    bool m_succeeded = false;
    bool m_cancelAllowed = true;
    bool m_cancelRefused = false;  // a confirmed Cancel came after the point of no return
    std::function<bool()> m_cancelHandler;
    QString m_finishedNotice;
};

// The worker's way to the dialog: made on the user-interface thread; post() may be called from
// any thread and runs the call there, unless the dialog is gone by then.
class CExpDBProgRelay : public QObject {
    Q_OBJECT
public:
    explicit CExpDBProgRelay(CExpDBProgDlg* dialog);
    void post(std::function<void(CExpDBProgDlg&)> call);

private:
    QPointer<CExpDBProgDlg> m_dialog;
};
