#include "Controls/Lists/ListView.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <cmath>

namespace Controls
{

namespace
{

constexpr double AUTO_SCROLL_STEP = 12.0;

} // namespace

ListView::ListView(Control* parent) : ScrollableList(parent)
{
    construct_or_release([&] {
        create_list_view();
        set_scroll_step({0, 30});
    });
}

ListView::~ListView()
{
    prepare_destruction();
    delete_handlers();
}

void ListView::delete_handlers()
{
    for (ControlEvent* event :
         {&m_draw_item_event, &m_selection_changed_event, &m_item_double_click_event, &m_key_press_event})
        event->delete_handler();
}

void ListView::release()
{
    m_model.drop_items();
    delete_handlers();
    set_auto_scroll(false);
    ScrollableControl::release();
}

void ListView::dispose()
{
    m_model.drop_items();
    delete_handlers();
    try
    {
        set_auto_scroll(false);
    }
    catch (...)
    {
        // The form's environment is gone with the form.
    }
}

// ---------------------------------------------------------------------------------------------
// Host of the model

void ListView::raise_selection_changed()
{
    ControlNotificationEventArgs arguments(this);
    m_selection_changed_event.raise(arguments);
}

double ListView::get_scroller_width() const
{
    return get_scroll_bar_width();
}

void ListView::take_focus()
{
    if (is_mouse_over())
        set_focus();
}

// ---------------------------------------------------------------------------------------------
// Layout

ControlStyle ListView::get_style() const
{
    ControlStyle style = ScrollableList::get_style();
    style.wants_return = m_wants_return ? 1 : 0;
    return style;
}

// ---------------------------------------------------------------------------------------------
// Painting

bool ListView::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    if (!m_draw_item_event.get_handler())
    {
        Utils::fill_region_syscolor(context, update_region, 0);
        return true;
    }
    const double height = get_client_rect().height();
    const double scroll = get_scroll_position(SCROLL_VERTICAL);
    Region remaining(update_region);
    const int first = m_model.get_top_row_start(false);
    bool empty = false;
    ControlRect marker;
    if (first != -1)
    {
        const int columns = m_model.get_column_count();
        const double width = m_model.get_item_width();
        const double item_height = m_model.get_item_height();
        double x = 0;
        double y = m_model.get_row_top(first) - scroll;
        int column = 0;
        for (int i = first;; ++i)
        {
            const ControlRect cell{x, y, x + width, y + item_height};
            const Region cell_region(cell.left, cell.top, cell.right, cell.bottom);
            DrawItemEventArgs arguments(this, i, cell, cell_region, m_model.is_selected(i), &context, nullptr);
            m_draw_item_event.raise(arguments);
            empty = !remaining.exclude(cell_region);
            if (is_drag_pending() && i == m_model.get_drop_index())
            {
                const ControlRect content_marker = m_model.get_drop_marker();
                if (content_marker.right > content_marker.left)
                    marker = {content_marker.left, content_marker.top - scroll, content_marker.right,
                              content_marker.bottom - scroll};
            }
            if (++column == columns)
            {
                column = 0;
                x = 0;
                y += item_height;
            }
            else
            {
                x += width;
            }
            if (y > height || i + 1 >= m_model.get_item_count())
                break;
        }
    }
    if (m_model.get_drop_index() != -1 && marker.right > marker.left)
    {
        const RGBColor color = m_model.get_drop_highlight() ? Utils::get_system_color(4)
                                                            : Utils::blend_system_colors(0, Utils::COLOR_TEXT, 20);
        const Region marker_region(marker.left, marker.top, marker.right, marker.bottom);
        Utils::fill_region(context, marker_region, color);
        // Only the cells decide whether the background is drawn: a marker that covers the rest of the
        // region still leaves the background call to the owner.
        remaining.exclude(marker_region);
    }
    if (!empty || first == -1)
        paint_uncovered(context, remaining, m_draw_item_event.get_handler() != nullptr, m_draw_item_event);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse

void ListView::on_key_down(KeyboardEvent& event)
{
    if (m_model.get_item_count() > 0)
    {
        const ListViewModel::KeyResult result = m_model.key_down(event.key, event.modifiers);
        if (result.stop)
        {
            event.processed = true;
            event.set_handled();
            return;
        }
        take_key_result(event, result.handled, result.keep_key);
    }
    KeyboardEventArgs arguments(this, event);
    m_key_press_event.raise(arguments);
    pass_key_on(event);
}

void ListView::on_mouse_down(MouseEvent& event)
{
    if (!is_drag_pending())
    {
        m_model.clear_moved();
        if (!m_model.is_button_pressed())
            m_last_mouse = event.point;
        m_model.mouse_down(event.point.x, event.point.y + get_scroll_position(SCROLL_VERTICAL), event.button,
                           event.modifiers);
    }
    ScrollableControl::on_mouse_down(event);
}

void ListView::on_mouse_up(MouseEvent& event)
{
    ScrollableControl::on_mouse_up(event);
    // The release of the pressed button stops the automatic scrolling before the selection collapses.
    if (event.button == m_model.get_pressed_button())
        set_auto_scroll(false);
    m_model.mouse_up(event.button);
}

void ListView::on_double_click(MouseEvent& event)
{
    ScrollableControl::on_double_click(event);
    MouseEventArgs arguments(this, event);
    m_item_double_click_event.raise(arguments);
}

void ListView::on_focus_changed(FocusEvent& event)
{
    Control::invalidate();
    if (!event.focused)
    {
        set_auto_scroll(false);
        m_model.focus_lost();
    }
    ScrollableControl::on_focus_changed(event);
}

void ListView::track_pointer()
{
    const int index = m_model.get_drop_index();
    const int position = m_model.get_drop_position();
    update_drop_position();
    if (index != m_model.get_drop_index() || position != m_model.get_drop_position())
        m_model.apply_update();
}

void ListView::on_mouse_move(MouseEvent& event)
{
    m_last_mouse = event.point;
    track_pointer();
    if (is_drag_pending())
    {
        m_model.note_moved_while_dragging();
        if (is_self_drop_only())
        {
            const ControlRect bounds = get_bounds();
            set_auto_scroll(event.point.x < 0 || event.point.y < 0 || event.point.x >= bounds.width() ||
                            event.point.y >= bounds.height());
        }
    }
    ScrollableControl::on_mouse_move(event);
}

void ListView::end_drag()
{
    ScrollableControl::end_drag();
    update_drop_position();
    m_model.apply_update();
}

void ListView::update_drop_position()
{
    Zelk::NativePoint point;
    const bool inside = get_pointer(point);
    const Zelk::NativePoint scroll = get_scroll_point();
    m_model.update_drop(is_drag_pending(), inside, point.x + scroll.x, point.y + scroll.y);
}

// ---------------------------------------------------------------------------------------------
// Automatic scrolling

void ListView::set_auto_scroll(bool on)
{
    ScrollTimerTask::set_running(*this, on);
}

bool ListView::is_auto_scrolling() const
{
    return ScrollTimerTask::is_running(*this);
}

void ListView::auto_scroll_step(std::int64_t mode)
{
    if (mode != ScrollTimerTask::CODE)
        return;
    scroll_toward(m_last_mouse, AUTO_SCROLL_STEP);
}

} // namespace Controls
