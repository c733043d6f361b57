/*
 * Reads a clip's declared frame count from its header: kindOf sorts the signature, plain bodies go
 * straight to countFromBody, and compressed bodies first pass through HeaderInflater, which keeps
 * only the first kLongestBody inflated bytes. swfFrameCount works on bytes already in memory;
 * readSwfFrameCount reads a short prefix and, for compressed clips, keeps feeding 1 KiB chunks
 * until the inflater has enough, the stream ends or breaks, or the read cap is reached.
 */
#include "platform/core/SwfHeader.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kFixedHeader = 8;             // signature, version, file length
// Five bits plus four 31-bit fields make 129 bits, which round up to 17 bytes.
constexpr std::size_t kLongestBody = 17 + 2 + 2;    // widest rectangle (5 + 4 * 31 bits), rate, count
constexpr std::size_t kMostCompressedRead = 64 * 1024;

enum class Kind { Plain, Compressed, Other };

Kind kindOf(std::string_view start)
{
    if (start.size() < 3 || start[1] != 'W' || start[2] != 'S')
        return Kind::Other;
    if (start[0] == 'F')
        return Kind::Plain;
    if (start[0] == 'C')
        return Kind::Compressed;
    return Kind::Other;
}

// The frame count from the bytes after the fixed header; unknown when they end too soon.
std::optional<std::uint16_t> countFromBody(std::string_view body)
{
    if (body.empty())
        return std::nullopt;
    const unsigned fieldBits = static_cast<unsigned char>(body[0]) >> 3;
    // Rounds bits up to bytes: a field width of 15 gives 5 + 60 = 65 bits, so 9 bytes, the count
    // at body offsets 11 and 12, and at least 13 body bytes needed.
    const std::size_t rectBytes = (5 + 4 * fieldBits + 7) / 8;
    const std::size_t at = rectBytes + 2;  // past the frame rate
    if (body.size() < at + 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(body[at]) |
                                      (static_cast<unsigned char>(body[at + 1]) << 8));
}

// Inflates the start of a compressed body piece by piece, keeping only the first bytes out.
class HeaderInflater {
public:
    HeaderInflater() { m_ok = m_initialised = inflateInit(&m_stream) == Z_OK; }
    ~HeaderInflater()
    {
        if (m_initialised)  // also when the stream ended or broke
            inflateEnd(&m_stream);
    }
    HeaderInflater(const HeaderInflater&) = delete;
    HeaderInflater& operator=(const HeaderInflater&) = delete;

    // False once no more input can help (enough out, stream ended or broken).
    bool feed(std::string_view in)
    {
        if (!wantsMore())
            return false;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_stream.avail_in = static_cast<uInt>(in.size());
        while (wantsMore() && m_stream.avail_in > 0) {
            m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data() + m_have);
            m_stream.avail_out = static_cast<uInt>(m_out.size() - m_have);
            const int rc = inflate(&m_stream, Z_SYNC_FLUSH);
            m_have = m_out.size() - m_stream.avail_out;
            // An ended stream stops further feeding; Z_BUF_ERROR means no progress was possible
            // with the input at hand, so the loop returns for the next piece instead of spinning.
            if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
                m_ok = false;
            else if (rc == Z_BUF_ERROR)
                break;  // needs more input
        }
        return wantsMore();
    }
    std::string_view out() const { return {m_out.data(), m_have}; }

private:
    bool wantsMore() const { return m_ok && m_have < m_out.size(); }

    z_stream m_stream{};
    std::array<char, kLongestBody> m_out{};
    std::size_t m_have = 0;
    bool m_initialised = false;
    bool m_ok = false;  // more input may still help
};

}  // namespace

std::optional<std::uint16_t> swfFrameCount(std::string_view fileStart)
{
    const Kind kind = kindOf(fileStart);
    if (kind == Kind::Other || fileStart.size() < kFixedHeader)
        return std::nullopt;
    const std::string_view body = fileStart.substr(kFixedHeader);
    if (kind == Kind::Plain)
        return countFromBody(body);
    HeaderInflater inflater;
    // A single feed is all there is here: a body that inflates to fewer bytes than the rectangle,
    // rate and count need reads as unknown.
    inflater.feed(body);
    return countFromBody(inflater.out());
}

std::optional<std::uint16_t> readSwfFrameCount(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string start(kFixedHeader + kLongestBody, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    const Kind kind = kindOf(start);
    // Plain, unknown and too-short starts need no more of the file, since the first 29 bytes hold
    // the longest plain header.
    if (kind != Kind::Compressed || start.size() < kFixedHeader)
        return swfFrameCount(start);

    HeaderInflater inflater;
    bool more = inflater.feed(std::string_view(start).substr(kFixedHeader));
    std::size_t read = start.size();
    std::array<char, 1024> chunk;
    // The cap is checked before each read, so the total may pass 64 KiB by less than one chunk; a
    // short read leaves the stream failed and ends the loop after its bytes are fed.
    while (more && in && read < kMostCompressedRead) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        read += got;
        more = inflater.feed(std::string_view(chunk.data(), got));
    }
    return countFromBody(inflater.out());
}
