#include "exam/StatReport.h"

#include "data/ResultCode.h"
#include "exam/StatisticsLines.h"
#include "exam/ResultsLists.h"
#include "exam/XlsReport.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/ColumnWidths.h"
#include "shell/HelpKeys.h"
#include "shell/ScreenPlace.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <filesystem>
#include <string>
#include <vector>

namespace {

// the file's column titles, in the interface's language
const std::vector<int> kFileTitles = {103, 2954, 105, 121, 107, 2955, 408, 2956, 2957, 2958, 113, 114};

constexpr int kForm = 559;
constexpr int kList = 1028;
constexpr int kPrint = 1277;
constexpr int kPreview = 1280;
constexpr int kExport = 32896;
constexpr int kFrameResource = 116;
constexpr int kPrintCommand = 57607;
constexpr int kDirectPrintCommand = 57608;
constexpr int kPreviewCommand = 57609;
constexpr int kTextFrameTitle = 130;
constexpr int kTextDocumentTitle = 131;
constexpr int kTextNoDefaultPrinter = 2533;
constexpr int kTextLayout = 2742;
// "Страница %1%": the pages are not counted before they print
constexpr int kTextPageOnly = 3080;
// a layout up to a page asked for shows its status window once it has lasted so long
constexpr qint64 kSeekQuietMs = 300;
// the rows the columns are fitted to: the first of them and some from all over the list
constexpr int kFitRows = 20000;
// "Read answers: %1%"
constexpr int kTextLoaded = 2703;

int loadFromDatabase(std::vector<CAnswerStatRow>& rows, const StatisticsProgress& progress)
{
    // room for all the rows at once: growing to a million rows step by step moves them again and
    // again and costs the load a third more; the estimate may be short, and room beyond the rows
    // read is never touched
    if (rows.empty()) {
        const std::size_t estimate = estimateAnswerStatisticsRows();
        try {
            rows.reserve(estimate + estimate / 2);
        } catch (const std::exception&) {
            // more than memory holds: the rows grow as they come
        }
    }
    return loadAnswerStatistics(rows, progress);
}

StatisticsLoader& loader()
{
    static StatisticsLoader current = loadFromDatabase;
    return current;
}

}  // namespace

// ---- the model ---------------------------------------------------------------------------------

CStatisticsModel::CStatisticsModel(std::vector<CAnswerStatRow> rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows))
{
    for (int c = 0; c < kStatisticsColumns; ++c)
        m_headings[c] = loadLangString(statisticsHeadingText(c));
}

int CStatisticsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CStatisticsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kStatisticsColumns;
}

QVariant CStatisticsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return QVariant();
    const auto row = static_cast<std::size_t>(index.row());
    return toQString(statisticsCell(m_rows[row], row, index.column()));
}

QVariant CStatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kStatisticsColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headings[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

CStatsCtrl::CStatsCtrl(QWidget* parent) : QTableView(parent) {}

void CStatsCtrl::registerClass()
{
    registerControlClass(QStringLiteral("CStatsCtrl"), [](QWidget* parent) { return new CStatsCtrl(parent); });
}

void setUpStatisticsList(QTableView& list, CStatisticsModel* model)
{
    // fixed row heights: the view never measures the rows of a long list; set before the model
    // comes, its rows are made so, not each row changed after
    list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + 4);
    list.setModel(model);
    list.setShowGrid(true);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setWordWrap(false);
    list.verticalHeader()->hide();
    // each column as wide as its texts (the first thousand rows tell; one wider than half the
    // screen gives way, so that a 255-letter surname leaves the other columns in reach), never
    // below its set width
    const std::vector<int> whole = wholeColumnWidths(list);
    for (int c = 0; c < kStatisticsColumns; ++c) {
        const int least = statisticsColumnWidth(c, model->headerData(c, Qt::Horizontal).toString().size());
        list.setColumnWidth(c, std::max(whole[static_cast<std::size_t>(c)], least));
    }
}

