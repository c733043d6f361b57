#pragma once

#include <functional>
#include <string>
#include <vector>

struct CUserRec;

// Services of the shell that the data model calls. The shell installs them at start-up; without the
// shell each does the least that keeps the model working, so data/ runs and is tested alone.
struct DataHooks {
    // The shell's connection check (may ask for another server and reconnect). Default: ping only.
    std::function<bool(bool quiet)> checkDbConnection;
    // A user-interface text by number, in the form 1251 keeps (a letter 1251 lacks as its plain
    // letter): the model stores it. Default: empty text.
    std::function<std::string(unsigned id)> loadLangString;
    // A message box with a language text and the box's flags; returns the pressed button. Default: 1 (OK).
    std::function<int(unsigned id, unsigned flags)> langMessageBox;
    // A message box with a composed text. Default: 1 (OK).
    std::function<int(const std::string& text, unsigned flags)> messageBox;
    // Makes an address the program-wide server address and keeps it in the settings file.
    // Default: only the program-wide value changes.
    std::function<void(const std::string& address)> setDbServerAddress;
    // The signed-in student's data (the session facade's). Default: 60, no student signed in.
    std::function<int(CUserRec& out)> getStudentData;
    // A student whose lock this program held could not be taken again on a new link: another
    // workstation has him now. Called inside the data call that made the link, so it may only
    // take note and act later. Default: nothing.
    std::function<void(int pupilId)> studentLockLost;
};

// The hooks in force; never null members (unset ones fall back to the defaults).
DataHooks& dataHooks();
// Replaces the hooks; members left empty take the defaults. Tests restore with resetDataHooks().
void installDataHooks(const DataHooks& hooks);
void resetDataHooks();

// A language box the model asks for. On a thread that keeps them (work done aside, which opens no
// window) it is kept, as answered OK, for the windows' thread to show once the work has ended.
int dataLangMessageBox(unsigned id, unsigned flags);

// Made on the worker: the boxes the model asks for on that thread while it lives are kept.
class CKeptDataBoxes {
public:
    struct Box {
        unsigned id = 0;
        unsigned flags = 0;
    };
    CKeptDataBoxes();
    ~CKeptDataBoxes();
    CKeptDataBoxes(const CKeptDataBoxes&) = delete;
    CKeptDataBoxes& operator=(const CKeptDataBoxes&) = delete;
    std::vector<Box> take();

private:
    friend int dataLangMessageBox(unsigned id, unsigned flags);
    std::vector<Box> m_boxes;
    CKeptDataBoxes* m_outer;
};
