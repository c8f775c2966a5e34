// Mouse, keyboard, wheel, gesture, focus and layout slots of the filter preview, its mouse state
// machine and its automatic scrolling.
#include "Controls/Preview/FilterPreview.h"

#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/TimerWrapper.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

constexpr double DRAG_THRESHOLD = 3.0;
constexpr double PAGE_KEY_STEP = 10.0;

constexpr std::int32_t KEY_HOME = 0xF729;
constexpr std::int32_t KEY_END = 0xF72B;
constexpr std::int32_t KEY_PAGE_UP = 0xF72C;
constexpr std::int32_t KEY_PAGE_DOWN = 0xF72D;

} // namespace

void FilterPreview::press_tool(MouseEvent& event)
{
    if (!m_interactive || m_pressed_button != 0)
        return;
    m_pressed_button = event.button;
    m_inspect_event_sent = true;
    int action = -1;
    if (event.button == 2 || event.button == 4)
        action = MOUSE_HAND;
    else if (event.button == 1)
        action = m_temporary_hand      ? MOUSE_HAND
                 : m_temporary_zoom    ? MOUSE_ZOOM
                 : m_temporary_inspect ? MOUSE_INSPECT
                                       : m_mouse_mode;
    switch (action)
    {
    case MOUSE_HAND:
        m_mouse_state = is_near_divider(event.point) ? STATE_DIVIDER_PRESSED : STATE_HAND_PRESSED;
        m_last_mouse_point = client_to_screen(event.point);
        update_cursor();
        break;
    case MOUSE_ZOOM:
        m_mouse_state = STATE_ZOOM;
        zoom_step(!m_zoom_out_modifier, event.point, m_scale_factor, m_scale_factor);
        break;
    case MOUSE_INSPECT:
    {
        m_mouse_state = STATE_INSPECTING;
        m_last_mouse_point = client_to_screen(event.point);
        const Zelk::Graphics::IntPoint pixel = view_to_image_pixel(event.point);
        InspectColorEventArgs arguments(this, pixel.x, pixel.y, true);
        m_inspect_color_event.raise(arguments);
        update_cursor();
        break;
    }
    default:
        break;
    }
}

void FilterPreview::on_mouse_down(MouseEvent& event)
{
    press_tool(event);
    MouseEventArgs arguments(this, event);
    m_mouse_down_event.raise(arguments);
    ScrollableControl::on_mouse_down(event);
}

void FilterPreview::on_double_click(MouseEvent& event)
{
    press_tool(event);
    MouseEventArgs arguments(this, event);
    m_double_click_event.raise(arguments);
    ScrollableControl::on_double_click(event);
}

void FilterPreview::on_mouse_move(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    m_mouse_move_event.raise(arguments);
    const Zelk::NativePoint pointer = client_to_screen(event.point);
    if (pointer.x != m_last_mouse_point.x || pointer.y != m_last_mouse_point.y)
    {
        const bool held = (event.pressed_buttons & 7) != 0;
        switch (m_mouse_state)
        {
        case STATE_IDLE:
            if (m_temporary_hand || (m_mouse_mode == MOUSE_HAND && !m_temporary_zoom && !m_temporary_inspect))
            {
                // A preview without tools keeps the cursor its owner gave it (the download window's
                // presets cursor, which tells that a click steps through the presets).
                if (m_interactive)
                {
                    if (is_near_divider(event.point))
                        set_cursor(Utils::get_system_cursor(3));
                    else if (m_cursor_hand)
                        set_cursor(m_cursor_hand->get_cursor());
                }
            }
            break;
        case STATE_HAND_PRESSED:
            if (std::abs(pointer.x - m_last_mouse_point.x) > DRAG_THRESHOLD ||
                std::abs(pointer.y - m_last_mouse_point.y) > DRAG_THRESHOLD)
            {
                m_mouse_state = STATE_HAND_DRAGGING;
                m_last_mouse_point = pointer;
            }
            break;
        case STATE_HAND_DRAGGING:
        {
            if (!held)
                break;
            // Screen y grows downward here, so the image follows the pointer on both axes alike.
            const Zelk::NativePoint scroll = get_scroll_point();
            const Zelk::NativePoint next{scroll.x + m_last_mouse_point.x - pointer.x,
                                         scroll.y + m_last_mouse_point.y - pointer.y};
            if (next.x != scroll.x || next.y != scroll.y)
                set_scroll_point(next);
            m_last_mouse_point = pointer;
            break;
        }
        case STATE_INSPECTING:
        {
            m_last_mouse_point = pointer;
            const Zelk::NativeSize view = get_view_size();
            if (event.point.x >= 0 && event.point.x < view.width && event.point.y >= 0 && event.point.y < view.height)
            {
                const Zelk::Graphics::IntPoint pixel = view_to_image_pixel(event.point);
                InspectColorEventArgs inspect(this, pixel.x, pixel.y, !m_inspect_event_sent);
                m_inspect_color_event.raise(inspect);
                m_inspect_event_sent = true;
            }
            else
            {
                end_inspect();
                m_inspect_event_sent = false;
            }
            break;
        }
        case STATE_DIVIDER_PRESSED:
            if (std::abs(static_cast<double>(m_divider_x) / m_scale_factor - get_scroll_point().x - event.point.x) >
                DRAG_THRESHOLD)
            {
                m_mouse_state = STATE_DIVIDER_DRAGGING;
                m_last_mouse_point = pointer;
            }
            break;
        case STATE_DIVIDER_DRAGGING:
        {
            if (!held)
                break;
            const ControlRect client = get_client_rect();
            set_autoscroll(event.point.x < client.left || event.point.y < client.top || event.point.x >= client.right ||
                           event.point.y >= client.bottom);
            m_last_mouse_point = pointer;
            drag_divider();
            break;
        }
        default:
            break;
        }
    }
    ScrollableControl::on_mouse_move(event);
}

