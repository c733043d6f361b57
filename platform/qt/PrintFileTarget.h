#pragma once

// A print to a file is written beside the file the user chose and takes that file's place only
// once the document has ended whole: a print cancelled or failed half-way leaves the earlier file
// as it was and no part of its own. Made before the painter begins on the printer and kept until
// the painter has ended; the printer names the chosen file again afterwards (the next print
// dialog proposes it).

#include <QString>

class QPrinter;

class CPrintFileTarget {
public:
    // Points the printer at a new file beside its output file; nothing for a printer that prints
    // on paper. Where nothing can be written beside it, the print goes to the file itself.
    explicit CPrintFileTarget(QPrinter& printer);
    // Not kept: what was written goes.
    ~CPrintFileTarget();
    CPrintFileTarget(const CPrintFileTarget&) = delete;
    CPrintFileTarget& operator=(const CPrintFileTarget&) = delete;

    // The document ended whole: it takes the chosen file's place (with that file's permissions).
    // False when it could not; nothing of it stays then.
    bool keep();
    // The file the user chose; empty on paper.
    const QString& file() const { return m_file; }

private:
    void restorePrinter();

    QPrinter& m_printer;
    QString m_file;
    QString m_replaced;  // the file a link names, else the chosen one
    QString m_part;
};
