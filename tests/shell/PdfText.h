#pragma once

// Reading printed PDF files back in tests: the page count (pdfinfo) and the text (pdftotext, in
// reading layout, pages separated by form feeds).

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

inline int pdfPageCount(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of pages first..last (0: to the end), one entry per page.
inline QStringList pdfPages(const QString& path, int first = 1, int last = 0)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(first)};
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(30000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A field of pdfinfo's report ("Title", "Page size"); empty when absent.
inline QString pdfInfoField(const QString& path, const QString& field)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(field) + QStringLiteral(":\\s+(.*)$"),
                                      QRegularExpression::MultilineOption)
                       .match(out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Whether the first page is wider than tall (pdfinfo's "Page size: W x H pts").
inline bool pdfLandscape(const QString& path)
{
    const auto m = QRegularExpression(QStringLiteral("([\\d.]+) x ([\\d.]+)")).match(pdfInfoField(path, QStringLiteral("Page size")));
    return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
}

// A word of a printed page and the top-left corner of its box.
struct PdfWord {
    QString text;
    double x = 0;  // points from the page's left edge
    double y = 0;  // points from the page's top edge
};

// The words of every page with their boxes' top-left corners (pdftotext -bbox).
inline std::vector<std::vector<PdfWord>> pdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<std::vector<PdfWord>> pages;
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
        } else if (!pages.empty()) {
            pages.back().push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
    }
    return pages;
}
