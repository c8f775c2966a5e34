// The curve editor control's mouse, keyboard, wheel, gesture and focus handling, and its automatic
// scrolling while a rubber band or a drag leaves the control.
#include "Controls/CurveEditor/CurveEditorControl.h"

#include "Controls/CurveEditor/CurveHitTest.h"
#include "Controls/Form.h"
#include "Controls/CurveEditor/ScrollTask.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

// Distance the pointer must travel on one axis before a press turns into a drag, a pan or a rubber
// band. The comparison is strict, so a move of exactly 3 is still a click.
constexpr double DRAG_THRESHOLD = 3.0;

// Control and Command count as the same modifier, so selection code asks here instead of testing
// one of them.
bool control_down(const MouseEvent& event)
{
    return event.is_control_down() || event.is_command_down();
}

// Tests the mask of buttons held during the event, which is separate from event.button, the one
// button that a press or release is about.
bool is_button_down(const MouseEvent& event, std::uint32_t button)
{
    return (event.pressed_buttons & button) != 0;
}

} // namespace

// Measures from the press, with each axis on its own, so the still zone is a square. An offset of
// (3, 3) stays a click although its length is about 4.2, while (3.5, 0) starts a drag.
bool CurveEditorControl::moved_past_threshold(const Zelk::NativePoint& at) const
{
    return std::abs(at.x - m_press_position.x) > DRAG_THRESHOLD || std::abs(at.y - m_press_position.y) > DRAG_THRESHOLD;
}

// Pan may still end as a plain click, so the hit is stored now and on_mouse_up uses it for
// selection if the threshold was never passed.
void CurveEditorControl::go_pan_pressed(const Zelk::NativePoint& at)
{
    m_press_position = at;
    m_model.set_hit_at_press(m_model.has_points() && has_image()
                                 ? hit_test_curve(m_model.get_point_set(), view_mapping(), at)
                                 : CurveSelection());
    m_state = CURVE_STATE_PAN_PRESSED;
    update_cursor();
}

// Decides by button, held keys and tool which gesture begins, and records it in m_state for the
// move and release handlers. A press on a point or handle does not select yet: a release makes it
// a click, a move past the threshold a drag.
void CurveEditorControl::on_mouse_down(MouseEvent& event)
{
    finish_owner_change();
    ScrollableControl::on_mouse_down(event);
    // The first button owns the gesture until it is released. A second button pressed meanwhile
    // changes nothing here, and on_mouse_up skips its release in the same way.
    if (m_pressed_button != MOUSE_BUTTON_NONE)
        return;
    m_pressed_button = event.button;
    // Has to come before any selection change of this gesture: toggling computes from this
    // snapshot, and end_multiple_selecting compares with it to see whether anything changed.
    m_model.remember_selection_at_press();
    if (event.button != MOUSE_BUTTON_LEFT)
    {
        go_pan_pressed(event.point);
        return;
    }
    if (m_pan_key_down || m_tool == CURVE_TOOL_PAN)
    {
        go_pan_pressed(event.point);
        return;
    }
    if (m_zoom_key_down || m_tool == CURVE_TOOL_ZOOM)
    {
        // Zooming happens on the press itself. The state has no case in the move and release
        // handlers, so moving does nothing and the release just returns to idle.
        m_state = CURVE_STATE_ZOOM_CLICK;
        update_cursor();
        if (m_zoom_out_modifier)
            zoom_out(event.point);
        else
            zoom_in(event.point);
        return;
    }
    m_press_position = event.point;
    m_mouse_position = event.point;
    // Without points or an image there is nothing to test against, so the press counts as one on
    // empty space.
    const CurveSelection hit = m_model.has_points() && has_image()
                                   ? hit_test_curve(m_model.get_point_set(), view_mapping(), event.point)
                                   : CurveSelection();
    m_model.set_hit_at_press(hit);
    switch (hit.get_code())
    {
    case CURVE_HIT_POINT:
    case CURVE_HIT_FIRST_HANDLE:
    case CURVE_HIT_SECOND_HANDLE:
        m_state = CURVE_STATE_POINT_PRESSED;
        // begin_point_change fills this container when the drag starts. Points still in it here
        // mean that an earlier change session was not finished, and its starting values would be
        // mixed up with the new ones.
        if (m_model.has_points_before_drag())
            throw Zelk::StateError(L"'Points before drag' container must be empty");
        break;
    case CURVE_HIT_EMPTY:
        // Control or Command wins over Shift when both are held. The choice is fixed at the press,
        // so changing the modifiers during the rubber band has no effect on its mode.
        m_state = control_down(event)     ? CURVE_STATE_PRESSED_EMPTY_TOGGLE
                  : event.is_shift_down() ? CURVE_STATE_PRESSED_EMPTY_ADD
                                          : CURVE_STATE_PRESSED_EMPTY;
        break;
    default:
        throw Zelk::LogicError(Zelk::Strings::format(L"Invalid hit test code %d", static_cast<int>(hit.get_code())));
    }
    update_cursor();
}

