#pragma once

// The program's main window: the document area with its background, the main toolbar, a
// three-pane status bar, the menu, and every command of the menu and toolbar. It runs the
// one-second clock of a student session, keeps the timers the connection check hands over, and
// holds the modeless windows it opened last. Commands are actions keyed by command id; a command
// sent as a CommandEvent, or run by runCommand, obeys the same enabling rule as the menu.

#include "shell/CommandEnabling.h"
#include "shell/FrameOpeners.h"

#include <QBasicTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class CFrameMenus;
class CInstructorWindows;
class ICommandTarget;
class CMFrameClient;
class CStudyBook;
class QAction;
class QLabel;
class QToolBar;
class TimeChangeNotice;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kToolBarId = 26144;
    static constexpr int kTimerPeriodMs = 1000;
    static constexpr int kSlot4PeriodMs = 2000;
    static constexpr int kCloseDelayMs = 300;

    // localServerPresent: the local database server's data lies beside the program; nullopt to
    // look for it. Reads attest_mode and auto_reg, sets the current mode to 6.
    explicit CMainFrame(QWidget* parent = nullptr, std::optional<bool> localServerPresent = std::nullopt);
    ~CMainFrame() override;

    // The window's creation: document area, toolbar 191, status bar, menu 128, accelerators,
    // splash, timers 2 and 4. False when the frame cannot be made.
    bool create();

    // The frame that exists; null when none.
    static CMainFrame* instance();

    // ---- operations other windows call ----
    void showToolBar(bool show);
    // The one rule for the tool bar: hidden while a document window that hides it remains (one
    // marked by markToolBarHider), whichever closes first; leaving is the window on its way out.
    void updateToolBar(const QWidget* leaving = nullptr);
    static void markToolBarHider(QWidget* subWindow);
    void hideTicketsList();
    void onQuestionEditorClosed();
    void returnToSectionList();
    // The connection check's forced close: closes the frame after 300 ms, logging a logged-in
    // instructor out (outside a session) when it closes; nothing is destroyed under the caller. A
    // document that refuses the close keeps the program as it was.
    void closeProgram();
    // The instructor has left (his log-out, a student's sign-in, a new server): the lists the frame
    // holds end as their own rules say, then every other window shown while he was logged in closes.
    void closeModelessWindows();
    // The current session's start as the server recorded it; 0 without a session.
    std::int64_t getSessionStartTime();
    int attestMode() const { return m_attestMode; }
    // True while the frame's own close closes the document windows (the program ends).
    bool closingProgram() const { return m_closingProgram; }

    // ---- commands ----
    // Runs the command when its rule enables it now; false when it is disabled, absent or unknown.
    // A command outside the frame's table that the current document window serves (it is an
    // ICommandTarget) goes to that window, under its own enabling.
    bool runCommand(int id);
    CommandState commandStateNow(int id);
    QAction* action(int id) const;
    // Shows the menu of the document window in front and recomputes every command's state (reads
    // en_control_mode while a session is open). Document windows call it once they are shown.
    void updateCommands();
    // The fast-ticket frame tells whether it is open and whether it can be confirmed (32918, 32920).
    void setFastTicketState(bool open, bool confirmable);
    FrameOpeners& openers() { return m_openers; }

    // ---- status panes ----
    QString paneText(int pane) const;
    // Whether the pane shows its text.
    bool paneShown(int pane) const;
    void setPaneText(int pane, const QString& text);
    // The signed-in student into pane 0; panes 1 and 2 shown for an instructor outside mode 6,
    // pane 2 also during a session.
    void refreshStatus();

    // ---- timers ----
    bool clockRunning() const { return m_timer1.isActive(); }
    bool timer2Running() const { return m_timer2.isActive(); }
    // The timer in the slot of timer 4: 4 at first, 2 after a reconnection, 0 when stopped.
    int slot4Timer() const { return m_slot4.isActive() ? m_slot4Id : 0; }
    void connectionLost();
    void connectionRestored();
    // One tick of the session clock (timer 1): the local clock plus the offset to the server's
    // clock taken at the sign-in, minus the session's start.
    void tickClock();
    std::int64_t sessionStart() const { return m_sessionStart; }
    std::int64_t clockOffset() const { return m_clockOffset; }

    // ---- title ----
    void updateFrameTitle();
    const QString& frameTitle() const { return m_title; }

    CMFrameClient* client() const { return m_client; }
    QToolBar* toolBar() const { return m_toolBar; }
    // The menu bar's menus: the main one or the document window's in front.
    CFrameMenus* menus() const { return m_menus; }
    bool localServerPresent() const { return m_localServerPresent; }
    QWidget* sectionListWindow() const { return m_sectionList; }
    // The document window whose commands the menu and the keys reach: none while the section list
    // stands in front of them.
    ICommandTarget* documentTarget() const;
    QWidget* ticketsListWindow() const { return m_ticketsList; }
    QWidget* studentsDatabaseWindow() const { return m_studentsDatabase; }
    QWidget* studentTicketListWindow() const { return m_studentTicketList; }

    // The session's student was lost to another workstation: tells the user unless told is set
    // (the examination window told him already), ends the session without its report and returns
    // to the main mode. While a modal window is open it waits for it; nothing without such a loss.
    void endLostStudentSession(bool told);
    CStudyBook* studyBook() const { return m_studyBook.get(); }

