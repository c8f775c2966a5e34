// The environment preview's pointer and keyboard: hit testing, hover and cursors, pressing, dragging a light or
// turning the ball after the drag delay, and the keys.
#include "Controls/Lighting/EnvironmentPreviewControl.h"

#include "Controls/Form.h"
#include "Controls/SystemServices.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Controls
{

namespace
{

// Seconds a press waits before it drags; how far the ball turns per point of pointer travel.
constexpr double DRAG_DELAY = 0.05;
constexpr double ROTATION_RATE = 0.7;

} // namespace

std::int32_t EnvironmentPreviewControl::hit_test(const Zelk::NativePoint& point, std::int32_t* light_index) const
{
    if (!m_view.is_initialized())
        return LIGHTING_HIT_NONE;
    std::int32_t index = -1;
    const std::int32_t code = Controls::hit_test(m_geometry, get_offset(), m_lights, point.x, point.y, index);
    if (light_index != nullptr)
        *light_index = index;
    return code;
}

void EnvironmentPreviewControl::update_cursor(const Zelk::NativePoint& point)
{
    if (!m_view.is_initialized())
        return;
    const std::int32_t code = hit_test(point);
    if (code >= LIGHTING_HIT_ROTATE_HORIZONTALLY && code <= LIGHTING_HIT_ENVIRONMENT && m_cursors[code - 1])
        set_cursor(m_cursors[code - 1]->get_cursor());
    else
        set_cursor(nullptr);
}

void EnvironmentPreviewControl::update_hover(const Zelk::NativePoint& point)
{
    const bool hovered = m_menu_rect.contains(point.x, point.y);
    if (hovered == m_menu_hovered)
        return;
    m_menu_hovered = hovered;
    render();
}

void EnvironmentPreviewControl::on_mouse_down(MouseEvent& event)
{
    CustomDrawControl::on_mouse_down(event);
    if (m_dragging)
        return;
    m_drag_active = false;
    if (m_menu_rect.contains(event.point.x, event.point.y))
    {
        m_dragging = false;
        if (event.button == MOUSE_BUTTON_LEFT)
        {
            ControlNotificationEventArgs arguments(this);
            m_menu_button_event.raise(arguments);
        }
        end_capture(false);
        return;
    }
    if (event.button != MOUSE_BUTTON_LEFT && event.button != MOUSE_BUTTON_RIGHT)
        return;
    const SelectionInfo before = get_selection_info();
    std::int32_t index = -1;
    m_selection.HittestCode = hit_test(event.point, &index);
    m_selection.SelectedLightIndex = index;
    const SelectionInfo after = get_selection_info();
    if (!(before == after))
    {
        LighingSelectionChangeArgs arguments(this, before, after);
        m_selection_change_event.raise(arguments);
        render();
    }
    if (event.button != MOUSE_BUTTON_LEFT)
        return;
    switch (m_selection.HittestCode)
    {
    case LIGHTING_HIT_ROTATE_HORIZONTALLY:
    case LIGHTING_HIT_ROTATE_VERTICALLY:
    case LIGHTING_HIT_ENVIRONMENT:
        m_last_point = event.point;
        break;
    case LIGHTING_HIT_LIGHT:
    {
        double px = 0, py = 0;
        m_geometry.marker_centre(m_lights[std::size_t(index)].m_direction, px, py);
        const double o = get_offset();
        m_light_offset[0] = px - (event.point.x - o);
        m_light_offset[1] = py - (event.point.y - o);
        break;
    }
    default:
        m_dragging = false;
        return;
    }
    m_dragging = true;
    m_press_time = clock();
    MouseEventArgs arguments(this, event);
    m_mouse_down_event.raise(arguments);
}

void EnvironmentPreviewControl::on_mouse_move(MouseEvent& event)
{
    if (event.has_no_buttons_down())
        update_cursor(event.point);
    update_hover(event.point);
    if (!m_drag_active && clock() - m_press_time > DRAG_DELAY)
        m_drag_active = true;
    if (m_dragging && m_drag_active && (event.point.x != m_last_point.x || event.point.y != m_last_point.y))
    {
        const double dx = event.point.x - m_last_point.x, dy = event.point.y - m_last_point.y;
        bool moved = true;
        switch (m_selection.HittestCode)
        {
        case LIGHTING_HIT_ROTATE_HORIZONTALLY:
            m_horizontal_angle += dx * -ROTATION_RATE;
            break;
        case LIGHTING_HIT_ROTATE_VERTICALLY:
            m_vertical_angle += dy * ROTATION_RATE;
            break;
        case LIGHTING_HIT_ENVIRONMENT:
            m_horizontal_angle -= dx * ROTATION_RATE;
            m_vertical_angle += dy * ROTATION_RATE;
            break;
        case LIGHTING_HIT_LIGHT:
        {
            moved = false;
            PVNLib::AreaLight* light = get_selected_light();
            if (light != nullptr)
            {
                const double o = get_offset();
                double mapped[3];
                point_to_direction(m_geometry, event.point.x - o + 0.5 + m_light_offset[0],
                                   event.point.y - o + 0.5 + m_light_offset[1], mapped);
                dragged_light_direction(light->m_direction[2], mapped, light->m_direction);
            }
            break;
        }
        default:
            moved = false;
            break;
        }
        if (moved)
        {
            m_rotation = apply_rotation_angles(m_drag_start_rotation, m_horizontal_angle, m_vertical_angle);
            m_last_point = event.point;
        }
        render();
    }
    MouseEventArgs arguments(this, event);
    m_mouse_move_event.raise(arguments);
    CustomDrawControl::on_mouse_move(event);
}

void EnvironmentPreviewControl::on_mouse_up(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        m_horizontal_angle = m_vertical_angle = 0;
        m_drag_start_rotation = m_rotation;
        m_dragging = false;
        MouseEventArgs arguments(this, event);
        m_mouse_up_event.raise(arguments);
    }
    else if (!m_dragging)
    {
        MouseEventArgs arguments(this, event);
        m_mouse_up_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_up(event);
}

void EnvironmentPreviewControl::on_double_click(MouseEvent& event)
{
    const ControlRect client = get_client_rect();
    const bool over = event.point.x >= client.left && event.point.y >= client.top && event.point.x < client.right &&
                      event.point.y < client.bottom;
    if (over && event.button == MOUSE_BUTTON_LEFT && hit_test(event.point) != LIGHTING_HIT_NONE)
    {
        MouseEventArgs arguments(this, event);
        m_double_click_event.raise(arguments);
    }
    CustomDrawControl::on_double_click(event);
}

// Entering and leaving take the pointer's own position: a leave is passed the record of the control entered,
// whose point is in that control's coordinates.
void EnvironmentPreviewControl::on_mouse_enter(MouseEvent& event)
{
    Zelk::NativePoint screen;
    update_hover(Utils::get_cursor_position(screen) ? screen_to_client(screen) : event.point);
    CustomDrawControl::on_mouse_enter(event);
}

void EnvironmentPreviewControl::on_mouse_leave(MouseEvent& event)
{
    Zelk::NativePoint screen;
    if (Utils::get_cursor_position(screen))
        update_hover(screen_to_client(screen));
    else if (m_menu_hovered)
    {
        m_menu_hovered = false;
        render();
    }
    set_cursor(nullptr);
    CustomDrawControl::on_mouse_leave(event);
}

void EnvironmentPreviewControl::on_key_down(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    m_key_event.raise(arguments);
    CustomDrawControl::on_key_down(event);
}

void EnvironmentPreviewControl::on_focus_changed(FocusEvent& event)
{
    FocusEventArgs arguments(this, event);
    m_focus_event.raise(arguments);
    CustomDrawControl::on_focus_changed(event);
}

} // namespace Controls
