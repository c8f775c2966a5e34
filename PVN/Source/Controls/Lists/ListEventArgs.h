// Argument records of the events the scrolling controls raise: an item (or the background) to
// paint, an item's height to measure, and a wheel turned over a control.
#pragma once

#include "Controls/Control.h"
#include "Controls/Region.h"

namespace Zelk
{
class GraphicsContext;
}

namespace Controls
{

class DrawItemEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    DrawItemEventArgs(Control* sender_control, int item_index, const ControlRect& rect, const Region& item_region,
                      bool is_selected, Zelk::GraphicsContext* graphics_context, void* tree_item)
        : sender(sender_control), index(item_index), item_rect(rect), region(item_region), selected(is_selected),
          context(graphics_context), item(tree_item)
    {
    }
    Control* sender;
    // The item's list index; -2 for a tree item (named by item); -1 when the background is asked for.
    int index;
    // Control coordinates; all 0 for the background.
    ControlRect item_rect;
    // The item's rectangle, or what is left of the update region for the background.
    const Region& region;
    bool selected;
    // Always false from the list controls.
    bool second_flag = false;
    Zelk::GraphicsContext* context;
    // The tree view's item record (a Controls::TreeView::Item); null from the other controls.
    void* item;
};

class MeasureItemEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    MeasureItemEventArgs(Control* sender_control, int item_index, void* tree_item = nullptr)
        : sender(sender_control), index(item_index), item(tree_item)
    {
    }
    Control* sender;
    // -1 for a tree item (named by item).
    int index;
    // Filled by the handler.
    double height = 0.0;
    void* item;
};

class MouseWheelEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    MouseWheelEventArgs(Control* sender_control, MouseWheelEvent& wheel_event)
        : sender(sender_control), event(wheel_event)
    {
    }
    Control* sender;
    MouseWheelEvent& event;
};

} // namespace Controls
