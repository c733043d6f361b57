#pragma once

// The print system asked about a printer before a document is started on it and right after its
// painter ended: a refusal (the queue refuses jobs, or is gone) is said in the program's language,
// naming the printer, so that no refused print passes for a printed one.

class QPrinter;

// False after saying the refusal; the caller then drops the printer it remembers, so that the next
// print asks for one again. A paused printer took the document: said, and true.
bool printerTakesJobs(const QPrinter& printer);
bool printedDocumentTaken(const QPrinter& printer);
