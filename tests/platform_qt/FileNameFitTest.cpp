#include "platform/qt/FileNameFit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::size_t fileNameBytes(const QString& name)
{
    return static_cast<std::size_t>(name.toUtf8().size());
}

}  // namespace

// A proposed name longer than a folder entry takes is cut at whole letters before the extension;
// one that fits is left as it is.
TEST(FileNameFit, ALongNameIsCutAtWholeLettersKeepingItsExtension)
{
    const QString cyrillic = QStringLiteral("Протокол тестирования ") + QString(255, QChar(0x0429));  // Щ: two bytes
    const QString emoji = QString(126, QLatin1Char('a')) + QString::fromUtf8("\U0001F600\U0001F600");  // four bytes each
    const QString marks = QString(125, QLatin1Char('a')) + QString::fromUtf8("е\u0308е\u0308");  // a letter and its mark
    const struct {
        const char* what;
        QString stem, extension;
        std::size_t bytes;
        QString expected;
    } cases[] = {
        {"short", QStringLiteral("Протокол"), QStringLiteral(".pdf"), 255, QStringLiteral("Протокол.pdf")},
        {"exactly full", QString(251, QLatin1Char('a')), QStringLiteral(".pdf"), 255, QString(251, QLatin1Char('a')) + ".pdf"},
        {"one byte over", QString(252, QLatin1Char('a')), QStringLiteral(".pdf"), 255, QString(251, QLatin1Char('a')) + ".pdf"},
        {"two-byte letters", cyrillic, QStringLiteral(".pdf"), 255, cyrillic.left(22 + 104) + ".pdf"},
        {"a character of two halves", emoji, QString(), 133, emoji.left(128)},
        {"a letter with its mark", marks, QString(), 131, marks.left(127)},
        {"a blank before the cut", QStringLiteral("ab cd"), QStringLiteral(".x"), 5, QStringLiteral("ab.x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fitted = fitFileName(c.stem, c.extension, c.bytes);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_LE(fileNameBytes(fitted), c.bytes);
    }
}

// A path proposed to a save dialog: only its last part is cut, and room is kept for the suffix the
// dialog adds; the cut name can be made.
TEST(FileNameFit, APathKeepsItsFolderAndTheSuffixItWillGet)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString longName = QString(200, QChar(0x0416));  // Ж: 400 bytes
    const struct {
        const char* what;
        QString path, suffix;
        QString expected;
    } cases[] = {
        {"fits", folder + "tree.tre", "tre", folder + "tree.tre"},
        {"with its extension", folder + longName + ".tre", "tre", folder + longName.left(125) + ".tre"},
        {"the suffix comes later", folder + longName, "tre", folder + longName.left(125)},
        {"a dot early in a long name", folder + "a." + longName, QString(), folder + "a." + longName.left(126)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fitted = fitFileNameOfPath(c.path, c.suffix);
        EXPECT_EQ(fitted, c.expected);
        QFile file(fitted.endsWith(".tre") || c.suffix.isEmpty() ? fitted : fitted + "." + c.suffix);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
        file.remove();
    }
}
