#include "exam/ProtocolDlgs.h"

#include "data/Card.h"
#include "data/Report.h"
#include "exam/ProtocolExport.h"
#include "exam/ProtocolRows.h"
#include "platform/core/Globals.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/ColumnWidths.h"
#include "shell/DocTemplates.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int kTextNothingStored = 2601;
constexpr int kTextMarkRange = 3004;
constexpr int kTextRemoveMark = 3003;

const QString kMore = QStringLiteral(" >>");
const QString kLess = QStringLiteral("<< ");

void setButtonText(const CDialogBase& d, int id, const QString& text)
{
    if (auto* b = d.control<QAbstractButton>(id))
        b->setText(text);
}

QString buttonText(const CDialogBase& d, int id)
{
    auto* b = d.control<QAbstractButton>(id);
    return b ? b->text() : QString();
}

void connectButton(CDialogBase& d, int id, std::function<void()> fn)
{
    if (auto* b = d.control<QAbstractButton>(id))
        QObject::connect(b, &QAbstractButton::clicked, &d, std::move(fn));
}

// 1296: the protocol's two columns to a spreadsheet file, opened by the desktop.
void connectExport(CDialogBase& d)
{
    connectButton(d, 1296, [&d] {
        if (auto* list = d.control<CListCtrl>(1001)) {
            exportListWithSaveDialog(&d, *list->model());
            list->setFocus();
        }
    });
}

// The list's client width once the dialog has its first size (columns are set before it shows).
int listClientWidth(CDialogBase& d, CListCtrl& list)
{
    d.resize(d.size().expandedTo(d.minimumSize()).expandedTo(d.sizeHint()));
    if (d.layout())
        d.layout()->activate();
    return std::max(200, list.contentsRect().width() - 2 * list.frameWidth());
}

bool isControlTicketStored(int ticketId)
{
    if (ticketId < 1)
        return false;
    CCard card;
    return card.loadHeader(ticketId) == 0 && card.isControl() != 0;
}

}  // namespace

std::string protocolText(int id)
{
    return loadLangString(id).toStdString();
}

void fillProtocolList(CListCtrl& list, const std::vector<CProtocolRow>& rows)
{
    for (const CProtocolRow& row : rows) {
        const int r = list.InsertItem(list.GetItemCount(), QString::fromStdString(row.caption));
        list.SetItemText(r, 1, QString::fromStdString(row.value));
    }
    // no caption or value cut (a group's long name was, at half the screen): the list scrolls
    // sideways instead
    fitColumnsWhole(list, {}, LongCells::Whole);
}

// ---- the run just finished ----------------------------------------------------------------------

CContrOtchetDlg::CContrOtchetDlg(int runMode, QWidget* parent) : CDialogBase(kTemplate, parent), m_runMode(runMode)
{
    connectButton(*this, 1220, [this] { toggleDetails(); });
    connectButton(*this, 1098, [this] { print(); });
    connectExport(*this);
}

CListCtrl* CContrOtchetDlg::list() const
{
    return control<CListCtrl>(1001);
}

bool CContrOtchetDlg::OnInitDialog()
{
    CListCtrl* l = list();
    if (!l)
        return true;
    const int width = listClientWidth(*this, *l);
    l->InsertColumn(0, QString(), LVCFMT_LEFT, width * 2 / 3);
    l->InsertColumn(1, QString(), LVCFMT_LEFT, width / 3);
    // the grid before the rows: its line takes a pixel of each cell they are measured for
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setShowGrid(true);
    l->setMouseTracking(true);
    m_detailsShown = false;
    m_buttonCaption = buttonText(*this, 1220);
    setButtonText(*this, 1220, m_buttonCaption + kMore);
    fillSummary();
    m_summaryRowCount = l->GetItemCount();
    // as wide as its captions and values, up to the screen
    widenToWholeColumns(*l);
    return true;
}

void CContrOtchetDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    fitColumns();
}

