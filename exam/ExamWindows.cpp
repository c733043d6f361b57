#include "exam/ExamWindows.h"

#include "bank/BiletListDlg.h"
#include "bank/QuestFrame.h"
#include "data/ResultCode.h"
#include "exam/ControlFrame.h"
#include "exam/DatabaseDlg.h"
#include "exam/EndOtchetDlg.h"
#include "exam/FastBltFrame.h"
#include "exam/RatingDlg.h"
#include "exam/GroupsDlg.h"
#include "exam/RegDlg.h"
#include "exam/StatReport.h"
#include "exam/WorkProgressDlg.h"
#include "shell/DbReconnect.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

#include <QPointer>

namespace {

constexpr int kTextSavingQuestions = 3690;
constexpr int kTextItemsStored = 3691;

// The question editor's store behind a progress window: the items stored of all, and Cancel.
class CNodeSaveProgressDlg : public CWorkProgressDlg {
public:
    CNodeSaveProgressDlg(std::size_t items, Work store, QWidget* parent)
        : CWorkProgressDlg(kTextSavingQuestions, kTextItemsStored, false, parent)
    {
        setTotal(items);
        setWork(std::move(store));
        // a failed store is the editor's to tell, after the lost-server question
        setTellsFailedRead(false);
    }
};

int saveNodeWithProgress(QWidget* owner, std::size_t items, const NodeSaveWork& work)
{
    int result = RC_OK;
    CNodeSaveProgressDlg dialog(items, [&](const CWorkProgressDlg::Progress& progress) {
        result = work(progress);
        return result;
    }, owner ? owner->window() : nullptr);
    // a node stored within half a second shows no window (the busy cursor shows meanwhile)
    dialog.runShown(500);
    return result;
}

}  // namespace

void registerExamWindows()
{
    setNodeSaveRunner(saveNodeWithProgress);
    addFrameSetup([](CMainFrame& frame) {
        QPointer<CMainFrame> guard(&frame);
        if (CDocTemplate* t = getDocTemplate(doctemplate::Examination))
            t->setOpener([guard]() -> QWidget* { return guard ? CControlFrame::open(*guard) : nullptr; });
        if (CDocTemplate* t = getDocTemplate(doctemplate::FastTicketEditor))
            t->setOpener([]() -> QWidget* { return CFastBltFrame::open(); });
        FrameOpeners& o = frame.openers();
        // 32918 and 32920 go to the fast-ticket frame, when there is one
        o.fastTicketConfirm = [] {
            if (CFastBltFrame* fast = CFastBltFrame::current())
                fast->runCommand(CFastBltFrame::kConfirm);
        };
        o.fastTicketCancel = [] {
            if (CFastBltFrame* fast = CFastBltFrame::current())
                fast->runCommand(CFastBltFrame::kCancel);
        };
        o.signIn = [&frame] {
            CRegDlg dialog(&frame);
            return dialog.DoModal();
        };
        o.sessionReport = [&frame] {
            CEndOtchetDlg dialog(&frame);
            return dialog.DoModal();
        };
        // the list chosen again (a fast ticket dropped by that choice showed it first) keeps its order
        o.studentTicketList = [guard](QWidget* parent, int runKind) -> QWidget* {
            auto* replaced = guard ? dynamic_cast<CBiletListDlg*>(guard->studentTicketListWindow()) : nullptr;
            return CBiletListDlg::create(parent, runKind, replaced);
        };
        if (CDocTemplate* t = getDocTemplate(doctemplate::StatisticsReport))
            t->setOpener([guard]() -> QWidget* { return guard ? openStatisticsReport(guard) : nullptr; });
        o.ratings = openRatingDialog;
        o.groups = [] {
            CGroupsDlg dialog;
            if (dialog.initDialog())  // groups not read: the dialog said so and stays shut
                dialog.DoModal();
        };
        // the frame's holder owns the window; the frame as parent only places it
        o.studentsDatabase = [](QWidget* parentFrame) -> QWidget* {
            auto* window = new CDatabaseDlg(parentFrame);
            if (!window->initDialog()) {  // nothing read: the window said so
                delete window;
                return nullptr;
            }
            window->show();
            return window;
        };
    });
}
