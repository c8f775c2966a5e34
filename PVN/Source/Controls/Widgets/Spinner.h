// A drawn horizontal thumb wheel: a ribbed cylinder that the user drags left or right with the
// left button to step a number. The drag distance from the press counts in whole ticks of a set
// number of pixels, each worth a step; Shift multiplies the distance. The pointer jumps to the
// other side of the display at an edge, so a drag never runs out of screen, and the ribs follow
// the pointer.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"

#include <cstdint>

namespace Controls
{

class NeedUpdateEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    explicit NeedUpdateEventArgs(Control* sender_control) : sender(sender_control) {}
    Control* sender;
    // Cleared by a handler that keeps the wheel's picture as it is.
    bool update = true;
};

class Spinner : public CustomDrawControl
{
public:
    explicit Spinner(Control* parent);
    ~Spinner() override;

    void release() override;
    void dispose() override;
    // Zelk::ArgumentError "Invalid rectangle %u %u for spinner %p" below 3 wide or 11 high.
    void set_bounds(const ControlRect& rect) override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    ControlStyle get_style() const override;
    void on_focus_changed(FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Zelk::ArgumentError "Invalid pixels per tick value = %d in spinner %p." for 0.
    void set_pixels_per_tick(std::int32_t pixels);
    std::int32_t get_pixels_per_tick() const { return m_pixels_per_tick; }
    // Zelk::ArgumentError "Invalid shift key acceleration value = %d in spinner %p." for 0.
    void set_shift_acceleration(std::int32_t acceleration);
    std::int32_t get_shift_acceleration() const { return m_shift_acceleration; }
    void set_step(double step) { m_step = step; }
    double get_step() const { return m_step; }
    // The ticks since the press, rounded up, times the step.
    double get_value() const;
    // The drag goes on from the current position.
    void reset_value() { m_total = 0; }
    bool is_dragging() const { return m_dragging; }
    double get_wheel_position() const { return m_wheel_position; }
    const BitmapWrapper& get_wheel_picture() const { return m_picture; }

    ControlEvent change_event;
    ControlEvent mouse_down_event;
    ControlEvent mouse_up_event;
    ControlEvent focus_event;
    ControlEvent need_update_event;

private:
    void delete_spinner_handlers();
    // Draws the wheel into its picture and shows it.
    void render();

    double m_last_x = 0;
    double m_total = 0;
    double m_wheel_position = 0;
    std::int32_t m_shift_acceleration = 1;
    std::int32_t m_pixels_per_tick = 1;
    double m_step = 0;
    bool m_dragging = false;
    BitmapWrapper m_picture;
    Zelk::NativeRect m_wheel_rect{};
};

} // namespace Controls
