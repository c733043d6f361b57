/*
 * Holds one process-wide flag for the examination frame and tests events against it; attestMode
 * reads through the main frame's instance.
 */
#include "shell/ExamState.h"

#include "shell/MainFrame.h"

#include <QKeyEvent>

namespace {
bool g_examFrameExists = false;
}

void setExamFrameExists(bool exists)
{
    g_examFrameExists = exists;
}

bool examFrameExists()
{
    return g_examFrameExists;
}

bool isF4KeyDuringExam(const QEvent* event)
{
    if (!g_examFrameExists || !event)
        return false;
    // ShortcutOverride is matched as well, so the probe is caught before any shortcut runs.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_F4;
}

int attestMode()
{
    const CMainFrame* frame = CMainFrame::instance();
    return frame ? frame->attestMode() : 0;
}
