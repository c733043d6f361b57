#pragma once

// What an instructor leaves goes with him. Every window shown while an instructor is logged in
// (a window of its own or a document window of the main window; the main window, its bars, menus,
// tips and the help windows, which keep their own rule, aside) is noted as his, whichever window or command opened it; closeAll closes those
// still shown, the newest first (a protocol before the list that opened it), and hides any that
// refuses, so that nothing of his stays within reach of the next person at the workstation.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class CInstructorWindows : public QObject {
public:
    // Watches the application's windows from now on, mainWindow left out.
    explicit CInstructorWindows(QWidget* mainWindow);
    ~CInstructorWindows() override;

    // Closes every window noted that is still shown, and forgets them all.
    void closeAll();
    // The windows noted and not yet destroyed, oldest first.
    QList<QWidget*> windows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_mainWindow;
    std::vector<QPointer<QWidget>> m_windows;
};
