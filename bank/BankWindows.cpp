#include "bank/BankWindows.h"

#include "bank/AddBltFrame.h"
#include "bank/RazdelList.h"
#include "bank/SpecialityDlg.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

void registerBankWindows()
{
    addFrameSetup([](CMainFrame& frame) {
        if (CDocTemplate* editor = getDocTemplate(doctemplate::TicketEditor))
            editor->setOpener([] { return static_cast<QWidget*>(CAddBltFrame::open()); });
        // the modeless section list of every section
        frame.openers().sectionList = [](QWidget* parent) { return new CRazdelList(1, false, parent); };
        // the specialities: modal, no parent
        frame.openers().specialities = [] {
            CSpecialityDlg dialog;
            dialog.DoModal();
        };
    });
}
