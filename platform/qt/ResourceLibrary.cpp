#include "platform/qt/ResourceLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>

#include <zlib.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr quint16 kCompressed = 0x01;
constexpr quint16 kDirectory = 0x02;
constexpr qsizetype kMaxLibrarySize = 256 * 1024 * 1024;
// A compressed entry states the size it unpacks to, and the reader (ours and Qt's) allocates that
// much up front: a damaged file could claim gigabytes. Our largest entry is a few tens of
// kilobytes, and zlib cannot expand more than about 1032 times.
constexpr quint64 kMaxEntrySize = 16 * 1024 * 1024;
constexpr quint64 kMaxZlibRatio = 1032;
// What the library's compressed entries may unpack to in all: each is inflated once when the
// library is loaded, so this bounds the work a loaded file can cause.
constexpr quint64 kMaxInflatedTotal = 64 * 1024 * 1024;
// Deeper than any library we build; it keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

quint32 be32(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 be16(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData()) + at;
    return quint16((p[0] << 8) | p[1]);
}

// Does [offset, offset + length) lie inside a buffer of size bytes?
bool inside(qsizetype size, quint64 offset, quint64 length)
{
    return offset <= quint64(size) && length <= quint64(size) - offset;
}

// Inflates a compressed entry (the size it claims, 4 bytes, then a zlib stream) as a stream into
// out, or only counts it when out is null. The real output may not pass the claim: a stream that
// would, or that ends before it, is damaged, and inflating stops at the claim.
bool inflateEntry(const uchar* packed, quint64 size, QByteArray* out)
{
    if (size < 4)
        return false;
    const quint32 claimed = (quint32(packed[0]) << 24) | (quint32(packed[1]) << 16) | (quint32(packed[2]) << 8) |
                            quint32(packed[3]);
    if (claimed > kMaxEntrySize)
        return false;
    if (claimed == 0 && size == 4)
        return true;  // an empty file is its claim alone
    z_stream z{};
    if (::inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<uchar*>(packed + 4);
    z.avail_in = uInt(size - 4);
    if (out)
        out->resize(qsizetype(claimed));
    uchar scratch[16384];
    quint64 done = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        // into out up to the claim (or counted in scratch), then one byte of room that shows a
        // stream going on past it
        uchar* to = scratch;
        quint64 room = 1;
        if (done < claimed) {
            room = claimed - done;
            if (out)
                to = reinterpret_cast<uchar*>(out->data()) + done;
            else
                room = std::min<quint64>(room, sizeof scratch);
        }
        z.next_out = to;
        z.avail_out = uInt(room);
        rc = ::inflate(&z, Z_NO_FLUSH);
        done += room - z.avail_out;
        if (done > claimed)
            break;
    }
    ::inflateEnd(&z);
    return rc == Z_STREAM_END && done == claimed;
}

}  // namespace

std::unique_ptr<ResourceLibrary> ResourceLibrary::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLibrarySize)
        return nullptr;
    auto lib = fromData(f.readAll(), QFileInfo(path).absoluteFilePath());
    return lib;
}

std::unique_ptr<ResourceLibrary> ResourceLibrary::fromData(QByteArray data, const QString& path)
{
    std::unique_ptr<ResourceLibrary> lib(new ResourceLibrary);
    lib->m_data = std::move(data);
    lib->m_path = path;
    if (!lib->parse())
        return nullptr;
    return lib;
}

ResourceLibrary::~ResourceLibrary()
{
    unregister();
}

bool ResourceLibrary::readNode(quint32 index, Node& node) const
{
    const quint64 size = m_version >= 2 ? 22 : 14;
    const quint64 at = quint64(m_tree) + quint64(index) * size;
    if (!inside(m_data.size(), at, size))
        return false;
    node.nameOffset = be32(m_data, at);
    node.flags = be16(m_data, at + 4);
    node.childCount = node.firstChild = node.dataOffset = 0;
    if (node.flags & kDirectory) {
        node.childCount = be32(m_data, at + 6);
        node.firstChild = be32(m_data, at + 10);
    } else {
        node.dataOffset = be32(m_data, at + 10);
    }
    return true;
}

bool ResourceLibrary::readName(quint32 offset, QString& name) const
{
    const quint64 at = quint64(m_names) + offset;
    if (!inside(m_data.size(), at, 6))
        return false;
    const quint16 length = be16(m_data, at);
    if (!inside(m_data.size(), at + 6, quint64(length) * 2))
        return false;
    name.resize(length);
    for (quint16 i = 0; i < length; ++i)
        name[i] = QChar(be16(m_data, at + 6 + qsizetype(i) * 2));
    return true;
}