void setStatisticsLoader(StatisticsLoader replacement)
{
    loader() = replacement ? std::move(replacement) : StatisticsLoader(loadFromDatabase);
}

// ---- the load ----------------------------------------------------------------------------------

CStatLoadDlg::CStatLoadDlg(QWidget* parent) : CWorkProgressDlg(kTextFrameTitle, kTextLoaded, false, parent)
{
    setWork([this](const Progress& progress) {
        int rc = RC_OK;
        try {
            rc = loader()(rows, progress);
        } catch (const std::bad_alloc&) {
            rows.clear();  // the list stays empty
            throw;
        }
        setCount(rows.size());
        return rc;
    });
}

bool loadStatisticsWithProgress(QWidget* owner, std::vector<CAnswerStatRow>& rows)
{
    CStatLoadDlg dialog(owner);
    modal::setIdentity(dialog, QStringLiteral("progress"), dialog.windowTitle());
    if (modal::runModal(dialog) != IDOK)
        return false;
    rows = std::move(dialog.rows);
    return true;
}

// ---- printing ----------------------------------------------------------------------------------

CStatListPrint::CStatListPrint(QWidget* owner) : m_owner(owner)
{
    setParentWindow(owner);
    layoutProgress = [this](long long done, long long total) { return showLayout(done, total); };
    seekProgress = [this](long long done, long long total) { return showSeek(done, total); };
    fitRows = kFitRows;
    countPages = false;
    commonLines = 2;  // a long group name does not make every row four lines tall
    pageFormat = loadLangString(kTextPageOnly);
}

CStatListPrint::~CStatListPrint()
{
    delete m_status.data();
}

bool CStatListPrint::onPreparePrinting(CPrintInfo& info, bool setupOnly)
{
    if (setupOnly) {
        const bool ready = CListCtrlPrint::onPreparePrinting(info, true);
        closeStatus();
        return ready;
    }
    // the print dialog first: the columns fitted to a sample of the rows, the pages estimated from
    // the first one; they are laid out as they print
    if (!CListCtrlPrint::onPreparePrinting(info, true))
        return false;
    const int orientation = neededOrientation();
    if (layoutStopped()) {
        release();
        closeStatus();
        return false;
    }
    setOrientation(orientation);
    if (QPrinter* printer = sharedPrinter(orientation)) {
        CPrintInfo probe;
        probe.printer = printer;
        probe.drawRect = QRect(0, 0, printer->width(), printer->height());
        QPainter none;
        CListCtrlPrint::onBeginPrinting(none, probe);
        info.maxPage = probe.maxPage;
    }
    closeStatus();
    if (CPrinterJob::onPreparePrinting(info, false))
        return true;
    release();  // the dialog cancelled: no run ends to free them
    return false;
}

void CStatListPrint::onBeginPrinting(QPainter& painter, CPrintInfo& info)
{
    // "all" (and the preview) runs to the last row, however many pages that takes
    const bool all = info.preview || !info.printer || info.printer->printRange() != QPrinter::PageRange;
    CListCtrlPrint::onBeginPrinting(painter, info);
    if (all)
        info.toPage = INT_MAX;
    // the print's status says its count is an estimate from its first page on
    if (!info.preview)
        status()->setPagesEstimated(!lastPageKnown());
}

void CStatListPrint::onEndPrinting(QPainter& painter, CPrintInfo& info)
{
    CListCtrlPrint::onEndPrinting(painter, info);
#ifdef __GLIBC__
    // the measures of a long list were many small blocks: they go back to the system
    malloc_trim(0);
#endif
}

