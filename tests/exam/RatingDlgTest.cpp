#include "exam/RatingDlg.h"

#include "data/Rating.h"
#include "data/SettingsStore.h"
#include "shell/ShellDbFixture.h"

#include <QLineEdit>
#include <QTest>

#include <clocale>

using modal::Answer;

namespace {

const char* const kKeys[5] = {"k_err", "k_help", "k_text", "k_cod", "k_book"};

class RatingDlgTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        vez::test::TestServer::instance().adminSql(
            "DELETE FROM vezdm_db.keyvalue_rec WHERE key_name IN ('k_err','k_help','k_text','k_cod','k_book');");
        loadKeyValues();
    }
    static QLineEdit* edit(QDialog& d, int index)
    {
        return static_cast<CDialogBase&>(d).control<QLineEdit>(CRatingDlg::kControls[index]);
    }
    static void setAll(QDialog& d, const char* text)
    {
        for (int i = 0; i < 5; ++i)
            edit(d, i)->setText(QString::fromUtf8(text));
    }
    static std::string stored(const char* key)
    {
        loadKeyValues();
        return getKeyString(key);
    }
    static QStringList shown(QDialog& d)
    {
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << edit(d, i)->text();
        return texts;
    }
};

}  // namespace

TEST(RatingCoefficientText, ShortestFormReadsBackAndParsingTakesOnlyAPoint)
{
    EXPECT_EQ(coefficientText(0), "0");
    EXPECT_EQ(coefficientText(1), "1");
    EXPECT_EQ(coefficientText(0.25), "0.25");
    EXPECT_EQ(coefficientText(0.1), "0.1");
    for (double v : {0.1, 1.0 / 3, 0.7, 1e-7})
        EXPECT_EQ(parseCoefficient(coefficientText(v)), v) << v;

    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.5", 0.5}, {" 0.5 ", 0.5}, {"1", 1.0}, {"-0.01", -0.01}, {"1e-1", 0.1}, {".5", 0.5},
        {"0,5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"0.5x", std::nullopt}, {"0x1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCoefficient(c.text), c.value) << c.text;
}

TEST_F(RatingDlgTest, AbsentKeysShowZerosAndOkStoresWhatWasTyped)
{
    CRatingDlg dialog;
    modal::queueAnswer(Answer::action("108", [](QDialog& d) {
        EXPECT_EQ(shown(d), QStringList({"0", "0", "0", "0", "0"}));
        const char* typed[5] = {"0", "1", "0.25", " 0.5", "0.125"};
        for (int i = 0; i < 5; ++i)
            edit(d, i)->setText(typed[i]);
        click(d, IDOK);
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const char* expected[5] = {"0.000000", "1.000000", "0.250000", "0.500000", "0.125000"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored(kKeys[i]), expected[i]) << kKeys[i];

    // shown again as stored, under the comma locale too
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    CRatingDlg again;
    modal::queueAnswer(Answer::action("108", [](QDialog& d) {
        EXPECT_EQ(shown(d), QStringList({"0", "1", "0.25", "0.5", "0.125"}));
        click(d, IDOK);
    }));
    EXPECT_EQ(again.DoModal(), IDOK);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(stored("k_text"), "0.250000");
}

// A value stored outside the dialog's range (an earlier version, the benchmark's generator) is
// shown as it is and OK pressed on it untouched takes it unchanged; typed anew, it is refused.
TEST_F(RatingDlgTest, AValueLeftAsShownIsTakenUnchanged)
{
    CRating().setCoefficients({1.5, 0.5, 0.25, 0.75, 0.1});
    CRatingDlg dialog;
    modal::queueAnswer(Answer::action("108", [](QDialog& d) {
        EXPECT_EQ(shown(d), QStringList({"1.5", "0.5", "0.25", "0.75", "0.1"}));
        QTest::keyClick(edit(d, 0), Qt::Key_Enter);
        if (d.isVisible())
            click(d, IDCANCEL);
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(stored("k_err"), "1.500000");

    CRatingDlg again;
    modal::queueAnswer(Answer::action("108", [](QDialog& d) {
        QLineEdit* help = edit(d, 1);
        help->setFocus();
        help->selectAll();
        QTest::keyClicks(help, "1.5");
        modal::queueAnswer(Answer::button(QString::fromUtf8("Поле «Коэффициент подсказки»: Введите число от 0 до 1."), IDOK));
        QTest::keyClick(help, Qt::Key_Enter);
        EXPECT_TRUE(d.isVisible());
        click(d, IDCANCEL);
    }));
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(stored("k_help"), "0.500000");
}

// The fields' labels, in the order of the coefficients.
const char* const kRatingFieldLabels[] = {"Штраф за ошибку", "Коэффициент подсказки", "Коэффициент текста ответа",
                               "Коэффициент кода ответа", "Коэффициент учебного пособия"};

TEST_F(RatingDlgTest, ABadFieldGivesTheMessageKeepsTheFocusThereAndStoresNothing)
{
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {0, "-0.01", "Введите число от 0 до 1."}, {1, "1.01", "Введите число от 0 до 1."}, {2, "abc", "Введите число."},
        {3, "", "Введите число."}, {4, "nan", "Введите число."},  {2, "0,5", "Введите число."},
    };
    for (const Case& c : cases) {
        CRatingDlg dialog;
        modal::queueAnswer(Answer::action("108", [&c](QDialog& d) {
            setAll(d, "0.5");
            edit(d, c.field)->setText(QString::fromUtf8(c.text));
            click(d, IDOK);
            EXPECT_TRUE(d.isVisible()) << c.text;
            EXPECT_EQ(d.focusWidget(), edit(d, c.field)) << c.text;
            click(d, IDCANCEL);
        }));
        // the field by its label, then the cause
        modal::queueAnswer(Answer::button(
            QStringLiteral("Поле «%1»: ").arg(QString::fromUtf8(kRatingFieldLabels[c.field])) + QString::fromUtf8(c.message), IDOK));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.text;
        for (const char* key : kKeys)
            EXPECT_EQ(stored(key), "") << c.text << ' ' << key;
    }
}

// Several refused coefficients are named in one box, each with its cause; the first gets the focus.
TEST_F(RatingDlgTest, EveryRefusedFieldIsNamedInOneBox)
{
    CRatingDlg dialog;
    modal::queueAnswer(Answer::action("108", [](QDialog& d) {
        setAll(d, "0.5");
        edit(d, 1)->setText("2");
        edit(d, 4)->setText("x");
        click(d, IDOK);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), edit(d, 1));
        click(d, IDCANCEL);
    }));
    modal::queueAnswer(Answer::action("box", [](QDialog& box) {
        const QString text = modal::identityText(box);
        EXPECT_TRUE(text.contains(QStringLiteral("Поле «Коэффициент подсказки»: Введите число от 0 до 1.")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Поле «Коэффициент учебного пособия»: Введите число."))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Штраф"))) << "a field that was right is not named";
        box.done(IDOK);
    }));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(RatingDlgTest, CancelLeavesTheStoredValues)
{
    ASSERT_EQ(CRating().setCoefficients({0.1, 0.2, 0.3, 0.4, 0.5}), 0);
    CRatingDlg dialog;
    modal::queueAnswer(Answer::action("108", [](QDialog& d) {
        EXPECT_EQ(shown(d), QStringList({"0.1", "0.2", "0.3", "0.4", "0.5"}));
        setAll(d, "1");
        click(d, IDCANCEL);
    }));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(stored("k_err"), "0.100000");
    EXPECT_EQ(stored("k_book"), "0.500000");
}
