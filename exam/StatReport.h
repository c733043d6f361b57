#pragma once

// The statistics report: every stored answer of every live test run in a window of its own (the
// sixth document kind), loaded behind a progress dialog, printed, previewed and exported as an
// answers report. The list is a table view over a model that makes a cell's texts only when it is
// shown.

#include "data/Report.h"
#include "exam/WorkProgressDlg.h"
#include "shell/DialogBase.h"
#include "shell/ListCtrlPrint.h"
#include "shell/PrintListCtrl.h"
#include "shell/ViewPrinting.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <QElapsedTimer>

#include <functional>
#include <vector>

class CPrintStatus;
class QLabel;
class QTableView;
class QTimer;

// The answer rows as the list shows them: twelve centred columns, headings texts 103 to 114.
class CStatisticsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CStatisticsModel(std::vector<CAnswerStatRow> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows as loaded, read by the export's worker while the window waits for it.
    const std::vector<CAnswerStatRow>& rows() const { return m_rows; }

private:
    std::vector<CAnswerStatRow> m_rows;
    QString m_headings[12];
};

// The statistics list's control class (layouts name it "CStatsCtrl"): a table view with the
// default drawing.
class CStatsCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CStatsCtrl(QWidget* parent = nullptr);
    // Makes layouts that name "CStatsCtrl" create one.
    static void registerClass();
};

// Gives the list its model, its grid and the columns' widths from their headings.
void setUpStatisticsList(QTableView& list, CStatisticsModel* model);

// Loading with progress: rows so far; answering false stops the load.
using StatisticsProgress = std::function<bool(std::size_t rowsSoFar)>;
using StatisticsLoader = std::function<int(std::vector<CAnswerStatRow>& rows, const StatisticsProgress& progress)>;
// The loader in use (tests put in a slow one); an empty one restores the database's.
void setStatisticsLoader(StatisticsLoader loader);

// The modal progress dialog of the load: the count of rows read and Cancel. It starts the load when
// shown and ends with IDOK when the rows are in, IDCANCEL when cancelled or not read.
class CStatLoadDlg : public CWorkProgressDlg {
    Q_OBJECT
public:
    explicit CStatLoadDlg(QWidget* parent = nullptr);

    std::vector<CAnswerStatRow> rows;

protected:
    // Unless cancelled or failed the window shows what was read (nothing in an empty database).
    bool workDone() const override { return !cancelled() && !workFailed(); }
};

// Loads the rows behind the progress dialog; false when the user cancelled or they were not read.
bool loadStatisticsWithProgress(QWidget* owner, std::vector<CAnswerStatRow>& rows);

// The statistics list on paper as the other lists print: columns fitted to the page (landscape when
// they need it), rows wrapped in their columns, with the print status window showing the layout and
// the pages; its Cancel stops the layout too. A print or a preview lays out only the pages it
// prints or shows (their count estimated until the last is reached). The view's preview drives
// its page steps too.
class CStatListPrint : public CListCtrlPrint {
public:
    explicit CStatListPrint(QWidget* owner);
    ~CStatListPrint() override;

    // The measures freed and given back to the system.
    void onEndPrinting(QPainter& painter, CPrintInfo& info) override;
    // The layout; a print of all pages runs to the last row, however many pages.
    void onBeginPrinting(QPainter& painter, CPrintInfo& info) override;
    using CListCtrlPrint::onPrint;
    // The list read and, unless setupOnly, the columns fitted to a sample of its rows, the pages
    // estimated and the print dialog: the pages are laid out as they print. The status window of
    // the layout closes before the job's own comes.
    bool onPreparePrinting(CPrintInfo& info, bool setupOnly) override;

    // The preview's pages: the status window shows them, as the print's does.
    void showPage(int page, int pages);
    // Closes a status window of its own.
    void closeStatus();

private:
    // The layout's progress; false once its Cancel was pressed.
    bool showLayout(long long done, long long total);
    // The layout up to a page asked for: shown as the layout is, once it lasts.
    bool showSeek(long long done, long long total);
    CPrintStatus* status();

    QWidget* m_owner;
    QPointer<CPrintStatus> m_status;  // when no print run shows one
    QElapsedTimer m_shown;
    QElapsedTimer m_seekStarted;
};

class CStatReportDoc {
public:
    // A new document's title (text 131).
    CStatReportDoc();
    const QString& title() const { return m_title; }

private:
    QString m_title;
};

// Form 559: the list 1028 and the buttons OK (close), 1277 (print), 1280 (preview), 32896 (export).
class CStatReportView : public QWidget, public IViewPrinting {
    Q_OBJECT
public:
    CStatReportView(CStatReportDoc& doc, std::vector<CAnswerStatRow> rows, QWidget* parent = nullptr);

    QTableView* list() const { return m_list; }
    CStatisticsModel* model() const { return m_model; }
    QWidget* control(int id) const;

    // 1277, 57607: the whole list to the printer chosen in the print dialog, laid out as the other
    // lists print (a cancelled dialog ends quietly).
    void printList();
    // 57608: the whole list to the printer already chosen, else the default one, without the print
    // dialog; a failure is told (no printer installed, in words of its own).
    bool printDirect();
    // 1280, 57609: the print preview of the same pages. The pages it drew.
    int previewList();
    CPrintListCtrl& listPrinter() { return m_printer; }
    CStatListPrint& listPrintJob() { return m_job; }

    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, CPrintInfo& info) override;
    void OnPrint(QPainter& painter, CPrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, CPrintInfo& info) override;

    // Export 32896: the save dialog, then the answers report written off the user-interface thread.
    void exportReport();
    // Writes the list's rows to path behind the write's progress (Cancel stops it, nothing left);
    // false when the file was not written (with the message unless cancelled).
    bool exportTo(const QString& path);

signals:
    void closeRequested();

private:
    CStatReportDoc& m_doc;
    QTableView* m_list = nullptr;
    CStatisticsModel* m_model = nullptr;
    CPrintListCtrl m_printer;  // the direct print
    CStatListPrint m_job;
    bool m_previewReady = false;  // the preview's list read and measured for its printer
};

// The report's own top-level window, owned by the main window: title text 130, 860 x 580, no
// close box asked of the window manager; its close acts as OK.
class CStatReportFrame : public QMainWindow {
    Q_OBJECT
public:
    CStatReportFrame(std::vector<CAnswerStatRow> rows, QWidget* owner);
    ~CStatReportFrame() override;

    CStatReportView* view() const { return m_view; }
    CStatReportDoc& document() { return m_doc; }

private:
    CStatReportDoc m_doc;
    CStatReportView* m_view = nullptr;
};

// The dialog form of the same list (template 559): loads and fills it when it opens, closes with
// OK and prints with 1277 through a list print job; 1280 does nothing. No command opens it.
class CStatsDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CStatsDlg(QWidget* parent = nullptr);

    QTableView* list() const { return m_list; }
    void printList();

protected:
    bool OnInitDialog() override;

private:
    QTableView* m_list = nullptr;
};

// The sixth document kind's opener: loads the rows (Cancel: no window) and shows a new report
// window owned by owner. Null when cancelled.
CStatReportFrame* openStatisticsReport(QWidget* owner);
