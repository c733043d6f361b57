#include "shell/SharedPrinter.h"

#include "shell/VEZApp.h"

#include <QPrinter>

#include <memory>

namespace {

QPrinter* g_testPrinter = nullptr;

}  // namespace

QPrinter* sharedPrinter(int orientation)
{
    if (CVEZApp* app = CVEZApp::instance())
        return app->setPrinterOrientation(orientation);
    static std::unique_ptr<QPrinter> fallback;
    QPrinter* printer = g_testPrinter;
    if (!printer) {
        if (!fallback)
            fallback = std::make_unique<QPrinter>();
        printer = fallback.get();
    }
    printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer;
}

void setSharedPrinterForTests(QPrinter* printer)
{
    g_testPrinter = printer;
}
