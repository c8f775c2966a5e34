// The base of the scrolling controls that show a list model: the model's questions about the
// control's name, its vertical scrolling, its size and its repaints, answered by the scrollable
// control. Host is the model's host interface; the control adds the rest of it (its events).
#pragma once

#include "Controls/Lists/ScrollableControl.h"
#include "Zelk_Core/Object.h"

#include <string>

namespace Controls {

template <class Host>
class ScrollableList : public ScrollableControl, protected Host
{
public:
    using ScrollableControl::ScrollableControl;

protected:
    std::wstring describe() const override { return Zelk::describe_object(this); }
    double get_scroll_y() const override { return get_scroll_position(SCROLL_VERTICAL); }
    void set_scroll_y(double y) override { set_scroll_position(SCROLL_VERTICAL, y); }
    double get_scroll_range_y() const override { return get_scroll_range().height; }
    double get_page_step_y() const override { return get_page_steps().height; }
    double get_view_height() const override { return get_bounds().height(); }
    double get_view_width() const override { return get_bounds().width(); }
    double get_client_width() const override { return get_client_rect().width(); }
    double get_client_height() const override { return get_client_rect().height(); }
    bool is_vertical_scroller_shown() const override { return is_scroll_bar_shown(SCROLL_VERTICAL); }
    // The scrollers only: the control's own update_scroll_bars goes through its model.
    void relayout() override { ScrollableControl::update_scroll_bars(); }
    // The plain invalidation: the control's own invalidate goes through its model.
    void repaint() override { Control::invalidate(); }
    void repaint_rect(const ControlRect& rect) override { invalidate_rect(rect); }
};

}  // namespace Controls
