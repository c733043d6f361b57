#include "platform/qt/PrintSystem.h"

#include <QPrinter>

#include <cups/cups.h>

namespace {

bool toFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
}

// The queue's name and instance ("name/instance"), as the print system names them.
struct Destination {
    QByteArray name;
    QByteArray instance;
};

Destination destinationOf(const QPrinter& printer)
{
    const QString full = printer.printerName();
    const qsizetype slash = full.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {full.toLocal8Bit(), QByteArray()};
    return {full.left(slash).toLocal8Bit(), full.mid(slash + 1).toLocal8Bit()};
}

PrintSystem::Verdict verdictOf(ipp_status_t status)
{
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return PrintSystem::Verdict::Accepted;
    if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return PrintSystem::Verdict::NoPrinter;
    return PrintSystem::Verdict::NotAccepting;
}

// The print system the queues live in (the one Qt's printing talks to).
class CupsPrintSystem : public PrintSystem {
public:
    Verdict beforeJob(const QPrinter& printer) override
    {
        if (toFile(printer) || printer.printerName().isEmpty())
            return Verdict::Accepted;  // nothing to ask: a file, or no queue named (the start fails)
        const Destination d = destinationOf(printer);
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, d.name.constData(),
                                             d.instance.isEmpty() ? nullptr : d.instance.constData());
        if (!dest)
            return Verdict::NoPrinter;
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const bool refuses = accepting && qstrcmp(accepting, "false") == 0;
        cupsFreeDests(1, dest);
        return refuses ? Verdict::NotAccepting : Verdict::Accepted;
    }
    // Qt's print engine sends the document with the print system's library on this thread as the
    // painter ends and drops its answer; the library keeps the answer to its last request.
    Verdict afterJob(const QPrinter& printer) override
    {
        if (toFile(printer) || printer.printerName().isEmpty())
            return Verdict::Accepted;
        const Verdict v = verdictOf(cupsLastError());
        // a stopped printer (cupsdisable) still takes jobs: they wait in its queue
        if (v == Verdict::Accepted && option(printer, "printer-state") == "5")
            return Verdict::Paused;
        return v;
    }
    QString stateMessage(const QPrinter& printer) override
    {
        if (toFile(printer) || printer.printerName().isEmpty())
            return QString();
        QByteArray message = option(printer, "printer-state-message");
        if (message.isEmpty())
            message = askedStateMessage(option(printer, "printer-uri-supported"));
        return QString::fromUtf8(message).trimmed();
    }

private:
    // One attribute of the printer as the print system has it now; empty when it has none.
    static QByteArray option(const QPrinter& printer, const char* name)
    {
        const Destination d = destinationOf(printer);
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, d.name.constData(),
                                             d.instance.isEmpty() ? nullptr : d.instance.constData());
        if (!dest)
            return QByteArray();
        const QByteArray value(cupsGetOption(name, dest->num_options, dest->options));
        cupsFreeDests(1, dest);
        return value;
    }
    // The reason a stopped printer was given (cupsdisable -r), asked of the printer itself: the list
    // of destinations does not carry it.
    static QByteArray askedStateMessage(const QByteArray& uri)
    {
        if (uri.isEmpty())
            return QByteArray();
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        static const char* const wanted[] = {"printer-state-message"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");  // takes the request
        QByteArray message;
        if (ipp_attribute_t* a = response ? ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT) : nullptr)
            message = ippGetString(a, 0, nullptr);
        ippDelete(response);
        return message;
    }
};

PrintSystem* g_system = nullptr;

}  // namespace

PrintSystem& printSystem()
{
    static CupsPrintSystem real;
    return g_system ? *g_system : real;
}

void setPrintSystem(PrintSystem* system)
{
    g_system = system;
}
