/*
 * Writes and reads a little-endian archive of 16- and 32-bit integers, length-prefixed text and
 * class tags, with every check failing by throwing CArchiveError. Writer and reader each keep an
 * index counter: a new class name takes one index and each object takes the next. A later tag then
 * refers to the class by its index. The reader only stays in step if it reads tags in the same
 * order the writer wrote them.
 */
#include "bank/archive/ArchiveStream.h"

namespace {

constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
// The index limit is checked on both sides before a number is handed out.
constexpr std::uint32_t kMaxIndex = 0x7FFE;  // above this the wide tags would be needed

}  // namespace

// Low byte first: 0x1234 is written as 34 12.
void CArchiveWriter::writeUInt16(std::uint16_t v)
{
    m_out.push_back(static_cast<char>(v & 0xFF));
    m_out.push_back(static_cast<char>(v >> 8));
}

void CArchiveWriter::writeUInt32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void CArchiveWriter::writeInt32(std::int32_t v)
{
    writeUInt32(static_cast<std::uint32_t>(v));
}

void CArchiveWriter::writeBytes(const std::string& bytes)
{
    m_out += bytes;
}

// Lengths below 255 take one byte. Lengths below 65534 take 0xFF and a 16-bit length, so 300 is
// written as FF 2C 01. Longer ones take 0xFF, 0xFFFF and a 32-bit length. 0xFFFE never appears as
// a 16-bit length because the reader rejects it as a marker for wide text.
void CArchiveWriter::writeText(const std::string& text)
{
    const std::size_t n = text.size();
    if (n < 0xFF) {
        m_out.push_back(static_cast<char>(n));
    } else if (n < 0xFFFE) {
        m_out.push_back(char(0xFF));
        writeUInt16(static_cast<std::uint16_t>(n));
    } else {
        if (n >= 0xFFFFFFFFu)
            throw CArchiveError("text too long");
        m_out.push_back(char(0xFF));
        writeUInt16(0xFFFF);
        writeUInt32(static_cast<std::uint32_t>(n));
    }
    m_out += text;
}

void CArchiveWriter::writeObjectTag(const std::string& className)
{
    const auto known = m_classes.find(className);
    if (known != m_classes.end()) {
        // A known class is written as 0x8000 ORed with its index: index 3 gives 0x8003.
        writeUInt16(static_cast<std::uint16_t>(kClassTag | known->second));
    } else {
        if (className.size() > 0xFFFF)
            throw CArchiveError("class name too long");
        writeUInt16(kNewClassTag);
        writeUInt16(0);  // schema
        writeUInt16(static_cast<std::uint16_t>(className.size()));
        m_out += className;
        // The new class takes the current index, and the object itself takes the one after it at
        // the end.
        m_classes[className] = m_nextIndex++;
    }
    if (m_nextIndex > kMaxIndex)
        throw CArchiveError("too many objects");
    ++m_nextIndex;  // the object itself
}

void CArchiveReader::need(std::size_t n) const
{
    // Comparing n against the bytes left, rather than adding n to the position, cannot overflow.
    if (n > left())
        throw CArchiveError("unexpected end of archive");
}

std::uint16_t CArchiveReader::readUInt16()
{
    need(2);
    const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_pos);
    m_pos += 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t CArchiveReader::readUInt32()
{
    need(4);
    const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_pos);
    m_pos += 4;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::int32_t CArchiveReader::readInt32()
{
    return static_cast<std::int32_t>(readUInt32());
}

std::string CArchiveReader::readBytes(std::size_t n)
{
    need(n);
    std::string out = m_bytes.substr(m_pos, n);
    m_pos += n;
    return out;
}

std::string CArchiveReader::peekBytes(std::size_t n) const
{
    need(n);
    return m_bytes.substr(m_pos, n);
}

std::string CArchiveReader::readText()
{
    need(1);
    std::size_t n = static_cast<unsigned char>(m_bytes[m_pos++]);
    if (n == 0xFF) {
        const std::uint16_t w = readUInt16();
        // 0xFFFE marks wide text, which this reader does not accept.
        if (w == 0xFFFE)
            throw CArchiveError("wide text");
        n = w;
        if (w == 0xFFFF) {
            const std::uint32_t d = readUInt32();
            if (d == 0xFFFFFFFFu)
                throw CArchiveError("text too long");
            n = d;
        }
    }
    return readBytes(n);
}

std::string CArchiveReader::readObjectTag(const std::vector<std::string>& allowed)
{
    const std::uint16_t tag = readUInt16();
    std::string name;
    if (tag == kNewClassTag) {
        if (readUInt16() != 0)
            throw CArchiveError("unknown schema");
        const std::uint16_t length = readUInt16();
        name = readBytes(length);
        bool ok = false;
        // Only class names in the caller's list are accepted, and a name must match one of them
        // exactly.
        for (const std::string& a : allowed)
            ok = ok || a == name;
        if (!ok)
            throw CArchiveError("unknown class");
        if (m_nextIndex > kMaxIndex)
            throw CArchiveError("too many objects");
        m_classes[m_nextIndex++] = name;
    } else if ((tag & kClassTag) != 0 && tag != kClassTag + kBigObjectTag) {
        // Clearing the high bit leaves the class index: 0x8003 looks up index 3.
        const auto known = m_classes.find(tag & ~kClassTag);
        if (known == m_classes.end())
            throw CArchiveError("tag names no class");
        name = known->second;
    } else {
        // A tag without the high bit is a reference to an earlier object, which is not accepted
        // here.
        throw CArchiveError("object reference where an object was expected");
    }
    if (m_nextIndex > kMaxIndex)
        throw CArchiveError("too many objects");
    // The object takes the next index, in step with the writer's counting.
    ++m_nextIndex;
    return name;
}
