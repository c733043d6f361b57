#pragma once

// The modal window shown while the report's rows of the students database's selection are built
// for the results browser or the customer report: the count of runs read so far and Cancel. The
// build runs on a worker thread that borrows the connection while this thread keeps the windows
// alive; a cancelled build stops at its next few hundred runs and leaves no rows, so a browser
// only ever opens over a complete build.

#include "data/Report.h"

#include "exam/WorkProgressDlg.h"

class CReportBuildDlg : public CWorkProgressDlg {
    Q_OBJECT
public:
    // Runs on the worker: builds, telling the progress; a result code.
    using Build = std::function<int(const CReport::BuildProgress& progress)>;

    explicit CReportBuildDlg(Build build, QWidget* parent = nullptr);
};

// Builds the report's rows for the filter behind the progress window: true when they are all in;
// false when the user cancelled or the build failed (no rows then).
bool buildReportWithProgress(CReport& report, const CReportFilterRec& filter, QWidget* owner);
