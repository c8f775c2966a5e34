// What the list models ask of the control that shows them: its name for messages, the events it
// raises, its vertical scrolling and its repaints. The controls implement it; tests give the
// models a plain one.
#pragma once

#include "Controls/Control.h"

#include <string>

namespace Controls
{

class ListHost
{
public:
    virtual ~ListHost() = default;

    // The control's reference text, for messages.
    virtual std::wstring describe() const = 0;

    // The vertical scroll position in content units; setting it clamps to the range, repaints and
    // reports the scroll.
    virtual double get_scroll_y() const = 0;
    virtual void set_scroll_y(double y) = 0;
    virtual double get_scroll_range_y() const = 0;
    virtual double get_page_step_y() const = 0;
    // The control's bounds size, and its client area without the shown scrollers.
    virtual double get_view_height() const = 0;
    virtual double get_view_width() const = 0;
    virtual double get_client_width() const = 0;
    virtual double get_client_height() const = 0;
    virtual bool is_vertical_scroller_shown() const = 0;

    // The content size changed: the scrollers are laid out again.
    virtual void relayout() = 0;
    virtual void repaint() = 0;
    virtual void repaint_rect(const ControlRect& rect) = 0;

    virtual void raise_selection_changing() = 0;
    virtual void raise_selection_changed() = 0;
};

} // namespace Controls
