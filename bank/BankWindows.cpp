#include "bank/BankWindows.h"

#include "bank/RazdelList.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

void registerBankWindows()
{
    addFrameSetup([](CMainFrame& frame) {
        // the modeless section list of every section
        frame.openers().sectionList = [](QWidget* parent) { return new CRazdelList(1, false, parent); };
    });
}