// Runs the gesture chosen at the press. An event at the last known position skips the state
// handling, so no step is repeated for a pointer that has not moved.
void CurveEditorControl::on_mouse_move(MouseEvent& event)
{
    if (event.point == m_mouse_position)
    {
        ScrollableControl::on_mouse_move(event);
        return;
    }
    // Panning needs the last position as well as the new one, so it is kept before being
    // overwritten.
    const Zelk::NativePoint previous = m_mouse_position;
    m_mouse_position = event.point;
    switch (m_state)
    {
    case CURVE_STATE_PRESSED_EMPTY:
    case CURVE_STATE_PRESSED_EMPTY_ADD:
    case CURVE_STATE_PRESSED_EMPTY_TOGGLE:
        if (m_pressed_button == MOUSE_BUTTON_LEFT && is_button_down(event, MOUSE_BUTTON_LEFT) &&
            moved_past_threshold(event.point))
        {
            // Maps each pressed state to its selecting state by a constant distance. This holds as
            // long as the replace, add and toggle variants stand in the same order in both groups
            // of state values. The state must change before begin_multiple_selecting, whose first
            // step throws for a pressed state.
            m_state += CURVE_STATE_SELECTING_REPLACE - CURVE_STATE_PRESSED_EMPTY;
            update_cursor();
            begin_multiple_selecting();
        }
        break;
    case CURVE_STATE_SELECTING_REPLACE:
    case CURVE_STATE_SELECTING_ADD:
    case CURVE_STATE_SELECTING_TOGGLE:
        check_auto_scroll(event.point);
        multiple_selecting_step();
        break;
    case CURVE_STATE_PAN_PRESSED:
        // A pan can be started by different buttons, so the test uses the button that began it,
        // not the left one. This move just enters the state; scrolling begins with the next move.
        if (is_button_down(event, m_pressed_button) && moved_past_threshold(event.point))
        {
            m_state = CURVE_STATE_PANNING;
            update_cursor();
        }
        break;
    case CURVE_STATE_PANNING:
        if (is_button_down(event, m_pressed_button))
        {
            // The content follows the pointer, so the scroll moves the opposite way: going from x
            // = 100 to x = 90 adds 10 to the horizontal scroll.
            const Zelk::NativePoint scroll = scroll_point();
            const Zelk::NativePoint moved{scroll.x + previous.x - event.point.x, scroll.y + previous.y - event.point.y};
            if (!(moved == scroll))
                set_scroll_point(moved);
        }
        break;
    case CURVE_STATE_POINT_PRESSED:
        if (is_button_down(event, m_pressed_button) && moved_past_threshold(event.point))
        {
            m_state = CURVE_STATE_DRAGGING;
            update_cursor();
            // The selection is settled before the change session opens, because the session moves
            // whatever is selected then.
            const CurveSelection& hit = m_model.get_hit_at_press();
            const CurveSelection& selection = m_model.get_selection();
            // Dragging a point of a multiple selection keeps that selection. With other points
            // selected, Shift or Control adds the pressed point. With no points selected, the
            // pressed point becomes the selection.
            if (hit.get_code() == CURVE_HIT_POINT)
            {
                const uint64_t index = hit.get_indices().front();
                if (selection.get_code() == CURVE_HIT_MULTIPLE && selection.contains(index))
                {
                    // The whole selection moves.
                }
                else if (selection.is_points())
                {
                    click_selection(
                        event.is_shift_down() || control_down(event) ? CURVE_SELECT_ADD : CURVE_SELECT_REPLACE, hit);
                }
                else
                {
                    click_selection(CURVE_SELECT_REPLACE, hit);
                }
            }
            else if (hit.is_handle())
            {
                click_selection(CURVE_SELECT_REPLACE, hit);
            }
            else
            {
                throw Zelk::StateError(
                    Zelk::Strings::format(L"Invalid hit test code = %d", static_cast<int>(hit.get_code())));
            }
            // Must follow the selection change: click_selection sets the offset to zero for a new
            // selection, and begin_point_change takes the offset as its starting value. The
            // distance covered so far is not lost, since drag_step measures from the press
            // position.
            m_model.begin_point_change();
            raise_notification(on_point_change_start);
        }
        break;
    case CURVE_STATE_DRAGGING:
        if (m_pressed_button == MOUSE_BUTTON_LEFT && is_button_down(event, MOUSE_BUTTON_LEFT))
        {
            check_auto_scroll(event.point);
            drag_step();
        }
        break;
    default:
        break;
    }
    ScrollableControl::on_mouse_move(event);
}

