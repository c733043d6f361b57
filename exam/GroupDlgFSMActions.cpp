// The context's two actions that have a body of their own: they ask the user, so they live on the
// window side.

#include "exam/GroupStates.h"

#include "data/ResultCode.h"
#include "data/Student.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

namespace {
constexpr int kTextRemoveStudent = 371;
}

int CGroupDlgFSM::removeMember(int studentId)
{
    if (langMessageBox(kTextRemoveStudent, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return RC_CANCELLED;
    return deleteStudent(studentId);
}

int CGroupDlgFSM::addMember(const std::string& storedGroupName)
{
    // the student dialog is opened here once it exists; until then nothing is added
    (void)storedGroupName;
    return RC_CANCELLED;
}
