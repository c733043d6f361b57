/*
 * Shows the stored answers of one finished run in a list, with each row red when the shown answer
 * differs from the right one. Picking a row loads that row's question into the question view
 * below. The frame builds the form, installs it and only then fills it. While the frame exists the
 * main window's menu and tool bar are hidden, and its destructor restores the menu's earlier
 * visibility and shows the parent dialogs again. Column widths follow the list's width until the
 * user drags a column.
 */
#include "bank/VoprFrame.h"

#include "bank/DocQuest.h"
#include "bank/QuestClientItem.h"
#include "bank/ViewQuest.h"
#include "data/Instructor.h"
#include "data/Report.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kForm = 217;
constexpr int kList = 1001;
constexpr int kHeader = 1003;
constexpr int kShow = 1211;
constexpr int kClose = 1210;
constexpr int kFormHeight = 350;

// Paints the row's colour under the default drawing.
class RowColourDelegate : public QStyledItemDelegate {
public:
    // Parented to the list, so the list owns and deletes it.
    explicit RowColourDelegate(CVoprCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The colour is filled first, so the default drawing of text and selection lands on top of
        // it.
        painter->fillRect(option.rect, m_list->rowBackground(index.row()));
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    CVoprCtrl* m_list;
};

}  // namespace

CVoprCtrl::CVoprCtrl(QWidget* parent) : CListCtrl(parent)
{
    setItemDelegate(new RowColourDelegate(this));
    setShowGrid(true);
}

QColor CVoprCtrl::rowColour(const QString& shownAnswer, const QString& rightAnswer)
{
    // The comparison is exact and case-sensitive: "B" against "b" gives red.
    return shownAnswer == rightAnswer ? QColor(255, 255, 255) : QColor(250, 0, 0);
}

QColor CVoprCtrl::rowBackground(int row) const
{
    // Column 2 holds the shown answer and column 3 the right one. A row marked right shows the
    // right answer in both columns, so it always stays white.
    return rowColour(GetItemText(row, 2), GetItemText(row, 3));
}

// ---- the form ------------------------------------------------------------------------------------

CVoprForm::CVoprForm(CViewQuest* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    // Registered before the layout is loaded, so the layout can create these controls.
    CListCtrl::registerClass();
    registerControlClass(QStringLiteral("CVoprCtrl"), [](QWidget* p) -> QWidget* { return new CVoprCtrl(p); });
    if (const auto ui = resourceSearch().data(ResourceKind::Dialog, kForm))
        loadLayoutInto(*this, *ui);
    // Controls are found by "c" plus their id, e.g. "c1001". A control missing from the layout
    // leaves a null pointer, which later code checks.
    m_list = findChild<CVoprCtrl*>(QStringLiteral("c%1").arg(kList));
    m_headerLabel = findChild<QLabel*>(QStringLiteral("c%1").arg(kHeader));
    if (auto* b = findChild<QAbstractButton*>(QStringLiteral("c%1").arg(kShow)))
        connect(b, &QAbstractButton::clicked, this, [this] { showSelectedQuestion(); });
    if (auto* b = findChild<QAbstractButton*>(QStringLiteral("c%1").arg(kClose)))
        connect(b, &QAbstractButton::clicked, this, [this] { closeViewer(); });
    if (m_list) {
        connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { showSelectedQuestion(); });
        // the list gets its width from the layouts after the form is shown: its columns follow
        // until the user sizes one himself
        m_list->viewport()->installEventFilter(this);
        // m_sizing marks widths set by sizeColumns; any other resize counts as the user's and ends
        // the automatic sizing.
        connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
            if (!m_sizing)
                m_userSized = true;
        });
    }
}

bool CVoprForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the list's viewport count, and only until the user has sized a column.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize && !m_userSized)
        sizeColumns();
    return QWidget::eventFilter(watched, event);
}