// Ends the gesture of the button that began it; releases of other buttons go straight to the base
// class. A state that was still a pressed one is treated here as a click.
void CurveEditorControl::on_mouse_up(MouseEvent& event)
{
    if (event.button != m_pressed_button)
    {
        ScrollableControl::on_mouse_up(event);
        return;
    }
    stop_auto_scroll();
    m_mouse_position = event.point;
    // A copy, so the hit stays the one from the press while the handlers raised below run.
    const CurveSelection hit = m_model.get_hit_at_press();
    switch (m_state)
    {
    case CURVE_STATE_PRESSED_EMPTY:
        // The hit is empty here, so replacing clears the selection, which leaves room for the
        // inspection point. The add and toggle variants have no case, so a click on empty space
        // with a modifier keeps the selection.
        click_selection(CURVE_SELECT_REPLACE, hit);
        place_inspection_point(m_press_position);
        break;
    case CURVE_STATE_SELECTING_REPLACE:
    case CURVE_STATE_SELECTING_ADD:
    case CURVE_STATE_SELECTING_TOGGLE:
        end_multiple_selecting();
        break;
    case CURVE_STATE_PAN_PRESSED:
        if (m_pressed_button == MOUSE_BUTTON_NONE)
            throw Zelk::StateError(Zelk::Strings::format(L"Invalid mouse processing button %d for panning", 0));
        // A pan press that never became a pan acts as a click, but just with the edit tool and the
        // left or right button. A multiple selection survives such a click.
        if ((m_pressed_button == MOUSE_BUTTON_LEFT || m_pressed_button == MOUSE_BUTTON_RIGHT) &&
            m_tool == CURVE_TOOL_EDIT)
        {
            if (m_model.get_selection().get_code() != CURVE_HIT_MULTIPLE)
                click_selection(event.is_shift_down() ? CURVE_SELECT_ADD : CURVE_SELECT_REPLACE, hit);
            if (m_model.get_selection().is_empty())
                place_inspection_point(event.point);
        }
        break;
    case CURVE_STATE_POINT_PRESSED:
        if (hit.get_code() == CURVE_HIT_POINT)
        {
            // A handle selection carries the index of its point. Toggling from it would treat that
            // index as a selected point: with a handle of point 2 selected, a click on point 2
            // would remove index 2 and select nothing. Replacing avoids this.
            if (m_model.get_selection().is_handle())
                click_selection(CURVE_SELECT_REPLACE, hit);
            else
                click_selection(
                    event.is_shift_down() || control_down(event) ? CURVE_SELECT_TOGGLE : CURVE_SELECT_REPLACE, hit);
        }
        else if (hit.is_handle())
        {
            click_selection(CURVE_SELECT_REPLACE, hit);
        }
        else
        {
            throw Zelk::StateError(
                Zelk::Strings::format(L"Invalid hit test code = %d", static_cast<int>(hit.get_code())));
        }
        break;
    case CURVE_STATE_DRAGGING:
    {
        // The record must be built first, because finish_point_change clears the starting points
        // it is compared with. State and button are reset before the event is raised, so its
        // handlers find the control idle.
        const ModifyPointInfo info = m_model.end_point_change();
        m_model.finish_point_change();
        m_state = CURVE_STATE_IDLE;
        m_pressed_button = MOUSE_BUTTON_NONE;
        raise_point_change(info);
        break;
    }
    default:
        break;
    }
    m_state = CURVE_STATE_IDLE;
    m_pressed_button = MOUSE_BUTTON_NONE;
    update_cursor();
    render();
    ScrollableControl::on_mouse_up(event);
}