void FilterPreview::on_mouse_enter(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    m_mouse_enter_event.raise(arguments);
    ScrollableControl::on_mouse_enter(event);
}

void FilterPreview::on_mouse_up(MouseEvent& event)
{
    ScrollableControl::on_mouse_up(event);
    if (event.button != m_pressed_button)
        return;
    set_autoscroll(false);
    m_pressed_button = 0;
    end_inspect();
    m_inspect_event_sent = false;
    if (m_mouse_state == STATE_DIVIDER_DRAGGING)
        compute_divider_table();
    m_mouse_state = STATE_IDLE;
    update_cursor();
}

void FilterPreview::on_key_down(KeyboardEvent& event)
{
    const bool shift = event.is_shift_down();
    const bool control = event.is_control_down();
    const Zelk::NativeSize page = get_page_steps();
    if (shift)
    {
        const int axis = control ? SCROLL_HORIZONTAL : SCROLL_VERTICAL;
        if (event.key == KEY_PAGE_DOWN)
            set_scroll_position(axis, get_scroll_position(axis) + PAGE_KEY_STEP);
        else if (event.key == KEY_PAGE_UP)
            set_scroll_position(axis, get_scroll_position(axis) - PAGE_KEY_STEP);
    }
    else
    {
        const int axis = control ? SCROLL_HORIZONTAL : SCROLL_VERTICAL;
        const double amount = control ? page.width : page.height;
        switch (event.key)
        {
        case KEY_HOME:
            set_scroll_point({0, 0});
            break;
        case KEY_END:
            scroll_to_end();
            break;
        case KEY_PAGE_UP:
            set_scroll_position(axis, get_scroll_position(axis) - amount);
            break;
        case KEY_PAGE_DOWN:
            set_scroll_position(axis, get_scroll_position(axis) + amount);
            break;
        default:
            break;
        }
    }
    ScrollableControl::on_key_down(event);
}

void FilterPreview::on_mouse_wheel(MouseWheelEvent& event)
{
    // A touchpad's continuous scroll (what the scroll view over the preview left, at the end of its
    // range or without one) pans by its distance; only a notched wheel zooms.
    const bool continuous = event.native_event->has_parameter(Zelk::EC_PARAM_WHEEL_KIND) &&
                            event.native_event->get_long(Zelk::EC_PARAM_WHEEL_KIND) == 2;
    if (continuous)
    {
        const Zelk::NativePoint position = get_scroll_point();
        const Zelk::NativeSize range = get_scroll_range();
        const Zelk::NativePoint target{std::clamp(position.x - event.delta_x, 0.0, range.width),
                                       std::clamp(position.y - event.delta_y, 0.0, range.height)};
        // Nothing to repaint at the end of the range.
        if (target.x != position.x || target.y != position.y)
            set_scroll_point(target);
        event.set_handled();
        CustomDrawControl::on_mouse_wheel(event);
        return;
    }
    if (m_interactive)
    {
        const bool in = (event.delta_y < 0) == m_invert_wheel_zoom;
        zoom_step(in, screen_to_client(event.point), m_scale_factor, m_scale_factor);
    }
    event.set_handled();
    ScrollableControl::on_mouse_wheel(event);
}

void FilterPreview::on_magnify(MagnifyEvent& event)
{
    if (m_interactive)
    {
        const Zelk::NativePoint point = screen_to_client(event.point);
        if (event.first_gesture)
            m_magnify_accumulator = 1.0;
        m_magnify_accumulator += event.magnification;
        while (m_magnify_accumulator >= 1.25)
        {
            zoom_step(true, point, m_scale_factor, m_scale_factor);
            m_magnify_accumulator -= 0.25;
        }
        while (m_magnify_accumulator <= 0.75)
        {
            zoom_step(false, point, m_scale_factor, m_scale_factor);
            m_magnify_accumulator += 0.25;
        }
    }
    event.set_handled();
    ScrollableControl::on_magnify(event);
}

void FilterPreview::on_bounds_changed(ResizeMoveEvent& event)
{
    begin_update();
    try
    {
        layout_curve_rect();
        update_layout();
        m_divider_x = divider_position();
    }
    catch (...)
    {
        end_update();
        throw;
    }
    end_update();
    ControlNotificationEventArgs arguments(this);
    m_bounds_changed_event.raise(arguments);
    ScrollableControl::on_bounds_changed(event);
}

void FilterPreview::on_focus_changed(FocusEvent& event)
{
    if (!event.focused)
    {
        end_inspect();
        // A press that loses the focus gets no release: its automatic scrolling ends here.
        set_autoscroll(false);
        m_pressed_button = 0;
        m_mouse_state = STATE_IDLE;
    }
    ScrollableControl::on_focus_changed(event);
}

void FilterPreview::set_autoscroll(bool on)
{
    ScrollPreviewTask::set_running(*this, on);
}

bool FilterPreview::is_autoscrolling() const
{
    return ScrollPreviewTask::is_running(*this);
}

void FilterPreview::on_loading_tick(const TimerEventArgs& arguments)
{
    if (arguments.sender == nullptr || arguments.sender->get_identifier() != LOADING_TIMER)
        return;
    m_loading_dot = m_loading_dot < 6 ? m_loading_dot + 1 : 0;
    repaint();
}

} // namespace Controls