void CVoprForm::OnInitialUpdate()
{
    // Pairs with showParentDialogs in the frame's destructor.
    VEZAdmin::getInstance().hideParentDialogs();
    if (m_view && m_view->document())
        m_view->document()->title.clear();
    if (!m_list)
        return;
    m_list->setSingleSelection(true);
    // Four headings, filled below as section, question number, shown answer and right answer.
    for (int id : {401, 523, 524, 525})
        m_list->InsertColumn(m_list->GetColumnCount(), loadLangString(id), LVCFMT_LEFT);
    sizeColumns();

    CUserRec person;
    std::vector<CQuestResultRow> answers;
    // Without a report the list stays empty and the header is built from an empty CUserRec.
    if (CReport* report = CInstructor::getInstance().getReport()) {
        report->getPerson(person);
        // the run's answers with their sections' names, in one statement, not one per line
        report->readAnswersAgain();
        report->getAnswers(answers);
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const CQuestResultRow& a = answers[i];
        const int row = m_list->InsertItem(int(i), QString());
        m_list->SetItemText(row, 0, toQString(a.sectionName));
        m_list->SetItemText(row, 1, QString::number(a.questNum));
        // A right answer is shown as the right text itself, so the row compares equal and stays
        // white.
        m_list->SetItemText(row, 2, toQString(a.answer.isRight ? a.answer.rightAnswer : a.answer.givenAnswer));
        m_list->SetItemText(row, 3, toQString(a.answer.rightAnswer));
        // The section id rides as item data; showSelectedQuestion reads it back together with
        // column 1.
        m_list->SetItemData(row, a.sectionId);
    }
    m_header = toQString(person.Surname + " " + person.Name + " " + person.Patronymic) + loadLangString(442) +
               toQString(person.speciality);
    if (m_headerLabel)
        m_headerLabel->setText(m_header);
}

void CVoprForm::sizeColumns()
{
    if (!m_list || m_list->GetColumnCount() < 4)
        return;
    const int w = m_list->viewport()->width();
    // For a 800-pixel viewport this gives 300, 120, 120 and 240, which sums to 780 and leaves 20
    // pixels spare.
    const int widths[] = {w * 3 / 8, w / 8 + 20, w / 8 + 20, w * 3 / 8 - 60};
    QHeaderView* header = m_list->horizontalHeader();
    m_sizing = true;
    // never narrower than the column's heading
    for (int c = 0; c < 4; ++c)
        m_list->SetColumnWidth(c, std::max(widths[c], header->sectionSizeHint(c)));
    m_sizing = false;
}

void CVoprForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sizes the columns; later widths come from the viewport's resize events.
    if (!m_sized) {
        m_sized = true;
        sizeColumns();
    }
}

void CVoprForm::showSelectedQuestion()
{
    // The mode is set even when nothing gets loaded.
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionViewer);
    if (!m_list || m_list->GetItemCount() == 0 || !m_view || !m_view->document())
        return;
    const std::vector<int> rows = m_list->selectedRows();
    if (rows.empty())
        return;
    // The list is single-selection, so the first selected row is the only one.
    const int sectionId = int(m_list->GetItemData(rows.front()));
    const int questNum = m_list->GetItemText(rows.front(), 1).toInt();
    CDocQuest* doc = m_view->document();
    doc->lastQuestNum = 0;
    doc->DeleteContents();
    m_view->loadQuestion(sectionId, questNum);
    // The body item (kind 0) of the loaded question becomes current, which drawView needs before
    // it draws anything.
    for (const auto& item : doc->items())
        if (item->kind == 0 && item->questNum == questNum) {
            doc->currentItem = item.get();
            break;
        }
    doc->displayMode = 0;
    doc->updateAllViewsNow();
}

void CVoprForm::closeViewer()
{
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionViewer);
    // the frame's end shows the parent dialogs again
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CVoprFrame*>(w)) {
            frame->close();
            return;
        }
}

// ---- the frame -----------------------------------------------------------------------------------

CVoprFrame::CVoprFrame(QWidget* parent)
    : CQuestPaneFrame(CPaneRegistry::kQuestionViewer, Qt::Vertical, kFormHeight, parent)
{
    // Created without a parent; installForm places it in the frame.
    m_form = new CVoprForm(view());
    installForm(m_form);
    CMainFrame::markToolBarHider(this);
    if (CMainFrame* frame = CMainFrame::instance()) {
        // Remembered so the destructor restores the menu to the state it had before.
        m_menuWasShown = frame->menuBar()->isVisible();
        frame->menuBar()->setVisible(false);
        frame->showToolBar(false);
    }
    // Filled only after the form is installed and the main window's bars are hidden.
    m_form->OnInitialUpdate();
    m_form->setFocus();
}

CVoprFrame::~CVoprFrame()
{
    // The panes are released before the main window's bars are restored.
    releasePanes();
    if (CMainFrame* frame = CMainFrame::instance()) {
        frame->menuBar()->setVisible(m_menuWasShown);
        frame->updateToolBar(this);
    }
    VEZAdmin::getInstance().showParentDialogs();
}

CVoprFrame* CVoprFrame::open()
{
    return openInMainWindow<CVoprFrame>();
}
