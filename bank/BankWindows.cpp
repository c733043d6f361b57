#include "bank/BankWindows.h"

#include "bank/AddBltFrame.h"
#include "bank/AddTreeItemDlg.h"
#include "bank/BiletsList.h"
#include "bank/ItemPropertyPages.h"
#include "bank/QuestFrame.h"
#include "bank/RazdelList.h"
#include "bank/SpecialityDlg.h"
#include "bank/VoprFrame.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"
#include "shell/PaneRegistry.h"

namespace {

// The ticket editor's frame of the ticket mode, when there is one.
CAddBltFrame* ticketEditorFrame()
{
    const CPaneRegistry& panes = paneRegistry();
    for (QWidget* w = CPaneRegistry::getPaneForMode(panes.formPanes, CPaneRegistry::kTickets); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CAddBltFrame*>(w))
            return frame;
    return nullptr;
}

}  // namespace

void registerBankWindows()
{
    installTreeItemDialog();
    installItemPropertiesSheet();
    addFrameSetup([](CMainFrame& frame) {
        if (CDocTemplate* editor = getDocTemplate(doctemplate::QuestionEditor))
            editor->setOpener([] { return static_cast<QWidget*>(CQuestFrame::open()); });
        if (CDocTemplate* viewer = getDocTemplate(doctemplate::QuestionViewer))
            viewer->setOpener([] { return static_cast<QWidget*>(CVoprFrame::open()); });
        if (CDocTemplate* tickets = getDocTemplate(doctemplate::TicketEditor))
            tickets->setOpener([] { return static_cast<QWidget*>(CAddBltFrame::open()); });
        frame.openers().ticketSave = [] {
            if (CAddBltFrame* editor = ticketEditorFrame())
                editor->runCommand(CAddBltFrame::kSave);
        };
        frame.openers().ticketClose = [] {
            if (CAddBltFrame* editor = ticketEditorFrame())
                editor->runCommand(CAddBltFrame::kClose);
        };
        frame.openers().ticketEditorCommand = [] {
            if (CAddBltFrame* editor = ticketEditorFrame())
                editor->runCommand(CAddBltFrame::kSimulatorTickets);
        };
        frame.openers().ticketEditorTickets = [] {
            if (CAddBltFrame* editor = ticketEditorFrame())
                editor->runCommand(CAddBltFrame::kTickets);
        };
        // the modeless tickets and kits window of normal tickets; the frame shows it
        frame.openers().ticketsList = [](QWidget* parent) {
            auto* window = new CBiletsList(0, false, parent);
            if (!window->initDialog()) {  // nothing read: the window said so
                delete window;
                return static_cast<QWidget*>(nullptr);
            }
            return static_cast<QWidget*>(window);
        };
        // the modeless section list of every section
        frame.openers().sectionList = [](QWidget* parent) { return new CRazdelList(1, false, parent); };
        // the specialities: modal, no parent
        frame.openers().specialities = [] {
            CSpecialityDlg dialog;
            if (dialog.initDialog())  // specialities not read: the dialog said so and stays shut
                dialog.DoModal();
        };
    });
}
