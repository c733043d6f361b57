#include "shell/CommandEnabling.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Expected states in four situations: nobody, an instructor, a session, a session with
// en_control_mode. E enabled, D disabled.
struct Row {
    int id;
    const char* states;  // four letters
};

const Row kTable[] = {
    {cmd::SignIn, "EEDD"},           {cmd::SignInAgain, "EEEE"},      {cmd::EndSession, "DDEE"},
    {cmd::InstructorLogIn, "EDEE"},  {cmd::InstructorLogOut, "DEDD"}, {cmd::StudyBook, "DEEE"},
    {cmd::SectionList, "DEDD"},      {cmd::Specialities, "DEDD"},     {cmd::ServerAddress, "EEDD"},
    {cmd::ControlTest, "DDDE"},      {cmd::Attestation, "DDEE"},      {cmd::Simulator, "DDEE"},
    {cmd::StudentsDatabase, "DEDD"}, {cmd::SettingsSheet, "DEDD"},    {cmd::HelpFile, "EEEE"},
    {cmd::About, "EEEE"},            {cmd::AppAbout, "EEEE"},         {cmd::Ratings, "DEDD"},
    {cmd::InterfaceLanguage, "EEEE"}, {cmd::Exit, "EEEE"},            {cmd::TicketsList, "DEDD"},
    {cmd::Groups, "DEDD"},           {cmd::StudyBookFile, "EEEE"},    {cmd::ExportDatabase, "DEDD"},
    {cmd::ImportDatabase, "DEDD"},   {cmd::NoAction, "DEDD"},         {cmd::TicketEditorCommand, "DDDD"},
    {cmd::TicketSave, "DDDD"},      {cmd::TicketClose, "DDDD"},      {cmd::TicketEditorTickets, "DDDD"},
    {cmd::FastTicketConfirm, "DDDD"}, {cmd::FastTicketCancel, "DDDD"},  // no fast-ticket frame
};  // no ticket editor in front either

CommandContext situation(int index)
{
    CommandContext c;
    c.localServerPresent = true;
    c.instructor = index == 1;
    c.session = index >= 2;
    c.controlMode = index == 3;
    c.studyBook = true;
    return c;
}

char letter(CommandState s)
{
    return s == CommandState::Enabled ? 'E' : s == CommandState::Disabled ? 'D' : 'A';
}

}  // namespace

TEST(CommandEnabling, EveryCommandOfTheTableFollowsItsRule)
{
    std::set<int> covered;
    for (const Row& row : kTable) {
        std::string got;
        for (int i = 0; i < 4; ++i)
            got += letter(commandState(row.id, situation(i), true));
        EXPECT_EQ(got, row.states) << "command " << row.id;
        covered.insert(row.id);
    }
    EXPECT_EQ(covered, std::set<int>(frameCommands().begin(), frameCommands().end()));
}

// Without the training centre's book file its commands are off in every situation: a student is
// never counted for a book that did not open.
TEST(CommandEnabling, StudyBookCommandsNeedTheBookFile)
{
    for (int i = 0; i < 4; ++i) {
        CommandContext c = situation(i);
        c.studyBook = false;
        for (int id : {static_cast<int>(cmd::StudyBook), static_cast<int>(cmd::StudyBookFile)})
            EXPECT_EQ(commandState(id, c, true), CommandState::Disabled) << id << " in situation " << i;
        EXPECT_EQ(commandState(cmd::HelpFile, c, true), CommandState::Enabled);
    }
}

TEST(CommandEnabling, ControlModeAloneOpensNothingWithoutASession)
{
    CommandContext c;
    c.controlMode = true;
    c.instructor = true;
    EXPECT_EQ(commandState(cmd::ControlTest, c, true), CommandState::Disabled);
}

TEST(CommandEnabling, ACommandWhoseWindowIsNotWiredIsPresentButDisabled)
{
    for (int i = 0; i < 4; ++i)
        for (const Row& row : kTable)
            EXPECT_EQ(commandState(row.id, situation(i), false), CommandState::Disabled) << row.id;
}

