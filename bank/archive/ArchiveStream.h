#pragma once

// The byte form of serialized documents: little-endian numbers, counted single-byte texts and the
// class tags that precede each object. Reading checks every length and count against the bytes
// left before it allocates anything, and throws CArchiveError on anything it does not accept.

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class CArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CArchiveWriter {
public:
    void writeUInt16(std::uint16_t v);
    void writeInt32(std::int32_t v);
    void writeUInt32(std::uint32_t v);
    void writeBytes(const std::string& bytes);
    // Length prefix (one byte below 255; 0xFF and 16 bits below 0xFFFE; 0xFF, 0xFFFF and 32 bits
    // otherwise), then the characters, no terminator.
    void writeText(const std::string& text);
    // The tag in front of an object of that class: a class seen for the first time is written out
    // (0xFFFF, schema 0, 16-bit name length, name); a known class as 0x8000 | its index. Classes and
    // objects are numbered together from 1, in the order they are written.
    void writeObjectTag(const std::string& className);

    const std::string& bytes() const { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
    std::map<std::string, std::uint32_t> m_classes;
    std::uint32_t m_nextIndex = 1;
};

class CArchiveReader {
public:
    explicit CArchiveReader(const std::string& bytes) : m_bytes(bytes) {}

    std::size_t left() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    std::size_t position() const { return m_pos; }

    std::uint16_t readUInt16();
    std::int32_t readInt32();
    std::uint32_t readUInt32();
    std::string readBytes(std::size_t n);
    std::string peekBytes(std::size_t n) const;
    std::string readText();
    // Reads an object's tag and returns the name of its class. Refuses a tag naming no class (an
    // object reference, an unknown index, a wide tag), a schema other than 0 and a new class whose
    // name is not one of allowed.
    std::string readObjectTag(const std::vector<std::string>& allowed);

private:
    void need(std::size_t n) const;

    const std::string& m_bytes;
    std::size_t m_pos = 0;
    std::map<std::uint32_t, std::string> m_classes;
    std::uint32_t m_nextIndex = 1;
};
