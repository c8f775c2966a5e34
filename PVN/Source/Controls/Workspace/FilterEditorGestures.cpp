// The moves that pointer gestures and the automatic scroll share: band selection, moving the selected
// components, snapping to the grid and the scroll step while the pointer is held outside the workspace.
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/SystemServices.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/InfoArea.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Controls
{

using WorkspaceMath::truncate;

// Replaces the selection on each call: a selectable item whose view rectangle misses the band is
// deselected, even if it was selected before the drag began.
void FilterEditor::update_band_selection(const Point& press, const Point& current)
{
    // The drag may run in any direction, so the corners are sorted first: a press at (50, 40) and
    // a pointer at (10, 90) give left 10, top 40, right 50, bottom 90.
    const Rect band{std::min(double(press.x), double(current.x)), std::min(double(press.y), double(current.y)),
                    std::max(double(press.x), double(current.x)), std::max(double(press.y), double(current.y))};
    const ViewTransform view = make_view_transform();
    for_each_item_data([&](FilterEditorItemData& data, GeneralComponentInfo*) {
        if (data.is_selectable())
            data.set_selected(rects_intersect(data.get_view_rect(view), band));
    });
    refresh();
}

// Compares the band before and after the pointer moved and changes only the items that entered or
// left it, so a selection elsewhere on the canvas survives.
void FilterEditor::update_band_selection_add(const Point& press, const Point& previous, const Point& current,
                                             bool toggle)
{
    auto band = [](const Point& a, const Point& b) {
        return Rect{std::min(double(a.x), double(b.x)), std::min(double(a.y), double(b.y)),
                    std::max(double(a.x), double(b.x)), std::max(double(a.y), double(b.y))};
    };
    const Rect old_band = band(press, previous);
    const Rect new_band = band(press, current);
    const ViewTransform view = make_view_transform();
    for_each_item_data([&](FilterEditorItemData& data, GeneralComponentInfo*) {
        if (!data.is_selectable())
            return;
        const Rect rect = data.get_view_rect(view);
        const bool in_new = rects_intersect(rect, new_band);
        // Without this skip, an item that stays inside the band would flip on every pointer move
        // while toggling.
        if (in_new == rects_intersect(rect, old_band))
            return;
        // A toggled item flips on entering and flips back on leaving; otherwise entering selects
        // it and leaving deselects it.
        data.set_selected(toggle ? !data.is_selected() : in_new);
    });
    refresh();
}

std::set<PVNLib::FilterComponent*> FilterEditor::collect_moved_components(bool move_subtree) const
{
    std::set<PVNLib::FilterComponent*> result;
    std::vector<PVNLib::FilterComponent*> pending;
    for (const SelectionEntry& entry : get_selection_state())
    {
        if (!entry.selected)
            continue;
        // A selected connection point stands for the component that it belongs to.
        if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item))
            pending.push_back(component);
        else if (auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(entry.item))
            pending.push_back(point->get_component());
        else
            throw Zelk::RuntimeError(
                Zelk::Strings::format(L"Unexpected filter item type %ls.", Zelk::describe_object(entry.item).c_str()));
    }
    while (!pending.empty())
    {
        PVNLib::FilterComponent* component = pending.back();
        pending.pop_back();
        // A failed insert means the component was already handled, which ends the walk even when
        // connections form a cycle. Without move_subtree only the selected components are
        // gathered.
        if (component == nullptr || !result.insert(component).second || !move_subtree)
            continue;
        if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component))
            for (PVNLib::ConnectionPoint* point : renderable->get_interface())
                if (point->is_visible() && point->is_connected())
                    pending.push_back(point->get_connected_component());
    }
    return result;
}

void FilterEditor::move_components(double dx, double dy)
{
    // The set is gathered on the first step and reused while it is not empty, so later selection
    // changes do not alter what is being moved.
    if (m_moved_components.empty())
        m_moved_components = collect_moved_components(m_move_subtree);
    for (PVNLib::FilterComponent* component : m_moved_components)
    {
        if (!has_item_info(component->get_name()))
            continue;
        GeneralComponentInfo& info = find_item_info(component->get_name());
        // Invalidated both before and after the move, so that the old place is repainted as well
        // as the new one.
        invalidate_canvas_rect(info);
        const Point position = info.get_position();
        info.set_position({double(position.x) + dx, double(position.y) + dy});
        invalidate_canvas_rect(info);
    }
}

void FilterEditor::invalidate_canvas_rect(const GeneralComponentInfo& info)
{
    if (!has_valid_handle())
        return;
    const Rect rect = info.get_view_rect(make_view_transform());
    invalidate_rect({double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
}

FilterEditor::Point FilterEditor::snap_to_grid(const Point& point) const
{
    if (!m_snap_to_grid)
        return point;
    // Rounds to the nearest multiple of 16, with halves going up: 24 gives 32 and -24 gives -16,
    // while -25 gives -32. Division drops the fraction towards zero, hence the separate
    // corrections for each sign.
    auto snap = [](double value) {
        const int32_t v = truncate(value);
        int32_t q = v / 16;
        const int32_t r = std::abs(v) % 16;
        if (v > 0 && r >= 8)
            ++q;
        if (v < 0 && r > 8)
            --q;
        return double(16 * q);
    };
    return {snap(double(point.x)), snap(double(point.y))};
}

void FilterEditor::auto_scroll_step(std::int64_t timer_id)
{
    if (timer_id != 1)
        return;
    const double x = double(m_state.m_pointer.x);
    const double y = double(m_state.m_pointer.y);
    // A step is 12 view units towards the side that the pointer has left, and 0 while it is within
    // the client area, edges included.
    const double sx = x < 0 ? -12 : x > m_client_width ? 12 : 0;
    const double sy = y < 0 ? -12 : y > m_client_height ? 12 : 0;
    const double wx = m_left_to_right ? -sx : sx;
    // Scales the view step to canvas units: zoom level 2 gives 4, so 12 becomes 48. The factor
    // stops growing at 16, from level 4 on.
    const int32_t c = 1 << std::min<uint32_t>(m_zoom_level, 4);
    set_origin({m_origin_x + wx * c, m_origin_y + sy * c});
    switch (m_state.m_mode)
    {
    case MODE_BAND_SELECT:
        // The press point is in view units, so it shifts against the scroll to stay over the same
        // canvas spot: with sx at 12, an x of 100 becomes 88.
        m_state.m_press_point = {double(m_state.m_press_point.x) - sx, double(m_state.m_press_point.y) - sy};
        update_band_selection(m_state.m_press_point, m_state.m_pointer);
        break;
    case MODE_BAND_SELECT_ADD:
        m_state.m_press_point = {double(m_state.m_press_point.x) - sx, double(m_state.m_press_point.y) - sy};
        // The previous pointer shifts too, so the old band covers the canvas area it had before
        // the scroll and only items newly passed over change.
        update_band_selection_add(m_state.m_press_point, {x - sx, y - sy}, m_state.m_pointer,
                                  Utils::is_command_key_down());
        break;
    case MODE_MOVING:
        // Moving by the same canvas distance as the origin keeps the components in place relative
        // to the pointer.
        move_components(wx * c, sy * c);
        break;
    default:
        break;
    }
}

} // namespace Controls
