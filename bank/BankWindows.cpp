#include "bank/BankWindows.h"

#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

void registerBankWindows()
{
    addFrameSetup([](CMainFrame& frame) {
        (void)frame;
    });
}
