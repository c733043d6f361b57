#pragma once

// Held while a print runs its pages and turns the event loop between them (for its status window's
// Cancel): the windows open when it started are under the print. A close asked of one of them (its
// close box, Alt+F4, Ctrl+F4 or Esc, the main window's close, or the program itself) stops the
// print as its Cancel does, and the window closes once the print has ended; the user's other input
// to them waits meanwhile. So no window, view or job is deleted under a running print, and none is
// hidden and left so. Windows opened during the print (its status window, a message) are free;
// Ctrl+F4 in the status window cancels the print as its Esc and Alt+F4 do. A print stopped by a
// close says so once the windows have closed (tellStopped), unless the program ended with it.
// The main window's close is the exit command's: it asks first, naming the print (running()); No
// lets the print go on, Yes stops it (stopForClose) and the program ends once it has stopped.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <unordered_set>
#include <vector>

class CPrintRunGuard : public QObject {
public:
    // document: the print's name; file: the file it writes (empty: a printer).
    CPrintRunGuard(const QString& document, const QString& file);
    ~CPrintRunGuard() override;

    // The print that runs now, or null.
    static CPrintRunGuard* running();
    const QString& document() const { return m_document; }
    const QString& file() const { return m_file; }
    // Stops the print for the close of a window open when it started: the window is closed again
    // once the print has ended.
    void stopForClose(QWidget* window) { holdClose(window); }

    // A close was asked of a window under the print.
    bool closeAsked() const { return !m_closesAsked.empty(); }
    // The print stopped for that close: once the windows asked to close have closed, a box names
    // the document, the file not written (empty: a printer) and the window closed.
    void tellStopped(const QString& document, const QString& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool underPrint(const QWidget* widget) const;
    void holdClose(QWidget* window);

    QString m_document;
    QString m_file;
    CPrintRunGuard* m_outer;  // the print that ran before this one started, if any
    std::unordered_set<const QWidget*> m_windows;  // open when the print started
    std::vector<QPointer<QWidget>> m_closesAsked;
    QString m_closedTitle;  // of the first window asked to close
    QString m_stoppedText;  // the box's text once the print stopped for a close
};
