/*
 * Decides which commands of the main frame are offered. frameCommands lists the ids the frame's
 * table holds. commandNeedsOpener marks those whose window comes from a registered opener.
 * commandState maps one id, the context flags and whether the command is wired to Enabled,
 * Disabled or Absent. It tests in a fixed order: removal of database transfer, then wiring, then
 * the examination window, then each command's own flags, so an earlier test overrides every later
 * one.
 */
#include "shell/CommandEnabling.h"

#include <algorithm>

const std::vector<int>& frameCommands()
{
    // Built once on the first call and shared by every later caller; the ids keep the table's
    // order.
    static const std::vector<int> ids = {
        cmd::SignIn,         cmd::SignInAgain,      cmd::EndSession,     cmd::InstructorLogIn,
        cmd::InstructorLogOut, cmd::StudyBook,      cmd::SectionList,    cmd::Specialities,
        cmd::ServerAddress,  cmd::ControlTest,      cmd::Attestation,    cmd::Simulator,
        cmd::StudentsDatabase, cmd::SettingsSheet,  cmd::HelpFile,       cmd::About,
        cmd::AppAbout,       cmd::Ratings,          cmd::InterfaceLanguage, cmd::Exit,
        cmd::TicketsList,    cmd::Groups,           cmd::StudyBookFile,  cmd::ExportDatabase,
        cmd::ImportDatabase, cmd::NoAction,         cmd::TicketEditorCommand,
        cmd::TicketSave,     cmd::TicketClose,      cmd::TicketEditorTickets,
        cmd::FastTicketConfirm, cmd::FastTicketCancel,
    };
    return ids;
}

bool commandNeedsOpener(int id)
{
    // Any id not listed here, such as About or Exit, returns false and is wired by the frame
    // itself.
    switch (id) {
    case cmd::SignIn:
    case cmd::SignInAgain:
    case cmd::EndSession:
    case cmd::SectionList:
    case cmd::Specialities:
    case cmd::ControlTest:
    case cmd::Attestation:
    case cmd::Simulator:
    case cmd::StudentsDatabase:
    case cmd::SettingsSheet:
    case cmd::Ratings:
    case cmd::TicketsList:
    case cmd::Groups:
    case cmd::ExportDatabase:
    case cmd::ImportDatabase:
    case cmd::TicketEditorCommand:
    case cmd::TicketSave:
    case cmd::TicketClose:
    case cmd::TicketEditorTickets:
    case cmd::FastTicketConfirm:
    case cmd::FastTicketCancel:
        return true;
    default:
        return false;
    }
}

CommandState commandState(int id, const CommandContext& c, bool wired)
{
    const bool isDatabaseTransfer = id == cmd::ExportDatabase || id == cmd::ImportDatabase;
    // This check comes before wiring, so Export with no local server data is Absent even when
    // unwired; with the data present but unwired it is Disabled.
    if (isDatabaseTransfer && !c.localServerPresent)
        return CommandState::Absent;
    if (!wired)
        return CommandState::Disabled;

    // The running assessment must not be dropped from under the examination window, and the study
    // book outside the window's own button would escape its count.
    if (c.examWindow) {
        // Only these ids are overridden while the examination window is open; the rest fall
        // through to their usual rule below.
        switch (id) {
        case cmd::EndSession:
        case cmd::InstructorLogIn:
        case cmd::ControlTest:
        case cmd::Attestation:
        case cmd::Simulator:
        case cmd::StudyBook:
        case cmd::StudyBookFile:
            return CommandState::Disabled;
        default:
            break;
        }
    }

    bool enabled = true;
    // Ids with no case here keep enabled = true, so an unknown id that is wired comes out Enabled.
    switch (id) {
    case cmd::SignIn:
    case cmd::ServerAddress:
        enabled = !c.session;
        break;
    case cmd::EndSession:
    case cmd::Attestation:
    case cmd::Simulator:
        enabled = c.session;
        break;
    case cmd::ControlTest:
        enabled = c.session && c.controlMode;
        break;
    case cmd::InstructorLogIn:
        enabled = !c.instructor;
        break;
    // no book, no command: a use is counted only for a book that opened
    case cmd::StudyBook:
        // Example: a student session is open but the study book file is missing, which gives true
        // && false, so the command is Disabled.
        enabled = (c.instructor || c.session) && c.studyBook;
        break;
    case cmd::StudyBookFile:
        enabled = c.studyBook;
        break;
    case cmd::InstructorLogOut:
    case cmd::SectionList:
    case cmd::Specialities:
    case cmd::StudentsDatabase:
    case cmd::SettingsSheet:
    case cmd::Ratings:
    case cmd::TicketsList:
    case cmd::Groups:
    case cmd::ExportDatabase:
    case cmd::ImportDatabase:
    case cmd::NoAction:
        enabled = c.instructor;
        break;
    // the ticket editor's own: its keys must not reach an editor behind another window
    case cmd::TicketEditorCommand:
    case cmd::TicketSave:
    case cmd::TicketClose:
    case cmd::TicketEditorTickets:
        enabled = c.instructor && c.ticketEditor;
        break;
    // the student's own ticket: confirmed once a section is chosen
    case cmd::FastTicketConfirm:
        // Both flags are needed: an open fast ticket with no section chosen leaves Confirm
        // disabled while Cancel stays enabled.
        enabled = c.fastTicket && c.fastTicketConfirmable;
        break;
    case cmd::FastTicketCancel:
        enabled = c.fastTicket;
        break;
    default:  // 32887, help, about, language, exit: always
        break;
    }
    return enabled ? CommandState::Enabled : CommandState::Disabled;
}
