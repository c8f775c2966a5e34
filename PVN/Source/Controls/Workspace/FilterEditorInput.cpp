// Pointer, wheel, magnification, keys, focus and size: the gestures of the workspace and the events
// they raise for the editor window.
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/MessageEvents.h"
#include "Controls/SystemServices.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/GroupBar.h"
#include "Controls/Workspace/InfoArea.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/NativeEvent.h"

#include <cmath>

namespace Controls
{

using WorkspaceMath::divide;
using WorkspaceMath::truncate;

namespace
{

FilterEditor::Point to_point(const Zelk::NativePoint& point)
{
    return {point.x, point.y};
}

// Shift, Command or Control adds to the selection instead of replacing it. toggle_held leaves
// Shift out, so a band dragged with Shift alone passes false for the toggle argument of
// update_band_selection_add.
bool add_held(uint32_t modifiers)
{
    return is_shift_down(modifiers) || is_command_down(modifiers) || is_control_down(modifiers);
}

bool toggle_held(uint32_t modifiers)
{
    return is_command_down(modifiers) || is_control_down(modifiers);
}

} // namespace

// Records the button that begins a gesture and picks the mode that on_mouse_move and on_mouse_up
// switch on. The order of the tests is their priority: middle and right button, temporary hand,
// notice, zoom tool, hand tool, and only then what lies under the pointer.
void FilterEditor::on_mouse_down(MouseEvent& event)
{
    CustomDrawControl::on_mouse_down(event);
    event.processed = true;
    // One gesture runs at a time. A second button pressed meanwhile is ignored here, and
    // on_mouse_up passes over its release, so the first button owns m_state to the end.
    if (m_state.m_button != 0)
        return;
    m_state.m_button = event.button;
    const Point point = to_point(event.point);
    // Panning is only armed here. pan_with switches to MODE_PANNING once the pointer has left the
    // drag threshold, which lets on_mouse_up treat a press without travel as a click.
    auto arm_panning = [&] {
        m_state.m_pointer = point;
        m_state.m_item = nullptr;
        m_state.set_mode(MODE_PAN_ARMED);
        update_cursor(point);
    };
    if (event.button == 2 || event.button == 4)
    {
        arm_panning();
        return;
    }
    if (event.button != 1)
        return;
    if (m_temporary_hand)
    {
        arm_panning();
        return;
    }
    // The notice is tested before the tools, so it takes a left press under each of them; only the
    // temporary hand goes ahead of it. The press merely sets the mode, and on_mouse_up acts if the
    // pointer is still inside.
    if (m_nothing_visible && rect_contains(get_notice_rect(), double(point.x), double(point.y)))
    {
        m_state.m_pointer = point;
        m_state.m_item = nullptr;
        m_state.set_mode(MODE_DONT_PANIC_PRESSED);
        update_cursor(point);
        return;
    }
    // The zoom tool acts at the press and sets no mode, so the moves that follow do not drag
    // anything.
    if (m_tool == TOOL_ZOOM)
    {
        zoom_step(point, !m_zoom_out_modifier);
        return;
    }
    if (m_tool == TOOL_HAND && !m_selection_in_pan_mode)
    {
        arm_panning();
        return;
    }
    if (m_tool > TOOL_ZOOM)
        return;
    // hover_at also asks with 2 when it looks for the connector, so the grip shows exactly where a
    // press here would catch it.
    const HitTestResult result = hit_test(point, 2);
    switch (result.kind)
    {
    case HITTEST_NONE:
        // With m_selection_in_pan_mode set the hand tool gets this far: a press on an item works
        // as with the pointer tool, while empty space still pans.
        if (m_tool == TOOL_HAND)
        {
            arm_panning();
            return;
        }
        // m_press_point stays as the fixed corner of the band and m_pointer follows the mouse.
        // update_band_selection_add needs both, with the new position, to tell the band before a
        // move from the band after it.
        m_state.m_press_point = point;
        m_state.m_pointer = point;
        m_state.set_mode(add_held(event.modifiers) ? MODE_BAND_SELECT_ADD : MODE_BAND_SELECT);
        break;
    case HITTEST_CONNECTOR:
        m_state.m_item = result.object;
        m_state.m_pointer = point;
        m_state.m_press_point = point;
        m_state.set_mode(MODE_CONNECTOR_PRESSED);
        break;
    case HITTEST_GROUP_BAR:
    {
        // The group is only requested, not switched here. The last argument is 0 for a jump
        // through the bar or to the parent, and 1 where open_or_lock_preview enters a group.
        GroupNavigateEventArgs arguments(this, m_current_group, m_group_bar->get_item_target(result.area), 0);
        m_on_group_navigate.raise(arguments);
        break;
    }
    case HITTEST_RESIZABLE_BORDER:
        m_state.m_pointer = point;
        m_state.m_press_point = point;
        // A resize concerns the whole box, hence area 0 and no target. The border mask is kept
        // from this hit test because resize_to does not repeat it, so the same edges follow the
        // pointer even when it runs off them.
        m_state.m_item = result.object;
        m_state.m_area = 0;
        m_state.m_target = nullptr;
        m_state.m_drop_class.clear();
        m_state.m_border_mask = uint32_t(result.border_mask);
        m_state.set_mode(MODE_RESIZING);
        break;
    case HITTEST_COMPONENT:
    case HITTEST_CONNECTION_POINT:
        // The selection is not touched yet. A release selects or deselects in on_mouse_up, and
        // travel beyond the threshold leads to start_moving; selecting at once would lose a
        // multiple selection that the user is about to drag.
        m_state.m_pointer = point;
        m_state.m_item = result.object;
        m_state.m_area = uint32_t(result.area);
        m_state.set_mode(MODE_ITEM_PRESSED);
        break;
    default:
        break;
    }
}

void FilterEditor::zoom_step(const Point& point, bool in)
{
    if (m_z_order.empty())
        return;
    if (in)
        zoom_in_at(point);
    else
        zoom_out_at(point);
}

void FilterEditor::on_mouse_move(MouseEvent& event)
{
    CustomDrawControl::on_mouse_move(event);
    event.processed = true;
    const Point p = to_point(event.point);
    // The pointer's shift since the last move, taken before any step below changes the state.
    const double step_x = drag_step_x(p);
    const double step_y = drag_step_y(p);
    // The recorded button and the button state of this event must agree, so moves that arrive
    // after a lost release do not go on dragging.
    const bool left_drag = m_state.m_button == 1 && event.is_left_button_down();
    switch (m_state.m_mode)
    {
    case MODE_IDLE:
        hover_at(p);
        return;
    case MODE_PAN_ARMED:
    case MODE_PANNING:
        pan_with(event, p, step_x, step_y);
        return;
    case MODE_BAND_SELECT:
        if (!left_drag)
            return;
        scroll_while_outside(p);
        update_band_selection(m_state.m_press_point, p);
        m_state.m_pointer = p;
        update_cursor(p);
        return;
    case MODE_BAND_SELECT_ADD:
        if (!left_drag)
            return;
        scroll_while_outside(p);
        // The call needs the previous pointer position, so m_pointer may only be replaced after
        // it.
        update_band_selection_add(m_state.m_press_point, m_state.m_pointer, p, toggle_held(event.modifiers));
        m_state.m_pointer = p;
        update_cursor(p);
        return;
    case MODE_ITEM_PRESSED:
        if (!left_drag || !beyond_drag_threshold(p, m_state.m_pointer))
            return;
        // The fallthrough applies the move that crossed the threshold at once. The steps were
        // computed before the mode changed and are still valid.
        start_moving(event);
        [[fallthrough]];
    case MODE_MOVING:
        if (left_drag)
            move_dragged(p, step_x, step_y);
        return;
    case MODE_CONNECTOR_PRESSED:
        if (!left_drag || !beyond_drag_threshold(p, m_state.m_press_point))
            return;
        start_connecting();
        [[fallthrough]];
    case MODE_CONNECTING:
        if (left_drag)
            drag_connection(p);
        return;
    case MODE_DONT_PANIC_PRESSED:
        if (m_component_manager != nullptr)
            save_viewport();
        return;
    case MODE_RESIZING:
        if (!left_drag)
            return;
        scroll_while_outside(p);
        resize_to(p);
        return;
    default:
        return;
    }
}

// Each axis is judged by itself, not by the distance: an offset of 2 by 2 is still a click, while
// 3 by 0 is a drag.
bool FilterEditor::beyond_drag_threshold(const Point& p, const Point& from)
{
    return !(std::fabs(double(p.x) - double(from.x)) < 3 && std::fabs(double(p.y) - double(from.y)) < 3);
}

// The left and top edges belong to the client area and the right and bottom ones do not: at a
// width of 800, x 799 is inside and 800 is outside.
bool FilterEditor::is_outside_client(const Point& p) const
{
    return !(double(p.x) >= 0 && double(p.x) < m_client_width && double(p.y) >= 0 && double(p.y) < m_client_height);
}

void FilterEditor::scroll_while_outside(const Point& p)
{
    set_auto_scroll(is_outside_client(p));
}

// Makes p the base of the next step, so it must run after the present step has been applied.
void FilterEditor::finish_drag_step(const Point& p)
{
    m_state.m_pointer = p;
    if (m_component_manager != nullptr)
        save_viewport();
    refresh();
}

// A shift of the pointer in content units: whole screen pixels times the zoom's step, mirrored for a
// right-to-left layout.
double FilterEditor::drag_step_x(const Point& p) const
{
    // The fraction is dropped before the multiplication, so the result is a multiple of c. At zoom
    // level 2, c is 4 and a pointer 10 pixels further right gives 40, or -40 when m_left_to_right
    // is set. Levels above 4 count as 4, which caps c at 16.
    const double dx = double(p.x) - double(m_state.m_pointer.x);
    const int32_t c = 1 << std::min<uint32_t>(m_zoom_level, 4);
    return double(int64_t(truncate(m_left_to_right ? -dx : dx)) * c);
}

double FilterEditor::drag_step_y(const Point& p) const
{
    const double dy = double(p.y) - double(m_state.m_pointer.y);
    const int32_t c = 1 << std::min<uint32_t>(m_zoom_level, 4);
    return double(int64_t(truncate(dy)) * c);
}

void FilterEditor::hover_at(const Point& p)
{
    const HitTestResult result = hit_test(p, 1);
    // An index of -1 takes the hover mark off the bar when the pointer is elsewhere.
    m_group_bar->set_hovered_item(result.kind == HITTEST_GROUP_BAR ? result.area : -1);
    // The grip beside an output shows while the pointer is over the nose.
    const HitTestResult nose = hit_test(p, 2);
    // The loop visits all the items, not just the one that was hit, because the box the pointer
    // has left must lose its grip. It redraws only for a box whose state changes.
    for (auto& [name, info] : m_group_item_infos)
        if (auto* box = dynamic_cast<ComponentInfo*>(info))
        {
            const bool over = nose.kind == HITTEST_CONNECTOR && nose.object == box;
            if (box->get_connector_highlight() != over)
            {
                box->set_connector_highlight(over);
                refresh();
            }
        }
    update_cursor(p);
}

void FilterEditor::pan_with(const MouseEvent& event, const Point& p, double step_x, double step_y)
{
    // Each button is paired with its own live state: 4 with right, 2 with middle, 1 with left. The
    // left button also needs the hand to be still active, so letting go of the temporary hand
    // halts the pan although the mode stays.
    const bool held =
        (m_state.m_button == 4 && event.is_right_button_down()) ||
        (m_state.m_button == 2 && event.is_middle_button_down()) ||
        (m_state.m_button == 1 && event.is_left_button_down() && (m_tool == TOOL_HAND || m_temporary_hand));
    if (!held)
        return;
    if (m_state.m_mode == MODE_PAN_ARMED)
    {
        if (!beyond_drag_threshold(p, m_state.m_pointer))
            return;
        m_state.set_mode(MODE_PANNING);
    }
    // The origin moves against the step, so the content goes along with the pointer: an origin of
    // 100 and a step of 40 give 60. The mirroring is already in the sign of step_x.
    set_origin({m_origin_x - step_x, m_origin_y - step_y});
    m_state.m_pointer = p;
    update_cursor(p);
    if (m_component_manager != nullptr)
        save_viewport();
}

// Turns a press on an item into a move: settles the selection, raises the item and gathers what
// will travel with it. The area tells what was pressed, 0 being the item itself and higher values
// its info areas.
void FilterEditor::start_moving(const MouseEvent& event)
{
    // Taken before set_selected can change anything, because raise_selection_change has no other
    // way to learn the earlier state.
    const SelectionState before = get_selection_state();
    FilterItemInfo& item = *m_state.m_item;
    FilterEditorItemData& data =
        m_state.m_area > 0 ? static_cast<FilterEditorItemData&>(item.get_info_area(m_state.m_area)) : item;
    // An item that is already selected leaves the selection as it is, so that all the selected
    // items move together. Otherwise it is selected first, next to the others if a modifier is
    // held.
    if (!data.is_selected())
        set_selected(*item.get_filter_item(), int32_t(m_state.m_area), true, add_held(event.modifiers));
    // The flag is on for this one call and then gets its former value back, so a dragged item
    // comes to the front whatever the setting says.
    const bool raise = m_raise_on_select;
    m_raise_on_select = true;
    bring_to_front(item, false);
    m_raise_on_select = raise;
    raise_selection_change(before);
    refresh();
    // Gathered once per drag, after the selection is settled. on_mouse_up and end_gesture empty it
    // again.
    m_moved_components = collect_moved_components(m_move_subtree);
    m_state.set_mode(MODE_MOVING);
}

void FilterEditor::move_dragged(const Point& p, double step_x, double step_y)
{
    scroll_while_outside(p);
    move_components(step_x, step_y);
    finish_drag_step(p);
}

// The pressed item decides the kind of drag: from a box a new connection is drawn, from a
// connection point row its existing connection is picked up. For a row it is the connected source
// that comes to the front.
void FilterEditor::start_connecting()
{
    m_state.set_mode(MODE_CONNECTING);
    if (auto* row = dynamic_cast<ConnectionPointInfo*>(m_state.m_item))
    {
        row->set_highlight(true, false);
        PVNLib::RenderableComponent* source = row->get_connection_point().get_connected_component();
        // A row may have no source, or one without an item in this view, so the lookup by name is
        // made only after has_item_info has confirmed it.
        if (source != nullptr && has_item_info(source->get_name()))
            bring_to_front(find_item_info(source->get_name()), true);
    }
    else if (m_state.m_item != nullptr)
        bring_to_front(*m_state.m_item, true);
}

void FilterEditor::clear_connection_target_highlight()
{
    if (m_state.m_target == nullptr)
        return;
    // The row the drag began on goes back to the highlight that start_connecting gave it, since it
    // stays marked for the whole drag. Other rows lose theirs.
    if (m_state.m_target == m_state.m_item)
        m_state.m_target->set_highlight(true, false);
    else
        m_state.m_target->clear_highlight();
}

// Keeps the highlight on the connection point under the pointer. m_target serves this display
// only: on_mouse_up hit-tests again to find where the connection ends.
void FilterEditor::drag_connection(const Point& p)
{
    // Outside the client area the view scrolls and nothing is hit-tested, so the last target keeps
    // its highlight until the pointer returns.
    if (is_outside_client(p))
    {
        set_auto_scroll(true);
        finish_drag_step(p);
        return;
    }
    set_auto_scroll(false);
    const HitTestResult result = hit_test(p, 1);
    if (result.kind == HITTEST_CONNECTION_TARGET)
    {
        auto* target = dynamic_cast<ConnectionPointInfo*>(result.object);
        if (target == nullptr)
            throw Zelk::StateError(
                Zelk::Strings::format(L"Object type '%ls' doesn't match the hittest result value %i.",
                                      Zelk::describe_object(result.object).c_str(), 2));
        // The source is the box itself for a new connection, or the component already connected to
        // the row for one being moved. It stays null for an unconnected row, and then no target is
        // accepted.
        PVNLib::FilterComponent* source = nullptr;
        if (auto* box = dynamic_cast<ComponentInfo*>(m_state.m_item))
            source = &box->get_component();
        else if (auto* row = dynamic_cast<ConnectionPointInfo*>(m_state.m_item))
            source = row->get_connection_point().get_connected_component();
        // An accepted target is checked once, on entry. A refused one leaves m_target null, so it
        // is checked again at each move over it. A result of 0 from check_connection means
        // accepted.
        if (target != m_state.m_target)
        {
            clear_connection_target_highlight();
            auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(source);
            if (renderable != nullptr && target->get_connection_point().check_connection(renderable) == 0)
            {
                target->set_highlight(true, true);
                m_state.m_target = target;
            }
            else
                m_state.m_target = nullptr;
            refresh();
        }
    }
    else
    {
        clear_connection_target_highlight();
        m_state.m_target = nullptr;
    }
    finish_drag_step(p);
}

// Works from the pointer's absolute position, not from steps. When a limit stops an edge, the
// excess travel is not stored, and the edge follows again as soon as the pointer comes back within
// range.
void FilterEditor::resize_to(const Point& p)
{
    FilterItemInfo* item = m_state.m_item;
    if (item == nullptr)
        return;
    uint32_t mask = m_state.m_border_mask;
    // One edge of each pair has to stand still, because the clamping below measures the allowed
    // size from it.
    if ((mask & (BORDER_LEFT | BORDER_RIGHT)) == (BORDER_LEFT | BORDER_RIGHT))
        throw Zelk::ArgumentError(
            L"The component resizing operation cannot be completed for both left and right sides.");
    if ((mask & (BORDER_TOP | BORDER_BOTTOM)) == (BORDER_TOP | BORDER_BOTTOM))
        throw Zelk::ArgumentError(
            L"The component resizing operation cannot be completed for both top and bottom sides.");
    // Exactly one of the two bits is set here, so flipping both swaps left for right. This is
    // needed because the edge grabbed on the screen is the opposite one in the mirrored workspace.
    if (m_left_to_right && (mask & (BORDER_LEFT | BORDER_RIGHT)) != 0)
        mask ^= BORDER_LEFT | BORDER_RIGHT;
    const Rect rect = item->get_bounds();
    const ViewTransform view = make_view_transform();
    const Rect canvas = item->get_view_rect(view);
    double x0 = double(rect.left);
    double y0 = double(rect.top);
    double x1 = double(rect.right);
    double y1 = double(rect.bottom);
    const double canvas_width = double(canvas.right - canvas.left);
    const double canvas_height = double(canvas.bottom - canvas.top);
    // The pointer's offset in the box scaled from canvas to workspace, truncated and divided as whole numbers. A box
    // narrower than a canvas point at this zoom gives no scale to map the pointer with: the pointer's distance is
    // then taken at the zoom divisor directly.
    const int32_t divisor = view.divisor();
    // A box 200 wide that covers 50 on the canvas, with the pointer 60 from its canvas edge, gives
    // 60 * 200 / 50 = 240 in the workspace.
    const auto workspace_offset = [&](double offset, double length, double canvas_length) {
        if (truncate(canvas_length) <= 0)
            return double(int64_t(truncate(offset)) * divisor);
        return double(divide(offset * length, truncate(canvas_length)));
    };
    double px = x0 + workspace_offset(double(p.x) - double(canvas.left), x1 - x0, canvas_width);
    const double py = y0 + workspace_offset(double(p.y) - double(canvas.top), y1 - y0, canvas_height);
    // Reflects the position about the middle of the box, to match the swapped mask. With edges at
    // 100 and 300 the middle is 200, so 340 becomes 60, and pulling the screen edge out by 40
    // widens the box by 40.
    if (m_left_to_right)
        px = 2 * (x0 + divide(x1 - x0, 2)) - px;
    // The limits apply to the size, so each edge is clamped relative to the opposite one. With the
    // right edge at 300 and widths from 80 to 400, the left edge may lie between -100 and 220.
    // Minimums must not exceed maximums, as std::clamp requires.
    const SizeConstraints limits = item->get_size_constraints();
    if ((mask & BORDER_LEFT) != 0)
        x0 = std::clamp(px, x1 - limits.max_width, x1 - limits.min_width);
    if ((mask & BORDER_RIGHT) != 0)
        x1 = std::clamp(px, x0 + limits.min_width, x0 + limits.max_width);
    if ((mask & BORDER_TOP) != 0)
        y0 = std::clamp(py, y1 - limits.max_height, y1 - limits.min_height);
    if ((mask & BORDER_BOTTOM) != 0)
        y1 = std::clamp(py, y0 + limits.min_height, y0 + limits.max_height);
    // Nothing moved, for instance because a limit holds the edge, so there is nothing to raise,
    // save or redraw.
    if (x0 == double(rect.left) && y0 == double(rect.top) && x1 == double(rect.right) && y1 == double(rect.bottom))
        return;
    bring_to_front(*item, false);
    item->set_bounds({x0, y0, x1, y1});
    m_state.m_pointer = p;
    if (m_component_manager != nullptr)
        save_viewport();
    refresh();
}

// Completes the gesture of the recorded button according to its mode, then clears the shared state
// and raises the click. Releases of other buttons go straight to the base class and leave the
// gesture running.
void FilterEditor::on_mouse_up(MouseEvent& event)
{
    if (event.button != m_state.m_button)
    {
        CustomDrawControl::on_mouse_up(event);
        return;
    }
    set_auto_scroll(false);
    const Point point = to_point(event.point);
    const HitTestResult release = hit_test(point, 0);
    // Copied because m_state is reset before the click test near the end needs the button.
    const uint32_t button = m_state.m_button;
    switch (m_state.m_mode)
    {
    case MODE_PAN_ARMED:
        // A right press that never became a pan selects the item under it. An item already
        // selected is left alone, so a multiple selection survives the click.
        if (button == 4 && (m_tool == TOOL_POINTER || (m_tool == TOOL_HAND && m_selection_in_pan_mode)) &&
            (release.kind == HITTEST_COMPONENT || release.kind == HITTEST_CONNECTION_POINT) &&
            release.object != nullptr)
        {
            FilterEditorItemData& data =
                release.area > 0
                    ? static_cast<FilterEditorItemData&>(release.object->get_info_area(uint32_t(release.area)))
                    : *release.object;
            if (!data.is_selected())
            {
                const SelectionState before = get_selection_state();
                set_selected(*release.object->get_filter_item(), release.area, true, false);
                raise_selection_change(before);
                refresh();
            }
        }
        break;
    case MODE_PANNING:
        // Only pans with the right button count. The counter stops at 3, the first value that
        // tutorial_check accepts.
        if (button == 4 && m_tutorial_active && m_tutorial_pans < 3)
            ++m_tutorial_pans;
        break;
    case MODE_BAND_SELECT:
        update_band_selection(m_state.m_press_point, point);
        break;
    case MODE_BAND_SELECT_ADD:
        update_band_selection_add(m_state.m_press_point, m_state.m_pointer, point, toggle_held(event.modifiers));
        break;
    case MODE_CONNECTOR_PRESSED:
        // The connector was clicked without being dragged. The component or connection point at
        // the release takes its place and is handled as an ordinary click; over anything else the
        // selection stays.
        if (release.kind != HITTEST_COMPONENT && release.kind != HITTEST_CONNECTION_POINT)
            break;
        m_state.m_item = release.object;
        m_state.m_area = uint32_t(release.area);
        [[fallthrough]];
    case MODE_ITEM_PRESSED:
    {
        if (m_state.m_item == nullptr)
            break;
        const SelectionState before = get_selection_state();
        FilterItemInfo& item = *m_state.m_item;
        FilterEditorItemData& data =
            m_state.m_area > 0 ? static_cast<FilterEditorItemData&>(item.get_info_area(m_state.m_area)) : item;
        // The row may have lost its remapper since the press: it can no longer be selected.
        if (!data.is_selectable())
            break;
        // With a modifier a click turns a selected item off and adds an unselected one. Without a
        // modifier the item is selected in place of the others.
        if (add_held(event.modifiers) && data.is_selected())
            set_selected(*item.get_filter_item(), int32_t(m_state.m_area), false, true);
        else
            set_selected(*item.get_filter_item(), int32_t(m_state.m_area), true, add_held(event.modifiers));
        raise_selection_change(before);
        refresh();
        break;
    }
    // The event arguments tell three outcomes apart. A box dropped on a point sends the source,
    // null and the target; a row dropped on another point sends the source, the old point and the
    // new one; a row dropped elsewhere sends null, null and its own point, which asks for a
    // disconnect.
    case MODE_CONNECTING:
    {
        const HitTestResult result = hit_test(point, 1);
        auto* target =
            result.kind == HITTEST_CONNECTION_TARGET ? dynamic_cast<ConnectionPointInfo*>(result.object) : nullptr;
        // Held in a local because the branches below reset m_state before they raise the event, so
        // that a listener finds the gesture already closed.
        FilterItemInfo* item = m_state.m_item;
        if (target != nullptr)
        {
            if (auto* box = dynamic_cast<ComponentInfo*>(item))
            {
                auto* source = dynamic_cast<PVNLib::RenderableComponent*>(&box->get_component());
                m_state.reset();
                if (source == nullptr)
                    throw Zelk::LogicError(L"Non-renderable component cannot be in simple connecting mode because it "
                                           L"cannot have any in/out connections.");
                ComponentConnectDisconnectEventArgs arguments(this, source, nullptr, &target->get_connection_point());
                m_on_component_connect_disconnect.raise(arguments);
            }
            else if (auto* row = dynamic_cast<ConnectionPointInfo*>(item))
            {
                PVNLib::RenderableComponent* source = row->get_connection_point().get_connected_component();
                // The connection is tested again at the drop. If it is refused or there is no
                // source, no event goes out and the old connection stays.
                if (source != nullptr && target->get_connection_point().check_connection(source) == 0)
                {
                    m_state.reset();
                    ComponentConnectDisconnectEventArgs arguments(this, source, &row->get_connection_point(),
                                                                  &target->get_connection_point());
                    m_on_component_connect_disconnect.raise(arguments);
                }
                row->clear_highlight();
            }
            else
                throw Zelk::StateError(
                    Zelk::Strings::format(L"Unexpected filter item type %ls.", Zelk::describe_object(item).c_str()));
            target->clear_highlight();
        }
        else if (auto* row = dynamic_cast<ConnectionPointInfo*>(item))
        {
            m_state.reset();
            ComponentConnectDisconnectEventArgs arguments(this, nullptr, nullptr, &row->get_connection_point());
            m_on_component_connect_disconnect.raise(arguments);
            row->clear_highlight();
        }
        refresh();
        break;
    }
    case MODE_DONT_PANIC_PRESSED:
        // Works like a button: sliding off before the release cancels it. An empty workspace has
        // nothing to fit.
        if (rect_contains(get_notice_rect(), double(point.x), double(point.y)) && !m_z_order.empty())
            fit_view();
        break;
    default:
        break;
    }
    // The common end of all the modes. Branches that have already reset the state pass through
    // here as well, and the click event must come after it.
    m_state.reset();
    m_moved_components.clear();
    update_cursor(point);
    // Depends only on the button and on what lies under the release, so the end of a drag over an
    // item raises the click too.
    if ((release.kind == HITTEST_COMPONENT || release.kind == HITTEST_CONNECTION_POINT) && button == 1)
    {
        ControlNotificationEventArgs arguments(this);
        m_on_item_click.raise(arguments);
    }
    tutorial_check();
    CustomDrawControl::on_mouse_up(event);
}

// Needs three right-button pans, three zooms in and three zooms out. Only zooms made through
// requested_zoom_step count, that is by wheel or magnification; clicks with the zoom tool do not.
// Clearing the flag keeps the event from being raised twice.
void FilterEditor::tutorial_check()
{
    if (m_tutorial_active && m_tutorial_pans > 2 && m_tutorial_zoom_ins > 2 && m_tutorial_zoom_outs > 2)
    {
        ControlNotificationEventArgs arguments(this);
        m_on_pan_zoom_tutorial_done.raise(arguments);
        m_tutorial_active = false;
        m_tutorial_pans = m_tutorial_zoom_ins = m_tutorial_zoom_outs = 0;
    }
}

void FilterEditor::on_double_click(MouseEvent& event)
{
    CustomDrawControl::on_double_click(event);
    event.processed = true;
    const Point point = to_point(event.point);
    if (m_tool == TOOL_ZOOM)
    {
        if (event.button == 1)
            zoom_step(point, !m_zoom_out_modifier);
        return;
    }
    // These are the tools that on_mouse_down does not let reach the items either.
    if ((m_tool == TOOL_HAND && !m_selection_in_pan_mode) || m_tool > TOOL_ZOOM)
        return;
    const HitTestResult result = hit_test(point, 0);
    // Area 0 limits this to the box itself, its resizable border included; a double click on one
    // of its info areas does nothing.
    if ((result.kind != HITTEST_COMPONENT && result.kind != HITTEST_RESIZABLE_BORDER) || result.area != 0 ||
        event.button != 1 || result.object == nullptr)
        return;
    open_or_lock_preview(*Zelk::checked_cast<PVNLib::FilterComponent>(result.object->get_filter_item()));
}

// Shared by the double click and the key handler, so both treat a component alike: a group is
// entered, anything else has its preview locked.
void FilterEditor::open_or_lock_preview(const PVNLib::FilterComponent& component)
{
    if (component.is_a_group())
    {
        GroupNavigateEventArgs arguments(this, m_current_group, component.get_name(), 1);
        m_on_group_navigate.raise(arguments);
    }
    else
    {
        ComponentLockPreviewEventArgs arguments(this, component.get_name());
        m_on_component_lock_preview.raise(arguments);
    }
}

void FilterEditor::on_key_down(KeyboardEvent& event)
{
    if (event.has_no_modifiers())
    {
        if (event.key == 13)
        {
            // Exactly one selected entry is required, and it must be a whole component. Info areas
            // count too, so a box selected together with one of its rows gives 2 and nothing
            // opens.
            PVNLib::FilterComponent* selected = nullptr;
            uint32_t count = 0;
            for (const SelectionEntry& entry : get_selection_state())
                if (entry.selected)
                {
                    ++count;
                    if (entry.area == 0)
                        selected = dynamic_cast<PVNLib::FilterComponent*>(entry.item);
                }
            if (count == 1 && selected != nullptr)
            {
                open_or_lock_preview(*selected);
                event.processed = true;
            }
        }
        else if (event.key == 127)
        {
            // At the top level m_current_group is empty and there is no parent to go to, so the
            // key stays unprocessed.
            if (!m_current_group.empty())
            {
                GroupNavigateEventArgs arguments(this, m_current_group, m_group_bar->get_parent_target(), 0);
                m_on_group_navigate.raise(arguments);
                event.processed = true;
            }
        }
        else if (event.key == 63272 && m_state.m_mode == MODE_IDLE)
        {
            // Raised only in MODE_IDLE, since during a gesture m_state still points to items that
            // a deletion could take away.
            ControlNotificationEventArgs arguments(this);
            m_on_delete_request.raise(arguments);
            refresh();
            event.processed = true;
        }
    }
    CustomDrawControl::on_key_down(event);
}

// Listeners may veto the zoom through request.allow. The return value tells the wheel handler
// whether to mark its event as handled.
bool FilterEditor::requested_zoom_step(const Point& at, bool in)
{
    ZoomRequestEventArgs request(this);
    m_on_zoom_request.raise(request);
    if (!request.allow)
        return false;
    zoom_step(at, in);
    if (m_tutorial_active)
    {
        uint32_t& counter = in ? m_tutorial_zoom_ins : m_tutorial_zoom_outs;
        if (counter < 3)
            ++counter;
        tutorial_check();
    }
    return true;
}

void FilterEditor::on_mouse_wheel(MouseWheelEvent& event)
{
    // While a band, move, resize or connection is in progress the wheel leaves the view alone.
    if (m_state.m_mode == MODE_IDLE || m_state.m_mode == MODE_PAN_ARMED || m_state.m_mode == MODE_PANNING)
    {
        // Wheel kind 2 scrolls the view and any other kind zooms by steps. The parameter is read
        // only after has_parameter confirms it, and an event without it counts as stepped.
        const bool continuous = event.native_event->has_parameter(Zelk::EC_PARAM_WHEEL_KIND) &&
                                event.native_event->get_long(Zelk::EC_PARAM_WHEEL_KIND) == 2;
        const int32_t c = 1 << std::min<uint32_t>(m_zoom_level, 4);
        if (continuous)
        {
            const double dx = m_left_to_right ? -event.delta_x : event.delta_x;
            // Uses the same scaling as the drag steps: at zoom level 3, c is 8 and a delta of 5
            // moves the origin by 40.
            set_origin({m_origin_x - double(int64_t(truncate(dx)) * c),
                        m_origin_y - double(int64_t(truncate(event.delta_y)) * c)});
            if (m_component_manager != nullptr)
                save_viewport();
            event.handled = true;
        }
        else
        {
            // With m_invert_wheel_zoom off, a delta of 1 gives false == false and zooms in, while
            // -1 gives true == false and zooms out. Setting the flag swaps the two.
            const bool in = (event.delta_y < 0) == m_invert_wheel_zoom;
            const Point at = has_valid_handle() ? to_point(screen_to_client(event.point)) : to_point(event.point);
            if (requested_zoom_step(at, in))
                event.handled = true;
        }
    }
    CustomDrawControl::on_mouse_wheel(event);
}

void FilterEditor::on_magnify(MagnifyEvent& event)
{
    if (event.first_gesture)
        m_magnify_accumulator = 1.0;
    m_magnify_accumulator += event.magnification;
    const bool zooming_mode =
        m_state.m_mode == MODE_IDLE || m_state.m_mode == MODE_PAN_ARMED || m_state.m_mode == MODE_PANNING;
    const Point at = has_valid_handle() ? to_point(screen_to_client(event.point)) : to_point(event.point);
    // In other modes the step does nothing, yet the loops still use up the accumulator, so no
    // burst of zooms follows once the gesture is over.
    auto step = [&](bool in) {
        if (!zooming_mode)
            return;
        requested_zoom_step(at, in);
        event.handled = true;
    };
    // Each pass moves the accumulator a quarter toward 1, so the loops end.
    while (m_magnify_accumulator >= 1.25)
    {
        step(true);
        m_magnify_accumulator -= 0.25;
    }
    while (m_magnify_accumulator <= 0.75)
    {
        step(false);
        m_magnify_accumulator += 0.25;
    }
    CustomDrawControl::on_magnify(event);
}

// Alt may have changed while the focus was elsewhere, so its state is read afresh on gaining it.
// Losing the focus ends the gesture, because its release may never arrive here.
void FilterEditor::on_focus_changed(FocusEvent& event)
{
    if (event.focused)
        set_zoom_out_modifier(Utils::is_alt_key_down());
    else
    {
        end_gesture();
        set_zoom_out_modifier(false);
    }
    CustomDrawControl::on_focus_changed(event);
}

void FilterEditor::finish_editing()
{
    if (!is_idle() || is_auto_scrolling())
        end_gesture();
}

// Breaks a gesture off without raising connection or selection events. Movement and resizing were
// applied step by step and stay as they are.
void FilterEditor::end_gesture()
{
    set_auto_scroll(false);
    if (m_state.m_mode == MODE_CONNECTING)
    {
        // Must come before the reset, while m_item and m_target still tell which rows are
        // highlighted.
        if (auto* row = dynamic_cast<ConnectionPointInfo*>(m_state.m_item))
            row->clear_highlight();
        if (m_state.m_target != nullptr)
            m_state.m_target->clear_highlight();
    }
    m_state.reset();
    m_moved_components.clear();
    // The cursor of the gesture that ended goes: the one for the place under the pointer shows.
    update_cursor_at_pointer();
    refresh();
}

void FilterEditor::on_bounds_changed(ResizeMoveEvent& event)
{
    if (event.sized)
    {
        const ControlRect bounds = get_bounds();
        set_client_size(bounds.width(), bounds.height());
        // The bar is laid out again only inside a group and once m_offscreen exists.
        if (m_offscreen && !m_current_group.empty())
            m_group_bar->layout_items();
    }
    CustomDrawControl::on_bounds_changed(event);
}

} // namespace Controls
