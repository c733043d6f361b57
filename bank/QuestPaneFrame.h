#pragma once

// What the question editor and viewer frames share: a document window without a close control
// holding the frame's own question document, split between a form and the question view. Both
// panes are registered under the frame's mode, which becomes current when they are and, while
// the instructor is logged in, whenever the frame is activated. The form keeps its size when the
// frame is shown; the question view takes the rest. When the frame goes, its panes are
// unregistered (the current mode stays) and the views go before the document they show.

#include <QMdiSubWindow>

#include <memory>

class CDocQuest;
class CViewQuest;
class CMFrameClient;
class QSplitter;

class CQuestPaneFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    ~CQuestPaneFrame() override;

    CViewQuest* view() const { return m_view; }
    CDocQuest* document() const { return m_doc.get(); }
    int mode() const { return m_mode; }

protected:
    // orientation: Horizontal puts the form left of the view (formSize its width), Vertical above
    // it (formSize its height).
    CQuestPaneFrame(int mode, Qt::Orientation orientation, int formSize, QWidget* parent);

    // Puts the form before the view and registers both panes under the frame's mode, making it
    // current. Once, from the frame's constructor.
    void installForm(QWidget* form);
    // Unregisters the panes when they are still the mode's; the frame's destructor may call it
    // before its own work, the base calls it anyway.
    void releasePanes();

    void showEvent(QShowEvent* event) override;

    // Adds a new frame of the kind to the main window's document area, maximised; null without a
    // main window.
    template <class Frame>
    static Frame* openInMainWindow()
    {
        Frame* frame = nullptr;
        if (CMFrameClient* area = documentArea()) {
            frame = new Frame;
            addToDocumentArea(area, frame);
        }
        return frame;
    }

private:
    static CMFrameClient* documentArea();
    static void addToDocumentArea(CMFrameClient* area, CQuestPaneFrame* frame);

    int m_mode;
    int m_formSize;
    std::unique_ptr<CDocQuest> m_doc;
    QSplitter* m_splitter = nullptr;
    CViewQuest* m_view = nullptr;
    QWidget* m_form = nullptr;
};