signals:
    // The frame has closed: the program ends.
    void closed();
    // A command reached its handler (the frame's own or the document window's in front).
    void commandRan(int id);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // MainFrameCommands.cpp
    void onPupilSignIn();
    int endPupilSession();
    // Ends the session in the frame: no list of it stays, the clock stops, the main mode.
    void closePupilSession();
    void onInstructorLogIn();
    void onInstructorLogOut();
    // Every open editor of the bank runs its closing rule and closes; false when one stays.
    bool endEditing();
    // Closes the ticket editor or fast ticket of mode 8 by its own closing rule; false when it stays.
    bool closeTicketEditor();
    // The server-address dialog, after every open editor's closing rule.
    void changeServerAddress();
    void openStudentTicketList(int runKind);
    void openTicketsList();
    void openStudentsDatabase();
    void openSectionList();
    void openStudyBook();
    void openHelpFile();
    void openStudyBookFile();
    void openSettingsSheet();
    void chooseLanguage();
    void transferDatabase(bool exportIt);
    void onAppExit();
    void dispatch(int id);

    // MainFrame.cpp
    CommandContext context(bool readControlMode);
    bool isWired(int id) const;
    QAction* actionFor(int id);
    void buildMenusAndBars();
    void setFrameTitle(const QString& title);
    void sendSectionListBehind();
    void scheduleClose();
    void closeScheduled();
    void onAdminEvent(int event);
    // Releases the window held in slot and keeps window in its place.
    static void hold(QPointer<QWidget>& slot, QWidget* window);

    CMFrameClient* m_client = nullptr;
    QToolBar* m_toolBar = nullptr;
    CFrameMenus* m_menus = nullptr;
    std::array<QLabel*, 3> m_panes{};
    std::array<QString, 3> m_paneTexts;
    std::array<bool, 3> m_paneShown{true, false, false};

    int m_attestMode = 0;
    QBasicTimer m_timer1;
    QBasicTimer m_timer2;
    QBasicTimer m_slot4;
    int m_slot4Id = 0;
    QString m_title;
    std::int64_t m_sessionStart = 0;
    std::int64_t m_clockOffset = 0;  // server clock minus local clock at the sign-in

    QPointer<QWidget> m_studentTicketList;
    QPointer<QWidget> m_ticketsList;
    QPointer<QWidget> m_studentsDatabase;
    QPointer<QWidget> m_sectionList;
    CInstructorWindows* m_instructorWindows = nullptr;
    std::unique_ptr<CStudyBook> m_studyBook;
    bool m_localServerPresent = false;
    bool m_fastTicket = false;
    bool m_fastTicketConfirmable = false;

    std::map<int, QAction*> m_actions;
    FrameOpeners m_openers;
    int m_adminListener = 0;
    TimeChangeNotice* m_timeNotice = nullptr;
    bool m_closeAllowed = false;
    bool m_closeScheduled = false;
    bool m_closingProgram = false;
    bool m_logoutOnClose = false;
};

// "%H:%M:%S" of a span of seconds, hours within the day (a negative span reads 00:00:00).
QString formatSessionClock(std::int64_t seconds);

// The local database server's data ("MySQL_Server/data/ibdata1") lies in the program folder.
bool hasLocalDbServer();

// Whether automatic sign-in is on for the splash (the setting auto_reg as the frame read it; the
// settings page updates it).
bool autoRegFlag();
void setAutoRegFlag(bool on);