void CContrOtchetDlg::fitColumns()
{
    // two thirds and one third of the list as it shows, but every caption and value whole: the
    // list scrolls sideways then (only where the screen is too narrow for the box)
    if (CListCtrl* l = list(); l && l->GetColumnCount() == 2) {
        const int width = l->viewport()->width();
        fitColumnsWhole(*l, {std::max(1, width * 2 / 3), std::max(1, width / 3)}, LongCells::Whole);
    }
}

void CContrOtchetDlg::fillSummary()
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    CUserRec student;
    admin.getStudentData(student);
    CBiletRec ticket;
    admin.getLastCardInfo(ticket);
    CKontrRec result;
    admin.getLastAssesmentInfo(result);
    fillProtocolList(*list(), finishedRunRows(student, result, ticket.is_control_blt != 0, protocolText));
}

void CContrOtchetDlg::toggleDetails()
{
    CListCtrl* l = list();
    if (!l)
        return;
    if (m_detailsShown) {
        setButtonText(*this, 1220, m_buttonCaption + kMore);
        l->DeleteAllItems();
        fillSummary();
    } else {
        setButtonText(*this, 1220, kLess + m_buttonCaption);
        std::vector<CQuestResultRow> answers;
        VEZAdmin::getInstance().collectLastAnswers(answers);
        std::vector<CProtocolRow> rows;
        appendDetailRows(rows, answers, protocolText);
        fillProtocolList(*l, rows);
    }
    m_detailsShown = !m_detailsShown;
    if (isVisible()) {
        widenToWholeColumns(*l);
        fitColumns();
    }
}

void CContrOtchetDlg::print()
{
    CListCtrlPrint job;
    job.setList(list());
    const int titles[] = {474, 473, 475};
    if (m_runMode >= 0 && m_runMode <= 2)
        job.title = loadLangString(titles[m_runMode]);
    // the spooler's job and the PDF are the protocol's, not "NVD"
    job.setParentWindow(this);
    job.setDocumentName(job.title.isEmpty() ? windowTitle() : job.title);
    job.pageHeader = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss")) +
                     QStringLiteral("\r\n") + loadLangString(433);
    job.pageFormat = loadLangString(152);
    job.print();
    // Return means OK again, not the print button clicked last
    if (CListCtrl* l = list())
        l->setFocus();
}

// ---- a stored run -------------------------------------------------------------------------------

CContrDetalDlg::CContrDetalDlg(CReport& report, QWidget* parent)
    : CDialogBase(kTemplate, parent), m_report(report), m_parentWindow(parent)
{
    setModal(false);
    connectButton(*this, 1220, [this] { toggleDetails(); });
    connectButton(*this, 1015, [this] { editMark(); });
    connectButton(*this, 1141, [] { openVoprForm(); });
    connectButton(*this, 1098, [this] { print(); });
    connectExport(*this);
    if (QWidget* viewer = control(1141)) {
        CDocTemplate* t = getDocTemplate(doctemplate::QuestionViewer);
        viewer->setEnabled(t && t->hasOpener());
    }
}

CContrDetalDlg::~CContrDetalDlg()
{
    VEZAdmin::getInstance().unregisterParentDialog(this);
}

CListCtrl* CContrDetalDlg::list() const
{
    return control<CListCtrl>(1001);
}

bool CContrDetalDlg::OnInitDialog()
{
    VEZAdmin::getInstance().registerParentDialog(this);
    if (CListCtrl* l = list()) {
        const int width = listClientWidth(*this, *l);
        l->InsertColumn(0, QString(), LVCFMT_LEFT, width / 2 - 20);
        l->InsertColumn(1, QString(), LVCFMT_LEFT, width / 2);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->setShowGrid(true);
    }
    m_detailsShown = false;
    m_buttonCaption = buttonText(*this, 1220);
    setButtonText(*this, 1220, m_buttonCaption + kMore);
    fill();
    if (CListCtrl* l = list())
        widenToWholeColumns(*l);
    return true;
}

