#pragma once

// The modal window shown while the report's rows of the students database's selection are built
// for the results browser or the customer report: the count of runs read so far and Cancel. The
// build runs on a worker thread that borrows the connection while this thread keeps the windows
// alive; a cancelled build stops at its next few hundred runs and leaves no rows, so a browser
// only ever opens over a complete build.

#include "data/Report.h"

#include <QDialog>

#include <atomic>
#include <cstddef>
#include <functional>

class QLabel;

class CReportBuildDlg : public QDialog {
    Q_OBJECT
public:
    // Runs on the worker: builds, telling the progress; a result code.
    using Build = std::function<int(const CReport::BuildProgress& progress)>;

    explicit CReportBuildDlg(Build build, QWidget* parent = nullptr);
    ~CReportBuildDlg() override;

    int buildResult = 0;
    QString countText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void run();
    void showCount();

    Build m_build;
    QLabel* m_label = nullptr;
    std::atomic<std::size_t> m_count{0};
    std::atomic<bool> m_cancelled{false};
    bool m_started = false;
    bool m_running = false;
};

// Builds the report's rows for the filter behind the progress window: true when they are all in;
// false when the user cancelled or the build failed (no rows then).
bool buildReportWithProgress(CReport& report, const CReportFilterRec& filter, QWidget* owner);
