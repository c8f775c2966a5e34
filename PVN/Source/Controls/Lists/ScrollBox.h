// A container that shows one inner panel through a native scroll view, so that a panel larger than
// the box can be scrolled. After every change of layout the box decides whether each axis may hold
// a scroll position, fits an anchored panel to the visible width or height, and passes mouse, wheel
// and paint events to its owner.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <memory>

namespace Controls
{

class Panel;
class TimerWrapper;
class TimerEventArgs;

class ScrollBox : public CustomDrawControl
{
public:
    ScrollBox(Control* parent, bool vertical_allowed, bool horizontal_allowed, CustomControlOption option = 0);
    ~ScrollBox() override;

    void release() override;
    void dispose() override;
    // The area inside the shown scrollers.
    ControlRect get_client_rect() const override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    // Offers a wheel not yet handled to the owner and keeps it from the parents; the native view scrolls
    // for it in any case.
    void on_mouse_wheel(MouseWheelEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_child_notification(ChildControl* child, std::int32_t code) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // The panel shown; StateError "Unexpected scroll panel re-initialization." for a second one.
    void set_panel(Panel* panel);
    Panel* get_panel() const { return m_panel; }
    // The visible origin of the panel; (0, 0) without one.
    Zelk::NativePoint get_scroll_point() const;
    // StateError "Unexpected uninitialized scroll panel." without a panel.
    virtual void scroll_to(const Zelk::NativePoint& point);
    // Decides the scrolling axes, fits an anchored panel and keeps the position on axes that
    // cannot scroll; nothing while an update is open or a pass runs.
    virtual void update_layout();
    // ArgumentError "Invalid step (%1.f;%1.f) (scrollbox %ls)." unless both are above 0.
    void set_scroll_step(const Zelk::NativeSize& steps);
    Zelk::NativeSize get_scroll_step() const { return m_scroll_step; }
    bool is_vertical_scrolling() const { return m_vertical_scrolling; }
    bool is_horizontal_scrolling() const { return m_horizontal_scrolling; }
    // Kept for the owner; repaints when it changes.
    void set_style(std::int32_t style);
    std::int32_t get_box_style() const { return m_style; }
    void begin_update() { ++m_update_count; }
    // StateError "Update count underflow in scrollbox %ls." without an open update.
    void end_update();

    ControlEvent m_bounds_changed_event;
    // Left button pressed over the box.
    ControlEvent m_mouse_down_event;
    ControlEvent m_mouse_up_event;
    ControlEvent m_mouse_move_event;
    ControlEvent m_paint_event;
    ControlEvent m_mouse_wheel_event;
    // Raised by every layout pass.
    ControlEvent m_layout_event;

private:
    void delete_handlers();
    void release_timer() noexcept;
    void on_repaint_timer(const TimerEventArgs& arguments);
    void on_panel_destroyed(const ControlNotificationEventArgs& arguments);

    std::int32_t m_style = 1;
    Panel* m_panel = nullptr;
    std::unique_ptr<TimerWrapper> m_repaint_timer;
    bool m_vertical_scrolling;
    bool m_horizontal_scrolling;
    bool m_vertical_allowed;
    bool m_horizontal_allowed;
    bool m_layout_enabled = true;
    Zelk::NativeSize m_scroll_step{1, 1};
    std::int32_t m_update_count = 0;
    bool m_in_bounds_change = false;
};

} // namespace Controls