TEST(CommandEnabling, ExportAndImportAreAbsentWithoutTheLocalServer)
{
    for (int id : {static_cast<int>(cmd::ExportDatabase), static_cast<int>(cmd::ImportDatabase)})
        for (int i = 0; i < 4; ++i)
            for (bool wired : {true, false}) {
                CommandContext c = situation(i);
                c.localServerPresent = false;
                EXPECT_EQ(commandState(id, c, wired), CommandState::Absent) << id;
            }
    CommandContext c = situation(1);
    c.localServerPresent = false;
    EXPECT_EQ(commandState(cmd::SectionList, c, true), CommandState::Enabled);
}

TEST(CommandEnabling, OnlyTheWindowsOfLaterPartsWaitForAnOpener)
{
    for (int id : {cmd::SignIn, cmd::EndSession, cmd::SectionList, cmd::ControlTest, cmd::SettingsSheet,
                   cmd::ExportDatabase, cmd::Groups})
        EXPECT_TRUE(commandNeedsOpener(id)) << id;
    for (int id : {cmd::InstructorLogIn, cmd::InstructorLogOut, cmd::ServerAddress, cmd::About, cmd::Exit,
                   cmd::InterfaceLanguage, cmd::HelpFile, cmd::StudyBook, cmd::StudyBookFile})
        EXPECT_FALSE(commandNeedsOpener(id)) << id;
}

// While the examination window is open nothing may drop its assessment or open the study book
// outside the window's own count; every other command keeps its rule.
TEST(CommandEnabling, AnExaminationWindowDisablesWhatWouldEscapeTheRun)
{
    const std::set<int> blocked = {cmd::EndSession, cmd::InstructorLogIn, cmd::ControlTest, cmd::Attestation,
                                   cmd::Simulator,  cmd::StudyBook,       cmd::StudyBookFile};
    for (const bool instructor : {false, true}) {
        CommandContext c = situation(3);
        c.instructor = instructor;
        CommandContext exam = c;
        exam.examWindow = true;
        for (int id : frameCommands()) {
            const CommandState expected = blocked.count(id) ? CommandState::Disabled : commandState(id, c, true);
            EXPECT_EQ(letter(commandState(id, exam, true)), letter(expected)) << "command " << id;
        }
    }
}

// The fast ticket's confirm waits for a chosen section; its cancel only for the frame.
TEST(CommandEnabling, FastTicketCommandsFollowTheFrameState)
{
    struct Case {
        bool open, confirmable;
        const char* states;  // confirm, cancel
    } cases[] = {{false, false, "DD"}, {false, true, "DD"}, {true, false, "DE"}, {true, true, "EE"}};
    for (const Case& k : cases) {
        CommandContext c = situation(2);
        c.fastTicket = k.open;
        c.fastTicketConfirmable = k.confirmable;
        std::string got;
        got += letter(commandState(cmd::FastTicketConfirm, c, true));
        got += letter(commandState(cmd::FastTicketCancel, c, true));
        EXPECT_EQ(got, k.states) << k.open << k.confirmable;
    }
}

// The ticket editor's commands are its own: only the instructor's editor in front serves them, so
// that its keys (Ctrl+S, Ctrl+F4) never reach an editor behind the question editor.
TEST(CommandEnabling, TicketEditorCommandsNeedTheEditorInFront)
{
    struct Case {
        bool instructor, editor;
        char expected;
    } cases[] = {{false, false, 'D'}, {true, false, 'D'}, {false, true, 'D'}, {true, true, 'E'}};
    for (const Case& k : cases) {
        CommandContext c = situation(k.instructor ? 1 : 0);
        c.ticketEditor = k.editor;
        for (int id : {cmd::TicketSave, cmd::TicketClose, cmd::TicketEditorCommand, cmd::TicketEditorTickets})
            EXPECT_EQ(letter(commandState(id, c, true)), k.expected) << id << ' ' << k.instructor << k.editor;
    }
}
