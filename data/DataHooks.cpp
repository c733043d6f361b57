/*
 * Holds the process-wide set of shell hooks and a per-thread chain of CKeptDataBoxes. The defaults
 * only ping, return empty text, answer OK, set the program-wide address, report no student or do
 * nothing. dataLangMessageBox gives a box to the calling thread's innermost keeper when there is
 * one, and otherwise to the installed hook.
 */
#include "data/DataHooks.h"

#include "data/DbConnection.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "platform/core/Globals.h"


namespace {

DataHooks defaults()
{
    DataHooks h;
    h.checkDbConnection = [](bool) { return dbConnection().ping(); };
    h.loadLangString = [](unsigned) { return std::string(); };
    h.langMessageBox = [](unsigned, unsigned) { return 1; };
    h.messageBox = [](const std::string&, unsigned) { return 1; };
    h.setDbServerAddress = [](const std::string& address) { appGlobals().dbServerAddress = address; };
    h.getStudentData = [](CUserRec&) { return int(RC_NOT_LOADED); };
    h.studentLockLost = [](int) {};
    return h;
}

// This is the innermost keeper on this thread. Each keeper links to the one it hid, so keepers
// must end in reverse order of creation on the same thread.
thread_local CKeptDataBoxes* t_keptBoxes = nullptr;

DataHooks& current()
{
    static DataHooks hooks = defaults();
    return hooks;
}

}  // namespace

DataHooks& dataHooks()
{
    return current();
}

void installDataHooks(const DataHooks& hooks)
{
    // Every member is overwritten: one left empty takes its default rather than keeping an earlier
    // install. Installing only messageBox therefore resets the other six.
    DataHooks d = defaults();
    DataHooks& c = current();
    c.checkDbConnection = hooks.checkDbConnection ? hooks.checkDbConnection : d.checkDbConnection;
    c.loadLangString = hooks.loadLangString ? hooks.loadLangString : d.loadLangString;
    c.langMessageBox = hooks.langMessageBox ? hooks.langMessageBox : d.langMessageBox;
    c.messageBox = hooks.messageBox ? hooks.messageBox : d.messageBox;
    c.setDbServerAddress = hooks.setDbServerAddress ? hooks.setDbServerAddress : d.setDbServerAddress;
    c.getStudentData = hooks.getStudentData ? hooks.getStudentData : d.getStudentData;
    c.studentLockLost = hooks.studentLockLost ? hooks.studentLockLost : d.studentLockLost;
}

void resetDataHooks()
{
    current() = defaults();
}

CKeptDataBoxes::CKeptDataBoxes() : m_outer(t_keptBoxes)
{
    t_keptBoxes = this;
}

CKeptDataBoxes::~CKeptDataBoxes()
{
    t_keptBoxes = m_outer;
}

// Swapping leaves the keeper empty, so boxes taken once are not returned again.
std::vector<CKeptDataBoxes::Box> CKeptDataBoxes::take()
{
    std::vector<Box> out;
    out.swap(m_boxes);
    return out;
}

int dataLangMessageBox(unsigned id, unsigned flags)
{
    if (CKeptDataBoxes* kept = t_keptBoxes) {
        kept->m_boxes.push_back({id, flags});
        return 1;
    }
    return dataHooks().langMessageBox(id, flags);
}
