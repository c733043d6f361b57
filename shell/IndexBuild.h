#pragma once

// The build of the indexes a database of an older version lacks (data/SchemaUpkeep.h), run at the
// program's start so that it never looks like a hang: the build runs on a worker thread that
// borrows the connection while this thread turns the event loop. The cursor is busy at once; once
// the build has taken a second, a window says what is built, that it happens once, and offers
// Cancel, which stops the build on the server (the program then works without the indexes and
// builds them at its next start). A progress bar follows the server's own figure where it tells
// one, else it only shows that work goes on. A workstation started while another builds them
// waits for that build under the same window. A build that fails (the server stopped, a lock it
// could not get) is told in a word; the program goes on either way, since the indexes only make
// reads faster.
//
// Never call it from a paint or code a paint can reach: it turns the event loop and opens a window.

#include <QDialog>

class QLabel;
class QProgressBar;

enum class IndexBuildEnd { NothingMissing, Built, Cancelled, Failed };

IndexBuildEnd buildMissingIndexes(QWidget* owner = nullptr);

// Tests: the wait before the window shows (a second unless set; negative puts it back).
void setIndexBuildWindowDelayForTests(int milliseconds);

// The window shown while the indexes are built. Closing it, Esc and Cancel ask the build to stop;
// the window stays until the build has ended.
class CIndexBuildDlg : public QDialog {
    Q_OBJECT
public:
    explicit CIndexBuildDlg(QWidget* parent = nullptr);

    // The server's figure in percent, or below 0 while it tells none.
    void setPercent(double percent);
    // The stop was asked: Cancel is off and the text says so.
    void setStopping();
    bool stopAsked() const { return m_stopAsked; }
    QString text() const;

signals:
    void stopRequested();

protected:
    void reject() override;

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QWidget* m_cancel = nullptr;
    bool m_stopAsked = false;
};
