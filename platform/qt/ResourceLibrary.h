#pragma once

// Libraries of texts, layouts, menus and pictures: Qt binary resource files ("*.lng", "vezres.dll",
// "vezrtm.dll"). A library is data only. Its file is read whole and its structure checked before
// anything reads it, so an empty, truncated or foreign file is refused and nothing reads past its
// end; a compressed entry that claims more than a sane size is refused before anything unpacks it,
// and one that unpacks to anything but its claim is refused as the library is loaded (inflated as
// a stream that stops at the claim). Each library in use is registered under a root of its own
// (":/lng/...", ":/res/...").

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ResourceLibrary {
public:
    // Null when the file is missing, unreadable, empty, truncated or not a resource file.
    static std::unique_ptr<ResourceLibrary> load(const QString& path);
    static std::unique_ptr<ResourceLibrary> fromData(QByteArray data, const QString& path = QString());

    ~ResourceLibrary();
    ResourceLibrary(const ResourceLibrary&) = delete;
    ResourceLibrary& operator=(const ResourceLibrary&) = delete;

    const QString& path() const { return m_path; }

    // A file of the library by its path inside it ("string/300"); nullopt when there is none.
    std::optional<QByteArray> file(const QString& path) const;
    // The names in a folder of the library ("string"), in stored order.
    QStringList entries(const QString& folder) const;

    // Makes the library readable under ":/<root>/"; false when that fails. Unregistered again by
    // unregister() and by the destructor.
    bool registerAt(const QString& root);
    void unregister();
    const QString& root() const { return m_root; }

private:
    struct Node {
        quint32 nameOffset;
        quint16 flags;
        quint32 childCount;  // folders
        quint32 firstChild;
        quint32 dataOffset;  // files
    };

    ResourceLibrary() = default;
    bool parse();
    bool readNode(quint32 index, Node& node) const;
    bool readName(quint32 offset, QString& name) const;
    int findNode(const QString& path) const;

    QByteArray m_data;  // never changed after loading: Qt reads it in place once registered
    QString m_path;
    QString m_root;
    quint32 m_version = 0;
    quint32 m_tree = 0, m_payload = 0, m_names = 0;
};

// The kinds of resource looked up by number; each lives in its own folder of a library.
enum class ResourceKind { String, Dialog, Menu, Accelerator, Toolbar, Bitmap, Icon, Cursor, Animation };

// The places searched for a resource by kind and number, in this order: the language library in
// use, the resource library ("vezres.dll"), the program itself (compiled in under ":/vez/").
class ResourceSearch {
public:
    static constexpr const char* kLanguageRoot = "/lng";
    static constexpr const char* kResourceRoot = "/res";
    static constexpr const char* kRuntimeRoot = "/rtm";
    static constexpr const char* kProgramRoot = "/vez";

    // Puts a language library in use (registered under /lng) and returns the one it replaces.
    std::unique_ptr<ResourceLibrary> setLanguageLibrary(std::unique_ptr<ResourceLibrary> library);
    std::unique_ptr<ResourceLibrary> takeLanguageLibrary() { return setLanguageLibrary(nullptr); }
    const ResourceLibrary* languageLibrary() const { return m_language.get(); }

    std::unique_ptr<ResourceLibrary> setResourceLibrary(std::unique_ptr<ResourceLibrary> library);
    const ResourceLibrary* resourceLibrary() const { return m_resource.get(); }
    std::unique_ptr<ResourceLibrary> setRuntimeLibrary(std::unique_ptr<ResourceLibrary> library);
    const ResourceLibrary* runtimeLibrary() const { return m_runtime.get(); }

    // The resource path (":/lng/bitmap/392.png") of the first place holding it; empty when none.
    QString find(ResourceKind kind, int number) const;
    std::optional<QByteArray> data(ResourceKind kind, int number) const;
    // A file beside the resource ("json" of a cursor or toolbar); empty when none.
    QString companion(ResourceKind kind, int number, const char* extension) const;

    // Pictures by number; null ones when missing.
    QPixmap bitmap(int number) const;
    QIcon icon(int number) const;
    QCursor cursor(int number, const QCursor& fallback = QCursor()) const;
    // The path of a GIF animation for QMovie; empty when missing.
    QString animation(int number) const { return find(ResourceKind::Animation, number); }

    // Frees every library (tests; the end of the program).
    void reset();

private:
    std::unique_ptr<ResourceLibrary> m_language;
    std::unique_ptr<ResourceLibrary> m_resource;
    std::unique_ptr<ResourceLibrary> m_runtime;
};

// The program's one search.
ResourceSearch& resourceSearch();
