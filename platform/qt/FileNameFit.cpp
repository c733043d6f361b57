#include "platform/qt/FileNameFit.h"

#include <QTextBoundaryFinder>

namespace {

std::size_t utf8Bytes(QStringView text)
{
    return static_cast<std::size_t>(text.toUtf8().size());
}

}  // namespace

QString fitFileName(const QString& stem, const QString& extension, std::size_t maxBytes)
{
    const std::size_t extensionBytes = utf8Bytes(extension);
    if (utf8Bytes(stem) + extensionBytes <= maxBytes)
        return stem + extension;
    const std::size_t room = maxBytes > extensionBytes ? maxBytes - extensionBytes : 0;
    // the longest run of whole letters from the start that fits
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, stem);
    qsizetype end = 0;
    std::size_t used = 0;
    for (qsizetype next = letters.toNextBoundary(); next > 0; next = letters.toNextBoundary()) {
        used += utf8Bytes(QStringView(stem).mid(end, next - end));
        if (used > room)
            break;
        end = next;
    }
    QString cut = stem.left(end);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + extension;
}

QString fitFileNameOfPath(const QString& path, const QString& defaultSuffix, std::size_t maxBytes)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    if (utf8Bytes(name) <= maxBytes && (defaultSuffix.isEmpty() || name.contains(QLatin1Char('.')) ||
                                        utf8Bytes(name) + 1 + utf8Bytes(defaultSuffix) <= maxBytes))
        return path;
    // an extension is a short ending after the last dot; a dot early in a long name is the name's
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && name.size() - dot <= 16)
        return folder + fitFileName(name.left(dot), name.mid(dot), maxBytes);
    // the suffix the dialog adds needs its room too
    const std::size_t added = defaultSuffix.isEmpty() ? 0 : 1 + utf8Bytes(defaultSuffix);
    return folder + fitFileName(name, QString(), maxBytes > added ? maxBytes - added : 0);
}
