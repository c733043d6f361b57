#include "exam/StatReport.h"

#include "data/ResultCode.h"
#include "exam/StatisticsLines.h"
#include "exam/ResultsLists.h"
#include "exam/XlsReport.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"
#include "shell/SharedPrinter.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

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
// "Read answers: %1%" / "Saving the report..."
constexpr int kTextLoaded = 2703;
constexpr int kTextSaving = 2704;

int loadFromDatabase(std::vector<CAnswerStatRow>& rows, const StatisticsProgress& progress)
{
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

std::vector<std::string> CStatisticsModel::rowTexts(int row) const
{
    std::vector<std::string> texts;
    const auto r = static_cast<std::size_t>(row);
    for (int c = 0; c < kStatisticsColumns; ++c)
        texts.push_back(statisticsCell(m_rows[r], r, c));
    return texts;
}

CStatsCtrl::CStatsCtrl(QWidget* parent) : QTableView(parent) {}

void CStatsCtrl::registerClass()
{
    registerControlClass(QStringLiteral("CStatsCtrl"), [](QWidget* parent) { return new CStatsCtrl(parent); });
}

void setUpStatisticsList(QTableView& list, CStatisticsModel* model)
{
    list.setModel(model);
    list.setShowGrid(true);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setWordWrap(false);
    list.verticalHeader()->hide();
    // fixed row heights: the view never measures the rows of a long list
    list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + 4);
    // each column as wide as its texts (the first thousand rows tell), never below its set width
    for (int c = 0; c < kStatisticsColumns; ++c) {
        list.resizeColumnToContents(c);
        const int least = statisticsColumnWidth(c, model->headerData(c, Qt::Horizontal).toString().size());
        list.setColumnWidth(c, std::max(list.columnWidth(c), least));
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

// ---- document, view, frame ---------------------------------------------------------------------

CStatReportDoc::CStatReportDoc() : m_title(loadLangString(kTextDocumentTitle)) {}

CStatReportView::CStatReportView(CStatReportDoc& doc, std::vector<CAnswerStatRow> rows, QWidget* parent)
    : QWidget(parent), m_doc(doc)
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
}

bool CStatReportView::printList()
{
    const bool printed = m_printer.printAll(this, loadLangString(kTextDocumentTitle), false) != 0;
    if (!printed && !m_printer.cancelled() && !m_printer.refused())
        messageBox(QStringLiteral("Failed to print list control contain !"), MB_OK);
    return printed;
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
    QPrinter* printer = sharedPrinter(1);
    return printer ? viewprint::preview(*this, *printer, this) : 0;
}

bool CStatReportView::OnPreparePrinting(CPrintInfo& info)
{
    return m_printer.preparePrinting(info, m_doc.title()) && viewprint::doPreparePrinting(info, this);
}

void CStatReportView::OnBeginPrinting(QPainter& painter, CPrintInfo& info)
{
    m_printer.beginPrinting(painter, info);
}

void CStatReportView::OnPrint(QPainter& painter, CPrintInfo& info)
{
    m_printer.printPage(painter, info);
}

void CStatReportView::OnEndPrinting(QPainter& painter, CPrintInfo& info)
{
    m_printer.endPrinting(painter, info);
}

QWidget* CStatReportView::control(int id) const
{
    return findControl(*this, id);
}

bool CStatReportView::exportTo(const QString& path)
{
    std::vector<CAnswersReportRow> rows(static_cast<std::size_t>(m_model->rowCount()));
    for (int r = 0; r < m_model->rowCount(); ++r) {
        std::vector<std::string> texts = m_model->rowTexts(r);
        for (int c = 0; c < kStatisticsColumns; ++c)
            rows[static_cast<std::size_t>(r)].cells[c] = std::move(texts[static_cast<std::size_t>(c)]);
    }
    // writing a long report takes a while: off this thread, with a busy indicator meanwhile
    int result = -1;
    std::atomic<bool> done{false};
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    std::thread writer([&] {
        XlsReport report;
        result = report.saveAnswersReport(target, rows);
        done = true;
    });
    QProgressDialog busy(loadLangString(kTextSaving), QString(), 0, 0, this);
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setMinimumDuration(300);
    QEventLoop wait;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &wait, [&] {
        if (done)
            wait.quit();
    });
    poll.start(20);
    if (!done)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    writer.join();
    busy.reset();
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

CStatReportFrame::CStatReportFrame(std::vector<CAnswerStatRow> rows, QWidget* owner)
    : QMainWindow(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(loadLangString(kTextFrameTitle));
    m_view = new CStatReportView(m_doc, std::move(rows), this);
    setCentralWidget(m_view);
    connect(m_view, &CStatReportView::closeRequested, this, &QWidget::close);
    // the kind's menu: the framework's print commands and the export
    if (const auto menu = loadMenuResource(kFrameResource)) {
        fillMenu(menuBar(), *menu);
        for (QAction* action : menuBar()->findChildren<QAction*>()) {
            switch (action->data().toInt()) {
            case kPrintCommand:
                connect(action, &QAction::triggered, m_view, [this] {
                    if (QPrinter* printer = sharedPrinter(1))
                        viewprint::print(*m_view, *printer);
                });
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

CStatReportFrame::~CStatReportFrame() = default;

CStatReportFrame* openStatisticsReport(QWidget* owner)
{
    std::vector<CAnswerStatRow> rows;
    if (!loadStatisticsWithProgress(owner, rows))
        return nullptr;
    auto* frame = new CStatReportFrame(std::move(rows), owner);
    frame->show();
    return frame;
}
