/*
 * Turns numbers and GUID bytes into locale-free text with std::to_chars, reads decimal text with
 * saturation, and converts between 8-bit code pages and UTF-16 by dispatching on the code page to
 * the Cp1251 routines; the UTF-8 helpers and the malloc copies are thin layers over toWideText and
 * toNarrowText.
 */
#include "platform/core/TextFormat.h"

#include <climits>

#include "platform/core/Cp1251.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

template <class T>
std::string toDecimal(T value)
{
    // 32 bytes hold any 64-bit value: at most 20 digits and a sign.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void appendHex(std::string& out, std::uint32_t value)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    out.append(buf, r.ptr);
}

char* copyOf(const std::string& text)
{
    // Null when malloc fails; the terminating zero is copied too.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

constexpr std::size_t kOemLimit = 64999;

}  // namespace

long long atollSaturated(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned long long magnitude = 0;
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : static_cast<unsigned long long>(LLONG_MAX);
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Checks before multiplying: magnitude * 10 + digit exceeds limit exactly when magnitude >
        // (limit - digit) / 10, and once clamped the magnitude stays at limit for every later
        // digit. For "-9223372036854775808" the last step has magnitude 922337203685477580, equal
        // to (limit - 8) / 10, so the result reaches limit without clamping.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<long long>(magnitude);
    // Negating limit itself would overflow long long, so that magnitude maps straight to
    // LLONG_MIN.
    return magnitude == limit ? LLONG_MIN : -static_cast<long long>(magnitude);
}

int atoiSaturated(std::string_view text)
{
    const long long value = atollSaturated(text);
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string intToText(int value)
{
    return toDecimal(value);
}

std::string decimalText(int value)
{
    return toDecimal(value);
}

std::string unsignedDecimalText(unsigned long value)
{
    return toDecimal(value);
}

std::string guidText(const std::array<std::uint8_t, 16>& b)
{
    std::string out;
    // Each field loses its leading zeros: Data1 bytes 00 00 0a 1b give "a1b".
    appendHex(out, (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3]);
    appendHex(out, (std::uint32_t(b[4]) << 8) | b[5]);
    appendHex(out, (std::uint32_t(b[6]) << 8) | b[7]);
    for (int i = 8; i < 16; ++i)
        appendHex(out, b[i]);
    return out;
}

std::string newGuidString()
{
    // Constructed on the first call and reused afterwards, so later GUIDs come from the same
    // generator state.
    static boost::uuids::random_generator generator;
    const boost::uuids::uuid id = generator();
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), id.data, bytes.size());
    return guidText(bytes);
}

std::string toOemText(std::string_view text)
{
    // Cut before converting; the cut counts bytes, which in these single-byte code pages are
    // characters.
    if (text.size() > kOemLimit)
        text = text.substr(0, kOemLimit);
    return cp1251ToCp866(text);
}

std::u16string toWideText(std::string_view text, unsigned codePage)
{
    // Empty input returns at once, before the code page is checked.
    if (text.empty())
        return std::u16string();
    switch (codePage) {
    case kCodePageAnsi:
        return cp1251ToUtf16(text);
    case kCodePageOem:
        return cp866ToUtf16(text);
    case kCodePageUtf8:
        return utf8ToUtf16(text);
    default:
        return std::u16string();
    }
}

std::string toNarrowText(std::u16string_view text, unsigned codePage)
{
    if (text.empty())
        return std::string();
    switch (codePage) {
    case kCodePageAnsi:
        return utf16ToCp1251(text);
    case kCodePageOem:
        return utf16ToCp866(text);
    case kCodePageUtf8:
        return utf16ToUtf8(text);
    default:
        return std::string();
    }
}

std::u16string utf8ToWide(std::string_view text)
{
    return toWideText(text, kCodePageUtf8);
}

std::string wideToUtf8(std::u16string_view text)
{
    return toNarrowText(text, kCodePageUtf8);
}

std::u16string ansiToWide(std::string_view text)
{
    return toWideText(text, kCodePageAnsi);
}

std::string wideToAnsi(std::u16string_view text)
{
    return toNarrowText(text, kCodePageAnsi);
}

std::string ansiToUtf8(std::string_view text)
{
    std::string out = wideToUtf8(ansiToWide(text));
    // Only the part before the first zero survives, as a C string reading the text would see it.
    const std::size_t zero = out.find('\0');
    if (zero != std::string::npos)
        out.resize(zero);
    return out;
}

std::string codePageToUtf8(std::string_view text, unsigned codePage)
{
    return wideToUtf8(toWideText(text, codePage));
}

char* ansiToUtf8Copy(std::string_view text)
{
    return copyOf(ansiToUtf8(text));
}

char* wideToUtf8Copy(std::u16string_view text)
{
    return copyOf(wideToUtf8(text));
}
