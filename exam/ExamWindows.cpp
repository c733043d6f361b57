#include "exam/ExamWindows.h"

#include "bank/BiletListDlg.h"
#include "exam/EndOtchetDlg.h"
#include "exam/RegDlg.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

void registerExamWindows()
{
    addFrameSetup([](CMainFrame& frame) {
        FrameOpeners& o = frame.openers();
        o.signIn = [&frame] {
            CRegDlg dialog(&frame);
            return dialog.DoModal();
        };
        o.sessionReport = [&frame] {
            CEndOtchetDlg dialog(&frame);
            return dialog.DoModal();
        };
        o.studentTicketList = [](QWidget* parent, int runKind) -> QWidget* {
            return CBiletListDlg::create(parent, runKind);
        };
    });
}
