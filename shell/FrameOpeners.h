#pragma once

// The windows and dialogs of the examination, student and question-bank parts that the main frame
// opens. Each part registers its opener when it is built; a command whose opener is missing stays
// disabled. Modeless windows are made with the frame as parent; the frame holds the last one of
// each kind and releases the one held before.

#include <QString>

#include <functional>

class QWidget;

struct FrameOpeners {
    // The student sign-in (template 130), modal: IDOK only after a student was chosen and his
    // session opened through the session facade; anything else means nobody signed in.
    std::function<int()> signIn;
    // The session report (template 213), modal: IDOK when the session is to be ended (the dialog
    // has released the student's lock); anything else keeps the session.
    std::function<int()> sessionReport;
    // The student's ticket list (template 168) for run kind 0, 1 or 2.
    std::function<QWidget*(QWidget* frame, int runKind)> studentTicketList;
    // The instructor's tickets list (template 131); the frame shows it.
    std::function<QWidget*(QWidget* frame)> ticketsList;
    // The students database (template 169; it shows itself).
    std::function<QWidget*(QWidget* frame)> studentsDatabase;
    // The section list (template 157, mode 1, id 0); the frame places and shows it.
    std::function<QWidget*(QWidget* frame)> sectionList;
    // Modal dialogs whose results the frame does not look at.
    std::function<void()> specialities;  // template 149
    std::function<void()> ratings;       // template 108
    std::function<void()> groups;        // template 383
    // The settings sheet (title text 3211); its result: anything but IDCANCEL re-reads attest_mode.
    std::function<int()> settingsSheet;
    // Database export and import to or from the chosen archive; results are not looked at.
    std::function<void(const QString& archive)> exportDatabase;
    std::function<void(const QString& archive)> importDatabase;
    // Command 32840, served by the ticket editor's frame.
    std::function<void()> ticketEditorCommand;
    // Commands 32845 (save) and 32881 (close), served by the ticket editor's frame in front.
    std::function<void()> ticketSave;
    std::function<void()> ticketClose;
    // Command 32844 (the tickets window for normal tickets), served by the ticket editor's frame.
    std::function<void()> ticketEditorTickets;
    // Commands 32918 (confirm) and 32920 (cancel), served by the fast-ticket frame.
    std::function<void()> fastTicketConfirm;
    std::function<void()> fastTicketCancel;
};

// A section list as the frame drives it when the question editor closes.
class ISectionListWindow {
public:
    // Empties the tree and fills it again from the database.
    virtual void reloadTree() = 0;
    // Gives the tree the focus and makes the node of the question last opened with OK its caret
    // item; nothing when that node is gone.
    virtual void selectLastOpenedQuestion() = 0;
    // Hides the list (the frame's closing of its modeless windows); nothing is opened.
    virtual void hideWindow() = 0;
    // Whether the list is the active window now: the document windows' commands are not offered
    // then.
    virtual bool inFront() const { return false; }
    // A document window came forward: the list goes behind it.
    virtual void sendBehind() {}

protected:
    ~ISectionListWindow() = default;
};

// The students database as the frame closes it: its child sessions dialog first, then itself as
// if confirmed.
class IStudentsDatabaseWindow {
public:
    virtual void closeDialog() = 0;

protected:
    ~IStudentsDatabaseWindow() = default;
};
