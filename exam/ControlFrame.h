#pragma once

// The examination window: a document window of the main frame's document area, split into the
// run's form on the left and the question view on the right, always maximised and without any
// way to close it but the end of the run (or the end of the program). While it exists the main
// toolbar is hidden and the commands that would drop the running assessment are disabled.
// While the run is live the window serves the question view's zoom steps and the finish command
// the main window passes on to it.

#include "shell/CommandTarget.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

class CControlFormView;
class CDocQuest;
class CMainFrame;
class QSplitter;

class CControlFrame : public QMdiSubWindow, public ICommandTarget {
    Q_OBJECT
public:
    enum Command {
        kZoomIn = 32851,   // the question drawn larger (as the form's 1201)
        kZoomOut = 32852,  // smaller (as 1202)
        kFinishRun = 32884,
    };

    explicit CControlFrame(CMainFrame& frame);
    ~CControlFrame() override;

    // Opens the window for the current assessment's ticket and starts the run; null when the run
    // was refused (the window is gone then).
    static CControlFrame* open(CMainFrame& frame);

    CControlFormView* form() const { return m_form; }
    QWidget* questionView() const { return m_view; }
    CDocQuest* document() const { return m_doc.get(); }
    QSplitter* splitter() const { return m_splitter; }

    bool commandState(int id, bool& enabled) override;
    bool onCommand(int id) override;
    // The examination kind's menu.
    int menuResource() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeByRun();

    QPointer<CMainFrame> m_frame;
    std::unique_ptr<CDocQuest> m_doc;
    QSplitter* m_splitter = nullptr;
    CControlFormView* m_form = nullptr;
    QWidget* m_view = nullptr;
    bool m_closeAllowed = false;
};
