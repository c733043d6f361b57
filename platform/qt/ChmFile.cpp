#include "platform/qt/ChmFile.h"

#include <chm_lib.h>

#include <cstring>
#include <utility>

namespace {

QByteArray normalisedPath(const QString& objectPath)
{
    QString p = objectPath;
    while (p.startsWith(u'/'))
        p.remove(0, 1);
    return ('/' + p).toUtf8();
}

int collectObject(chmFile*, chmUnitInfo* ui, void* context)
{
    const std::size_t n = ::strnlen(ui->path, CHM_MAX_PATHLEN);
    static_cast<QStringList*>(context)->append(QString::fromUtf8(ui->path, qsizetype(n)));
    return CHM_ENUMERATOR_CONTINUE;
}

bool resolve(chmFile* h, const QString& objectPath, chmUnitInfo& ui)
{
    return h && chm_resolve_object(h, normalisedPath(objectPath).constData(), &ui) == CHM_RESOLVE_SUCCESS;
}

}  // namespace

CChmFile::CChmFile(const std::filesystem::path& file)
{
    open(file);
}

CChmFile::~CChmFile()
{
    close();
}

CChmFile::CChmFile(CChmFile&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

CChmFile& CChmFile::operator=(CChmFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

bool CChmFile::open(const std::filesystem::path& file)
{
    close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    m_handle = chm_open(file.c_str());
    return m_handle != nullptr;
}

void CChmFile::close()
{
    if (m_handle) {
        chm_close(m_handle);
        m_handle = nullptr;
    }
}

bool CChmFile::contains(const QString& objectPath) const
{
    chmUnitInfo ui;
    return resolve(m_handle, objectPath, ui);
}

std::optional<QByteArray> CChmFile::read(const QString& objectPath) const
{
    chmUnitInfo ui;
    if (!resolve(m_handle, objectPath, ui))
        return std::nullopt;
    if (ui.length > LONGUINT64(kMaxObjectSize))
        return std::nullopt;
    QByteArray bytes(qsizetype(ui.length), Qt::Uninitialized);
    LONGUINT64 done = 0;
    while (done < ui.length) {
        const LONGINT64 got = chm_retrieve_object(
            m_handle, &ui, reinterpret_cast<unsigned char*>(bytes.data()) + done, done,
            LONGINT64(ui.length - done));
        if (got <= 0)
            return std::nullopt;
        done += LONGUINT64(got);
    }
    return bytes;
}

QStringList CChmFile::objects() const
{
    QStringList all;
    if (m_handle)
        chm_enumerate(m_handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collectObject, &all);
    return all;
}
