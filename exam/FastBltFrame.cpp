/*
 * Runs the fast-ticket frame, an editor frame cut down to the count selector. A static pointer
 * holds the frame so the main window's commands can reach it, and the frame's open and confirmable
 * state is mirrored into the main window. Confirm saves the ticket, draws and checks its questions
 * once, and hands that draw to the choice list that opens the run. Cancel deletes the frame's own
 * ticket. Both end through closeFast.
 */
#include "exam/FastBltFrame.h"

#include "bank/AddBltFormView.h"
#include "bank/BiletListDlg.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "exam/RegDlg.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <utility>

namespace {

// A QPointer, so it reads null once its frame is destroyed; each new frame overwrites it.
QPointer<CFastBltFrame>& currentFrame()
{
    static QPointer<CFastBltFrame> frame;
    return frame;
}

// The main window's confirm and cancel commands follow the frame.
void reportState(bool open, bool confirmable)
{
    if (CMainFrame* main = CMainFrame::instance())
        main->setFastTicketState(open, confirmable);
}

}  // namespace

CFastBltFrame::CFastBltFrame(QWidget* parent) : CAddBltFrame(false, parent)
{
    CAddBltFormView* f = form();
    f->cutDown({CAddBltFormView::kList, CAddBltFormView::kNormal, CAddBltFormView::kMixed, CAddBltFormView::kAll,
                CAddBltFormView::kControl, CAddBltFormView::kListBox, CAddBltFormView::kShow,
                CAddBltFormView::kQuestionsLabel, CAddBltFormView::kQuestions, CAddBltFormView::kShownSection});
    for (int id : {CAddBltFormView::kCountBox, CAddBltFormView::kCountSpin, CAddBltFormView::kLargest,
                   CAddBltFormView::kSelectorLabel, CAddBltFormView::kConfirm, CAddBltFormView::kCancel,
                   // the name, time and total boxes stay, so their labels do
                   CAddBltFormView::kNameLabel, CAddBltFormView::kTimeLabel, CAddBltFormView::kTotalLabel})
        if (QWidget* w = f->control(id))
            w->setVisible(true);
    if (QWidget* name = f->control(CAddBltFormView::kName))
        name->setEnabled(false);
    if (QWidget* note = f->control(CAddBltFormView::kLargestNote))
        note->setVisible(false);
    setFixedSize(690, 430);
    // the ticket the choice list created for this frame: the facade's open ticket may change later
    CBiletRec own;
    // Read in the constructor, before the facade's open ticket can change; stays 0 when the facade
    // reports no open ticket.
    if (CInstructor::getInstance().getCardInfo(own) == 0)
        m_ticketId = own.id;
    currentFrame() = this;
    reportState(true, false);
}

CFastBltFrame::~CFastBltFrame()
{
    // Only the current frame, or no frame at all, clears the main window's state; a frame already
    // replaced leaves the newer frame's state in place.
    if (currentFrame() == this || !currentFrame())
        reportState(false, false);
}

CFastBltFrame* CFastBltFrame::current()
{
    return currentFrame();
}

void CFastBltFrame::setTitle(const std::string& name)
{
    ticketName = name;
    setWindowTitle(toQString(name));
    if (auto* box = qobject_cast<QLineEdit*>(form()->control(CAddBltFormView::kName)))
        box->setText(toQString(name));
}

void CFastBltFrame::onSelectionChanged()
{
    // Confirming is offered once the form counts at least one question; the note on the largest
    // count follows the same flag.
    m_confirmable = form()->questionTotal() != 0;
    if (QWidget* note = form()->control(CAddBltFormView::kLargestNote))
        note->setVisible(m_confirmable);
    reportState(true, m_confirmable);
}

bool CFastBltFrame::runCommand(int id)
{
    switch (id) {
    case kConfirm:
        confirm();
        return true;
    case kCancel:
        cancel();
        return true;
    default:
        return false;
    }
}

void CFastBltFrame::confirm()
{
    // With minimumQuestions at 1, an empty selection stops here with a message, and nothing is
    // saved.
    if (form()->questionTotal() < minimumQuestions) {
        messageBox(kTextNothingChosen, MB_OK);
        return;
    }
    const WaitCursor wait;
    CInnConfirmDlg dialog(this);
    dialog.message = loadLangString(kTextConfirm);
    dialog.okCaption = loadLangString(kTextConfirmOk);
    dialog.cancelCaption = loadLangString(kTextConfirmCancel);
    if (dialog.DoModal() != IDOK)
        return;
    if (!form()->saveBilet())
        return;
    CBiletRec header;
    if (CInstructor::getInstance().getCardInfo(header) != 0)
        return;
    // a ticket the examination would refuse is caught here, before the run's row is written; the
    // run takes this checked draw and does not check the ticket again
    auto trial = std::make_unique<CCard>();
    // A draw is kept only when the id takes and the question list builds. A validation problem
    // shows its own text and stops before the run opens. If buildQuestionList fails, trial becomes
    // null and the run draws its own questions.
    if (trial->setId(header.id) == 0 && trial->buildQuestionList() == 0) {
        if (const int problem = trial->validate()) {
            messageBox(problem, MB_OK | MB_ICONERROR);
            return;
        }
        trial->keepQuestionList();
    } else {
        trial.reset();  // the run draws and checks for itself
    }
    QPointer<CBiletListDlg> list = listDialog;
    // -1 stands for a choice list already gone; only a 0 result wires the hide-again step.
    const int rc = list ? list->openBiletById(header.id, std::move(trial)) : -1;
    if (rc == 0) {
        // the frame's end shows the parent dialogs and the toolbar again; the run keeps them hidden
        auto hideAgain = [list] {
            if (list)
                list->hide();
            if (CMainFrame* main = CMainFrame::instance())
                main->showToolBar(false);
        };
        // Runs when this frame is destroyed. It is bound to the main window, or else to the list,
        // as context, so it is dropped if that context dies first.
        if (CMainFrame* main = CMainFrame::instance())
            connect(this, &QObject::destroyed, main, hideAgain);
        else if (list)
            connect(this, &QObject::destroyed, list.data(), hideAgain);
    }
    // Reached both after a successful open and after a failed one: the frame closes either way.
    closeFast();
}

void CFastBltFrame::cancel()
{
    CInstructor& in = CInstructor::getInstance();
    CBiletRec open;
    // While the facade's open ticket is still this frame's, it is deleted through the facade;
    // otherwise it is deleted by id.
    if (in.getCardInfo(open) == 0 && open.id == m_ticketId)
        in.deleteCard();
    else if (m_ticketId > 0)
        deleteBilet(m_ticketId);  // another window's ticket is open in the facade: it stays
    closeFast();
}

void CFastBltFrame::closeFast()
{
    m_closing = true;
    close();
}

CFastBltFrame* CFastBltFrame::open()
{
    CMainFrame* main = CMainFrame::instance();
    if (!main || !main->client())
        return nullptr;
    auto* frame = new CFastBltFrame;
    // The first top-level choice list found becomes the frame's list; without one, confirm cannot
    // open the run.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<CBiletListDlg*>(w)) {
            frame->listDialog = list;
            break;
        }
    main->client()->addSubWindow(frame);
    frame->activateFrame();
    CBiletRec header;
    if (CInstructor::getInstance().getCardInfo(header) == 0)
        frame->setTitle(header.card_name);
    frame->showNormal();
    main->updateCommands();
    return frame;
}
