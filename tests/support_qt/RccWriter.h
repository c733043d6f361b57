#pragma once

// Writes small Qt binary resource files (format 1) for fixtures: libraries with exactly the
// files a test needs, readable by our library reader and by Qt once registered.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace rccwriter {

inline quint32 qtHash(const QString& name)
{
    quint32 h = 0;
    for (QChar c : name) {
        h = (h << 4) + c.unicode();
        h ^= (h & 0xf0000000) >> 23;
        h &= 0x0fffffff;
    }
    return h;
}

inline void putBe32(QByteArray& out, quint32 v)
{
    for (int shift : {24, 16, 8, 0})
        out.append(static_cast<char>((v >> shift) & 0xff));
}

inline void putBe16(QByteArray& out, quint16 v)
{
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v & 0xff));
}

// files: path inside the library ("string/300") -> content. The files named in packed are stored
// as compressed entries: their content is given as stored (the size claimed, then a zlib stream).
inline QByteArray makeRcc(const std::map<QString, QByteArray>& files, const std::set<QString>& packed = {})
{
    struct Node {
        QString name;
        QString path;
        QByteArray data;
        bool dir = true;
        std::map<QString, std::unique_ptr<Node>> children;
        quint32 index = 0;
        std::vector<Node*> ordered;
    };
    Node root;
    for (const auto& [path, data] : files) {
        Node* at = &root;
        const QStringList parts = path.split('/', Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            auto& slot = at->children[parts[i]];
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->name = parts[i];
            }
            at = slot.get();
        }
        at->dir = false;
        at->path = path;
        at->data = data;
    }
    // Breadth first: a folder's children get consecutive indices, ordered by hash as Qt searches them.
    std::vector<Node*> all{&root};
    std::deque<Node*> queue{&root};
    while (!queue.empty()) {
        Node* n = queue.front();
        queue.pop_front();
        for (auto& [name, child] : n->children)
            n->ordered.push_back(child.get());
        std::stable_sort(n->ordered.begin(), n->ordered.end(),
                         [](const Node* a, const Node* b) { return qtHash(a->name) < qtHash(b->name); });
        for (Node* c : n->ordered) {
            c->index = static_cast<quint32>(all.size());
            all.push_back(c);
            queue.push_back(c);
        }
    }
    QByteArray tree, data, names;
    for (Node* n : all) {
        putBe32(tree, static_cast<quint32>(names.size()));
        putBe16(names, static_cast<quint16>(n->name.size()));
        putBe32(names, qtHash(n->name));
        for (QChar c : n->name)
            putBe16(names, c.unicode());
        if (n->dir) {
            putBe16(tree, 2);
            putBe32(tree, static_cast<quint32>(n->ordered.size()));
            putBe32(tree, n->ordered.empty() ? 0 : n->ordered.front()->index);
        } else {
            putBe16(tree, packed.count(n->path) ? 1 : 0);  // flags: compressed
            putBe16(tree, 0);  // territory: any
            putBe16(tree, 1);  // language: C
            putBe32(tree, static_cast<quint32>(data.size()));
            putBe32(data, static_cast<quint32>(n->data.size()));
            data.append(n->data);
        }
    }
    QByteArray out("qres");
    putBe32(out, 1);
    const quint32 treeAt = 20;
    putBe32(out, treeAt);
    putBe32(out, treeAt + static_cast<quint32>(tree.size()));
    putBe32(out, treeAt + static_cast<quint32>(tree.size() + data.size()));
    return out + tree + data + names;
}

}  // namespace rccwriter
