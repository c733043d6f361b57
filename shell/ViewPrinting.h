#pragma once

// Printing and print preview of a view, in place of the framework's: the view gives four hooks
// (prepare, begin, page, end); print runs the print dialog (from the prepare hook, through
// doPreparePrinting) and then the pages on the printer; preview lays the pages out once and shows
// the preview dialog through the modal seam, which draws a page through the same hooks when it is
// shown, so what is previewed is what prints.

#include "shell/PrintInfo.h"

#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

class IViewPrinting {
public:
    virtual ~IViewPrinting() = default;
    // Sets the document's pages and asks for the printer (doPreparePrinting); false ends the run.
    virtual bool OnPreparePrinting(CPrintInfo& info) = 0;
    virtual void OnBeginPrinting(QPainter& painter, CPrintInfo& info) = 0;
    // Draws info.currentPage; clearing info.continuePrinting stops the run.
    virtual void OnPrint(QPainter& painter, CPrintInfo& info) = 0;
    virtual void OnEndPrinting(QPainter& painter, CPrintInfo& info) = 0;
};

namespace viewprint {

// The preparation's dialog: in a preview nothing to ask; otherwise the print dialog on
// info.printer with the document's pages. False when the user cancels.
bool doPreparePrinting(CPrintInfo& info, QWidget* parent);

// Prints the view on printer. The number of pages printed; 0 when cancelled, when the document
// or a page could not be started or ended, or when the print system refused it (said, and the
// shared printer forgotten when it was that one).
int print(IViewPrinting& view, QPrinter& printer);

// Shows the print preview of the view, captioned title unless it is empty. The number of pages the
// preview holds (0 when none). Its print button runs printAll when given, else print.
int preview(IViewPrinting& view, QPrinter& printer, QWidget* parent, const QString& title = QString(),
            const std::function<void()>& printAll = {});

}  // namespace viewprint
