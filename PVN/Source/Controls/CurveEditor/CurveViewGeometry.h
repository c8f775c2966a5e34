// Where the curve editor draws: the curve area (the unit square, with the continuation margin on
// both sides) at a zoom level, the padding around it, the scrollable extent, the centring of an
// extent smaller than the control, and the mappings between curve, content and view coordinates.
// Curve y grows upward, view y downward: y = 1 is the top edge of the unit square.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <cstdint>

namespace Controls
{

class CurveViewGeometry
{
public:
    static constexpr int32_t SMALLEST_ZOOM = -16;
    static constexpr int32_t LARGEST_ZOOM = 16;

    double get_editor_size() const { return m_editor_size; }
    // Zelk::ArgumentError "Invalid editor size = %1.f" below 2; true when the size changed.
    bool set_editor_size(double size);
    double get_continuation_margin() const { return m_margin; }
    // Zelk::ArgumentError "Invalid continuation margin size = %g" when negative; true when changed.
    bool set_continuation_margin(double fraction);
    double get_padding() const { return m_padding; }
    bool set_padding(double padding);
    // The scale notification's change from one factor to another: the padding and the editor size are multiplied
    // by to / from (an editor size not yet set stays 0). A factor that is not positive changes nothing.
    void rescale(double from, double to);
    // The control's size and the thickness a shown native scroll bar takes.
    void set_control_size(const Zelk::NativeSize& size) { m_control = size; }
    const Zelk::NativeSize& get_control_size() const { return m_control; }
    void set_scroll_bar_thickness(double thickness) { m_scroll_bar = thickness; }

    int32_t get_zoom() const { return m_zoom; }
    void set_zoom(int32_t zoom) { m_zoom = zoom; }
    // The next level in and out (the same level at the limits).
    static int32_t zoom_in_level(int32_t zoom);
    static int32_t zoom_out_level(int32_t zoom);

    // The curve area at a zoom level: ceil(size x (2 margin + 1)) by size, truncated and scaled.
    Zelk::NativeSize area_size(int32_t zoom) const;
    Zelk::NativeSize area_size() const { return area_size(m_zoom); }
    // The area plus twice the padding, plus a scroll bar's thickness on an axis that overflows.
    Zelk::NativeSize extent(int32_t zoom) const;
    Zelk::NativeSize extent() const { return extent(m_zoom); }
    // Integer halves of the room left around an extent smaller than the control.
    Zelk::NativePoint centring() const;

    Zelk::NativePoint curve_to_content(const Zelk::NativePoint& curve) const;
    Zelk::NativePoint content_to_curve(const Zelk::NativePoint& content) const;
    // The content position at the view's origin for a scroll position.
    Zelk::NativePoint view_origin(const Zelk::NativePoint& scroll) const;
    Zelk::NativePoint curve_to_view(const Zelk::NativePoint& curve, const Zelk::NativePoint& scroll) const;
    Zelk::NativePoint view_to_curve(const Zelk::NativePoint& view, const Zelk::NativePoint& scroll) const;
    // The curve area in view coordinates: left, top, right, bottom.
    void editor_rect(const Zelk::NativePoint& scroll, double& left, double& top, double& right, double& bottom) const;
    bool is_inside_unit_square(const Zelk::NativePoint& view, const Zelk::NativePoint& scroll) const;

    // The scroll position that keeps the content under the view point p after a zoom step from
    // the state before (old scroll and centring) to the current one; clamped to [0, largest].
    Zelk::NativePoint scroll_after_zoom(const Zelk::NativePoint& p, const Zelk::NativePoint& old_scroll,
                                        const Zelk::NativePoint& old_centring, bool zoomed_in,
                                        const Zelk::NativeSize& largest) const;
    // A view point moved as the content under it moved with a zoom step (the rubber band's anchor).
    Zelk::NativePoint move_with_zoom(const Zelk::NativePoint& p, const Zelk::NativePoint& old_scroll,
                                     const Zelk::NativePoint& old_centring, const Zelk::NativePoint& new_scroll,
                                     bool zoomed_in) const;
    // The speed factor of automatic scrolling for the largest scroll positions: the larger of the
    // axes' largest position over the room the extent at zoom 2 leaves; an axis without room counts 1.
    double auto_scroll_factor(const Zelk::NativeSize& largest) const;

private:
    double m_editor_size = 0.0;
    double m_margin = 0.0;
    double m_padding = 28.0;
    int32_t m_zoom = 1;
    Zelk::NativeSize m_control;
    double m_scroll_bar = 0.0;
};

// One step of automatic scrolling toward a pointer outside the control: 10 units times the factor
// per axis, rounded; 0 on an axis where the pointer is inside, and 0 for a factor that is not finite.
Zelk::NativePoint auto_scroll_speed(const Zelk::NativePoint& pointer, const Zelk::NativeSize& control, double factor);

} // namespace Controls
