#include "exam/ExamWindows.h"

#include "exam/ControlFrame.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

#include <QPointer>

void registerExamWindows()
{
    addFrameSetup([](CMainFrame& frame) {
        QPointer<CMainFrame> guard(&frame);
        if (CDocTemplate* t = getDocTemplate(doctemplate::Examination))
            t->setOpener([guard]() -> QWidget* { return guard ? CControlFrame::open(*guard) : nullptr; });
    });
}