// Asks for a point to be deleted or added, going by the current selection and not by a new hit
// test. The model is not changed here: the make functions just build the records that the events
// carry.
void CurveEditorControl::on_double_click(MouseEvent& event)
{
    finish_owner_change();
    ScrollableControl::on_double_click(event);
    const ControlRect bounds = get_bounds();
    const bool over =
        event.point.x >= 0 && event.point.y >= 0 && event.point.x < bounds.width() && event.point.y < bounds.height();
    if (event.button != MOUSE_BUTTON_LEFT || !over || m_tool != CURVE_TOOL_EDIT || m_zoom_key_down || m_pan_key_down ||
        !m_model.has_points())
        return;
    const CurveSelection& selection = m_model.get_selection();
    if (selection.get_code() == CURVE_HIT_POINT)
    {
        if (m_model.can_delete_selected())
        {
            CurveChangeTemplateArgs<DeletePointInfo> arguments(this, m_model.make_delete_points());
            on_delete_points.raise(arguments);
        }
    }
    else if (selection.is_empty() && m_geometry.is_inside_unit_square(event.point, scroll_point()))
    {
        double left, top, right, bottom;
        m_geometry.editor_rect(scroll_point(), left, top, right, bottom);
        const PVNLib::CurveVector p = point_to_add(m_model.get_quadratic(), view_to_curve(event.point), bottom - top);
        CurveChangeTemplateArgs<AddPointInfo> arguments(this, m_model.make_add_point(p.x, p.y));
        on_add_point.raise(arguments);
    }
}

// Key presses and releases are raised through the same event, on_key, before the base class
// handles them.
void CurveEditorControl::on_key_down(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    on_key.raise(arguments);
    ScrollableControl::on_key_down(event);
}

void CurveEditorControl::on_key_up(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    on_key.raise(arguments);
    ScrollableControl::on_key_up(event);
}

void CurveEditorControl::on_mouse_wheel(MouseWheelEvent& event)
{
    // The wheel zooms; it does not scroll the view, so the handling that follows is the drawn control's, not the
    // scrolling one's.
    if ((event.delta_y < 0) == m_reverse_wheel)
        zoom_in(event.point);
    else
        zoom_out(event.point);
    event.processed = true;
    CustomDrawControl::on_mouse_wheel(event);
}

void CurveEditorControl::on_magnify(MagnifyEvent& event)
{
    if (event.first_gesture)
        m_magnification = 1.0;
    // An infinite value would keep the loops below running forever, since subtracting 0.25 does
    // not change it, and a NaN would stay in the sum until the next gesture.
    if (std::isfinite(event.magnification))
        m_magnification += event.magnification;
    while (m_magnification >= 1.25)
    {
        zoom_in(event.point);
        m_magnification -= 0.25;
    }
    while (m_magnification <= 0.75)
    {
        zoom_out(event.point);
        m_magnification += 0.25;
    }
    event.processed = true;
    ScrollableControl::on_magnify(event);
}

