#pragma once

// Report rows made by hand for the results browser and the training register: a person with three
// runs handed over out of order and two namesakes, all in 1251.

#include "data/Records.h"
#include "platform/qt/TextCodec.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace resultsrows {

inline std::string cp(const char* utf8)
{
    return fromQString(QString::fromUtf8(utf8));
}

inline CUserResultRec row(std::int32_t pupil, const char* surname, std::int32_t run, std::int32_t kind,
                          std::int64_t start, std::int32_t mark, float rating, const char* remark = "")
{
    CUserResultRec r;
    r.user.Pupil_ID = pupil;
    r.user.Surname = cp(surname);
    r.user.Name = cp("Иван");
    r.user.Patronymic = cp("Иванович");
    r.user.speciality = "Driver";
    r.user.Cluster = cp("Депо");
    r.user.Inn = "110000000" + std::to_string(pupil);
    r.kontr.id = run;
    r.kontr.regim = kind;
    r.kontr.tknach = start;
    r.kontr.tkkon = start + 60;
    r.kontr.card_name = "T" + std::to_string(run);
    r.kontr.detail.ocenka = mark;
    r.kontr.detail.rating = rating;
    r.kontr.detail.prepod_remark = cp(remark);
    return r;
}

// Петров (id 1) with runs 11, 12, 13 starting at 300, 100, 200; the namesakes Иванов 2 and 3.
inline std::vector<CUserResultRec> sample(std::int64_t day)
{
    return {
        row(1, "Петров", 11, 0, day + 300, 5, 4.1666665f, "первый"),
        row(3, "Иванов", 31, 2, day + 50, 0, 3.75f),
        row(1, "Петров", 12, 1, day + 100, 4, 5.0f),
        row(2, "Иванов", 21, 1, day + 60, 3, 0.0f, "<b>&"),
        row(1, "Петров", 13, 2, day + 200, 0, 3.75f),
    };
}

}  // namespace resultsrows
