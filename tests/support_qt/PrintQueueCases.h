#pragma once

// What a print says of the queue it went to, as the print system answers: a queue refusing jobs,
// one that is gone, a paused printer (its queue disabled) with and without a state message, and
// one that prints. Each print path runs the same table through the stand-in print system.

#include "StandInPrintSystem.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/PrintDialog.h"
#include "shell/LangLibrary.h"
#include "shell/SharedPrinter.h"

#include <QDialog>
#include <QFile>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace printcases {

struct QueueCase {
    const char* what;
    bool exists = true;
    bool accepting = true;
    bool paused = false;
    QString message;  // the printer's state message
    int text = 0;     // the box said, 0 for none
    bool taken = true;
    bool keptPrinter = true;  // the printer chosen is still the shared one afterwards
};

inline std::vector<QueueCase> queueCases()
{
    return {
        {"refuses jobs", true, false, false, QString(), 61703, false, false},
        {"gone", false, true, false, QString(), 61704, false, false},
        {"paused", true, true, true, QString(), 3041, true, true},
        {"paused, with its reason", true, true, true, QStringLiteral("Paper jam"), 3042, true, true},
        // the print system's own English word when no reason was given: the user's language only
        {"paused, the print system's word", true, true, true, QStringLiteral("Paused"), 3041, true, true},
        {"prints", true, true, false, QString(), 0, true, true},
    };
}

inline void setUp(StandInPrintSystem& queue, const QueueCase& c)
{
    queue.exists = c.exists;
    queue.accepting = c.accepting;
    queue.paused = c.paused;
    queue.message = c.message;
}

// Queues the answer to the box the case says (nothing when none): it must name what happened.
inline void expectBox(const QueueCase& c)
{
    if (!c.text)
        return;
    const QString format = loadLangString(c.text);
    const QString reason = QStringLiteral("(") + c.message + QStringLiteral(")");
    if (c.text == 3042) {
        modal::queueAnswer(modal::Answer::button(reason, IDOK));
        return;
    }
    modal::queueAnswer(modal::Answer::action(format.mid(format.lastIndexOf(QStringLiteral("%")) + 1),
                                             [reason, c](QDialog& box) {
                                                 // no reason shown where the case gives none of the user's
                                                 if (!c.message.isEmpty())
                                                     EXPECT_FALSE(modal::identityText(box).contains(reason))
                                                         << modal::identityText(box).toStdString();
                                                 box.done(IDOK);
                                             }));
}

// Prints through each queue of the table as the user does (`print`), to a PDF printer shared for
// the test, the print dialog accepted, and checks what became of it: the box said, the job taken,
// the file laid out only for a queue that takes jobs, the printer forgotten after a refusal. The
// queue takes the case's state before the print starts, or with `whileDialogOpen` only once the
// print dialog is shown. `more` checks what the path adds.
inline void printThroughEachQueue(const std::function<void()>& print, bool whileDialogOpen = false,
                                  const std::function<void(const QueueCase&, QPrinter&)>& more = {})
{
    QTemporaryDir dir;
    for (const QueueCase& c : queueCases()) {
        SCOPED_TRACE(c.what);
        StandInPrintSystem queue;
        if (!whileDialogOpen)
            setUp(queue, c);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".pdf"));
        printer.setOutputFileName(pdf);
        setSharedPrinterForTests(&printer);
        modal::queueAnswer(modal::Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
            if (whileDialogOpen)
                setUp(queue, c);
            d.done(QDialog::Accepted);
        }));
        expectBox(c);
        print();
        EXPECT_EQ(modal::queuedAnswers(), 0) << "what became of the print was not said";
        EXPECT_EQ(queue.taken, c.taken ? 1 : 0);
        EXPECT_EQ(QFile::exists(pdf), c.exists && c.accepting) << "laid out only for a queue that takes jobs";
        EXPECT_EQ(sharedPrinter(1) == &printer, c.keptPrinter);
        if (more)
            more(c, printer);
        setSharedPrinterForTests(nullptr);
    }
}

}  // namespace printcases
