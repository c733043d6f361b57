/*
 * Hands out one shared printer: the application's while a CVEZApp exists, otherwise the test
 * printer or a fallback made lazily. Forgetting drops whichever of these is in use.
 */
#include "shell/SharedPrinter.h"

#include "shell/VEZApp.h"

#include <QPrinter>

#include <memory>

namespace {

QPrinter* g_testPrinter = nullptr;
// Owned by this file, made by the first sharedPrinter call that has no application and no test
// printer, and destroyed by forgetSharedPrinter.
std::unique_ptr<QPrinter> g_fallback;

}  // namespace

QPrinter* sharedPrinter(int orientation)
{
    if (CVEZApp* app = CVEZApp::instance())
        return app->setPrinterOrientation(orientation);
    QPrinter* printer = g_testPrinter;
    if (!printer) {
        if (!g_fallback)
            g_fallback = std::make_unique<QPrinter>();
        printer = g_fallback.get();
    }
    // Any value other than 2 gives portrait, e.g. 0 as well as 1.
    printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer;
}

void forgetSharedPrinter()
{
    if (CVEZApp* app = CVEZApp::instance())
        app->forgetPrinter();
    g_testPrinter = nullptr;
    g_fallback.reset();
}

bool isSharedPrinter(const QPrinter* printer)
{
    if (!printer)
        return false;
    if (CVEZApp* app = CVEZApp::instance())
        return app->printer() == printer;
    // A null printer has already returned false, so an empty g_fallback never matches here.
    return printer == g_testPrinter || printer == g_fallback.get();
}

void forgetIfShared(const QPrinter* printer)
{
    if (isSharedPrinter(printer))
        forgetSharedPrinter();
}

void setSharedPrinterForTests(QPrinter* printer)
{
    g_testPrinter = printer;
}
