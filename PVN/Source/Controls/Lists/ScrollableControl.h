// Base of the self-painting controls whose content can be larger than the control (lists, trees,
// the filter preview, rich text): the control paints its whole content shifted by the scroll
// position, and a ScrollBar child over the whole control supplies the native scrollers, the
// position and the notifications. Axes are numbered 0 vertical, 1 horizontal; other numbers are
// ignored (reads give 0 or false, writes do nothing).
#pragma once

#include "Controls/CustomControl.h"
#include "Zelk_UI/Geometry.h"

namespace Controls
{

class ScrollBar;

enum ScrollAxis : int
{
    SCROLL_VERTICAL = 0,
    SCROLL_HORIZONTAL = 1,
};

class ScrollableControl : public CustomDrawControl
{
public:
    ScrollableControl(Control* parent, CustomControlOption option);
    ~ScrollableControl() override;

    // Frees the scroll handler and the scroll bar; a failing scroll bar release is rethrown after
    // the base release.
    void release() override;
    void dispose() override;
    void set_bounds(const ControlRect& rect) override;
    // The client rectangle without the shown scrollers.
    ControlRect get_client_rect() const override;
    // Plain wheel events (the native view scrolls the others itself): steps of the vertical wheel
    // step, of the vertical page with Shift, on the vertical axis when it scrolls, else the
    // horizontal one. A positive delta scrolls towards the top or left.
    void on_mouse_wheel(MouseWheelEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_show(ShowHideEvent& event) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // The whole content in content units; 0 on an axis means that axis never scrolls.
    virtual Zelk::NativeSize get_content_size() const = 0;
    // Sets the document size and which scrollers may show from the content size and the bounds;
    // subclasses call it whenever their content or layout changes.
    virtual void update_scroll_bars();
    // Repaints the whole control; subclasses repaint by their own rules.
    virtual void invalidate();

    // Once per control, after the control's view exists.
    void init_scroll_bars(bool vertical_allowed, bool horizontal_allowed, bool treat_simple_mouse_wheel_separately);

    // 0 on an axis whose scroller is not shown.
    double get_scroll_position(int axis) const;
    // Moves the axis when its scroller is shown; then repaints and raises the scroll event (once for
    // both axes inside set_scroll_point).
    void set_scroll_position(int axis, double value);
    // (horizontal, vertical).
    Zelk::NativePoint get_scroll_point() const;
    void set_scroll_point(const Zelk::NativePoint& point);
    // (horizontal, vertical) wheel steps; ArgumentError for a negative step.
    void set_scroll_step(const Zelk::NativeSize& steps);
    Zelk::NativeSize get_scroll_step() const { return m_step; }
    bool is_scroll_bar_shown(int axis) const;
    // StateError for an axis whose scroller is not allowed.
    void show_scroll_bar(int axis, bool show);
    Zelk::NativeSize get_page_steps() const;
    // The largest positions per axis: document size less visible size, at least 0.
    Zelk::NativeSize get_scroll_range() const;
    static double get_scroll_bar_width();

    // Raised after the scroll position may have changed (ControlNotificationEventArgs, sender =
    // this control).
    ControlEvent m_scroll_event;

protected:
    bool has_scroll_bar() const { return m_scroll_bar != nullptr; }
    // Empties the native scroll view's document, so that its scrollers hide and its position returns to
    // (0, 0); nothing without a scroll bar. For a control that hides its scrollers with show_scroll_bar,
    // which changes only the flags.
    void clear_document();
    // One step of automatic scrolling toward a pointer (control coordinates): the given distance
    // on each axis where the pointer lies beyond the control's edges.
    void scroll_toward(const Zelk::NativePoint& pointer, double step);
    // Raises the scroll event.
    void raise_scroll();
    // The pointer in control coordinates ((-1, -1) before the control has a view), and whether it
    // lies inside the client area.
    bool get_pointer(Zelk::NativePoint& point) const;

private:
    void layout_scroll_bar();
    void on_scroll_bar_scrolled(const ControlNotificationEventArgs& arguments);
    void on_scroll_bar_destroyed(const ControlNotificationEventArgs& arguments);

    bool m_vertical_shown = false;
    bool m_horizontal_shown = false;
    bool m_vertical_allowed = false;
    bool m_horizontal_allowed = false;
    bool m_in_point_update = false;
    Zelk::NativeSize m_step;
    ScrollBar* m_scroll_bar = nullptr;
};

} // namespace Controls
