#pragma once

// The windows over a selection's stored test runs (the results browser, the training register):
// the rows received and their working copies by result id, the group and period texts, the list
// whose column widths follow its width once shown, its remove popup, and the export to a report
// file that opens once written.

#include "data/Records.h"
#include "data/ReportFilter.h"
#include "shell/DialogBase.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CSelListCtrl;
class QMenu;

class CResultRowsDlg : public CDialogBase {
    Q_OBJECT
public:
    CSelListCtrl* list() const { return m_list; }
    QMenu* popup() const { return m_popup; }
    const std::string& periodText() const { return m_period; }

    // 1296: asks for the file and writes it.
    void exportList();
    // Writes the list to path; false when not written.
    virtual bool exportTo(const QString& path) = 0;

protected:
    CResultRowsDlg(int templateId, int listId, const CReportFilterRec& selection,
                   const std::vector<CUserResultRec>& rows, QWidget* parent);

    // The columns' widths for the list's present width.
    virtual std::vector<int> columnWidths() const = 0;
    // The least width of each column (its heading and ordinary cells whole); none by default.
    virtual std::vector<int> leastColumnWidths() const { return {}; }
    void insertColumns(const std::vector<QString>& titles);
    void showEvent(QShowEvent* event) override;
    // The list's popup offers removing the selected lines through remove.
    void attachRemove(std::function<void()> remove);
    // write makes the file of rows rows (0: written) behind the write's progress, telling it the rows
    // written (false: stop); then it opens, else "not saved" is told (nothing when cancelled).
    bool saveReport(const QString& path, std::size_t rows,
                    const std::function<int(const std::filesystem::path&, const std::function<bool(std::size_t)>&)>& write);

    CReportFilterRec m_selection;
    std::vector<CUserResultRec> m_rows;
    // working copies by result id; this window's changes go there
    std::map<std::int32_t, CUserResultRec> m_byId;
    std::string m_group;
    std::string m_period;
    CSelListCtrl* m_list = nullptr;

private:
    QMenu* m_popup = nullptr;
    bool m_widthsShown = false;
};
