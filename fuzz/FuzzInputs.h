#pragma once

// What the fuzz targets do with one input, shared with the ordinary tests that replay their seed
// corpora. Each step is bounded: a fixed number of help objects and library entries read.

#include "platform/qt/ChmFile.h"
#include "platform/qt/ResourceLibrary.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace vezfuzz {

// A help file: written to a scratch file and read in this process as the reading child reads it
// (the structure check, chmlib, our reads), at the start page and at every object it lists, up
// to a fixed number.
inline void helpFileInput(const std::uint8_t* data, std::size_t size)
{
    struct Scratch {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vez_fuzz_help_" + std::to_string(::getpid()) + ".chm");
        ~Scratch()
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    };
    static const Scratch scratchFile;
    const std::filesystem::path& scratch = scratchFile.path;
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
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
