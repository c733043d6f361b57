/*
 * Reads and writes the rating coefficients and the automatic-mark settings through the settings
 * store, computes the automatic mark, and reads or sets an instructor's mark on a kontr_rec row.
 * Each group of reads runs under one CKeyValueReadScope. Each group of writes runs in one
 * CDbTransaction under checkedCall and is committed only when every key was accepted.
 */
#include "data/Rating.h"

#include "data/Assesment.h"
#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/SettingsStore.h"

#include <mysql++.h>

#include <charconv>
#include <cmath>

CRating::~CRating() = default;

int CRating::getCoefficients(CRatingCoefficients& out)
{
    // Refreshes the cached k_ as well as filling out.
    const CKeyValueReadScope oneRead;
    k_.k_err = getKeyDouble(kKeyErr);
    k_.k_help = getKeyDouble(kKeyHelp);
    k_.k_text = getKeyDouble(kKeyText);
    k_.k_cod = getKeyDouble(kKeyCod);
    k_.k_book = getKeyDouble(kKeyBook);
    out = k_;
    return RC_OK;
}

int CRating::setCoefficients(const CRatingCoefficients& in)
{
    const std::pair<double, const char*> values[] = {
        {in.k_err, kKeyErr}, {in.k_help, kKeyHelp}, {in.k_text, kKeyText},
        {in.k_cod, kKeyCod}, {in.k_book, kKeyBook},
    };
    // all five or none: a refused key must not leave a mix of old and new coefficients
    const int result = checkedCall([&] {
        CDbTransaction transaction;
        for (const auto& [value, key] : values)
            if (const int rc = setKeyDouble(value, key); rc != RC_OK)
                return rc;
        transaction.commit();
        return int(RC_OK);
    });
    // The cache is updated only after a successful commit, so it never holds values the store
    // refused.
    if (result == RC_OK)
        k_ = in;
    return result;
}

int loadAutoMarkSettings(int& bound2, int& bound3, int& bound4, int& isAutoMark)
{
    const CKeyValueReadScope oneRead;
    bound2 = getKeyInt(kKeyBound2);
    bound3 = getKeyInt(kKeyBound3);
    bound4 = getKeyInt(kKeyBound4);
    isAutoMark = getKeyBool(kKeyAutoMark) ? 1 : 0;
    return RC_OK;
}

int saveAutoMarkSettings(int bound2, int bound3, int bound4, int isAutoMark)
{
    return checkedCall([&] {
        CDbTransaction transaction;
        // All four writes run before any result is checked. The first non-OK code, in the order
        // auto flag then bound2, bound3, bound4, is returned without a commit.
        const int results[] = {
            setKeyString(isAutoMark ? "true" : "false", kKeyAutoMark),
            setKeyInt(bound2, kKeyBound2),
            setKeyInt(bound3, kKeyBound3),
            setKeyInt(bound4, kKeyBound4),
        };
        for (int rc : results)
            if (rc != RC_OK)
                return rc;
        transaction.commit();
        return int(RC_OK);
    });
}

int calcAutoMark(int answers, int wrong)
{
    int bound2 = 0, bound3 = 0, bound4 = 0, isAutoMark = 0;
    loadAutoMarkSettings(bound2, bound3, bound4, isAutoMark);
    if (!isAutoMark)
        return 0;
    // The examination window gives 2 itself when nothing was answered; never divide by zero.
    if (answers < 1)
        return 2;
    // Whole numbers: a percentage as a double misses exact bounds (29 of 50 gives 57.999...).
    const long long right = 100LL * (static_cast<long long>(answers) - wrong);
    // Example with bounds 50, 70 and 85: 20 answers with 5 wrong give right = 1500. That reaches
    // 50×20 = 1000 and 70×20 = 1400 but not 85×20 = 1700, so the mark is 4.
    const auto reaches = [&](int bound) { return right >= static_cast<long long>(bound) * answers; };
    if (!reaches(bound2))
        return 2;
    // bound4 is tested before bound3, so the highest reached bound wins even when the stored
    // bounds are out of order.
    if (reaches(bound4))
        return 5;
    if (reaches(bound3))
        return 4;
    return 3;
}

int updateControlMark(const CKontrMark& mark)
{
    return checkedCall([&] {
        mysqlpp::StoreQueryResult rows =
            dbConnection()
                .query("SELECT * FROM kontr_rec k WHERE k.is_deleted=0 AND k.id = " + sqlNumber(mark.resultId))
                .store();
        // Only a row that is not deleted counts. The UPDATE itself has no is_deleted filter, but
        // it runs only after this check passes.
        if (rows.num_rows() == 0)
            return int(RC_NOT_FOUND);
        execStatement("UPDATE kontr_rec SET ocenka = " + sqlNumber(mark.mark) +
                      ", prepod_remark = " + sqlQuoted(mark.remark) + " WHERE id = " + sqlNumber(mark.resultId));
        return int(RC_OK);
    });
}

int loadMark(std::int32_t resultId, CKontrMark& rec)
{
    // rec is reset first, so a failed load leaves the id, mark 0 and an empty remark.
    rec.resultId = static_cast<std::uint32_t>(resultId);
    rec.mark = 0;
    rec.remark.clear();
    CKontrRec stored;
    const int rc = CAssesment::loadInfo(resultId, stored);
    if (rc == RC_OK) {
        rec.mark = static_cast<std::uint32_t>(stored.detail.ocenka);
        rec.remark = stored.detail.prepod_remark;
    }
    return rc;
}

std::string floatText(float value)
{
    // to_chars would write "inf" or "nan", which SQL cannot read as a number, so these values
    // become "0".
    if (!std::isfinite(value))
        return "0";
    char buf[64];
    // to_chars without a format gives the shortest text that reads back as the same float,
    // independent of the locale; 64 bytes is more than any float needs.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}
