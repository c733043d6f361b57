/*
 * Hosts the ticket editor as a document-area sub-window: either the form alone, or the form above
 * a question view in a vertical splitter, with the view showing a question document the frame
 * owns. The form reaches the frame only through the callbacks set in the constructor (close,
 * selection, title, command, title shown), and the frame answers with titles and commands.
 * Construction registers the panes and hides the tool bar and parent dialogs. Destruction clears
 * the panes if they are still this frame's, leaves the ticket mode and shows them again. Closing,
 * by closeFrame or by an outside close event, and choosing another ticket first pass canClose.
 */
#include "bank/AddBltFrame.h"

#include "bank/AddBltFormView.h"
#include "bank/BiletsList.h"
#include "bank/DocQuest.h"
#include "bank/ViewQuest.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "platform/core/Globals.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "shell/DocTemplates.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"
#include "shell/VEZAdmin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSplitter>

namespace {

constexpr int kTextNewTicketUnsaved = 304;
constexpr int kTextTicketChanged = 2530;  // the ticket editor's own question, not the question editor's
constexpr int kTextTickets = 403;
constexpr int kTextSimulatorTickets = 404;
constexpr int kTextSpeciality = 440;
constexpr int kTextAllSpecialities = 423;

}  // namespace

CAddBltFrame::CAddBltFrame(bool withView, QWidget* parent) : QMdiSubWindow(parent)
{
    // The frame is deleted some time after it closes, and the destructor then does the pane and
    // tool bar cleanup.
    setAttribute(Qt::WA_DeleteOnClose);
    // no system menu
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    CPaneRegistry& panes = paneRegistry();
    if (withView) {
        m_doc = std::make_unique<CDocQuest>();
        m_splitter = new QSplitter(Qt::Vertical, this);
        m_form = new CAddBltFormView;
        // The view keeps a raw pointer to m_doc, so it must be gone before the unique_ptr frees
        // the document.
        m_view = new CViewQuest(m_doc.get());
        m_splitter->addWidget(m_form);
        m_splitter->addWidget(m_view);
        // Only the view grows when the frame is resized; the form's first height is set once in
        // showEvent.
        m_splitter->setStretchFactor(0, 0);
        m_splitter->setStretchFactor(1, 1);
        setWidget(m_splitter);
        panes.setPane(panes.viewPanes, m_view);
    } else {
        // Without a view, the form fills both the view pane and the form pane.
        m_form = new CAddBltFormView;
        setWidget(m_form);
        panes.setPane(panes.viewPanes, m_form);
    }
    panes.setPane(panes.formPanes, m_form);
    // closeRequest returns closeFrame's answer, so the form learns whether the window is going
    // away.
    m_form->closeRequest = [this] { return closeFrame(); };
    m_form->selectionChanged = [this] { onSelectionChanged(); };
    m_form->composeTitle = [this] { composeTitle(); };
    m_form->frameCommand = [this](int id) { runCommand(id); };
    m_form->titleChanged = [this] { showTitle(); };

    CMainFrame::markToolBarHider(this);
    if (CMainFrame* frame = CMainFrame::instance())
        frame->showToolBar(false);
    VEZAdmin::getInstance().hideParentDialogs();
}

CAddBltFrame::~CAddBltFrame()
{
    CPaneRegistry& panes = paneRegistry();
    // The panes are cleared only while the ticket mode's form pane is still this form. The two
    // resets are made under the ticket mode, and the mode that was current is restored after them.
    if (CPaneRegistry::getPaneForMode(panes.formPanes, CPaneRegistry::kTickets) == m_form) {
        const int mode = panes.currentMode();
        panes.setCurrentMode(CPaneRegistry::kTickets);
        panes.setPane(panes.viewPanes, nullptr);
        panes.setPane(panes.formPanes, nullptr);
        panes.setCurrentMode(mode);
    }
    appGlobals().ticketEditorOpen = false;
    // the deletion comes later than the close: a window opened meanwhile (the examination of a
    // confirmed fast ticket) keeps the mode it set
    if (panes.currentMode() == CPaneRegistry::kTickets)
        panes.setCurrentMode(CPaneRegistry::kMainWindow);
    if (CMainFrame* frame = CMainFrame::instance()) {
        frame->updateToolBar(this);
        frame->updateCommands();
    }
    VEZAdmin::getInstance().showParentDialogs();
    // the views go before the document they show
    delete widget();
}

void CAddBltFrame::composeTitle()
{
    CInstructor& in = CInstructor::getInstance();
    CBiletRec header;
    // getCardInfo returns 0 when a ticket header was read; otherwise the header stays default and
    // its name is empty.
    const bool haveTicket = in.getCardInfo(header) == 0;
    if (haveTicket && header.simulator) {
        m_form->title = loadLangString(kTextSimulatorTickets) + QLatin1Char(' ') + toQString(header.speciality);
        m_form->simulator = true;
    } else {
        CSpecRec spec;
        // The all-specialities text is used when no speciality is open or its full name is empty.
        const QString specName = in.getSpecialityInfo(spec) == 0 && !spec.spec_fullname.empty()
                                     ? toQString(spec.spec_fullname)
                                     : loadLangString(kTextAllSpecialities);
        // a new ticket has no name yet: no separator in front of the speciality
        const QString name = toQString(header.card_name);
        // With card name N, the title is "N, " followed by the speciality text, a space and
        // specName. A new ticket gets the same title without "N, ".
        m_form->title = (name.isEmpty() ? QString() : name + QStringLiteral(", ")) + loadLangString(kTextSpeciality) +
                        QLatin1Char(' ') + specName;
        m_form->simulator = false;
    }
    showTitle();
}

