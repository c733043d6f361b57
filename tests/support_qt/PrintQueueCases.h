#pragma once

// What a print says of the queue it went to, as the print system answers: a queue refusing jobs,
// one that is gone, a paused printer (its queue disabled) with and without a state message, and
// one that prints. Each print path runs the same table through the stand-in print system.

#include "StandInPrintSystem.h"

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "shell/LangLibrary.h"

#include <QString>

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
    const QString part = c.message.isEmpty() ? format.mid(format.lastIndexOf(QStringLiteral("%")) + 1)
                                             : QStringLiteral("(") + c.message + QStringLiteral(")");
    modal::queueAnswer(modal::Answer::button(part, IDOK));
}

}  // namespace printcases
