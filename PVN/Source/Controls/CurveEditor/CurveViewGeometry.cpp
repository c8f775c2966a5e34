#include "Controls/CurveEditor/CurveViewGeometry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

double scaled(double length, int32_t zoom)
{
    const double whole = std::trunc(length);
    if (zoom >= 1)
        return whole * zoom;
    return std::trunc(whole / -zoom);
}

// c truncated and doubled or halved (integer division) with the zoom step.
double zoomed(double c, bool zoomed_in)
{
    const double whole = std::trunc(c);
    return zoomed_in ? whole * 2 : std::trunc(whole / 2);
}

} // namespace

bool CurveViewGeometry::set_editor_size(double size)
{
    if (!(size >= 2))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid editor size = %1.f", size));
    if (size == m_editor_size)
        return false;
    m_editor_size = size;
    return true;
}

bool CurveViewGeometry::set_continuation_margin(double fraction)
{
    if (!(fraction >= 0))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid continuation margin size = %g", fraction));
    if (fraction == m_margin)
        return false;
    m_margin = fraction;
    return true;
}

bool CurveViewGeometry::set_padding(double padding)
{
    if (padding == m_padding)
        return false;
    m_padding = padding;
    return true;
}

void CurveViewGeometry::rescale(double from, double to)
{
    if (!(from > 0) || !(to > 0))
        return;
    m_padding = m_padding * to / from;
    m_editor_size = m_editor_size * to / from;
}

int32_t CurveViewGeometry::zoom_in_level(int32_t zoom)
{
    if (zoom >= LARGEST_ZOOM)
        return zoom;
    if (zoom == -2)
        return 1;
    return zoom >= 1 ? zoom * 2 : zoom / 2;
}

int32_t CurveViewGeometry::zoom_out_level(int32_t zoom)
{
    if (zoom <= SMALLEST_ZOOM)
        return zoom;
    if (zoom == 1)
        return -2;
    return zoom > 1 ? zoom / 2 : zoom * 2;
}

Zelk::NativeSize CurveViewGeometry::area_size(int32_t zoom) const
{
    const double width = std::ceil(m_editor_size * (2 * m_margin + 1));
    return {scaled(width, zoom), scaled(m_editor_size, zoom)};
}

Zelk::NativeSize CurveViewGeometry::extent(int32_t zoom) const
{
    const Zelk::NativeSize area = area_size(zoom);
    const double padding = 2 * std::trunc(m_padding);
    Zelk::NativeSize result{area.width + padding, area.height + padding};
    if (result.width > m_control.width)
        result.width += m_scroll_bar;
    if (result.height > m_control.height)
        result.height += m_scroll_bar;
    return result;
}

Zelk::NativePoint CurveViewGeometry::centring() const
{
    const Zelk::NativeSize e = extent();
    Zelk::NativePoint result;
    if (m_control.width > e.width)
        result.x = std::trunc((std::trunc(m_control.width) - std::trunc(e.width)) / 2);
    if (m_control.height > e.height)
        result.y = std::trunc((std::trunc(m_control.height) - std::trunc(e.height)) / 2);
    return result;
}

Zelk::NativePoint CurveViewGeometry::curve_to_content(const Zelk::NativePoint& curve) const
{
    const Zelk::NativeSize area = area_size();
    const double h = area.height;
    return {h * curve.x + (area.width - h) / 2, h * (1 - curve.y)};
}

Zelk::NativePoint CurveViewGeometry::content_to_curve(const Zelk::NativePoint& content) const
{
    const Zelk::NativeSize area = area_size();
    const double h = area.height;
    return {(content.x + 0.5 - (area.width - h) / 2) / h, 1 - (content.y + 0.5) / h};
}

Zelk::NativePoint CurveViewGeometry::view_origin(const Zelk::NativePoint& scroll) const
{
    const Zelk::NativePoint c = centring();
    return {scroll.x - c.x - m_padding, scroll.y - c.y - m_padding};
}

