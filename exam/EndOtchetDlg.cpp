/*
 * Shows the end-of-session report. At init it reads the facade's assessment results, current
 * student and learnings, turns them into caption and value pairs with the language strings, and
 * puts them in a two-column list with a grid. The columns are sized at init and again on each
 * show, once the list has its real width. Print sends the list to the printer with the time of
 * printing in the left header. OK clears the facade's parent dialogs, unlocks the student and
 * closes the dialog with IDOK.
 */
#include "exam/EndOtchetDlg.h"

#include "data/Learning.h"
#include "data/StudentLock.h"
#include "exam/ProtocolRows.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/TextCodec.h"
#include "shell/ColumnWidths.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QTime>

#include <algorithm>

namespace {

constexpr int kTemplate = 213;
constexpr int kList = 1001;
constexpr int kPrint = 1098;
constexpr int kTextPrintTitle = 481;
constexpr int kTextPageFormat = 152;
constexpr int kTextPageHeader = 2940;

}  // namespace

CEndOtchetDlg::CEndOtchetDlg(QWidget* parent) : CDialogBase(kTemplate, parent)
{
    if (auto* print = control<QAbstractButton>(kPrint))
        connect(print, &QAbstractButton::clicked, this, [this] { this->print(); });
}

CEndOtchetDlg::~CEndOtchetDlg() = default;

CListCtrl* CEndOtchetDlg::reportList() const
{
    return control<CListCtrl>(kList);
}

bool CEndOtchetDlg::OnInitDialog()
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    std::vector<CKontrRec> results;
    CUserRec student;
    std::vector<CObutsRec> learnings;
    admin.getAssesments(results);
    admin.getStudentData(student);
    admin.getLearnings(learnings);
    CListCtrl* list = reportList();
    // Without the list the dialog still opens, only empty.
    if (!list)
        return true;
    list->setShowGrid(true);
    list->InsertColumn(0, QString());
    list->InsertColumn(1, QString());
    sizeColumns();
    // sessionEndRows gets a lookup that turns a language string id into text for the captions.
    const auto rows = sessionEndRows(student, learnings, results, [](int id) { return loadLangString(id).toStdString(); });
    std::vector<CListModel::Row> content;
    content.reserve(rows.size());
    for (const CProtocolRow& r : rows) {
        CListModel::Row row;
        row.texts << QString::fromStdString(r.caption) << QString::fromStdString(r.value);
        content.push_back(std::move(row));
    }
    list->listModel()->setRows(std::move(content));
    // as wide as its captions and values, up to the screen
    widenToWholeColumns(*list);
    return true;
}

void CEndOtchetDlg::sizeColumns()
{
    CListCtrl* list = reportList();
    if (!list || list->GetColumnCount() < 2)
        return;
    // two thirds and one third of the list, but a caption or a value (a long group name) shows
    // whole: the list scrolls sideways then (only where the screen is too narrow for the box)
    const int width = list->viewport()->width();
    // A viewport 600 pixels wide gives 400 and 200. The max keeps each column at least 1 while the
    // width is still 0, before layout.
    fitColumnsWhole(*list, {std::max(1, width * 2 / 3), std::max(1, width / 3)}, LongCells::Whole);
}

void CEndOtchetDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    sizeColumns();
}

void CEndOtchetDlg::OnOK()
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    // Parent dialogs are cleared before the student is unlocked and the dialog ends.
    admin.clearParentDialogs();
    CUserRec student;
    admin.getStudentData(student);
    CStudentLock().unlock(student);
    done(IDOK);
}

void CEndOtchetDlg::print()
{
    CListCtrlPrint job;
    job.setList(reportList());
    job.setParentWindow(this);
    job.pageHeader = loadLangString(kTextPageHeader);
    job.title = loadLangString(kTextPrintTitle);
    job.leftHeader = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    job.pageFormat = loadLangString(kTextPageFormat);
    job.print();
    // Return means OK again, not the print button clicked last
    if (CListCtrl* l = reportList())
        l->setFocus();
}
