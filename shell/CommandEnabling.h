#pragma once

// The commands of the main menu and the main toolbar, and the one rule that says whether each is
// offered: a pure function of the command, the log-in, the session, the setting en_control_mode,
// the local database server, and whether the command's window is wired in yet.

#include <vector>

namespace cmd {
enum : int {
    SignIn = 32771,
    EndSession = 32772,
    InstructorLogIn = 32776,
    NoAction = 32780,
    StudyBook = 32789,
    SectionList = 32791,
    Specialities = 32796,
    ServerAddress = 32807,
    ControlTest = 32808,
    StudentsDatabase = 32811,
    InstructorLogOut = 32828,
    Attestation = 32830,
    SettingsSheet = 32837,
    TicketEditorCommand = 32840,
    TicketSave = 32845,
    TicketClose = 32881,
    TicketEditorTickets = 32844,
    FastTicketConfirm = 32918,
    FastTicketCancel = 32920,
    Simulator = 32841,
    HelpFile = 32846,
    About = 32871,
    Ratings = 32873,
    InterfaceLanguage = 32878,
    Exit = 32879,
    TicketsList = 32883,
    Groups = 32886,
    SignInAgain = 32887,
    StudyBookFile = 32895,
    ExportDatabase = 32902,
    ImportDatabase = 32906,
    FinishRun = 32884,
    AppAbout = 57664,
};
}  // namespace cmd

// Every command of the frame's table, in table order.
const std::vector<int>& frameCommands();

struct CommandContext {
    bool instructor = false;          // an instructor is logged in
    bool session = false;             // a student session is open
    bool controlMode = false;         // the setting en_control_mode
    bool localServerPresent = false;  // the local database server's data lies beside the program
    bool examWindow = false;          // an examination window is open
    bool fastTicket = false;          // a fast-ticket frame is open
    bool fastTicketConfirmable = false;  // and some section of it is chosen
    bool ticketEditor = false;        // the ticket editor is the document window in front
    bool studyBook = false;           // the training centre's study book file is there
};

enum class CommandState {
    Enabled,
    Disabled,
    Absent,  // not offered at all (removed from the menu)
};

// wired: the command's window or dialog exists in this build (its opener is registered); a command
// without it is present but disabled. Ids outside the table are always enabled when wired.
CommandState commandState(int id, const CommandContext& context, bool wired);

// Whether the command's window or dialog belongs to a part that registers an opener; the others
// are wired by the frame itself.
bool commandNeedsOpener(int id);
