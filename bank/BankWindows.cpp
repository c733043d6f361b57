#include "bank/BankWindows.h"

#include "bank/AddTreeItemDlg.h"
#include "bank/RazdelList.h"
#include "bank/SpecialityDlg.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

void registerBankWindows()
{
    installTreeItemDialog();
    addFrameSetup([](CMainFrame& frame) {
        // the modeless section list of every section
        frame.openers().sectionList = [](QWidget* parent) { return new CRazdelList(1, false, parent); };
        // the specialities: modal, no parent
        frame.openers().specialities = [] {
            CSpecialityDlg dialog;
            dialog.DoModal();
        };
    });
}