Zelk::NativePoint CurveViewGeometry::curve_to_view(const Zelk::NativePoint& curve,
                                                   const Zelk::NativePoint& scroll) const
{
    const Zelk::NativePoint content = curve_to_content(curve);
    const Zelk::NativePoint origin = view_origin(scroll);
    return {content.x - origin.x, content.y - origin.y};
}

Zelk::NativePoint CurveViewGeometry::view_to_curve(const Zelk::NativePoint& view, const Zelk::NativePoint& scroll) const
{
    const Zelk::NativePoint origin = view_origin(scroll);
    return content_to_curve({view.x + origin.x, view.y + origin.y});
}

void CurveViewGeometry::editor_rect(const Zelk::NativePoint& scroll, double& left, double& top, double& right,
                                    double& bottom) const
{
    const Zelk::NativePoint origin = view_origin(scroll);
    const Zelk::NativeSize area = area_size();
    left = -origin.x;
    top = -origin.y;
    right = left + area.width;
    bottom = top + area.height;
}

bool CurveViewGeometry::is_inside_unit_square(const Zelk::NativePoint& view, const Zelk::NativePoint& scroll) const
{
    const Zelk::NativePoint curve = view_to_curve(view, scroll);
    return curve.x >= 0 && curve.x <= 1 && curve.y >= 0 && curve.y <= 1;
}

Zelk::NativePoint CurveViewGeometry::scroll_after_zoom(const Zelk::NativePoint& p, const Zelk::NativePoint& old_scroll,
                                                       const Zelk::NativePoint& old_centring, bool zoomed_in,
                                                       const Zelk::NativeSize& largest) const
{
    const Zelk::NativePoint c{old_scroll.x + p.x - old_centring.x - m_padding,
                              old_scroll.y + p.y - old_centring.y - m_padding};
    const Zelk::NativePoint centring_now = centring();
    const double x = zoomed(c.x, zoomed_in) + m_padding + centring_now.x - p.x;
    const double y = zoomed(c.y, zoomed_in) + m_padding + centring_now.y - p.y;
    return {std::clamp(x, 0.0, std::max(0.0, largest.width)), std::clamp(y, 0.0, std::max(0.0, largest.height))};
}

Zelk::NativePoint CurveViewGeometry::move_with_zoom(const Zelk::NativePoint& p, const Zelk::NativePoint& old_scroll,
                                                    const Zelk::NativePoint& old_centring,
                                                    const Zelk::NativePoint& new_scroll, bool zoomed_in) const
{
    const Zelk::NativePoint c{old_scroll.x + p.x - old_centring.x - m_padding,
                              old_scroll.y + p.y - old_centring.y - m_padding};
    const Zelk::NativePoint centring_now = centring();
    return {zoomed(c.x, zoomed_in) + m_padding + centring_now.x - new_scroll.x,
            zoomed(c.y, zoomed_in) + m_padding + centring_now.y - new_scroll.y};
}

double CurveViewGeometry::auto_scroll_factor(const Zelk::NativeSize& largest) const
{
    const Zelk::NativeSize at_two = extent(2);
    // The room at zoom 2 can be none (a control as large as that extent): that axis counts 1
    // rather than a division by zero or by a negative room.
    const auto axis = [](double position, double room) {
        if (!(room > 0))
            return 1.0;
        const double factor = position / room;
        return std::isfinite(factor) ? factor : 1.0;
    };
    return std::max(axis(largest.width, at_two.width - m_control.width),
                    axis(largest.height, at_two.height - m_control.height));
}

Zelk::NativePoint auto_scroll_speed(const Zelk::NativePoint& pointer, const Zelk::NativeSize& control, double factor)
{
    if (!std::isfinite(factor))
        return {};
    const auto axis = [factor](double position, double size) {
        const double speed = position < 0 ? -10.0 : position >= size ? 10.0 : 0.0;
        return std::round(speed * factor);
    };
    return {axis(pointer.x, control.width), axis(pointer.y, control.height)};
}

} // namespace Controls