// Ends whatever gesture is under way and reports its result as a release would. The state goes
// idle first, so handlers see no active gesture; end_multiple_selecting does not look at the state
// and still works afterwards.
void CurveEditorControl::close_sessions()
{
    finish_owner_change();
    m_state = CURVE_STATE_IDLE;
    m_pressed_button = MOUSE_BUTTON_NONE;
    // A point change is closed here unless m_owner_change is set.
    if (m_model.is_point_change_open() && !m_owner_change)
    {
        const ModifyPointInfo info = m_model.end_point_change();
        m_model.finish_point_change();
        raise_point_change(info);
    }
    if (m_multiple_selecting)
        end_multiple_selecting();
}

void CurveEditorControl::on_focus_changed(FocusEvent& event)
{
    if (!event.focused)
    {
        // Scrolling stops before the sessions close, so no further step is asked for once the drag
        // is over.
        stop_auto_scroll();
        close_sessions();
        update_cursor();
        render();
    }
    FocusEventArgs arguments(this, event);
    on_focus.raise(arguments);
    ScrollableControl::on_focus_changed(event);
}

// ---------------------------------------------------------------------------------------------
// Selection

void CurveEditorControl::click_selection(int32_t kind, const CurveSelection& g)
{
    const CurveSelection old = m_model.get_selection();
    if (m_model.change_selection(kind, g))
        raise_notification(on_inspection_point_change);
    const CurveSelection& now = m_model.get_selection();
    if (now == old)
        return;
    // The offset belongs to the selection that was moved, so a new selection starts from zero. The
    // old value travels in the event, and restore_selection can put it back.
    const CurveOffset old_offset = m_model.get_offset();
    m_model.set_offset({});
    CurveChangeTemplateArgs<CurveSelectionChangeInfo> arguments(
        this, {old.get_code(), old.get_indices(), now.get_code(), now.get_indices(), old_offset});
    on_selection_change.raise(arguments);
    render();
}

void CurveEditorControl::begin_multiple_selecting()
{
    if (m_multiple_selecting)
        throw Zelk::StateError(L"Previous session of multiple selecting is not completed yet");
    // Set before the first step, which throws when no session is open.
    m_multiple_selecting = true;
    multiple_selecting_step();
}

// Recomputes the band's hits from the press to the current position, so points leave the result
// again when the band shrinks.
void CurveEditorControl::multiple_selecting_step()
{
    if (!m_multiple_selecting)
        throw Zelk::StateError(L"Cannot handle multiple selecting: a session was not started");
    std::vector<uint64_t> hits;
    if (m_model.has_points() && has_image())
        hits = rubber_band_hits(m_model.get_point_set(), view_mapping(), m_press_position, m_mouse_position);
    int32_t kind = CURVE_SELECT_REPLACE;
    switch (m_state)
    {
    case CURVE_STATE_SELECTING_REPLACE:
        kind = CURVE_SELECT_REPLACE;
        break;
    case CURVE_STATE_SELECTING_ADD:
        kind = CURVE_SELECT_ADD;
        break;
    case CURVE_STATE_SELECTING_TOGGLE:
        kind = CURVE_SELECT_TOGGLE;
        break;
    default:
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid state mode %d", static_cast<int>(m_state)));
    }
    const CurveSelection before = m_model.get_selection();
    if (m_model.change_selection(kind, CurveSelection::of_points(std::move(hits))))
        raise_notification(on_inspection_point_change);
    render();
    // While the band is open, changes are announced through on_selection_changing. The final
    // on_selection_change comes once, from end_multiple_selecting.
    if (!(m_model.get_selection() == before))
        raise_notification(on_selection_changing);
}

