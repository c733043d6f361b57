/*
 * Implements the shared base of the results browser and the training register windows. The
 * constructor keeps the selection and the rows and derives the group and period texts from the
 * selection. insertColumns puts in the headings at provisional widths, and showEvent fits those
 * widths again once the list has its real size. exportList asks for a path and hands it to the
 * subclass's exportTo, which can call saveReport to write the file behind a progress window and
 * then open it.
 */
#include "exam/ResultRowsDlg.h"

#include "data/Group.h"
#include "exam/ProtocolExport.h"
#include "exam/ResultLines.h"
#include "exam/ResultsLists.h"
#include "exam/WorkProgressDlg.h"
#include "exam/XlsReport.h"
#include "shell/SelListCtrl.h"

#include <QFile>

#include <algorithm>

CResultRowsDlg::CResultRowsDlg(int templateId, int listId, const CReportFilterRec& selection,
                               const std::vector<CUserResultRec>& rows, QWidget* parent)
    : CDialogBase(templateId, parent), m_selection(selection), m_rows(rows),
      m_group(toDisplayGroupName(selection.group)), m_period(resultPeriodText(selection.dateFrom, selection.dateTo))
{
    // attachRemove, showEvent and exportList check m_list for null before they use it.
    m_list = control<CSelListCtrl>(listId);
}

void CResultRowsDlg::insertColumns(const std::vector<QString>& titles)
{
    const std::vector<int> widths = columnWidths();
    // Titles without a width, and widths without a title, are dropped; each width is at least 10,
    // so a column given 0 still shows.
    for (std::size_t c = 0; c < titles.size() && c < widths.size(); ++c)
        m_list->InsertColumn(static_cast<int>(c), titles[c], LVCFMT_LEFT, std::max(widths[c], 10));
}

// The list has its real width once the dialog is shown.
void CResultRowsDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    // m_widthsShown limits the fit to the first show; later shows leave the widths as they are.
    if (m_list && !m_widthsShown) {
        m_widthsShown = true;
        setColumnWidths(*m_list, columnWidths(), leastColumnWidths());
    }
}

void CResultRowsDlg::attachRemove(std::function<void()> remove)
{
    if (m_list)
        m_popup = attachRemovePopup(*m_list, this, std::move(remove));
}

bool CResultRowsDlg::saveReport(const QString& path, std::size_t rows,
                                const std::function<int(const std::filesystem::path&, const std::function<bool(std::size_t)>&)>& write)
{
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const int result = writeWithProgress(this, rows, [&](const CWorkProgressDlg::Progress& progress) { return write(file, progress); });
    // A cancelled write returns false without a message, any other nonzero code shows the
    // not-saved message, and 0 goes on to open the file.
    if (result == XlsReport::kCancelled)
        return false;
    if (result != 0) {
        showReportNotSaved(this);
        return false;
    }
    openSavedReport(this, path);
    return true;
}

void CResultRowsDlg::exportList()
{
    if (!m_list)
        return;
    const QString path = askReportPath(this);
    if (!path.isEmpty())
        exportTo(path);
    m_list->setFocus();
}
