/*
 * Each builder returns a fresh value, so a test may change what it gets without affecting others.
 * body, variant and flash fill single item records, and document puts them into one QuestContent
 * whose last question number is 1.
 */
#pragma once

// Question documents for the tests: the sample [body, variant, Flash item, variant] with texts at
// the length prefixes' limits and negative numbers, and a byte builder independent of the writer.

#include "bank/archive/QuestArchive.h"

#include <cstdint>
#include <string>

namespace samples {

// Little-endian bytes written by hand.
struct Bytes {
    std::string s;
    Bytes& raw(const std::string& b)
    {
        s += b;
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34, then 0x12.
    Bytes& u16(std::uint16_t v)
    {
        s += char(v & 0xFF);
        s += char(v >> 8);
        return *this;
    }
    Bytes& i32(std::int32_t v)
    {
        // Casting to unsigned keeps the shifts well defined for negative values; i32(-2) appends
        // FE FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            s += char((u >> (8 * i)) & 0xFF);
        return *this;
    }
};

inline ObjectData envelope(const ClassId& id, const std::string& fields)
{
    ObjectData d;
    d.classId = id;
    d.fields = fields;
    return d;
}

inline ClassId someClass()
{
    return makeClassId(0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16});
}

inline QuestItemRecord body()
{
    QuestItemRecord r;
    r.spareText = std::string(254, 's');
    r.answerKey = "1+2";
    r.variantValue = 2;
    r.questNum = 1;
    r.activation = 1;
    r.extras = 3;
    r.kind = 0;
    r.clipName = std::string(255, 'c');
    r.x = -5;
    r.y = -10;
    r.sizeCx = 100;
    r.sizeCy = -50;
    r.extentCx = 2540;
    r.extentCy = 1270;
    r.iconSizeCx = -1;
    r.iconSizeCy = -2;
    r.iconExtentCx = 3;
    // This is the lowest int32 value, written this way because 2147483648 does not fit in int, so
    // a plain negated literal would not have type int.
    r.iconExtentCy = -2147483647 - 1;
    r.object = envelope(someClass(), joinEnvelopeFields({{1, "<p>body</p>"}, {77, "later"}}));
    return r;
}

inline QuestItemRecord variant(int number)
{
    QuestItemRecord r;
    r.noteText = std::string(0xFFFD, 'n');
    r.spareText = std::string(0xFFFE, 'p');
    r.variantValue = number;
    r.questNum = 1;
    r.activation = 2;
    r.kind = 1;
    // x grows with the number, so the two variants differ in position as well as value.
    r.x = 30 + number;
    r.y = -100;
    r.sizeCx = 40;
    r.sizeCy = -20;
    // The explicit length 3 keeps the leading zero byte; a string built from the plain C string
    // would stop there and be empty.
    r.object = envelope(someClass(), joinEnvelopeFields({{3, std::string("\0\1\2", 3)}}));
    return r;
}

inline QuestItemRecord flash()
{
    QuestItemRecord r;
    r.questNum = 1;
    r.kind = 2;
    r.isFlash = true;
    r.clipName = "clip.swf";
    r.x = 10;
    r.y = -300;
    r.sizeCx = 640;
    r.sizeCy = -250;
    r.extentCx = 480;
    r.extentCy = -250;
    return r;
}

inline QuestContent document()
{
    QuestContent c;
    c.lastQuestNum = 1;
    c.bgColor = 0x00C0C0C0;
    c.items = {body(), variant(1), flash(), variant(2)};
    return c;
}

}  // namespace samples
