// Conversions between Qt's strings and the window layer's UTF-16 and wide strings.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QMimeData;

namespace Zelk::QtPlatform {

inline QString to_qstring(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string to_u16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// The local file paths a drag carries.
std::vector<std::wstring> dragged_paths(const QMimeData* data);

}  // namespace Zelk::QtPlatform
