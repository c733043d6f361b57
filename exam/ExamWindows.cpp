#include "exam/ExamWindows.h"

#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

void registerExamWindows()
{
    addFrameSetup([](CMainFrame& frame) {
        (void)frame;
    });
}
