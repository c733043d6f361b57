#include "platform/qt/TextCodec.h"

#include "platform/core/Cp1251.h"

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