CPrintStatus* CStatListPrint::status()
{
    // a print run's own window (shown, or closed by its Cancel: a new one would forget that), else
    // one of ours
    for (CPrintStatus* running : m_owner->findChildren<CPrintStatus*>())
        if (running != m_status) {
            closeStatus();
            return running;
        }
    if (!m_status) {
        // over the preview it is the preview's own window and leaves the preview open to the
        // user: its page box, its buttons and its close box (which the toolkit would drop for a
        // window under a modal one) go on to the page asked for or stop the layout; every other
        // window is held by the preview meanwhile. Elsewhere it holds every window itself.
        auto* preview = qobject_cast<CPrintPreviewDialog*>(QApplication::activeModalWidget());
        m_status = new CPrintStatus(preview ? static_cast<QWidget*>(preview) : m_owner);
        // the printer the layout measures on, as a print's own window names it
        if (const auto* printer = dynamic_cast<const QPrinter*>(layoutDevice()))
            m_status->setDocument(documentName(), *printer);
        else
            m_status->setDocument(documentName(), QString(), QString());
        m_status->setWindowModality(preview ? Qt::NonModal : Qt::ApplicationModal);
        m_status->show();
        // the keyboard as under a modal one: Esc and Alt+F4 stop the layout, the preview stays
        if (preview)
            m_status->activateWindow();
    }
    return m_status;
}

bool CStatListPrint::showSeek(long long done, long long total)
{
    // a page a few steps away is laid out at once: no status window comes and goes for it (nor
    // takes the release of an arrow held down, whose steps would then run on), and a print's
    // status keeps its page meanwhile
    if (done == 0)
        m_seekStarted.start();
    if (m_seekStarted.isValid() && m_seekStarted.elapsed() < kSeekQuietMs)
        return true;
    return showLayout(done, total);
}

bool CStatListPrint::showLayout(long long done, long long total)
{
    // a few times a second: the window is drawn and its Cancel heard, the work hardly slowed
    if (m_shown.isValid() && m_shown.elapsed() < 100)
        return !CPrintStatus::aborted();
    m_shown.start();
    CPrintStatus* shown = status();
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    if (auto* text = shown->control<QLabel>(CPrintStatus::kPageText))
        text->setText(loadLangString(kTextLayout));
    if (auto* bar = shown->control<QProgressBar>(CPrintStatus::kProgress)) {
        bar->setRange(0, 100);
        bar->setValue(percent);
    }
    if (auto* text = shown->control<QLabel>(CPrintStatus::kPercentText))
        text->setText(QStringLiteral("%1 %").arg(percent));
    // the user's input too, for Cancel: the status window is modal meanwhile, or the preview it
    // stands over takes the input it is built for (a print's own one has the main window
    // disabled under it)
    QApplication::processEvents();
    return !CPrintStatus::aborted();
}

