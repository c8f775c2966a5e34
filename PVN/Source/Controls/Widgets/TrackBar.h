// A horizontal slider drawn with the look's small slider: a thumb that moves between an integer
// minimum and maximum by mouse and wheel. The position is a signed 16-bit number; every change the
// user makes raises change_event. The value control is built from one track bar and one edit.
#pragma once

#include "Controls/CustomControl.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <utility>

namespace Controls
{

class TrackBar : public CustomDrawControl
{
public:
    explicit TrackBar(Control* parent);
    ~TrackBar() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_key_up(KeyboardEvent& event) override;
    void on_mouse_wheel(MouseWheelEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    bool wheel_bubbles() const override { return s_mouse_wheel_in_scroll_box; }
    ControlStyle get_style() const override;
    void on_focus_changed(FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    std::int16_t get_position() const { return static_cast<std::int16_t>(m_position); }
    // Neither clamped to the range nor reported.
    void set_position(std::int16_t position);
    // The position is neither clamped nor redrawn.
    void set_range(std::int32_t minimum, std::int32_t maximum);
    std::pair<std::int32_t, std::int32_t> get_range() const { return {m_minimum, m_maximum}; }
    bool is_pressed() const { return m_pressed; }
    double get_thumb_width() const { return m_thumb_width; }

    // The track inside the control: 6 in from the left, 4 from the right, 1 from top and bottom.
    Zelk::NativeRect get_track_rect() const;
    // The thumb's rectangle in the control.
    Zelk::NativeRect get_thumb_rect() const;
    // Whether the wheel of a track bar inside a scroll box scrolls the box; for all track bars.
    static void set_mouse_wheel_scrolling_in_scrollbox(bool flag) { s_mouse_wheel_in_scroll_box = flag; }

    ControlEvent change_event;
    ControlEvent mouse_down_event;
    ControlEvent mouse_up_event;
    ControlEvent keyboard_event;
    ControlEvent focus_event;

private:
    void delete_track_handlers();
    void set_position_from_x(double x);
    void notify_change();
    bool has_scroll_box_ancestor() const;

    static inline bool s_mouse_wheel_in_scroll_box = false;

    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 0;
    std::int32_t m_position = -1;
    std::int32_t m_previous_position = -1;
    double m_thumb_width = 0;
    bool m_pressed = false;
};

} // namespace Controls
