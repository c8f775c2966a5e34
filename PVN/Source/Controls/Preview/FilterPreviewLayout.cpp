// Layout of the filter preview: content size and offsets, margins, zoom steps about a point, fitting,
// scrolling, the split view's divider and the automatic scroll step.
#include "Controls/Preview/FilterPreview.h"

#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/Preview/PreviewComposition.h"
#include "Controls/Preview/PreviewZoom.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Controls/TimerWrapper.h"
#include "PVNLib/Graph/Renderer.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

using Zelk::Graphics::IntPoint;
using Zelk::Graphics::IntRect;
using Zelk::Strings::format;

namespace
{

constexpr double AUTOSCROLL_STEP = 10.0;
constexpr double DIVIDER_GRIP = 15.0;

int truncate(double value)
{
    return static_cast<int>(std::trunc(value));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout and navigation

Zelk::NativeSize FilterPreview::get_content_size() const
{
    return {static_cast<double>(m_content_rect.right - m_content_rect.left) / m_scale_factor,
            static_cast<double>(m_content_rect.bottom - m_content_rect.top) / m_scale_factor};
}

void FilterPreview::update_scroll_bars()
{
    if (m_preview_mode != PREVIEW_IMAGE || m_content_state != CONTENT_IMAGE)
    {
        // Screens other than the image have nothing to scroll. The scrollers show from the document
        // size, so the document is emptied as well: the image's document left in place would keep them
        // on the screen, scrolling a view that reads as unscrolled.
        show_scroll_bar(SCROLL_VERTICAL, false);
        show_scroll_bar(SCROLL_HORIZONTAL, false);
        clear_document();
    }
    else
        ScrollableControl::update_scroll_bars();
    repaint();
}

void FilterPreview::update_offsets(int view_width, int view_height)
{
    m_image_offset = geometry().centring_offset(view_width, view_height);
}

void FilterPreview::update_layout()
{
    const ControlRect bounds = get_bounds();
    const int view_width = truncate(bounds.width() * m_scale_factor);
    const int view_height = truncate(bounds.height() * m_scale_factor);
    if (!has_image())
        return;
    const PVNLib::BitmapCache::Size size = get_image_size();
    if (m_tile_period.x == 0 && m_tile_period.y == 0)
        set_tile_period(size.width, size.height);
    m_content_rect = geometry().content_rect();
    begin_update();
    try
    {
        update_scroll_bars();
        update_offsets(view_width, view_height);
    }
    catch (...)
    {
        end_update();
        throw;
    }
    end_update();
}

void FilterPreview::set_margin(double margin)
{
    if (margin == m_scroll_margin)
        return;
    m_scroll_margin = m_margin_x = m_margin_y = margin;
    update_layout();
}

void FilterPreview::zoom_in(const Zelk::NativePoint& point)
{
    if (m_interactive)
        zoom_step(true, point, m_scale_factor, m_scale_factor);
}

void FilterPreview::zoom_out(const Zelk::NativePoint& point)
{
    if (m_interactive)
        zoom_step(false, point, m_scale_factor, m_scale_factor);
}

void FilterPreview::zoom_step(bool in, const Zelk::NativePoint& point, int old_scale, int new_scale)
{
    const int zoom = m_zoom;
    const int next = in ? PreviewZoom::step_in(zoom, m_max_zoom) : PreviewZoom::step_out(zoom, m_min_zoom);
    m_zoom = next;
    if (old_scale == new_scale && next == zoom)
        return;
    // The image point under the pointer, with the placement before the step.
    PreviewGeometry before = geometry();
    before.zoom = zoom;
    const IntPoint anchor = before.zoom_anchor(get_scroll_point(), point, old_scale);
    update_layout();
    set_scroll_point(geometry().zoom_scroll(anchor, in, point, new_scale));
    m_divider_x = divider_position();
    raise_zoom_changed();
}

void FilterPreview::zoom_to_fit()
{
    set_zoom(compute_fit_zoom());
    centre_view();
}

int FilterPreview::compute_fit_zoom() const
{
    const PVNLib::BitmapCache::Size size = get_image_size();
    const ControlRect bounds = get_bounds();
    const PreviewGeometry placement = geometry();
    return PreviewZoom::fit(truncate(bounds.width() * m_scale_factor), truncate(bounds.height() * m_scale_factor),
                            truncate(get_scroll_bar_width() * m_scale_factor), size.width, size.height,
                            placement.margins_x(), placement.margins_y(), m_min_zoom, m_max_zoom);
}

void FilterPreview::centre_view()
{
    get_image_size();
    const ControlRect client = get_client_rect();
    set_scroll_point(geometry().centre_scroll(truncate(client.width() * m_scale_factor),
                                              truncate(client.height() * m_scale_factor)));
}

void FilterPreview::scroll_to_start(bool to_origin)
{
    if (to_origin)
        set_scroll_point({0, 0});
    else
        set_scroll_point({m_scroll_margin, m_scroll_margin});
}

void FilterPreview::scroll_to_end()
{
    set_scroll_point({static_cast<double>(m_content_rect.right - m_content_rect.left) / m_scale_factor,
                      static_cast<double>(m_content_rect.bottom - m_content_rect.top) / m_scale_factor});
}

void FilterPreview::update_scale_factor()
{
    const int old_scale = m_scale_factor;
    m_scale_factor = get_form() != nullptr && get_form()->has_valid_handle() ? get_form()->get_scale_factor() : 1;
    bool in = false;
    if (m_zoom_limit_scale == 1)
    {
        if (m_scale_factor == 1)
            return;
        m_zoom_limit_scale = 2;
        m_max_zoom *= 2;
        in = true;
    }
    else
    {
        if (m_scale_factor == 2)
            return;
        m_zoom_limit_scale = 1;
        m_max_zoom /= 2;
    }
    const Zelk::NativeSize view = get_view_size();
    zoom_step(in, {static_cast<double>(truncate(view.width) / 2), static_cast<double>(truncate(view.height) / 2)},
              old_scale, m_scale_factor);
}

int FilterPreview::divider_position() const
{
    return geometry().divider_position(m_divider_by_level);
}

void FilterPreview::compute_divider_table()
{
    get_image_size();
    m_divider_by_level = geometry().divider_table(m_divider_x);
}

void FilterPreview::drag_divider()
{
    get_image_size();
    const int scroll_x = truncate(get_scroll_point().x * m_scale_factor);
    const int mouse_x = truncate(screen_to_client(m_last_mouse_point).x * m_scale_factor);
    if (scroll_x + mouse_x == m_divider_x)
        return;
    m_divider_x = geometry().clamp_divider(scroll_x + mouse_x);
    repaint();
}

bool FilterPreview::is_near_divider(const Zelk::NativePoint& point) const
{
    if (m_view_mode != VIEW_SPLIT)
        return false;
    return std::abs(point.x + get_scroll_point().x - static_cast<double>(m_divider_x) / m_scale_factor) < DIVIDER_GRIP;
}

IntPoint FilterPreview::view_to_image_pixel(const Zelk::NativePoint& point) const
{
    return geometry().view_to_image_pixel(get_scroll_point(), point);
}

IntRect FilterPreview::get_visible_image_rect() const
{
    get_image_size();
    const ControlRect client = get_client_rect();
    return geometry().visible_image_rect(get_scroll_point(), client.width(), client.height());
}

Zelk::NativeSize FilterPreview::get_view_size() const
{
    const ControlRect bounds = get_bounds();
    Zelk::NativeSize size{bounds.width(), bounds.height()};
    if (is_scroll_bar_shown(SCROLL_VERTICAL))
        size.width -= get_scroll_bar_width();
    if (is_scroll_bar_shown(SCROLL_HORIZONTAL))
        size.height -= get_scroll_bar_width();
    return size;
}

void FilterPreview::autoscroll_step(std::int64_t kind)
{
    if (kind != 1)
        return;
    const Zelk::NativeSize range = get_scroll_range();
    if (range.width < 1 && range.height < 1)
        return;
    const Zelk::NativePoint point = screen_to_client(m_last_mouse_point);
    const ControlRect client = get_client_bounds();
    const double dx = point.x < client.left ? -AUTOSCROLL_STEP : point.x > client.right ? AUTOSCROLL_STEP : 0;
    const double dy = point.y < client.top ? -AUTOSCROLL_STEP : point.y > client.bottom ? AUTOSCROLL_STEP : 0;
    const Zelk::NativePoint scroll = get_scroll_point();
    const Zelk::NativePoint next{std::max(std::min(scroll.x + dx, range.width), 0.0),
                                 std::max(std::min(scroll.y + dy, range.height), 0.0)};
    if (next.x == scroll.x && next.y == scroll.y)
        return;
    set_scroll_point(next);
    if (m_mouse_state == STATE_DIVIDER_DRAGGING)
        drag_divider();
}

} // namespace Controls