// Walks the whole tree once: every node, name and data block must lie inside the file, children
// come after their folder and no node is reached twice, so later look-ups (ours and Qt's, which
// trusts the file) stay in bounds.
bool ResourceLibrary::parse()
{
    const QByteArray& d = m_data;
    if (d.size() < 20 || !d.startsWith("qres"))
        return false;
    m_version = be32(d, 4);
    if (m_version < 1 || m_version > 3 || (m_version == 3 && d.size() < 24))
        return false;
    m_tree = be32(d, 8);
    m_payload = be32(d, 12);
    m_names = be32(d, 16);
    if (m_version == 3 && (be32(d, 20) & ~quint32(kCompressed)) != 0)
        return false;  // zstd and unknown flags: nothing we write, so nothing we read

    std::set<quint32> seen;
    std::vector<std::pair<quint32, int>> pending{{0, 0}};
    std::vector<quint64> compressed;  // where each compressed entry's block starts
    quint64 inflatedTotal = 0;
    Node root;
    if (!readNode(0, root) || !(root.flags & kDirectory))
        return false;
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        Node n;
        QString name;
        if (!seen.insert(index).second || depth > kMaxDepth || !readNode(index, n))
            return false;
        if (index != 0 && !readName(n.nameOffset, name))
            return false;
        if (n.flags & ~(kCompressed | kDirectory))
            return false;
        if (n.flags & kDirectory) {
            const quint64 nodeSize = m_version >= 2 ? 22 : 14;
            if (n.childCount > 0 && (n.firstChild <= index ||
                                     !inside(m_data.size(), m_tree, (quint64(n.firstChild) + n.childCount) * nodeSize)))
                return false;
            for (quint32 c = 0; c < n.childCount; ++c)
                pending.emplace_back(n.firstChild + c, depth + 1);
        } else {
            const quint64 at = quint64(m_payload) + n.dataOffset;
            if (!inside(d.size(), at, 4) || !inside(d.size(), at + 4, be32(d, at)))
                return false;
            if (n.flags & kCompressed) {
                const quint32 packed = be32(d, at);
                if (packed < 4)
                    return false;
                const quint64 claimed = be32(d, at + 4);
                inflatedTotal += claimed;
                if (claimed > kMaxEntrySize || claimed > (quint64(packed) - 4) * kMaxZlibRatio + 64 ||
                    inflatedTotal > kMaxInflatedTotal)
                    return false;
                compressed.push_back(at);
            }
        }
    }
    // every compressed entry unpacks to exactly what it claims: Qt's reader, which trusts the
    // claim, then reads nothing else either
    const auto* bytes = reinterpret_cast<const uchar*>(d.constData());
    for (const quint64 at : compressed)
        if (!inflateEntry(bytes + at + 4, be32(d, at), nullptr))
            return false;
    return true;
}

int ResourceLibrary::findNode(const QString& path) const
{
    quint32 current = 0;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        Node dir;
        if (!readNode(current, dir) || !(dir.flags & kDirectory))
            return -1;
        bool found = false;
        for (quint32 c = 0; c < dir.childCount && !found; ++c) {
            Node child;
            QString name;
            if (readNode(dir.firstChild + c, child) && readName(child.nameOffset, name) && name == part) {
                current = dir.firstChild + c;
                found = true;
            }
        }
        if (!found)
            return -1;
    }
    return int(current);
}

std::optional<QByteArray> ResourceLibrary::file(const QString& path) const
{
    const int index = findNode(path);
    Node n;
    if (index < 0 || !readNode(quint32(index), n) || (n.flags & kDirectory))
        return std::nullopt;
    const quint64 at = quint64(m_payload) + n.dataOffset;
    const quint32 size = be32(m_data, at);
    if (!(n.flags & kCompressed))
        return m_data.mid(qsizetype(at + 4), qsizetype(size));
    QByteArray plain;
    if (!inflateEntry(reinterpret_cast<const uchar*>(m_data.constData()) + at + 4, size, &plain))
        return std::nullopt;
    return plain;
}

QStringList ResourceLibrary::entries(const QString& folder) const
{
    QStringList out;
    const int index = findNode(folder);
    Node dir;
    if (index < 0 || !readNode(quint32(index), dir) || !(dir.flags & kDirectory))
        return out;
    for (quint32 c = 0; c < dir.childCount; ++c) {
        Node child;
        QString name;
        if (readNode(dir.firstChild + c, child) && readName(child.nameOffset, name))
            out << name;
    }
    return out;
}

