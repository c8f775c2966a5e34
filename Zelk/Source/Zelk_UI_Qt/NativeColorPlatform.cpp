// The conversions between a colour record and Qt's colour, the platform colour of this layer.
#include "Zelk_UI/NativeColor.h"

#include <QColor>

namespace Zelk
{

NativeColor::NativeColor(const QColor& color)
{
    // HSV, CMYK and HSL colours are read in RGB; an invalid colour reads as opaque black.
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    *this = NativeColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

QColor NativeColor::get_native() const
{
    return QColor::fromRgbF(static_cast<float>(m_red), static_cast<float>(m_green), static_cast<float>(m_blue),
                            static_cast<float>(m_alpha));
}

} // namespace Zelk
