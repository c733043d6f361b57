// One term per thing in the Latvian and English libraries: every text (messages, layouts, menus)
// whose Russian text holds one of the terms the windows share says it with that term's one
// translation, so that a menu, the window it opens, its messages and the files it writes name a
// thing alike; no text says a thing with a second word beside its term, and texts that name one
// thing in two places say it alike.

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct SharedTerm {
    const char* russian;  // found where a word starts, without regard to case
    const char* latvian;  // the stem every form of the Latvian term holds
    const char* english;
    // another word for the same thing, which no text holding the Russian term may use
    const char* latvianOther = nullptr;
    const char* englishOther = nullptr;
};

// The Russian library says some things in two ways (учебник, учебное пособие); each still has one
// Latvian and one English term.
const SharedTerm kSharedTerms[] = {
    {"студент", "audzēk", "student"},
    {"обучаем", "audzēk", "student"},
    {"учащ", "audzēk", "student"},
    {"подсказ", "padom", "hint"},
    {"табельн", "personāla numur", "personnel number"},
    {"настройк", "iestatījum", "setting"},
    {"свойств", "īpašīb", "propert"},
    {"база данных", "datubāz", "database"},
    {"базы данных", "datubāz", "database"},
    {"базе данных", "datubāz", "database"},
    {"баз данных", "datubāz", "database"},
    {"дирекц", "direkcij", "directorate"},
    {"фио", "uzvārds, vārds", "full name"},
    {"учебник", "mācību grāmat", "study book"},
    {"учебное пособие", "mācību grāmat", "study book"},
    {"учебного пособия", "mācību grāmat", "study book"},
    {"специальност", "specialit", "speciali"},
    {"должност", "specialit", "speciali"},
    {"билет", "biļe", "ticket"},
    {"тема занятия", "biļe", "ticket"},
    {"групп", "grup", "group"},
    {"вопрос", "jautājum", "question"},
    {"инструктор", "instruktor", "instructor", "pasniedz", "teacher"},
    {"преподавател", "instruktor", "instructor", "pasniedz", "teacher"},
    {"тренаж", "trenaž", "simulator"},
};

// Texts that name one thing in two places: the second says it as the first does.
struct SameThing {
    const char* what;
    const char* first;
    const char* second;
};
const SameThing kSameThings[] = {
    {"the simulator runs: the students database's filter and the runs' kind column", "169.simulator", "419"},
    {"a run's mark: the finished run's protocol and the stored run's", "415", "458"},
};

// Texts that name two things, which must not read as one: a row's number in a list and a ticket's
// id in a protocol share no number sign.
struct TwoThings {
    const char* what;
    const char* sign;   // the key whose text (trimmed) is the sign
    const char* other;  // the key whose text must not hold it
};
const TwoThings kTwoThings[] = {
    {"the list's row number and the protocol's ticket id", "516", "411"},
};

// Russian texts that hold the first word say the second too: the eight typed digits of a personnel
// number are said to follow the directorate's code, since every list shows the ten.
struct Together {
    const char* word;
    const char* with;
};
const Together kTogether[] = {
    {"8 цифр", "дирекц"},
};

// "key = text" of a library's source, the mnemonics' "&" taken out.
QMap<QString, QString> languageTexts(const QString& language)
{
    QFile file(QStringLiteral(VEZ_SOURCE_DIR "/resources/texts/%1.txt").arg(language));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
    QMap<QString, QString> texts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QStringLiteral(" = "));
        if (eq > 0)
            texts.insert(line.left(eq), line.mid(eq + 3).remove(QLatin1Char('&')));
    }
    return texts;
}

bool holdsWord(const QString& text, const QString& word)
{
    const QString lower = text.toLower();
    for (qsizetype at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + 1))
        if (at == 0 || !lower.at(at - 1).isLetter())
            return true;
    return false;
}

class OneTermPerThing : public ::testing::TestWithParam<const char*> {};

TEST_P(OneTermPerThing, EveryTextHoldingASharedTermUsesItsOneTranslation)
{
    const QString language = QString::fromLatin1(GetParam());
    const QMap<QString, QString> russian = languageTexts(QStringLiteral("rus"));
    const QMap<QString, QString> translated = languageTexts(language);
    ASSERT_FALSE(russian.isEmpty());
    for (const SharedTerm& term : kSharedTerms) {
        const QString word = QString::fromUtf8(term.russian);
        const QString expected = QString::fromUtf8(language == QLatin1String("lat") ? term.latvian : term.english);
        for (auto it = russian.cbegin(); it != russian.cend(); ++it) {
            if (!holdsWord(it.value(), word))
                continue;
            const QString text = translated.value(it.key());
            EXPECT_TRUE(text.toLower().contains(expected))
                << it.key().toStdString() << " \"" << it.value().toStdString() << "\" holds \"" << term.russian
                << "\": its text \"" << text.toStdString() << "\" does not say \"" << expected.toStdString() << "\"";
            const char* other = language == QLatin1String("lat") ? term.latvianOther : term.englishOther;
            if (other)
                EXPECT_FALSE(text.toLower().contains(QString::fromUtf8(other)))
                    << it.key().toStdString() << " \"" << text.toStdString() << "\" says \"" << other
                    << "\" beside \"" << expected.toStdString() << "\"";
        }
    }
}

class OneWordInEveryLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(OneWordInEveryLanguage, ThingsNamedTwiceReadAlikeAndTwoThingsReadApart)
{
    const QMap<QString, QString> texts = languageTexts(QString::fromLatin1(GetParam()));
    ASSERT_FALSE(texts.isEmpty());
    for (const SameThing& same : kSameThings) {
        SCOPED_TRACE(same.what);
        const QString first = texts.value(QString::fromLatin1(same.first));
        ASSERT_FALSE(first.isEmpty()) << same.first;
        EXPECT_EQ(first, texts.value(QString::fromLatin1(same.second)));
    }
    for (const TwoThings& two : kTwoThings) {
        SCOPED_TRACE(two.what);
        const QString sign = texts.value(QString::fromLatin1(two.sign)).remove(QLatin1Char('"')).trimmed();
        ASSERT_FALSE(sign.isEmpty()) << two.sign;
        EXPECT_FALSE(texts.value(QString::fromLatin1(two.other)).contains(sign))
            << texts.value(QString::fromLatin1(two.other)).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, OneWordInEveryLanguage, ::testing::Values("rus", "lat", "eng"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST(OneWordForOneThing, TheTypedDigitsOfAPersonnelNumberAreSaidToFollowTheDirectoratesCode)
{
    const QMap<QString, QString> russian = languageTexts(QStringLiteral("rus"));
    for (const Together& t : kTogether)
        for (auto it = russian.cbegin(); it != russian.cend(); ++it)
            if (it.value().contains(QString::fromUtf8(t.word)))
                EXPECT_TRUE(it.value().toLower().contains(QString::fromUtf8(t.with)))
                    << it.key().toStdString() << " \"" << it.value().toStdString() << "\"";
}

INSTANTIATE_TEST_SUITE_P(Languages, OneTermPerThing, ::testing::Values("lat", "eng"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
