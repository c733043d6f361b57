#pragma once

// Reading printed PDF files back in tests: the page count (pdfinfo) and the text (pdftotext, in
// reading layout, pages separated by form feeds).

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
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

// A word of a printed page and its box.
struct PdfWord {
    QString text;
    double x = 0;  // points from the page's left edge
    double y = 0;  // points from the page's top edge
    double right = 0;
    double bottom = 0;
};

// The words of every page with their boxes (pdftotext -bbox).
inline std::vector<std::vector<PdfWord>> pdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<std::vector<PdfWord>> pages;
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
        } else if (!pages.empty()) {
            pages.back().push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                                    m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
    }
    return pages;
}

// Where a picture of a printed page (the drawing area, area in points on the paper) differs from
// the page's words: a word whose box is not inked across at least half its width, or text inked
// outside every box (more than a fiftieth of the ink). Empty when the words are in their places.
inline QStringList wordsOutOfPlace(const QImage& shown, const std::vector<PdfWord>& words, const QRectF& area)
{
    QStringList faults;
    const double scale = shown.width() / area.width();
    const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
    auto dark = [&grey](int x, int y) { return grey.constScanLine(y)[x] < 128; };
    std::vector<QRect> boxes;
    for (const PdfWord& w : words) {
        const QRect r = QRectF((w.x - area.left()) * scale, (w.y - area.top()) * scale, (w.right - w.x) * scale,
                               (w.bottom - w.y) * scale)
                            .toAlignedRect()
                            .adjusted(-1, -1, 1, 1) & grey.rect();
        boxes.push_back(r);
        if (w.text.size() < 3)
            continue;  // a stroke or two does not span its box
        int inked = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (dark(x, y)) {
                    ++inked;
                    break;
                }
        if (inked < r.width() / 2)
            faults << QStringLiteral("%1 at %2,%3").arg(w.text).arg(r.x()).arg(r.y());
    }
    int outside = 0;
    int all = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (dark(x, y)) {
                ++all;
                outside += std::none_of(boxes.begin(), boxes.end(), [&](const QRect& r) { return r.contains(x, y); });
            }
    if (all == 0 || outside > all / 50)
        faults << QStringLiteral("ink outside the words: %1 of %2").arg(outside).arg(all);
    return faults;
}
