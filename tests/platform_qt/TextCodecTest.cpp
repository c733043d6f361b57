#include "platform/qt/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, CrossesBetween1251AndQString)
{
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xEB\xEA\xE0 \xB9 5";  // Привет, ёлка № 5
    const QString text = toQString(cp1251);
    EXPECT_EQ(text, QString::fromUtf8("Привет, ёлка № 5"));
    EXPECT_EQ(fromQString(text), cp1251);
    EXPECT_EQ(toQString(std::string()), QString());
    EXPECT_EQ(fromQString(QString()), std::string());
}

TEST(TextCodec, WhatTheCodePageLacksBecomesAQuestionMark)
{
    EXPECT_EQ(fromQString(QString::fromUtf8("Rīga ✓")), "R?ga ?");
    // every byte survives the way there and back
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(fromQString(toQString(all)), all);
}

// Letters with marks that 1251 lacks take their plain letter; what 1251 holds, and what has no
// plain letter it holds, stays as it is (and is refused or named where it would be stored).
TEST(TextCodec, APlainFormReplacesOnlyTheLettersTheCodePageLacks)
{
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"āčēģīķļņšūž", "acegiklnsuz"},
        {"ĀČĒĢĪĶĻŅŠŪŽ", "ACEGIKLNSUZ"},
        {"Bērziņš", "Berzins"},
        {"Mana biļete(1)", "Mana bilete(1)"},
        {"Мой билет, ёлка й № 5 «»", "Мой билет, ёлка й № 5 «»"},
        {"Ӂ", "Ж"},
        {"ß ø 中 😀", "ß ø 中 😀"},
        {"a\u0301", "a\u0301"},  // a lone mark has no letter to keep
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plainFor1251(QString::fromUtf8(c.text)), QString::fromUtf8(c.plain));
    }
}
