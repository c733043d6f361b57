#pragma once

// A print job run outside any view: the print dialog on the program's shared printer, the document,
// its pages one after the other with the status window and its Cancel, and the main window disabled
// meanwhile. Derived jobs draw through the four hooks. Nothing is returned: a print that cannot
// start or end shows message 61702, one the print system refuses (a queue refusing jobs or gone,
// before or as the document is handed over) says so and forgets the chosen printer, a cancelled
// one ends quietly.

#include "shell/PrintInfo.h"

#include <QPointer>
#include <QString>

class QPainter;
class QWidget;

class CPrinterJob {
public:
    CPrinterJob();
    virtual ~CPrinterJob();

    // Prepare (with the dialog), then the document page by page.
    virtual void print();

    // The document's name: the spooler's, the PDF's title and the status window's. Unless set, the
    // title of the parent's window, or "NVD" without one.
    void setDocumentName(const QString& name)
    {
        m_docName = name;
        m_docNameSet = true;
    }
    QString documentName() const;
    // The window owning the print dialog and the status window; none: the window in front when
    // the print began, else the main window.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

protected:
    // One page, info.currentPage, drawn with painter (state saved and restored around it).
    virtual void onPrint(QPainter& painter, CPrintInfo& info);
    virtual void onEndPrinting(QPainter& painter, CPrintInfo& info);
    // Before the document starts: info.printer is the device to measure on.
    virtual void onBeginPrinting(QPainter& painter, CPrintInfo& info);
    // Unless setupOnly: the shared printer in the orientation asked for (portrait unless a job
    // asks otherwise), and the print dialog; false ends the run.
    virtual bool onPreparePrinting(CPrintInfo& info, bool setupOnly);
    // 1 portrait, 2 landscape: what onPreparePrinting gives the printer.
    void setOrientation(int orientation) { m_orientation = orientation; }

    // The window disabled while printing: the program's main window, or without the program's
    // application object the parent's window.
    QWidget* mainWindow() const;
    // The window the print dialog and the status window belong to (setParentWindow's).
    QWidget* ownerWindow() const;

private:
    QString m_docName = QStringLiteral("NVD");
    bool m_docNameSet = false;
    int m_orientation = 1;
    QPointer<QWidget> m_parent;
    // the window in front when the print began: a dialog owned by the main window would bring the
    // main window over the window that prints
    QPointer<QWidget> m_front;
};
