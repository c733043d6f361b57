/*
 * Builds the shared question frame. The constructor creates the frame's own question document and
 * a splitter holding the view of it. installForm later puts the form before the view and registers
 * both panes. The destructor unregisters the panes and deletes the splitter while the document, a
 * member, is still alive. New frames reach the main window through documentArea and
 * addToDocumentArea.
 */
#include "bank/QuestPaneFrame.h"

#include "bank/DocQuest.h"
#include "bank/ViewQuest.h"
#include "data/Instructor.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"

#include <QSplitter>

CQuestPaneFrame::CQuestPaneFrame(int mode, Qt::Orientation orientation, int formSize, QWidget* parent)
    : QMdiSubWindow(parent), m_mode(mode), m_formSize(formSize), m_doc(std::make_unique<CDocQuest>())
{
    // Closing the frame deletes it, so closing runs the destructor and with it releasePanes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_splitter = new QSplitter(orientation, this);
    // The view holds only a raw pointer to m_doc, so it must be gone before m_doc is; the
    // destructor's explicit delete of the splitter takes care of that.
    m_view = new CViewQuest(m_doc.get());
    m_splitter->addWidget(m_view);
    setWidget(m_splitter);
    // while the instructor works, the active window's mode is current
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
        if (CInstructor::getInstance().loggedIn)
            paneRegistry().setCurrentMode(m_mode);
    });
}

CQuestPaneFrame::~CQuestPaneFrame()
{
    releasePanes();
    // the views go before the document they show
    delete m_splitter;
    m_splitter = nullptr;
}

void CQuestPaneFrame::installForm(QWidget* form)
{
    m_form = form;
    m_splitter->insertWidget(0, form);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    CPaneRegistry& panes = paneRegistry();
    panes.setCurrentMode(m_mode);
    panes.setPane(panes.viewPanes, m_view);
    panes.setPane(panes.formPanes, form);
}

void CQuestPaneFrame::releasePanes()
{
    CPaneRegistry& panes = paneRegistry();
    // Only a frame whose view is still the mode's view clears the slots; a newer frame of the same
    // mode that has since taken them keeps them.
    if (CPaneRegistry::getPaneForMode(panes.viewPanes, m_mode) != m_view)
        return;
    // setPane acts on the current mode, so the frame's mode is made current for the two clears and
    // the previous mode is then put back.
    const int current = panes.currentMode();
    panes.setCurrentMode(m_mode);
    panes.setPane(panes.viewPanes, nullptr);
    panes.setPane(panes.formPanes, nullptr);
    panes.setCurrentMode(current);
}

void CQuestPaneFrame::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    // The splitter's length along its orientation: width 1000 with formSize 300 gives sizes 300
    // and 700, while a total of 300 or less leaves the splitter's own split.
    const int total = m_splitter->orientation() == Qt::Horizontal ? m_splitter->width() : m_splitter->height();
    if (total > m_formSize)
        m_splitter->setSizes({m_formSize, total - m_formSize});
}

CMFrameClient* CQuestPaneFrame::documentArea()
{
    CMainFrame* main = CMainFrame::instance();
    return main ? main->client() : nullptr;
}

void CQuestPaneFrame::addToDocumentArea(CMFrameClient* area, CQuestPaneFrame* frame)
{
    area->addSubWindow(frame);
    frame->showMaximized();
    if (CMainFrame* main = CMainFrame::instance())
        main->updateCommands();
}