bool ResourceLibrary::registerAt(const QString& root)
{
    unregister();
    if (!QResource::registerResource(reinterpret_cast<const uchar*>(m_data.constData()), root))
        return false;
    m_root = root;
    return true;
}

void ResourceLibrary::unregister()
{
    if (m_root.isEmpty())
        return;
    QResource::unregisterResource(reinterpret_cast<const uchar*>(m_data.constData()), m_root);
    m_root.clear();
}

// ---- the search ------------------------------------------------------------------------------

namespace {

struct KindPath {
    const char* folder;
    const char* extension;  // with its dot; empty for texts
};

KindPath kindPath(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::String: return {"string", ""};
    case ResourceKind::Dialog: return {"dialog", ".ui"};
    case ResourceKind::Menu: return {"menu", ".json"};
    case ResourceKind::Accelerator: return {"accelerator", ".json"};
    case ResourceKind::Toolbar: return {"toolbar", ".json"};
    case ResourceKind::Bitmap: return {"bitmap", ".png"};
    case ResourceKind::Icon: return {"icon", ".png"};
    case ResourceKind::Cursor: return {"cursor", ".png"};
    case ResourceKind::Animation: return {"animation", ".gif"};
    }
    return {"", ""};
}

QString resourcePath(const char* root, ResourceKind kind, int number, const char* extension = nullptr)
{
    const KindPath k = kindPath(kind);
    return QStringLiteral(":%1/%2/%3%4")
        .arg(QLatin1String(root), QLatin1String(k.folder))
        .arg(number)
        .arg(QLatin1String(extension ? extension : k.extension));
}

std::unique_ptr<ResourceLibrary> swapIn(std::unique_ptr<ResourceLibrary>& slot, std::unique_ptr<ResourceLibrary> next,
                                        const char* root)
{
    std::unique_ptr<ResourceLibrary> previous = std::move(slot);
    if (previous)
        previous->unregister();
    slot = std::move(next);
    if (slot)
        slot->registerAt(QLatin1String(root));
    return previous;
}

}  // namespace

std::unique_ptr<ResourceLibrary> ResourceSearch::setLanguageLibrary(std::unique_ptr<ResourceLibrary> library)
{
    return swapIn(m_language, std::move(library), kLanguageRoot);
}

std::unique_ptr<ResourceLibrary> ResourceSearch::setResourceLibrary(std::unique_ptr<ResourceLibrary> library)
{
    return swapIn(m_resource, std::move(library), kResourceRoot);
}

std::unique_ptr<ResourceLibrary> ResourceSearch::setRuntimeLibrary(std::unique_ptr<ResourceLibrary> library)
{
    return swapIn(m_runtime, std::move(library), kRuntimeRoot);
}

QString ResourceSearch::find(ResourceKind kind, int number) const
{
    for (const char* root : {kLanguageRoot, kResourceRoot, kProgramRoot}) {
        if ((root == kLanguageRoot && !m_language) || (root == kResourceRoot && !m_resource))
            continue;
        const QString path = resourcePath(root, kind, number);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

std::optional<QByteArray> ResourceSearch::data(ResourceKind kind, int number) const
{
    const QString path = find(kind, number);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

QString ResourceSearch::companion(ResourceKind kind, int number, const char* extension) const
{
    const QString path = find(kind, number);
    if (path.isEmpty())
        return QString();
    const QString other = path.left(path.lastIndexOf(QLatin1Char('.')) + 1) + QLatin1String(extension);
    return QFileInfo(other).isFile() ? other : QString();
}

QPixmap ResourceSearch::bitmap(int number) const
{
    const QString path = find(ResourceKind::Bitmap, number);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon ResourceSearch::icon(int number) const
{
    const QString path = find(ResourceKind::Icon, number);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QCursor ResourceSearch::cursor(int number, const QCursor& fallback) const
{
    const QString path = find(ResourceKind::Cursor, number);
    const QPixmap picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    if (picture.isNull())
        return fallback;
    QFile hot(companion(ResourceKind::Cursor, number, "json"));
    QJsonArray spot;
    if (hot.open(QIODevice::ReadOnly))
        spot = QJsonDocument::fromJson(hot.readAll()).object().value(QLatin1String("hotSpot")).toArray();
    return QCursor(picture, spot.at(0).toInt(0), spot.at(1).toInt(0));
}

void ResourceSearch::reset()
{
    setLanguageLibrary(nullptr);
    setResourceLibrary(nullptr);
    setRuntimeLibrary(nullptr);
}

ResourceSearch& resourceSearch()
{
    static ResourceSearch search;
    return search;
}
