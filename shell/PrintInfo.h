#pragma once

// What a print run tells the code that draws it, and what that code tells the run back: the
// document's pages, the range to print, the page being printed, whether to go on, the page
// description, the area to draw in. Shared by the print jobs (CPrinterJob) and by the view
// printing driver (ViewPrinting.h).

#include <QRect>
#include <QString>

class QPrinter;

struct CPrintInfo {
    static constexpr int kUnknownLastPage = 0xFFFF;

    QPrinter* printer = nullptr;
    bool preview = false;      // drawing for the print preview
    bool directPrint = false;  // printing without the print dialog
    int minPage = 1;           // the document's pages
    int maxPage = kUnknownLastPage;
    int fromPage = 1;          // the range chosen
    int toPage = kUnknownLastPage;
    int currentPage = 1;
    bool continuePrinting = true;  // a page hook clears it to stop the run
    bool pagesEstimated = false;   // maxPage is an estimate until the layout reaches the end
    QString pageDesc;
    QRect drawRect;  // the page, in the printer's units

    int GetMinPage() const { return minPage; }
    int GetMaxPage() const { return maxPage; }
    void SetMinPage(int page) { minPage = page; }
    void SetMaxPage(int page) { maxPage = page; }
    int GetFromPage() const { return fromPage; }
    int GetToPage() const { return toPage; }
};
