#pragma once

// Clip files for tests: a header declaring a frame count, plain or zlib-compressed as a real
// clip's, with a stage rectangle of the given field width (0..31 bits).

#include <zlib.h>

#include <cstdint>
#include <string>

namespace testswf {

// The bytes after the 8-byte fixed header: rectangle, frame rate, frame count, then an end tag.
inline std::string body(std::uint16_t frames, unsigned fieldBits = 15)
{
    std::string bits;
    auto put = [&](unsigned long v, unsigned n) {
        for (unsigned i = n; i-- > 0;)
            bits += ((v >> i) & 1) ? '1' : '0';
    };
    put(fieldBits, 5);
    const unsigned long mask = fieldBits >= 32 ? ~0ul : ((1ul << fieldBits) - 1);
    for (unsigned long v : {0ul, 11000ul, 0ul, 8000ul})
        put(v & mask, fieldBits);
    while (bits.size() % 8)
        bits += '0';
    std::string out;
    for (std::size_t i = 0; i < bits.size(); i += 8)
        out += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    out += std::string("\x00\x18", 2);  // 24 frames a second
    out += static_cast<char>(frames & 0xFF);
    out += static_cast<char>(frames >> 8);
    out += std::string("\x40\x00\x00\x00", 4);
    return out;
}

inline std::string fixedHeader(char kind, std::size_t bodySize)
{
    std::string out{kind, 'W', 'S', 10};
    const auto length = static_cast<std::uint32_t>(8 + bodySize);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    return out;
}

inline std::string plain(std::uint16_t frames, unsigned fieldBits = 15)
{
    const std::string b = body(frames, fieldBits);
    return fixedHeader('F', b.size()) + b;
}

inline std::string zlibBytes(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

inline std::string compressed(std::uint16_t frames, unsigned fieldBits = 15, const std::string& rest = {})
{
    const std::string b = body(frames, fieldBits) + rest;
    return fixedHeader('C', b.size()) + zlibBytes(b);
}

}  // namespace testswf
