#pragma once

// What the fuzz targets do with one input, shared with the ordinary tests that replay their seed
// corpora. Each step is bounded: a fixed number of help objects and library entries read.

#include "platform/qt/ChmFile.h"
#include "platform/qt/ResourceLibrary.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

namespace vezfuzz {

// Where a help input is written for the reader, which opens files by name: a file in memory
// (named through /proc) where the system has them, so that the millions of inputs of a run never
// touch a disk; else a scratch file.
class HelpScratch {
public:
    HelpScratch()
    {
        m_fd = ::memfd_create("vez_fuzz_help", MFD_CLOEXEC);
        if (m_fd >= 0) {
            m_path = "/proc/self/fd/" + std::to_string(m_fd);
        } else {
            m_path = std::filesystem::temp_directory_path() / ("vez_fuzz_help_" + std::to_string(::getpid()) + ".chm");
            m_scratch = true;
        }
    }
    ~HelpScratch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        std::error_code ec;
        if (m_scratch)
            std::filesystem::remove(m_path, ec);
    }
    HelpScratch(const HelpScratch&) = delete;
    HelpScratch& operator=(const HelpScratch&) = delete;

    const std::filesystem::path& write(const std::uint8_t* data, std::size_t size)
    {
        if (m_fd >= 0) {
            if (::ftruncate(m_fd, 0) != 0)
                std::abort();
            for (std::size_t done = 0; done < size;) {
                const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(done));
                if (n <= 0)
                    std::abort();
                done += std::size_t(n);
            }
        } else {
            std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }
        return m_path;
    }

private:
    int m_fd = -1;
    bool m_scratch = false;
    std::filesystem::path m_path;
};

// A help file: read as the reading child reads it (the structure check, chmlib, our reads), at
// the start page and at every object it lists, up to a fixed number.
inline void helpFileInput(const std::uint8_t* data, std::size_t size)
{
    static HelpScratch scratchFile;
    const std::filesystem::path& scratch = scratchFile.write(data, size);
    const HelpObject page = readHelpObjectHere(scratch, QStringLiteral("/nachstr.html"));
    if (page.status != HelpObject::Read && !page.bytes.isEmpty())
        __builtin_trap();  // only a read carries bytes
    if (page.status == HelpObject::Damaged || page.status == HelpObject::NoFile)
        return;
    CChmFile chm(scratch);
    int budget = 16;
    for (const QString& object : chm.objects()) {
        if (--budget < 0)
            break;
        chm.read(object);
    }
}

// A language or resource library: checked, then every entry read through our reader and, once
// registered, through Qt's, up to a fixed number of entries.
inline void resourceLibraryInput(const std::uint8_t* data, std::size_t size)
{
    auto lib = ResourceLibrary::fromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!lib)
        return;
    int budget = 256;
    const bool registered = lib->registerAt(QStringLiteral("/fuzz"));
    for (const QString& folder : lib->entries(QString())) {
        lib->entries(folder);
        for (const QString& name : lib->entries(folder)) {
            if (--budget < 0)
                return;
            const QString path = folder + QLatin1Char('/') + name;
            lib->file(path);
            if (registered) {
                QFile f(QStringLiteral(":/fuzz/") + path);
                if (f.open(QIODevice::ReadOnly))
                    f.readAll();
            }
        }
    }
}

}  // namespace vezfuzz
