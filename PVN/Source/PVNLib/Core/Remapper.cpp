/*
 * Clamps the nine colours of a colour remapper record in place, channel by channel, through
 * Remapper::clamp_unit; the offset and the source range are no colours and stay as they are.
 */
#include "PVNLib/Core/Remapper.h"

namespace PVNLib
{

namespace
{

void clamp_color(RGBAColor& color)
{
    color.r = Remapper::clamp_unit(color.r);
    color.g = Remapper::clamp_unit(color.g);
    color.b = Remapper::clamp_unit(color.b);
    color.a = Remapper::clamp_unit(color.a);
}

} // namespace

void ColorRemapperSettings::clamp_colors()
{
    clamp_color(m_minimum);
    clamp_color(m_maximum);
    clamp_color(m_base_color);
    clamp_color(m_checked);
    clamp_color(m_unchecked);
    clamp_color(m_target_minimum);
    clamp_color(m_target_maximum);
    clamp_color(m_color_at0);
    clamp_color(m_color_at1);
}

} // namespace PVNLib
