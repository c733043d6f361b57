#include "shell/PrintRunGuard.h"

#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"
#include "shell/PrintStatus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kTextStoppedByClose = 3082;      // "printing %1% stopped: window %2% closed"
constexpr int kTextFileStoppedByClose = 3083;  // the same, and the file %3% not written

CPrintRunGuard* runningPrintGuard = nullptr;

// The main window asks before it closes (the exit command), naming the print: its close is its own.
bool asksBeforeItCloses(const QObject* window)
{
    return window->inherits("CMainFrame");
}

}  // namespace

CPrintRunGuard::CPrintRunGuard(const QString& document, const QString& file)
    : m_document(document), m_file(file), m_outer(runningPrintGuard)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
            m_windows.insert(w);
    qApp->installEventFilter(this);
    runningPrintGuard = this;
}

CPrintRunGuard::~CPrintRunGuard()
{
    runningPrintGuard = m_outer;
    qApp->removeEventFilter(this);
    if (m_closesAsked.empty())
        return;
    // the closes asked for, now that nothing of the print is left on the stack of events; then the
    // word, with the windows gone
    QTimer::singleShot(0, qApp, [windows = m_closesAsked, text = m_stoppedText] {
        // the program ended with the print: its question named the print (a document that
        // refused to close kept it running, and the word is said)
        bool programEnds = false;
        for (const QPointer<QWidget>& window : windows)
            if (window) {
                const bool asked = asksBeforeItCloses(window);
                const bool closed = window->close();
                programEnds = programEnds || (closed && asked);
            }
        if (!text.isEmpty() && !programEnds && !QCoreApplication::closingDown())
            messageBox(text, MB_OK | MB_ICONINFORMATION);
    });
}

CPrintRunGuard* CPrintRunGuard::running()
{
    return runningPrintGuard;
}

void CPrintRunGuard::tellStopped(const QString& document, const QString& file)
{
    if (m_closesAsked.empty())
        return;
    m_stoppedText = file.isEmpty()
                        ? formatLangText(loadLangString(kTextStoppedByClose), document, m_closedTitle)
                        : formatLangText(loadLangString(kTextFileStoppedByClose), document, m_closedTitle,
                                         QDir::toNativeSeparators(file));
}

bool CPrintRunGuard::underPrint(const QWidget* widget) const
{
    return widget && m_windows.count(widget->window()) > 0;
}

void CPrintRunGuard::holdClose(QWidget* window)
{
    CPrintStatus::setAborted(true);
    if (m_closesAsked.empty())
        m_closedTitle = window->windowTitle();
    if (std::find(m_closesAsked.begin(), m_closesAsked.end(), window) == m_closesAsked.end())
        m_closesAsked.emplace_back(window);
}

bool CPrintRunGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Close:
        // the main window asks first, and stops the print itself when the answer is to end
        if (m_windows.count(widget) == 0 || asksBeforeItCloses(widget))
            return false;
        event->ignore();
        holdClose(widget);
        return true;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // Ctrl+F4 in a print's status window cancels the print as Esc and Alt+F4 do there
        if (auto* status = qobject_cast<CPrintStatus*>(widget->window()); status && !underPrint(widget)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_F4 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
                return false;
            event->accept();
            if (event->type() == QEvent::KeyPress)
                static_cast<QDialog*>(status)->reject();  // as its Cancel
            return true;
        }
        if (!underPrint(widget))
            return false;
        // the keys that close a window close it after the print; the others wait
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (event->type() == QEvent::KeyPress) {
            QWidget* closing = nullptr;
            if (key->key() == Qt::Key_F4 && mods == Qt::ControlModifier) {
                for (QWidget* w = widget; w && !closing; w = w->parentWidget())
                    if (qobject_cast<QMdiSubWindow*>(w))
                        closing = w;
            } else if (key->key() == Qt::Key_F4 && mods == Qt::AltModifier) {
                closing = widget->window();
            } else if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier && qobject_cast<QDialog*>(widget->window())) {
                closing = widget->window();
            }
            if (closing && asksBeforeItCloses(closing))
                QTimer::singleShot(0, closing, [closing] { closing->close(); });
            else if (closing)
                holdClose(closing);
        }
        // taken here: no shortcut of the windows under the print runs
        event->accept();
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        return underPrint(widget);
    default:
        return false;
    }
}
