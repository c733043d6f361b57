#pragma once

// A file name the program proposes (a document's or a person's name with an extension) may be
// longer than a folder entry can be: most file systems take 255 bytes, and a Cyrillic letter is two
// of them in UTF-8. Such a name is cut to what can be written, at whole letters, keeping the
// extension.

#include <QString>

#include <cstddef>

inline constexpr std::size_t kFileNameBytes = 255;

// stem + extension (extension with its dot, or empty), the stem cut from the end by whole letters
// (never inside a character or a letter with its marks) and its trailing blanks dropped, so that
// the whole name takes no more than maxBytes bytes in UTF-8.
QString fitFileName(const QString& stem, const QString& extension, std::size_t maxBytes = kFileNameBytes);

// A path whose last part is cut so (fitFileName); its extension is the part after the last dot,
// or defaultSuffix ("pdf", no dot) when it has none and one will be added.
QString fitFileNameOfPath(const QString& path, const QString& defaultSuffix = QString(),
                          std::size_t maxBytes = kFileNameBytes);
