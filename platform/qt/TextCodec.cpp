/*
 * Converts between 1251 bytes and QString through the core 1251 functions, reading the QString's
 * UTF-16 storage directly as char16_t. plainFor1251 prepares text for a 1251 save: text that
 * converts exactly is returned unchanged; otherwise each character 1251 lacks is replaced by its
 * decomposed letter without combining marks, when that letter fits.
 */
#include "platform/qt/TextCodec.h"

#include "platform/core/Cp1251.h"

namespace {

bool textCodecHolds1251(const QString& text)
{
    return utf16ToCp1251Exact(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                  static_cast<std::size_t>(text.size())))
        .has_value();
}

}  // namespace

QString toQString(const std::string& cp1251)
{
    const std::u16string wide = cp1251ToUtf16(cp1251);
    return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

std::string fromQString(const QString& text)
{
    return utf16ToCp1251(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                             static_cast<std::size_t>(text.size())));
}

QString plainFor1251(const QString& text)
{
    if (textCodecHolds1251(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, so its halves are never tested or replaced
        // apart.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        i += n - 1;
        if (textCodecHolds1251(one)) {
            out += one;
            continue;
        }
        // the letter and its marks apart; the plain letter is what stays without the marks
        QString plain = one.normalized(QString::NormalizationForm_D);
        plain.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
        out += !plain.isEmpty() && plain != one && textCodecHolds1251(plain) ? plain : one;
    }
    return out;
}
