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
