#pragma once

// The ticket editor's window (document kind 5): the form over the question view, maximised and
// without a system menu. While it lives the tool bar and the parent dialogs are hidden. One
// editor exists at a time; closing asks about an unsaved ticket first.

#include "shell/CommandTarget.h"
#include "shell/InstructorEditor.h"

#include <QMdiSubWindow>

#include <memory>

class CAddBltFormView;
class CDocQuest;
class CViewQuest;
class QSplitter;

class CAddBltFrame : public QMdiSubWindow, public ICommandTarget, public IInstructorEditor {
    Q_OBJECT
public:
    // Frame commands.
    enum : int { kSave = 32845, kClose = 32881, kSimulatorTickets = 32840, kTickets = 32844 };
    // The form's command passed on by the main window: the selected section's questions shown.
    static constexpr int kShowQuestions = 32858;
    static constexpr int kFormHeight = 480;

    // withView: the instructor's editor has the question view below the form; the fast frame not.
    explicit CAddBltFrame(bool withView = true, QWidget* parent = nullptr);
    ~CAddBltFrame() override;

    CAddBltFormView* form() const { return m_form; }
    CViewQuest* view() const { return m_view; }

    // The closing rule: 0 stay, 1 may close, 2 may close after the instructor answered No.
    int canClose();
    // Closes the frame when canClose allows it; whether it closed.
    bool closeFrame();
    // The instructor logs out: the instructor's editor closes by its closing rule; the fast-ticket
    // frame (no question view) is the student's and stays.
    bool closeForLogOut() override { return !m_view || closeFrame(); }
    // After a toggled check in the form (the fast-ticket frame counts its sections).
    virtual void onSelectionChanged() {}
    // The title from the open ticket, then the form refreshed (the program showing the frame).
    void activateFrame();
    // Runs a frame command; false for one the frame does not know.
    virtual bool runCommand(int id);
    // 32840 / 32844: the tickets window runs modally for simulator or normal tickets once the open
    // ticket is dealt with; whether a ticket was chosen.
    bool chooseTicket(bool simulatorTickets);

    // The form's commands the main window passes on (32858, while there is a question view).
    bool commandState(int id, bool& enabled) override;
    bool onCommand(int id) override;
    // The ticket editor kind's menu (the fast frame keeps the main one).
    int menuResource() const override;

    // Opens the editor in the main window's document area, maximised; null without a frame.
    static CAddBltFrame* open();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Sets the form's title from the open ticket.
    virtual void composeTitle();
    // The form's title on the window, its document and the main window.
    void showTitle();

    bool m_closing = false;

private:
    std::unique_ptr<CDocQuest> m_doc;
    QSplitter* m_splitter = nullptr;
    CViewQuest* m_view = nullptr;
    CAddBltFormView* m_form = nullptr;
    bool m_sized = false;
};
