#include "shell/PrintRefusal.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PrintSystem.h"
#include "shell/LangLibrary.h"

#include <QPrinter>

namespace {

constexpr int kTextRefusesJobs = 61703;
constexpr int kTextNoSuchPrinter = 61704;
constexpr int kTextPaused = 3041;
constexpr int kTextPausedBecause = 3042;

bool told(const QPrinter& printer, PrintSystem::Verdict verdict)
{
    if (verdict == PrintSystem::Verdict::Accepted)
        return true;
    if (verdict == PrintSystem::Verdict::Paused) {
        // taken, but nothing comes out until the printer is started again
        QString why = printSystem().stateMessage(printer);
        // the print system's own word for a printer stopped without a reason is in its language,
        // not the user's, and says nothing the message does not
        if (why.compare(QLatin1String("Paused"), Qt::CaseInsensitive) == 0)
            why.clear();
        const QString text = why.isEmpty()
                                 ? formatLangText(loadLangString(kTextPaused), printer.printerName())
                                 : formatLangText(loadLangString(kTextPausedBecause), printer.printerName(), why);
        messageBox(text, MB_OK | MB_ICONINFORMATION);
        return true;
    }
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
