/*
 * Connects a tree's model to its window and its owner: incoming events become model calls, and
 * what the model decides goes out through the owner's event handlers. The model calls back through
 * the host methods for heights, for selection and expansion notices and for the pointer. Painting
 * walks the model's rows from the scroll position downwards and leaves the drawing of each visible
 * row to the owner. Presses and keys are kept from the model while a drag is pending.
 */
#include "Controls/Lists/TreeView.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemServices.h"
#include "Zelk_Core/Math.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Controls
{

TreeView::TreeView(Control* parent, int style) : ScrollableList(parent, style, 0.0)
{
    construct_or_release([&] {
        create_list_view();
        use_font_lines();
    });
}

TreeView::~TreeView()
{
    prepare_destruction();
    delete_handlers();
}

void TreeView::delete_handlers()
{
    for (ControlEvent* event :
         {&m_measure_item_event, &m_draw_item_event, &m_selection_changed_event, &m_selection_changing_event,
          &m_item_click_event, &m_item_double_click_event, &m_key_press_event, &m_modifier_key_event, &m_focus_event,
          &m_expand_state_change_event})
        event->delete_handler();
}

void TreeView::release()
{
    // Handlers go first, so a selection notice raised while the items are cleared finds no owner
    // to call.
    delete_handlers();
    m_model.begin_update();
    m_model.clear();
    ScrollableControl::release();
}

void TreeView::dispose()
{
    // The items stay in the model here; release is the method that clears them.
    delete_handlers();
}

// ---------------------------------------------------------------------------------------------
// Host of the model

void TreeView::raise_selection_changing()
{
    ControlNotificationEventArgs arguments(this);
    m_selection_changing_event.raise(arguments);
}

void TreeView::raise_selection_changed()
{
    ControlNotificationEventArgs arguments(this);
    m_selection_changed_event.raise(arguments);
}

bool TreeView::measure_item(Item* item, double& height)
{
    // False tells the model that nobody measures, and height is then left untouched.
    if (m_measure_item_event.get_handler() == nullptr)
        return false;
    MeasureItemEventArgs arguments(this, -1, item);
    m_measure_item_event.raise(arguments);
    height = arguments.height;
    return true;
}

void TreeView::raise_expand_state_change(Item* item, bool expanded)
{
    ExpandStateChangeEventArgs arguments(this, item, expanded);
    m_expand_state_change_event.raise(arguments);
}

void TreeView::update_hot_item()
{
    Zelk::NativePoint point;
    const bool inside = get_pointer(point);
    m_model.update_hot(inside, point.x, point.y, is_drag_pending());
}

void TreeView::track_pointer()
{
    // The old hot item and zone are read first because update_hot_item drops the result of
    // update_hot. Comparing them afterwards limits the update to moves that change one of the two.
    const Item* item = m_model.get_hot_item();
    const int zone = m_model.get_hot_zone();
    update_hot_item();
    if (item != m_model.get_hot_item() || zone != m_model.get_hot_zone())
        m_model.apply_update();
}

// ---------------------------------------------------------------------------------------------
// Layout

void TreeView::invalidate()
{
    m_model.apply_update();
}

void TreeView::on_scale_changed(double old_factor, double new_factor)
{
    // The wheel's step follows the new line height before the items take their new heights.
    if (old_factor > 0 && new_factor > 0)
    {
        m_model.scale_line_height(old_factor, new_factor);
        // This reads the line height just scaled, so it must follow scale_line_height: a line of
        // 16 gives a wheel step of 40.
        set_scroll_step({0, Zelk::Math::round(m_model.get_line_height() * 2.5)});
        m_model.scale_item_heights(old_factor, new_factor);
    }
    ScrollableControl::on_scale_changed(old_factor, new_factor);
}

void TreeView::on_layout_notification(MessageEvent& event)
{
    relayout_under_pointer(event);
}

void TreeView::on_font_changed(SetFontEvent& event)
{
    ScrollableControl::on_font_changed(event);
    m_model.font_changed();
}

// ---------------------------------------------------------------------------------------------
// Painting

bool TreeView::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const bool owner_draws = m_model.get_style() != TreeModel::STYLE_UNPAINTED && m_draw_item_event.get_handler();
    Region remaining(update_region);
    bool empty = false;
    // In the unpainted style no row is taken out of the region, so the whole of it goes to
    // paint_uncovered.
    if (m_model.get_style() != TreeModel::STYLE_UNPAINTED)
    {
        const double width = get_client_rect().width();
        const double scroll = get_scroll_position(SCROLL_VERTICAL);
        const double height = get_bounds().height();
        const Zelk::Graphics::Rect dirty = update_region.get_bounds();
        auto [item, top] = m_model.get_item_at_y(scroll);
        // A row cut by the top edge starts at a negative y: with a scroll of 25 and a row starting
        // at 20, y is -5, and a row height of 20 puts its bottom edge at 15.
        double y = top - scroll;
        while (item != nullptr)
        {
            const double row_height = item->height;
            const ControlRect row{0, y, width, y + row_height};
            // Rows outside the dirty bounds only advance y. The comparisons are strict, so a row
            // that merely touches the dirty edge is not drawn.
            if (row.left < double(dirty.right) && row.right > double(dirty.left) && row.top < double(dirty.bottom) &&
                row.bottom > double(dirty.top))
            {
                const bool selected = m_model.get_show_selection() && item == m_model.get_selected_item();
                const Region row_region(row.left, row.top, row.right, row.bottom);
                // Whatever the rows leave over is background; once nothing remains, the final
                // paint_uncovered call is skipped.
                empty = !remaining.exclude(row_region);
                if (owner_draws)
                {
                    // The rectangle is indented by depth, 20 at depth 2, while row_region keeps
                    // the full width, so the owner receives both extents.
                    const ControlRect indented{TreeModel::INDENT * m_model.get_depth(item), row.top, row.right,
                                               row.bottom};
                    DrawItemEventArgs arguments(this, -2, indented, row_region, selected, &context, item);
                    m_draw_item_event.raise(arguments);
                }
            }
            y += row_height;
            if (y > height)
                break;
            item = m_model.get_next_item(item, true);
        }
    }
    if (!empty)
        paint_uncovered(context, remaining, owner_draws, m_draw_item_event);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Input

void TreeView::on_mouse_down(MouseEvent& event)
{
    if (!is_drag_pending())
    {
        // The row under the press decides it: rows move under a pointer that stays still (keys scroll, expand
        // and collapse), and the hot item of the last move may be another row by now.
        const ControlRect client = get_client_rect();
        const bool inside = event.point.x >= 0 && event.point.y >= 0 && event.point.x < client.width() &&
                            event.point.y < client.height();
        // mouse_down takes the disclosure zone from the hot state, so this refresh has to come
        // before it. A pending drag is already ruled out, hence the false.
        if (m_model.update_hot(inside, event.point.x, event.point.y, false))
            m_model.apply_update();
        const bool click = m_model.mouse_down(event.point.y, event.button);
        if (click)
        {
            ControlNotificationEventArgs arguments(this);
            m_item_click_event.raise(arguments);
        }
    }
    ScrollableControl::on_mouse_down(event);
}

void TreeView::on_double_click(MouseEvent& event)
{
    ScrollableControl::on_double_click(event);
    // The toggle comes before the owner's event, so the handler sees the row's new state. During a
    // pending drag the row still toggles and only the event is withheld.
    m_model.double_click(event.point.y);
    if (!is_drag_pending())
    {
        MouseEventArgs arguments(this, event);
        m_item_double_click_event.raise(arguments);
    }
}

void TreeView::on_key_down(KeyboardEvent& event)
{
    if (!is_drag_pending())
    {
        KeyboardEventArgs arguments(this, event);
        m_key_press_event.raise(arguments);
        // A key the owner took is not the tree's.
        if (event.handled)
        {
            // The return skips both the model and pass_key_on, so the event has to be marked as
            // processed here.
            event.processed = true;
            return;
        }
        const TreeModel::KeyResult result = m_model.key_down(event.key, event.modifiers);
        take_key_result(event, result.handled, result.keep_key);
    }
    pass_key_on(event);
}

void TreeView::on_key_up(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    m_key_up_event.raise(arguments);
    event.processed = true;
}

void TreeView::on_sys_key_down(KeyboardEvent& event)
{
    if (!is_drag_pending())
    {
        if (m_model.modifier_key_down(event.key))
            event.set_handled();
        else
            event.handled = false;
    }
    KeyboardEventArgs arguments(this, event);
    m_modifier_key_event.raise(arguments);
    // Read after the owner's handler has run and put back after the base class call, so the base
    // class cannot change the answer reached here.
    const bool handled = event.handled;
    ScrollableControl::on_sys_key_down(event);
    event.handled = handled;
}

void TreeView::on_mouse_move(MouseEvent& event)
{
    track_pointer();
    ScrollableControl::on_mouse_move(event);
}

void TreeView::on_mouse_enter(MouseEvent& event)
{
    m_model.apply_update();
    ScrollableControl::on_mouse_enter(event);
}

void TreeView::on_focus_changed(FocusEvent& event)
{
    // The call is qualified because this class's own invalidate only applies the model's update
    // and does not call the one in Control.
    Control::invalidate();
    m_model.apply_update();
    FocusEventArgs arguments(this, event);
    m_focus_event.raise(arguments);
    ScrollableControl::on_focus_changed(event);
}

} // namespace Controls
