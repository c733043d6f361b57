// The context's two actions that have a body of their own: they ask the user, so they live on the
// window side.

#include "exam/GroupStates.h"

#include "data/Group.h"
#include "data/ResultCode.h"
#include "data/Student.h"
#include "exam/AddMenDlg.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

#include <stdexcept>

namespace {
constexpr int kTextRemoveStudent = 371;
constexpr int kTextNothingStored = 2601;
}

int CGroupDlgFSM::removeMember(int studentId)
{
    if (langMessageBox(kTextRemoveStudent, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return RC_CANCELLED;
    const int rc = deleteStudent(studentId);
    if (rc != RC_OK)
        langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);  // the student stays listed
    return rc;
}

int CGroupDlgFSM::addMember(const std::string& storedGroupName)
{
    std::string shown;
    try {
        shown = toDisplayGroupName(storedGroupName);
    } catch (const std::runtime_error&) {
        shown = storedGroupName;
    }
    CAddMenDlg dialog(true, toQString(shown));
    return dialog.DoModal() == IDOK ? RC_OK : RC_CANCELLED;
}