void CStatListPrint::showPage(int page, int pages)
{
    // the count is an estimate until the last row is laid out (the print's own loop shows it too)
    status()->setPagesEstimated(!lastPageKnown());
    if (page != pages && m_shown.isValid() && m_shown.elapsed() < 100)
        return;
    m_shown.start();
    status()->setPage(page, pages);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CStatListPrint::closeStatus()
{
    delete m_status.data();
    m_shown.invalidate();
}

// ---- document, view, frame ---------------------------------------------------------------------

CStatReportDoc::CStatReportDoc() : m_title(loadLangString(kTextDocumentTitle)) {}

CStatReportView::CStatReportView(CStatReportDoc& doc, std::vector<CAnswerStatRow> rows, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_job(this)
{
    CStatsCtrl::registerClass();
    if (const auto ui = resourceSearch().data(ResourceKind::Dialog, kForm))
        loadLayoutInto(*this, *ui);
    m_list = qobject_cast<QTableView*>(control(kList));
    if (!m_list) {
        m_list = new QTableView(this);
        m_list->setObjectName(QStringLiteral("c%1").arg(kList));
    }
    m_model = new CStatisticsModel(std::move(rows), this);
    setUpStatisticsList(*m_list, m_model);
    if (auto* ok = qobject_cast<QAbstractButton*>(control(IDOK)))
        connect(ok, &QAbstractButton::clicked, this, &CStatReportView::closeRequested);
    if (auto* b = qobject_cast<QAbstractButton*>(control(kExport)))
        connect(b, &QAbstractButton::clicked, this, &CStatReportView::exportReport);
    if (auto* b = qobject_cast<QAbstractButton*>(control(kPrint)))
        connect(b, &QAbstractButton::clicked, this, &CStatReportView::printList);
    if (auto* b = qobject_cast<QAbstractButton*>(control(kPreview)))
        connect(b, &QAbstractButton::clicked, this, &CStatReportView::previewList);

    m_printer.setList(m_list);
    m_printer.autoColumnWidths = true;  // the columns on screen follow
    m_printer.clipAtPageWidth = true;
    m_printer.columnSeparators = true;
    m_printer.rowLines = false;
    m_printer.titleFace = m_printer.rowsFace = QStringLiteral("Times New Roman");
    m_printer.titleHeight = m_printer.rowsHeight = 16;  // 12 points on the screen
    m_printer.setLandscape(false);

    m_job.title = m_doc.title();
    m_job.setList(m_list);
}

void CStatReportView::printList()
{
    m_job.print();
    m_list->setFocus();
}

bool CStatReportView::printDirect()
{
    if (m_printer.printAll(this, m_doc.title(), true) != 0)
        return true;
    if (m_printer.cancelled() || m_printer.refused())
        return false;
    // without a printer of its own the direct print takes the default one, which may not exist
    if (!m_printer.printer())
        langMessageBox(kTextNoDefaultPrinter, MB_OK | MB_ICONWARNING);
    else
        messageBox(QStringLiteral("Failed to print list control contain !"), MB_OK);
    return false;
}

int CStatReportView::previewList()
{
    // the list read and measured once, the printer turned as the columns need, before the preview
    // lays out its pages
    CPrintInfo info;
    if (!m_job.onPreparePrinting(info, true))
        return 0;
    const int orientation = m_job.neededOrientation();
    QPrinter* printer = m_job.layoutStopped() ? nullptr : sharedPrinter(orientation);
    if (!printer) {
        m_job.closeStatus();
        return 0;
    }
    printer->setDocName(window()->windowTitle());
    m_previewReady = true;
    const int pages = viewprint::preview(*this, *printer, this, window()->windowTitle(), [this] { printList(); });
    m_previewReady = false;
    m_job.closeStatus();
    return pages;
}

bool CStatReportView::OnPreparePrinting(CPrintInfo& info)
{
    // the preview's pages (the prints go through the job itself)
    if (!m_previewReady && !m_job.onPreparePrinting(info, true))
        return false;
    info.minPage = 1;
    return true;
}

void CStatReportView::OnBeginPrinting(QPainter& painter, CPrintInfo& info)
{
    m_job.onBeginPrinting(painter, info);
    // laid out: the preview shows its pages itself
    if (info.preview)
        m_job.closeStatus();
}

void CStatReportView::OnPrint(QPainter& painter, CPrintInfo& info)
{
    if (!info.preview)
        m_job.showPage(info.currentPage, info.maxPage);
    m_job.onPrint(painter, info);
    // the layout up to a page far ahead showed its progress: the preview shows the page
    if (info.preview)
        m_job.closeStatus();
}

void CStatReportView::OnEndPrinting(QPainter& painter, CPrintInfo& info)
{
    m_job.onEndPrinting(painter, info);
}

QWidget* CStatReportView::control(int id) const
{
    return findControl(*this, id);
}

bool CStatReportView::exportTo(const QString& path)
{
    // the worker reads the held rows and makes each row's texts as it writes it; the window is
    // blocked meanwhile, so they stay as they are
    const std::vector<CAnswerStatRow>& rows = m_model->rows();
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    const std::vector<std::string> titles = langTextsUtf8(kFileTitles);
    XlsReport names;
    nameReportSheet(names);
    const int result = writeWithProgress(this, rows.size(), [&](const CWorkProgressDlg::Progress& progress) {
        XlsReport report;
        report.columnTitles = titles;
        report.sheetName = names.sheetName;
        report.normalStyleName = names.normalStyleName;
        return report.writeAnswersReport(target, rows.size(),
            [&rows](std::size_t i, CAnswersReportRow& row) {
                for (int c = 0; c < kStatisticsColumns; ++c)
                    row.cells[c] = cp1251ToUtf8(statisticsCell(rows[i], i, c));
            },
            progress);
    });
    if (result == XlsReport::kCancelled)
        return false;
    if (result != 0) {
        showReportNotSaved(this);
        return false;
    }
    return true;
}

void CStatReportView::exportReport()
{
    const QString path = askReportPath(this);
    if (!path.isEmpty())
        exportTo(path);
    m_list->setFocus();
}

// the form's list must be known by its class before the layout loads
static int statsTemplate()
{
    CStatsCtrl::registerClass();
    return kForm;
}

CStatsDlg::CStatsDlg(QWidget* parent) : CDialogBase(statsTemplate(), parent)
{
    m_list = qobject_cast<QTableView*>(control(kList));
    if (auto* b = qobject_cast<QAbstractButton*>(control(kPrint)))
        connect(b, &QAbstractButton::clicked, this, &CStatsDlg::printList);
}

bool CStatsDlg::OnInitDialog()
{
    std::vector<CAnswerStatRow> rows;
    loader()(rows, StatisticsProgress());
    if (m_list)
        setUpStatisticsList(*m_list, new CStatisticsModel(std::move(rows), this));
    return true;
}

void CStatsDlg::printList()
{
    CListCtrlPrint job;
    job.setParentWindow(this);
    job.title = loadLangString(429) + QStringLiteral("\r\n") + loadLangString(118) + QStringLiteral("\r\n");
    job.footer = loadLangString(433);
    job.pageFormat = loadLangString(152);
    job.setList(m_list);
    job.print();
}

// A dialog's kind of window, so that the window manager learns its owner and keeps it above it:
// a plain top-level window has none there and a click on the main window would bury it.
CStatReportFrame::CStatReportFrame(std::vector<CAnswerStatRow> rows, QWidget* owner)
    : QMainWindow(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(loadLangString(kTextFrameTitle));
    setProperty(kHelpTopicProperty, QStringLiteral("rezultaty.html"));
    m_view = new CStatReportView(m_doc, std::move(rows), this);
    setCentralWidget(m_view);
    connect(m_view, &CStatReportView::closeRequested, this, &QWidget::close);
    // the kind's menu: the framework's print commands and the export
    if (const auto menu = loadMenuResource(kFrameResource)) {
        fillMenu(menuBar(), *menu);
        for (QAction* action : menuBar()->findChildren<QAction*>()) {
            switch (action->data().toInt()) {
            case kPrintCommand:
                connect(action, &QAction::triggered, m_view, &CStatReportView::printList);
                break;
            case kDirectPrintCommand:
                connect(action, &QAction::triggered, m_view, &CStatReportView::printDirect);
                break;
            case kPreviewCommand:
                connect(action, &QAction::triggered, m_view, &CStatReportView::previewList);
                break;
            case kExport:
                connect(action, &QAction::triggered, m_view, &CStatReportView::exportReport);
                break;
            default:
                break;
            }
        }
    }
    resize(860, 580);
}

CStatReportFrame::~CStatReportFrame()
{
    delete m_view;  // the rows go now, not after the frame's own parts
    m_view = nullptr;
#ifdef __GLIBC__
    // hundreds of thousands of rows were allocated by the loading worker: its free memory goes
    // back to the system instead of staying with the program
    malloc_trim(0);
#endif
}

CStatReportFrame* openStatisticsReport(QWidget* owner)
{
    std::vector<CAnswerStatRow> rows;
    if (!loadStatisticsWithProgress(owner, rows))
        return nullptr;
    auto* frame = new CStatReportFrame(std::move(rows), owner);
    // inside the screen, over its owner: 860 by 580 does not fit every screen nor every place
    placeInsideScreen(*frame, owner);
    frame->show();
    placeInsideScreen(*frame, owner);
    return frame;
}
