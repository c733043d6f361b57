#pragma once

// The modal window shown while long database work runs: the count done so far and Cancel. The work
// runs on a worker thread that borrows the connection while this thread keeps the windows alive
// (a database call of this thread meanwhile fails at once). It starts when the window shows; the
// window ends with IDOK when the work is done, IDCANCEL when it was cancelled or failed; a work that
// could not read the database runs the lost-server question and says so before the window ends.

#include <QDialog>

#include <atomic>
#include <cstddef>
#include <functional>

class QLabel;
class QProgressBar;

class CWorkProgressDlg : public QDialog {
    Q_OBJECT
public:
    // Told the count done so far; false asks the work to stop.
    using Progress = std::function<bool(std::size_t done)>;
    // Runs on the worker; a result code (0 when done).
    using Work = std::function<int(const Progress& progress)>;

    // titleText and countText are language texts, countText's %1% the count; busyBar shows a bar
    // that only tells work goes on (the total is not known beforehand).
    CWorkProgressDlg(int titleText, int countText, bool busyBar, QWidget* parent = nullptr);
    ~CWorkProgressDlg() override;

    // The work's result code (RC_NO_MEMORY when it ran out of memory).
    int workResult = 0;
    std::size_t count() const { return m_count; }
    QString countText() const;

    // Work that tells nothing but itself: shows the window (it asks nothing, so not through the
    // modal seam), runs the work and answers IDOK or IDCANCEL as the modal run would. With
    // showAfterMs, the window shows only once the work has taken that long: a short work flashes
    // nothing and leaves the keyboard where it was.
    int runShown(int showAfterMs = 0);

    // Tests: called on the worker with the count at each progress report, before Cancel is looked at.
    static void setProgressObserverForTests(std::function<void(std::size_t done)> observer);

protected:
    void setWork(Work work) { m_work = std::move(work); }
    void setCount(std::size_t n) { m_count = n; }
    // A bar that moves with the count up to total (the count text's %2%).
    void setTotal(std::size_t total);
    // Work that never touches the database leaves the connection to this thread.
    void setLendsConnection(bool lends) { m_lends = lends; }
    // Whether a failed read ends with the window's word that nothing was read (the lost-server
    // question comes either way); off where the caller has its own word.
    void setTellsFailedRead(bool tells) { m_tellsFailedRead = tells; }
    // Whether the ended work counts as done; by default, when not cancelled and its result is 0.
    virtual bool workDone() const { return !m_cancelled && workResult == 0; }
    bool cancelled() const { return m_cancelled; }
    // The database could not be read (10 or 20): the window has asked about the server and said so.
    bool workFailed() const;

    void showEvent(QShowEvent* event) override;
    void reject() override;
    // Closed with the keyboard, it gives the keyboard back to the window it belongs to.
    void setVisible(bool visible) override;

private:
    void run();
    void showCount();

    Work m_work;
    int m_countText = 0;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    std::size_t m_total = 0;
    bool m_lends = true;
    bool m_tellsFailedRead = true;
    std::atomic<std::size_t> m_count{0};
    std::atomic<bool> m_cancelled{false};
    bool m_started = false;
    int m_showAfterMs = 0;  // runShown's: the window waits that long before it shows
    bool m_running = false;
};

// The progress of writing a report: "Saving the report...", the rows written of all with a bar,
// and Cancel, which stops the write. Shown at once; nothing in it is a question.
class CReportWriteDlg : public CWorkProgressDlg {
    Q_OBJECT
public:
    CReportWriteDlg(std::size_t rows, Work write, QWidget* parent = nullptr);
};

// Writes rows behind a CReportWriteDlg: the write's own result (0 when written).
int writeWithProgress(QWidget* owner, std::size_t rows, CWorkProgressDlg::Work write);
