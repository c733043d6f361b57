#include "exam/DatabaseDlgProgress.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"

namespace {

constexpr int kTextTitle = 144;
constexpr int kTextRunsRead = 2603;

}  // namespace

CReportBuildDlg::CReportBuildDlg(Build build, QWidget* parent) : CWorkProgressDlg(kTextTitle, kTextRunsRead, true, parent)
{
    // how many runs there are is known only at the end: the bar shows that work goes on
    setWork([build = std::move(build)](const Progress& progress) { return build(progress); });
}

bool buildReportWithProgress(CReport& report, const CReportFilterRec& filter, QWidget* owner)
{
    CReportBuildDlg dialog(
        [&report, filter](const CReport::BuildProgress& progress) { return report.build(filter, progress); }, owner);
    modal::setIdentity(dialog, QStringLiteral("progress"), dialog.windowTitle());
    return modal::runModal(dialog) == IDOK;
}
