#include "shell/PrintRefusal.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintSystem.h"
#include "shell/LangLibrary.h"

#include <QPrinter>

namespace {

constexpr int kTextRefusesJobs = 61703;
constexpr int kTextNoSuchPrinter = 61704;

bool told(const QPrinter& printer, PrintSystem::Verdict verdict)
{
    if (verdict == PrintSystem::Verdict::Accepted)
        return true;
    const int id = verdict == PrintSystem::Verdict::NoPrinter ? kTextNoSuchPrinter : kTextRefusesJobs;
    messageBox(formatLangText(loadLangString(id), printer.printerName()), MB_OK | MB_ICONWARNING);
    return false;
}

}  // namespace

bool printerTakesJobs(const QPrinter& printer)
{
    return told(printer, printSystem().beforeJob(printer));
}

bool printedDocumentTaken(const QPrinter& printer)
{
    return told(printer, printSystem().afterJob(printer));
}
