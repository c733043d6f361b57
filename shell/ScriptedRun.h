#pragma once

// Tests drive a started program from outside through two environment variables, which only the
// tests set: VEZ_TEST_SCRIPT names a file of steps, VEZ_TEST_REPORT a file that receives what
// happened. Steps, one a line:
//   answer <expect> button <id>                         the next modal run: click button c<id>
//   answer <expect> <op>...                            the next modal run: each op in turn,
//                                                      fill <id> <text> (a line or text edit
//                                                      c<id>), click <id>,
//                                                      or command <id> (the dialog's runCommand),
//                                                      item <id> <path> (the item of view c<id>
//                                                      at rows "i/j/..." becomes current; in a
//                                                      combo box c<id>, the entry of row i),
//                                                      menu <id> <command> (the context menu of
//                                                      view c<id> on its current item: choose
//                                                      the command's entry, which must be enabled)
//   answer <expect> await show <op>...                 the same once a show request came (the
//                                                      start-up waits inside the dialog)
//   answer <expect> await file <path> <op>...          the same once the file exists: the dialog
//                                                      stays shown until then
//   answer <expect> select <path>                      a file dialog: choose the path
//   answer <expect> wait <id>                          wait until button c<id> is enabled, click it
//   command <id>                                       once the frame is up: send the command
//   key <sequence>                                     once the frame is up: the keys typed into
//                                                      the main window ("Ctrl+S"), as a user types
//   menu <id>                                          once the frame is up: open the menu bar's
//                                                      menu holding command <id> and choose it
//                                                      there (it must be offered and enabled)
//   window <template> [select <row>] click <id>        on the shown modeless dialog of that
//                                                      template: select the row of its list, then
//                                                      click button c<id>
//   window <template> pick <id> <index> ...            first choose entry index of combo c<id>
//   window <template> item <id> <path> ...             first make the item at path of view c<id>
//                                                      current (as the answer op does)
//   subwindow <op>...                                  on the frame's active document window, in
//                                                      turn: fill <id> <text> (typed into c<id>),
//                                                      click <id>, key <id> <down|up|space|return>
//   await show                                         later commands wait for a show request
//   await file <path>                                  later commands wait until the file exists
//   report <text>                                      writes the text to the report when reached
//   busy <ms>                                          the user-interface thread works that long
//   throw <text>                                       a standard exception reaches the loop
//   throwdb <text>                                     a database exception reaches the loop
//   mark <text>                                        writes the text as a line of the error log
// <expect> is a dialog's number, "box", or a word of its text. A modal run the script did not
// expect is reported and ends the program at once with code 99.

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

class CMainFrame;

class ScriptedRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kUnexpectedDialog = 99;

    // Null unless VEZ_TEST_SCRIPT names a readable file.
    static std::unique_ptr<ScriptedRun> fromEnvironment();

    // Queues the answers in the modal seam.
    void begin();
    void started(CMainFrame* frame);
    void showRequested();
    // The start ended with code; the loop ended with code; the shut-down finished.
    void ended(int code);
    void finished(int code);
    void closed(bool stillConnected);

private:
    struct Step {
        enum Kind { Command, Key, Menu, AwaitShow, AwaitFile, Report, Busy, Throw, Window, SubWindow } kind;
        int id = 0;
        QString text;
        int templateId = 0;
        int row = -1;
        int comboId = 0;
        int comboIndex = -1;
        int itemViewId = 0;
        QString itemPath{};
        QStringList ops{};  // a sub-window step's words
    };
    ScriptedRun() = default;
    bool parse(const QByteArray& script);
    void report(const QString& line) const;
    void reportUnused() const;
    void waitForShow();
    // Turns the event loop until the file exists (a minute at most).
    void waitForFile(const QString& path);
    void runNext();
    // False while no shown dialog of the step's template is there yet.
    bool actOnWindow(const Step& step);
    // False while the frame has no active document window.
    bool actOnSubWindow(const Step& step);
    void typeKeys(const QString& sequence);
    void chooseFromMenuBar(int command);

    std::deque<Step> m_steps;
    QString m_reportPath;
    QPointer<CMainFrame> m_frame;
    bool m_shown = false;
    int m_windowTries = 0;
};
