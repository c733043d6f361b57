/*
 * Installs a statistics loader that gives the report rows made in memory, so a test can ask for
 * any number of rows at once. Every row shares one student, group and speciality text, the other
 * fields cycle with the row index, the progress argument is not used and the loader returns 0.
 */
#pragma once

// Statistics rows made in the test (a centre's texts), given by the report's load at once.

#include "data/Report.h"
#include "exam/StatReport.h"
#include "platform/qt/TextCodec.h"

#include <QString>

#include <string>
#include <vector>

inline void loadMadeStatRows(int count, const QString& group = QString::fromUtf8("Группа повышения квалификации машинистов № 17"))
{
    setStatisticsLoader([count, group](std::vector<CAnswerStatRow>& rows, const StatisticsProgress&) {
        const CSharedText student(fromQString(QString::fromUtf8("Константинов Александр Владимирович")));
        const CSharedText shared(fromQString(group));
        const CSharedText speciality(fromQString(QString::fromUtf8("Машинист электровоза")));
        rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            CAnswerStatRow r;
            // Pupil_ID cycles through 1 to 1000 and bilet_id through 1 to 300, so a long run
            // repeats both; i = 1000 gives Pupil_ID 1 again.
            r.Pupil_ID = 1 + i % 1000;
            r.student = student;
            r.group = shared;
            r.kod_spec = 1;
            r.speciality = speciality;
            r.bilet_id = 1 + i % 300;
            r.controlTime = 1500;
            r.answerStart = 1700000000 + i;
            // The question text is built from the index; i = 49 gives "149 : 9".
            r.question = std::to_string(100 + i % 50) + " : " + std::to_string(i % 40);
            r.answerTime = 35;
            r.true_error = i % 2;
            r.complexity = 1 + i % 3;
            rows.push_back(r);
        }
        return 0;
    });
}
