/*
 * Keeps one process-wide list of document kinds, built once by registerDocTemplates in table
 * order, so a kind's number from 1 is its place in the list. getDocTemplate maps that number back,
 * and openDocumentFile defers to whatever opener the kind's window has set. The two open functions
 * first switch the pane registry's mode and then open through their kind. openAddBltForm reuses an
 * open ticket editor through ITicketEditorForm and the appGlobals flag rather than opening a
 * second one.
 */
#include "shell/DocTemplates.h"

#include "platform/core/Globals.h"
#include "shell/PaneRegistry.h"

#include <QMdiSubWindow>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// A function-local static, so the list exists on first use whatever order static objects start in.
std::vector<std::unique_ptr<CDocTemplate>>& templates()
{
    static std::vector<std::unique_ptr<CDocTemplate>> list;
    return list;
}

// The window that frames a view: its sub-window of the document area, else its top window.
QWidget* frameOf(QWidget* view)
{
    // Parents are walked from the view upward and the nearest QMdiSubWindow wins, so a view nested
    // inside other widgets still finds its document-area frame.
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return view->window();
}

}  // namespace

CDocTemplate::CDocTemplate(int resourceId, int containerId, QString window)
    : m_resourceId(resourceId), m_containerId(containerId), m_window(std::move(window))
{
}

QWidget* CDocTemplate::openDocumentFile()
{
    return m_opener ? m_opener() : nullptr;
}

void registerDocTemplates()
{
    auto& list = templates();
    // A second call returns here, so kinds and any openers already set are kept, never duplicated.
    if (!list.empty())
        return;
    struct Kind {
        int resourceId;
        int containerId;
        const char* window;
    };
    static const Kind kinds[] = {
        {599, 599, "fast-ticket editor"}, {139, 154, "question editor"},   {167, 0, "examination window"},
        {218, 218, "question viewer"},    {241, 241, "ticket editor"},     {116, 0, "statistics report"},
    };
    for (const Kind& k : kinds)
        list.push_back(std::make_unique<CDocTemplate>(k.resourceId, k.containerId, QLatin1String(k.window)));
}

void clearDocTemplates()
{
    templates().clear();
}

CDocTemplate* getDocTemplate(int n)
{
    const auto& list = templates();
    if (n < 1 || n > static_cast<int>(list.size()))
        return nullptr;
    // n = 1 reads list[0]; with six kinds n = 6 reads list[5], and n = 7 is refused above.
    return list[static_cast<std::size_t>(n - 1)].get();
}

int docTemplateCount()
{
    return static_cast<int>(templates().size());
}

void openVoprForm()
{
    paneRegistry().setCurrentMode(CPaneRegistry::kQuestionViewer);
    if (CDocTemplate* t = getDocTemplate(doctemplate::QuestionViewer))
        t->openDocumentFile();
}

QWidget* openAddBltForm()
{
    CPaneRegistry& panes = paneRegistry();
    panes.setCurrentMode(CPaneRegistry::kTickets);
    CDocTemplate* t = getDocTemplate(doctemplate::TicketEditor);
    if (!t)
        return nullptr;
    // While the flag is set, the existing form is cleared and reloaded; the flag is set only when
    // the opener returns a window.
    if (appGlobals().ticketEditorOpen) {
        if (auto* form = dynamic_cast<ITicketEditorForm*>(panes.getPane(panes.formPanes))) {
            form->resetEditor();
            form->refresh();
        }
    } else if (t->openDocumentFile()) {
        appGlobals().ticketEditorOpen = true;
    }
    QWidget* view = panes.getPane(panes.formPanes);
    if (!view)
        return nullptr;
    // The frame is maximised, not the view inside it.
    frameOf(view)->showMaximized();
    return view;
}
