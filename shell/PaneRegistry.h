#pragma once

// How the windows of the current kind find one another: each frame registers its form pane and
// its question view under the current mode; handlers look them up under the mode of the frame
// in front. The maps own nothing and never shrink; a destroyed window reads as null.

#include <QPointer>
#include <QWidget>

#include <map>

class CPaneRegistry {
public:
    using PaneMap = std::map<int, QPointer<QWidget>>;

    // Modes in use.
    static constexpr int kQuestionViewer = 4;
    static constexpr int kQuestionEditing = 5;
    static constexpr int kMainWindow = 6;
    static constexpr int kTickets = 8;
    static constexpr int kStudentSession = 9;
    static constexpr int kStudentsDatabase = 11;

    int currentMode() const { return m_currentMode; }
    void setCurrentMode(int mode) { m_currentMode = mode; }

    // Stores the window (null too) under the current mode, replacing what was there.
    void setPane(PaneMap& map, QWidget* window);
    // The window under the current mode; null when none was stored or it is gone.
    QWidget* getPane(const PaneMap& map) const;
    static QWidget* getPaneForMode(const PaneMap& map, int mode);

    PaneMap formPanes;  // the left pane of each mode's frame: a form view or a tree
    PaneMap viewPanes;  // the right pane: the question view

private:
    int m_currentMode = 0;
};

// The program's one registry.
CPaneRegistry& paneRegistry();
