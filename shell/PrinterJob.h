#pragma once

// A print job run outside any view: the print dialog on the program's shared printer, the document,
// its pages one after the other with the status window and its Cancel, and the main window disabled
// meanwhile. Derived jobs draw through the four hooks. Nothing is returned: a print that cannot
// start shows message 61702, a cancelled one ends quietly.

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

    // The document's name ("NVD" to begin with): the spooler's and the status window's.
    void setDocumentName(const QString& name) { m_docName = name; }
    const QString& documentName() const { return m_docName; }
    // The window owning the status window; none: the main window.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

protected:
    // One page, info.currentPage, drawn with painter (state saved and restored around it).
    virtual void onPrint(QPainter& painter, CPrintInfo& info);
    virtual void onEndPrinting(QPainter& painter, CPrintInfo& info);
    // Before the document starts: info.printer is the device to measure on.
    virtual void onBeginPrinting(QPainter& painter, CPrintInfo& info);
    // Unless setupOnly: the shared printer, portrait, and the print dialog; false ends the run.
    virtual bool onPreparePrinting(CPrintInfo& info, bool setupOnly);

    // The window disabled while printing: the program's main window, or without the program's
    // application object the parent's window.
    QWidget* mainWindow() const;

private:
    QString m_docName = QStringLiteral("NVD");
    QPointer<QWidget> m_parent;
};