void CAddBltFrame::showTitle()
{
    setWindowTitle(m_form->title);
    if (m_doc)
        m_doc->title = fromQString(m_form->title);
    if (CMainFrame* frame = CMainFrame::instance())
        frame->updateFrameTitle();
}

void CAddBltFrame::activateFrame()
{
    m_form->refresh();
    setWindowTitle(m_form->title);
}

int CAddBltFrame::canClose()
{
    CInstructor& in = CInstructor::getInstance();
    // Created and modified tickets ask Yes/No/Cancel. Yes saves and closes only on success (1). No
    // closes (2) and deletes only a ticket that was created. Cancel stays (0).
    switch (in.getCardEditState()) {
    case kCardCreated:
    case kCardModified: {
        const bool created = in.getCardEditState() == kCardCreated;
        const int answer = langMessageBox(created ? kTextNewTicketUnsaved : kTextTicketChanged,
                                          MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) {
            const WaitCursor wait;
            return m_form->saveBilet() ? 1 : 0;
        }
        if (answer == IDNO) {
            if (created)
                in.deleteCard();
            return 2;
        }
        return 0;
    }
    case kCardStored:
        return 1;
    // Any other edit state deletes the card and lets the frame close.
    default:
        in.deleteCard();
        return 1;
    }
}

bool CAddBltFrame::closeFrame()
{
    if (canClose() == 0)
        return false;
    // m_closing is set before close(), so closeEvent does not run canClose and ask a second time.
    m_closing = true;
    close();
    return true;
}

bool CAddBltFrame::runCommand(int id)
{
    switch (id) {
    case kSave: {
        const WaitCursor wait;
        // The save's result is not used; the command counts as handled either way.
        m_form->saveBilet();
        return true;
    }
    case kClose:
        closeFrame();
        return true;
    case kSimulatorTickets:
    case kTickets:
        chooseTicket(id == kSimulatorTickets);
        return true;
    default:
        return false;
    }
}

bool CAddBltFrame::commandState(int id, bool& enabled)
{
    if (id != kShowQuestions)
        return false;
    // m_view exists only in the frame built with a view, so the command is enabled only there.
    enabled = m_form && m_view;
    return true;
}

bool CAddBltFrame::onCommand(int id)
{
    bool enabled = false;
    if (!commandState(id, enabled) || !enabled)
        return false;
    m_form->showSectionQuestions();
    return true;
}

bool CAddBltFrame::chooseTicket(bool simulatorTickets)
{
    // the open ticket is dealt with first, as when the window closes
    const int rule = canClose();
    // Normal tickets go on after a save or a No (1 or 2). Simulator tickets go on only after 1, so
    // a No that discarded the edits stops the switch.
    if (rule == 0 || (simulatorTickets && rule != 1))
        return false;
    CInstructor& in = CInstructor::getInstance();
    if (!simulatorTickets) {
        if (rule == 2)
            m_form->refresh();
        // A card that is not empty is marked stored, so the next canClose lets it go without
        // asking again.
        if (in.getCardEditState() != kCardEmpty)
            in.setCardEditState(kCardStored);
    }
    CSpecRec spec;
    // -1 is used when no speciality is open.
    const int specId = in.getSpecialityInfo(spec) == 0 ? spec.kod : -1;
    CBiletsList tickets(simulatorTickets ? 1 : 0, true, this);
    // the window starts with no speciality open: the editor's one is chosen again
    in.openSpeciality(specId);
    // If the list fails to start or is not confirmed with OK, the title is left as it was.
    if (!tickets.initDialog() || tickets.DoModal() != IDOK)
        return false;
    CSpecRec chosen;
    const QString name = in.getSpecialityInfo(chosen) == 0 ? toQString(chosen.speciality) : QString();
    // For example, a chosen speciality S gives the tickets text followed by " S". With no
    // speciality, only the text and a space remain.
    m_form->title = loadLangString(simulatorTickets ? kTextSimulatorTickets : kTextTickets) + QLatin1Char(' ') + name;
    m_form->simulator = simulatorTickets;
    if (simulatorTickets)
        m_form->refresh();
    setWindowTitle(m_form->title);
    return true;
}

void CAddBltFrame::closeEvent(QCloseEvent* event)
{
    // a close from outside (the document area, the program's end) follows the closing rule too
    if (!m_closing && canClose() == 0) {
        // Ignoring the event keeps the window open after a Cancel or a failed save.
        event->ignore();
        return;
    }
    m_closing = true;
    QMdiSubWindow::closeEvent(event);
}

void CAddBltFrame::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    // The split is made once, on the first show with a splitter. For a height of 800, the sizes
    // become 480 for the form and 320 for the view. A splitter no taller than kFormHeight keeps
    // Qt's layout.
    if (m_splitter && !m_sized) {
        m_sized = true;
        const int total = m_splitter->height();
        if (total > kFormHeight)
            m_splitter->setSizes({kFormHeight, total - kFormHeight});
    }
}

int CAddBltFrame::menuResource() const
{
    const CDocTemplate* kind = getDocTemplate(doctemplate::TicketEditor);
    // 0 is returned when the ticket editor's document template is not registered.
    return kind ? kind->resourceId() : 0;
}

CAddBltFrame* CAddBltFrame::open()
{
    CMainFrame* main = CMainFrame::instance();
    // Without a main frame or its document area there is nowhere to add the frame, so null is
    // returned.
    if (!main || !main->client())
        return nullptr;
    auto* frame = new CAddBltFrame(true);
    main->client()->addSubWindow(frame);
    frame->activateFrame();
    frame->showMaximized();
    main->updateCommands();
    return frame;
}