void CContrDetalDlg::fill()
{
    CListCtrl* l = list();
    if (!l)
        return;
    l->DeleteAllItems();
    CUserRec student;
    m_report.getPerson(student);
    CKontrRec result;
    m_report.getControl(result);
    // the ticket's stored flag, whatever language its name was written in
    m_controlTicket = isControlTicketStored(result.bilet_id);
    std::vector<CProtocolRow> rows = storedRunRows(student, result, m_controlTicket, protocolText);
    if (m_detailsShown) {
        std::vector<CQuestResultRow> answers;
        m_report.getAnswers(answers);
        appendDetailRows(rows, answers, protocolText);
    }
    fillProtocolList(*l, rows);
    if (QWidget* mark = control(1015))
        mark->setEnabled(result.regim == kRunKindAttestation && !m_controlTicket);
}

void CContrDetalDlg::toggleDetails()
{
    m_detailsShown = !m_detailsShown;
    setButtonText(*this, 1220, m_detailsShown ? kLess + m_buttonCaption : m_buttonCaption + kMore);
    fill();
}

void CContrDetalDlg::editMark()
{
    COcenkaRemarkDlg dialog(m_report, this);
    if (dialog.DoModal() == IDOK)
        fill();
}

void CContrDetalDlg::print()
{
    CListCtrlPrint job;
    job.setList(list());
    job.title = loadLangString(434) + QStringLiteral("\n\n\r") + loadLangString(433);
    job.pageFormat = loadLangString(152);
    // the spooler's job and the PDF are the student's protocol, not "NVD"
    CUserRec person;
    m_report.getPerson(person);
    const QString surname = toQString(person.Surname).trimmed();
    job.setParentWindow(this);
    job.setDocumentName(loadLangString(434) + (surname.isEmpty() ? QString() : QStringLiteral(" ") + surname));
    job.print();
    if (CListCtrl* l = list())
        l->setFocus();
}

void CContrDetalDlg::OnCancel()
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    admin.showParentDialogs();
    hide();
    admin.unregisterParentDialog(this);
    if (m_parentWindow)
        m_parentWindow->setFocus();
    done(IDCANCEL);
}

void CContrDetalDlg::closeEvent(QCloseEvent* event)
{
    if (m_parentWindow)
        m_parentWindow->setFocus();
    CDialogBase::closeEvent(event);
}

// ---- mark and remark ----------------------------------------------------------------------------

COcenkaRemarkDlg::COcenkaRemarkDlg(CReport& report, QWidget* parent) : CDialogBase(kTemplate, parent), m_report(report)
{
}

bool COcenkaRemarkDlg::OnInitDialog()
{
    CKontrRec result;
    m_report.getControl(result);
    m_storedMark = result.detail.ocenka;
    // a run without a mark shows nothing, as the protocol and the lists show it
    if (auto* mark = control<QLineEdit>(1003))
        mark->setText(m_storedMark > 0 ? QString::number(m_storedMark) : QString());
    guardEntry(1004, kLongTextColumn);
    if (auto* remark = control<QLineEdit>(1004))
        remark->setText(toQString(result.detail.prepod_remark));
    return true;
}

void COcenkaRemarkDlg::OnOK()
{
    auto* mark = control<QLineEdit>(1003);
    auto* remark = control<QLineEdit>(1004);
    // An empty field leaves the run without a mark; anything else must be a mark from 1 to 5,
    // never wrapped or read as 0 (a "0" would erase a stored mark without a word).
    const QString typed = mark ? mark->text().trimmed() : QString();
    bool ok = typed.isEmpty();
    const int value = ok ? 0 : typed.toInt(&ok, 10);
    const auto backToMark = [mark] {
        if (mark) {
            mark->setFocus();
            mark->selectAll();
        }
    };
    if (!ok || (!typed.isEmpty() && (value < 1 || value > 5))) {
        messageBox(kTextMarkRange, MB_ICONWARNING);
        backToMark();
        return;
    }
    // a stored mark goes only when the user says so
    if (value == 0 && m_storedMark > 0 &&
        messageBox(formatLangText(loadLangString(kTextRemoveMark), m_storedMark), MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
        backToMark();
        return;
    }
    if (m_report.setMark(value, remark ? fromQString(remark->text()) : std::string()) != 0) {
        messageBox(kTextNothingStored, MB_ICONERROR);  // what was typed stays for another try
        return;
    }
    done(IDOK);
}
