/*
 * Hosts an examination run in a sub-window of the main frame's client area. A splitter holds the
 * control form on the left and the question view on the right, and both work on one question
 * document that the window owns. open builds and maximises the window, then starts the run; a
 * refused run closes the window again through closeByRun. Ordinary closing and leaving the
 * maximised state are refused, so only the run or the program's own closing ends the window. While
 * the window lives, the toolbar is hidden, the zoom and finish commands go to the form, and Enter
 * inside the form or view checks the answer.
 */
#include "exam/ControlFrame.h"

#include "bank/DocQuest.h"
#include "exam/ControlFormView.h"
#include "exam/ExamView.h"
#include "shell/DocTemplates.h"
#include "shell/ExamState.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

CControlFrame::CControlFrame(CMainFrame& frame)
    : QMdiSubWindow(nullptr, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_frame(&frame),
      m_doc(std::make_unique<CDocQuest>())
{
    // The flag is set here and cleared in the destructor, so it holds while the window exists.
    setExamFrameExists(true);
    setAttribute(Qt::WA_DeleteOnClose);
    // no system menu: nothing offers close, minimise or restore
    setSystemMenu(nullptr);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    // The close callback goes through closeByRun, so the run can close the window past
    // closeEvent's refusal.
    m_form = new CControlFormView(m_doc.get(), [this] { closeByRun(); }, m_splitter);
    m_view = examview::makeQuestionView(m_doc.get(), m_splitter);
    m_form->setQuestionView(m_view);
    m_splitter->addWidget(m_form);
    m_splitter->addWidget(m_view);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The form starts at its minimum width and the view takes the rest; only the view grows with
    // the window, by the stretch factors above.
    m_splitter->setSizes({m_form->minimumWidth(), 10000});
    setWidget(m_splitter);

    CPaneRegistry& panes = paneRegistry();
    panes.setPane(panes.viewPanes, m_view);
    panes.setPane(panes.formPanes, m_form);
    CMainFrame::markToolBarHider(this);
    frame.showToolBar(false);
    // The filter is application-wide, so Enter is seen whichever child has the focus; the
    // destructor removes it first.
    qApp->installEventFilter(this);
    frame.updateCommands();
}

CControlFrame::~CControlFrame()
{
    qApp->removeEventFilter(this);
    // the form goes before the document its items belong to
    delete m_splitter;
    m_splitter = nullptr;
    m_form = nullptr;
    m_view = nullptr;
    setExamFrameExists(false);
    if (m_frame) {
        m_frame->updateToolBar(this);
        m_frame->updateCommands();
        // a student lost while the run was ending (its protocol open, say) is told now
        QPointer<CMainFrame> frame = m_frame;
        // This runs after this window is gone; the QPointer covers the frame being destroyed in
        // the meantime.
        QTimer::singleShot(0, frame, [frame] {
            if (frame)
                frame->endLostStudentSession(false);
        });
    }
}

CControlFrame* CControlFrame::open(CMainFrame& frame)
{
    auto* window = new CControlFrame(frame);
    frame.client()->addSubWindow(window);
    window->showMaximized();
    frame.updateCommands();
    QPointer<CControlFrame> guard(window);
    // The run may close the window while it starts, so the guard checks that the window still
    // exists before it is used.
    const bool running = window->m_form->OnInitialUpdate();
    if (!guard)
        return nullptr;
    window->setWindowTitle(window->m_form->windowTitle());
    if (!running) {
        window->closeByRun();
        return nullptr;
    }
    return window;
}

int CControlFrame::menuResource() const
{
    const CDocTemplate* kind = getDocTemplate(doctemplate::Examination);
    return kind ? kind->resourceId() : 0;
}

bool CControlFrame::commandState(int id, bool& enabled)
{
    // Once the run is finished, every command handled here is disabled.
    const bool live = m_form && !m_form->finished();
    switch (id) {
    case kZoomIn:
    case kZoomOut: enabled = live; return true;
    // only where the run offers its finish button (attestations do not), and never from inside
    // a handler whose box is open
    case kFinishRun: enabled = live && m_form->finishOffered() && !m_form->handling(); return true;
    default: return false;
    }
}

bool CControlFrame::onCommand(int id)
{
    bool enabled = false;
    // Commands that are unknown here or disabled return false and are left to other handlers.
    if (!commandState(id, enabled) || !enabled)
        return false;
    switch (id) {
    case kZoomIn: m_form->OnZoomDecrease(); return true;
    case kZoomOut: m_form->OnZoomIncrease(); return true;
    case kFinishRun: return m_form->OnFinishCommand();
    default: return false;
    }
}

void CControlFrame::closeByRun()
{
    // This is set before close so that closeEvent accepts the close and changeEvent stops
    // re-maximising.
    m_closeAllowed = true;
    close();
}

void CControlFrame::closeEvent(QCloseEvent* event)
{
    if (m_closeAllowed || (m_frame && m_frame->closingProgram())) {
        // the base also takes the window out of the area's list at once
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // Any other close request is ignored and the window stays open.
    event->ignore();
}

void CControlFrame::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // The window is maximised again on the next turn of the event loop, after the state change has
    // completed; the guard covers deletion in between.
    if (event->type() == QEvent::WindowStateChange && !isMaximized() && !m_closeAllowed) {
        QPointer<CControlFrame> guard(this);
        QTimer::singleShot(0, this, [guard] {
            if (guard && !guard->isMaximized())
                guard->showMaximized();
        });
    }
}

bool CControlFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_form)
        return QMdiSubWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QMdiSubWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // While a modal box is open, Enter belongs to that box.
    if (!widget || QApplication::activeModalWidget())
        return QMdiSubWindow::eventFilter(watched, event);
    const bool inForm = widget == m_form || m_form->isAncestorOf(widget);
    const bool inView = m_view && (widget == m_view || m_view->isAncestorOf(widget));
    if (!inForm && !inView)
        return QMdiSubWindow::eventFilter(watched, event);
    // Enter stores an answer once, whatever control has the focus
    m_form->checkAnswer();
    // Returning true consumes the key, so no other control acts on the same Enter.
    return true;
}