// Compares with the selection at the press, not with the last step, so a band that ends where it
// began raises no event.
void CurveEditorControl::end_multiple_selecting()
{
    if (!m_multiple_selecting)
        throw Zelk::StateError(L"Cannot end multiple selecting: a session was not started");
    m_multiple_selecting = false;
    const CurveSelection& at_press = m_model.get_selection_at_press();
    const CurveSelection& now = m_model.get_selection();
    if (now == at_press)
        return;
    const CurveOffset old_offset = m_model.get_offset();
    m_model.set_offset({});
    CurveChangeTemplateArgs<CurveSelectionChangeInfo> arguments(
        this, {at_press.get_code(), at_press.get_indices(), now.get_code(), now.get_indices(), old_offset});
    on_selection_change.raise(arguments);
}

// Both positions are mapped again on each step, because scrolling changes the mapping. drag_to
// receives the whole way from the press, so steps do not add up rounding errors.
void CurveEditorControl::drag_step()
{
    const PVNLib::CurveVector c = view_to_curve(m_mouse_position);
    const PVNLib::CurveVector press = view_to_curve(m_press_position);
    if (m_model.drag_to(c, press, m_constrain))
    {
        raise_notification(on_curve_change);
        render();
    }
}

// Puts the inspection point on the given place, or removes it when the place is outside the unit
// square or there is no curve.
void CurveEditorControl::place_inspection_point(const Zelk::NativePoint& at)
{
    if (m_model.has_points() && m_geometry.is_inside_unit_square(at, scroll_point()))
    {
        double left, top, right, bottom;
        m_geometry.editor_rect(scroll_point(), left, top, right, bottom);
        const PVNLib::CurveVector p = point_to_add(m_model.get_quadratic(), view_to_curve(at), bottom - top);
        // Read before the point is set. The event tells that the inspection point appeared or
        // vanished, and moving an existing one raises nothing.
        const bool existed = m_model.has_inspection_point();
        m_model.set_inspection_point(p);
        if (!existed)
            raise_notification(on_inspection_point_change);
    }
    else if (m_model.has_inspection_point())
    {
        m_model.clear_inspection_point();
        raise_notification(on_inspection_point_change);
    }
    render();
}

// ---------------------------------------------------------------------------------------------
// Automatic scrolling

void CurveEditorControl::check_auto_scroll(const Zelk::NativePoint& at)
{
    const ControlRect bounds = get_bounds();
    // The left and top edges belong to the control, the right and bottom do not: with a width of
    // 200, x = 199 is inside and x = 200 starts the scrolling.
    const bool inside = at.x >= 0 && at.y >= 0 && at.x < bounds.width() && at.y < bounds.height();
    ScrollTask::set_running(*this, !inside);
}

void CurveEditorControl::stop_auto_scroll()
{
    ScrollTask::set_running(*this, false);
}

// One step of automatic scrolling. The pointer may rest outside the control without sending moves,
// so the step works from the last known position.
void CurveEditorControl::scroll_step(std::int64_t kind)
{
    if (kind != 1)
        return;
    const Zelk::NativeSize largest = largest_scroll();
    // With less than one unit to scroll in both directions there is nothing worth moving.
    if (largest.width < 1 && largest.height < 1)
        return;
    const ControlRect bounds = get_bounds();
    const Zelk::NativePoint speed =
        auto_scroll_speed(m_mouse_position, {bounds.width(), bounds.height()}, m_geometry.auto_scroll_factor(largest));
    const Zelk::NativePoint old = scroll_point();
    // Kept within the scroll range: from 95 with a speed of 10 and a largest scroll of 100, the
    // result is 100.
    const Zelk::NativePoint moved{std::clamp(old.x + speed.x, 0.0, largest.width),
                                  std::clamp(old.y + speed.y, 0.0, largest.height)};
    if (moved == old)
        return;
    // The press position moves by the distance really scrolled, 5 in that case and not 10, so it
    // stays over the same place of the curve. The mouse position is left alone because the pointer
    // did not move.
    m_press_position.x -= moved.x - old.x;
    m_press_position.y -= moved.y - old.y;
    set_scroll_point(moved);
    // The curve has shifted under a resting pointer, so the dragged points must catch up without a
    // mouse move.
    if (m_state == CURVE_STATE_DRAGGING)
        drag_step();
}

} // namespace Controls
