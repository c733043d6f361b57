#include "data/DataCall.h"
#include "data/Rating.h"
#include "data/SettingsStore.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <clocale>
#include <locale>
#include <string>

using vez::test::DbTest;

namespace {

std::string storedValue(const std::string& key)
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT value FROM keyvalue_rec WHERE key_name = " + sqlQuoted(key)).store();
    return r.num_rows() == 1 ? std::string(r[0][0].data(), r[0][0].length()) : "<none>";
}

// The C and C++ global locales set to a comma-decimal locale while the object lives.
class CommaLocale {
public:
    CommaLocale() : oldC_(std::setlocale(LC_ALL, nullptr))
    {
        try {
            oldCpp_ = std::locale::global(std::locale("ru_RU.UTF-8"));
            ok_ = true;
        } catch (const std::runtime_error&) {
        }
    }
    ~CommaLocale()
    {
        if (ok_)
            std::locale::global(oldCpp_);
        std::setlocale(LC_ALL, oldC_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string oldC_;
    std::locale oldCpp_;
    bool ok_ = false;
};

}  // namespace

class RatingSettingsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        execStatement("DELETE FROM keyvalue_rec");
        execStatement("DELETE FROM kontr_rec");
    }
};

TEST_F(RatingSettingsTest, CoefficientsRoundTripWithAPointUnderACommaLocale)
{
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no ru_RU.UTF-8 locale";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

    CRating rating;
    EXPECT_EQ(rating.setCoefficients({0.25, 0.5, 0.75, 1.0, 1.5}), 0);
    EXPECT_EQ(storedValue(kKeyErr), "0.250000");
    EXPECT_EQ(storedValue(kKeyHelp), "0.500000");
    EXPECT_EQ(storedValue(kKeyBook), "1.500000");

    execStatement("UPDATE keyvalue_rec SET value = '0.5' WHERE key_name = 'k_cod'");
    CRatingCoefficients k;
    EXPECT_EQ(rating.getCoefficients(k), 0);
    EXPECT_EQ(k.k_err, 0.25);
    EXPECT_EQ(k.k_help, 0.5);
    EXPECT_EQ(k.k_text, 0.75);
    EXPECT_EQ(k.k_cod, 0.5);
    EXPECT_EQ(k.k_book, 1.5);

    EXPECT_EQ(floatText(4.5f), "4.5");
    EXPECT_EQ(floatText(0.1f), "0.1");
}

TEST_F(RatingSettingsTest, AbsentCoefficientsReadZero)
{
    CRating rating;
    CRatingCoefficients k{9, 9, 9, 9, 9};
    EXPECT_EQ(rating.getCoefficients(k), 0);
    EXPECT_EQ(k.k_err, 0.0);
    EXPECT_EQ(k.k_help, 0.0);
    EXPECT_EQ(k.k_text, 0.0);
    EXPECT_EQ(k.k_cod, 0.0);
    EXPECT_EQ(k.k_book, 0.0);
}

TEST_F(RatingSettingsTest, AutoMarkSettingsRoundTrip)
{
    EXPECT_EQ(saveAutoMarkSettings(50, 75, 90, 1), 0);
    EXPECT_EQ(storedValue(kKeyAutoMark), "true");
    EXPECT_EQ(storedValue(kKeyBound3), "75");
    int b2 = 0, b3 = 0, b4 = 0, on = 0;
    EXPECT_EQ(loadAutoMarkSettings(b2, b3, b4, on), 0);
    EXPECT_EQ(b2, 50);
    EXPECT_EQ(b3, 75);
    EXPECT_EQ(b4, 90);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(saveAutoMarkSettings(50, 75, 90, 0), 0);
    EXPECT_EQ(storedValue(kKeyAutoMark), "false");
    loadAutoMarkSettings(b2, b3, b4, on);
    EXPECT_EQ(on, 0);
}

TEST_F(RatingSettingsTest, AutoMarkByPercentOfRightAnswers)
{
    struct Case {
        int bound2, bound3, bound4, on;
        int answers, wrong;
        int mark;
    };
    const Case cases[] = {
        {50, 75, 90, 1, 4, 1, 4},   // 75: the bound itself counts
        {50, 75, 90, 1, 2, 1, 3},   // 50
        {50, 75, 90, 1, 4, 3, 2},   // 25
        {50, 75, 90, 1, 8, 0, 5},   // 100
        {50, 75, 90, 1, 10, 1, 5},  // 90
        {50, 75, 90, 0, 8, 0, 0},   // off
        {50, 75, 90, 0, 0, 0, 0},
        {50, 75, 90, 1, 0, 0, 2},   // nothing answered: no division by zero
        {50, 75, 90, 1, -3, 0, 2},
        {0, 75, 90, 1, 2, 3, 2},    // more wrong than answers is below any bound
        {80, 50, 60, 1, 10, 3, 2},  // bound_2 wins when the bounds are not increasing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bound2 << "/" << c.bound3 << "/" << c.bound4 << " on "
                                          << c.on << ": " << c.answers << " answers, " << c.wrong << " wrong");
        ASSERT_EQ(saveAutoMarkSettings(c.bound2, c.bound3, c.bound4, c.on), 0);
        EXPECT_EQ(calcAutoMark(c.answers, c.wrong), c.mark);
    }
}

namespace {

int insertKontrRow(int deleted)
{
    execStatement("INSERT INTO kontr_rec (bilet_id, ocenka, prepod_remark, is_deleted) VALUES (1, 3, 'old', " +
                  std::to_string(deleted) + ")");
    return static_cast<int>(dbConnection().query("SELECT LAST_INSERT_ID()").store()[0][0]);
}

std::pair<int, std::string> storedMark(int id)
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT ocenka, prepod_remark FROM kontr_rec WHERE id = " + std::to_string(id)).store();
    return {static_cast<int>(r[0][0]), std::string(r[0][1].data(), r[0][1].length())};
}

}  // namespace

TEST_F(RatingSettingsTest, ControlMarkKeepsAnyRemarkAndSkipsDeletedAssessments)
{
    const int live = insertKontrRow(0);
    const int deleted = insertKontrRow(1);
    // "Отлично, it's fine" in Windows-1251, with a backslash and an apostrophe.
    const std::string remark = "\xCE\xF2\xEB\xE8\xF7\xED\xEE, it's \\ fine";

    CKontrMark mark;
    mark.resultId = live;
    mark.mark = 5;
    mark.remark = remark;
    EXPECT_EQ(updateControlMark(mark), 0);
    EXPECT_EQ(storedMark(live), std::make_pair(5, remark));

    mark.resultId = deleted;
    EXPECT_EQ(updateControlMark(mark), 30);
    EXPECT_EQ(storedMark(deleted), std::make_pair(3, std::string("old")));

    mark.resultId = 999999;
    EXPECT_EQ(updateControlMark(mark), 30);
}
