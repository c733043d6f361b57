#include "bank/BankWindows.h"

#include "bank/AddTreeItemDlg.h"
#include "bank/ItemPropertyPages.h"
#include "bank/QuestFrame.h"
#include "bank/RazdelList.h"
#include "bank/SpecialityDlg.h"
#include "bank/VoprFrame.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

void registerBankWindows()
{
    installTreeItemDialog();
    installItemPropertiesSheet();
    addFrameSetup([](CMainFrame& frame) {
        if (CDocTemplate* editor = getDocTemplate(doctemplate::QuestionEditor))
            editor->setOpener([] { return static_cast<QWidget*>(CQuestFrame::open()); });
        if (CDocTemplate* viewer = getDocTemplate(doctemplate::QuestionViewer))
            viewer->setOpener([] { return static_cast<QWidget*>(CVoprFrame::open()); });
        // the modeless section list of every section
        frame.openers().sectionList = [](QWidget* parent) { return new CRazdelList(1, false, parent); };
        // the specialities: modal, no parent
        frame.openers().specialities = [] {
            CSpecialityDlg dialog;
            dialog.DoModal();
        };
    });
}
