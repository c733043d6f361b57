#pragma once

// The six kinds of document window, registered at start-up in a fixed order and found by their
// number from 1: 1 fast-ticket editor, 2 question editor, 3 examination window, 4 question viewer,
// 5 ticket editor, 6 statistics report. Each kind's window registers its opener when it is built;
// until then the kind opens nothing.

#include <QString>

#include <functional>

class QWidget;

class CDocTemplate {
public:
    // Opens a new document of the kind (no file name) in a visible window; null when it cannot.
    using Opener = std::function<QWidget*()>;

    CDocTemplate(int resourceId, int containerId, QString window);

    int resourceId() const { return m_resourceId; }
    // The in-place container resources; 0 when the kind has none.
    int containerId() const { return m_containerId; }
    const QString& window() const { return m_window; }

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    bool hasOpener() const { return static_cast<bool>(m_opener); }
    // Null when the kind's window is not built yet.
    QWidget* openDocumentFile();

private:
    int m_resourceId;
    int m_containerId;
    QString m_window;
    Opener m_opener;
};

namespace doctemplate {
enum : int { FastTicketEditor = 1, QuestionEditor, Examination, QuestionViewer, TicketEditor, StatisticsReport };
}

// Registers the six kinds in their order; nothing when they are registered already.
void registerDocTemplates();
// Drops every kind with its opener (tests; the end of the program).
void clearDocTemplates();
// The n-th kind from 1; null for 0, a negative n or one past the last.
CDocTemplate* getDocTemplate(int n);
int docTemplateCount();

// The ticket editor's form view as the services below and the exit command drive it.
class ITicketEditorForm {
public:
    // Clears the editor: section tree unchecked, selection controls hidden, ticket name empty.
    virtual void resetEditor() = 0;
    // Reloads the edited ticket and rebuilds the section tree and the time limit.
    virtual void refresh() = 0;
    // Asks the editor's frame to close (the edited question is saved first); false when it refused.
    virtual bool closeEditor() = 0;

protected:
    ~ITicketEditorForm() = default;
};

// Mode 4 and a new question viewer; nothing without the kind.
void openVoprForm();
// Mode 8; reuses the open ticket editor (reset and refreshed) or opens one, shows its frame
// maximised and gives its form view; null when the kind is missing or opens nothing.
QWidget* openAddBltForm();
