// What lies under a canvas point: a box or row body, a border of a resizable box, a connector, the
// connection target of an input, or an entry of the group bar.
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/GroupBar.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Widgets/RectangleGrid.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

using WorkspaceMath::divide;

namespace
{

constexpr int32_t COVERAGE_CELL = 256;
constexpr int32_t MIN_COVERAGE_CELL = 64;

bool empty_rect(const FilterEditor::Rect& rect)
{
    return !(rect.right > rect.left) || !(rect.bottom > rect.top);
}

// Whether bodies tested before cover the rectangle entirely.
bool covered_by(const FilterEditor::Rect& rect, const RectangleGrid& bodies)
{
    return !bodies.has_uncovered_part({double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
}

FilterEditor::Rect enlarged(const FilterEditor::Rect& rect, double by)
{
    return {double(rect.left) - by, double(rect.top) - by, double(rect.right) + by, double(rect.bottom) + by};
}

double centre_distance(const FilterEditor::Rect& rect, const FilterEditor::Point& point)
{
    const double cx = double(rect.left) + divide(double(rect.right - rect.left), 2);
    const double cy = double(rect.top) + divide(double(rect.bottom - rect.top), 2);
    return std::hypot(cx - double(point.x), cy - double(point.y));
}

// Whether a result holds a connection target or a connector, which a later one of the same step is weighed against.
bool found_target_or_connector(const FilterEditor::HitTestResult& result)
{
    return result.object != nullptr &&
           (result.kind == FilterEditor::HITTEST_CONNECTION_TARGET || result.kind == FilterEditor::HITTEST_CONNECTOR);
}

// The rectangle of what a result found: the connection target of an input or a connector.
FilterEditor::Rect found_rect(const FilterEditor::HitTestResult& result, const FilterEditor::ViewTransform& view)
{
    if (result.kind == FilterEditor::HITTEST_CONNECTION_TARGET)
        if (auto* target = dynamic_cast<ConnectionPointInfo*>(result.object))
            return target->get_target_rect(view);
    return result.object->get_connector_rect(view);
}

} // namespace

void FilterEditor::hit_connection_target(ConnectionPointInfo& info, const Point& point, uint32_t purpose,
                                         HitTestResult& result, const RectangleGrid& covered) const
{
    const ViewTransform view = make_view_transform();
    if (!info.get_owner_info().is_hittable(view))
        return;
    const Rect own = info.get_target_rect(view);
    if (empty_rect(own) || covered_by(own, covered))
        return;
    const Rect rect = (purpose & 1) != 0 ? enlarged(own, divide(10, view.divisor())) : own;
    if (!rect_contains(rect, double(point.x), double(point.y)))
        return;
    if (found_target_or_connector(result))
    {
        // Another target or connector of the same step was found first: a target that takes what is brought to
        // it wins over one that does not, else the nearer centre.
        auto* old =
            result.kind == HITTEST_CONNECTION_TARGET ? dynamic_cast<ConnectionPointInfo*>(result.object) : nullptr;
        // Whether the target takes what is brought to it: the wire drawn from an output, or the class dragged
        // from the palette; -1 when nothing is brought.
        auto open = [&](ConnectionPointInfo& target) -> int {
            if (m_state.m_mode == MODE_CONNECTING)
                if (auto* source = dynamic_cast<ComponentInfo*>(m_state.m_item))
                    if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&source->get_component()))
                        return target.get_connection_point().check_connection(renderable) == 0 ? 1 : 0;
            return takes_dragged_class(target);
        };
        const int new_open = open(info);
        const int old_open = old != nullptr ? open(*old) : -1;
        if (new_open >= 0 && old_open >= 0 && new_open != old_open)
        {
            if (new_open == 0)
                return;
        }
        else if (centre_distance(own, point) >= centre_distance(found_rect(result, view), point))
            return;
    }
    result.kind = HITTEST_CONNECTION_TARGET;
    result.object = &info;
    result.area = 0;
}

void FilterEditor::hit_connector(FilterItemInfo& info, const Point& point, uint32_t purpose, HitTestResult& result,
                                 const RectangleGrid& covered) const
{
    if (!info.has_connector())
        return;
    const bool component = dynamic_cast<ComponentInfo*>(&info) != nullptr;
    if (!component && dynamic_cast<ConnectionPointInfo*>(&info) == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected filter item info type %ls.", Zelk::describe_object(&info).c_str()));
    const ViewTransform view = make_view_transform();
    const Rect own = info.get_connector_rect(view);
    if (empty_rect(own) || covered_by(own, covered))
        return;
    const Rect rect = (purpose & 2) != 0 ? enlarged(own, divide(component ? 15 : 10, view.divisor())) : own;
    if (!rect_contains(rect, double(point.x), double(point.y)))
        return;
    // A target or connector of the same step found first: the nearer centre wins.
    if (found_target_or_connector(result) &&
        centre_distance(own, point) >= centre_distance(found_rect(result, view), point))
        return;
    result.kind = HITTEST_CONNECTOR;
    result.object = &info;
    result.area = 0;
}

bool FilterEditor::hit_body(FilterEditorItemData& info, const Point& point, HitTestResult& result,
                            RectangleGrid& covered) const
{
    const ViewTransform view = make_view_transform();
    if (!info.is_hittable(view))
        return false;
    const Rect rect = info.get_view_rect(view);
    covered.add({double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
    if (result.kind != HITTEST_NONE)
        return true;
    const double x = double(point.x);
    const double y = double(point.y);
    if (info.is_resizable())
    {
        int32_t mask = 0;
        const double l = double(rect.left);
        const double t = double(rect.top);
        const double r = double(rect.right);
        const double b = double(rect.bottom);
        if (y >= t - 6 && y < b + 6)
        {
            if (x >= l - 6 && x < l)
                mask |= BORDER_LEFT;
            else if (x >= r && x < r + 6)
                mask |= BORDER_RIGHT;
        }
        if (x >= l - 6 && x < r + 6)
        {
            if (y >= t - 6 && y < t)
                mask |= BORDER_TOP;
            else if (y >= b && y < b + 6)
                mask |= BORDER_BOTTOM;
        }
        if (mask != 0)
        {
            auto* item = dynamic_cast<FilterItemInfo*>(&info);
            if (item == nullptr)
                throw Zelk::LogicError(
                    L"Unable to store resizable border hittest info for non-FilterItemInfo component.");
            result.kind = HITTEST_RESIZABLE_BORDER;
            result.object = item;
            result.area = 0;
            result.border_mask = mask;
            return true;
        }
    }
    if (!rect_contains(rect, x, y))
        return false;
    const PVNLib::FilterItem* item = info.get_filter_item();
    if (dynamic_cast<const PVNLib::FilterComponent*>(item) != nullptr)
        result.kind = HITTEST_COMPONENT;
    else if (dynamic_cast<const PVNLib::ConnectionPoint*>(item) != nullptr)
        result.kind = HITTEST_CONNECTION_POINT;
    else
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected filter item info type for filter item '%ls'(%ls).",
                                                     item != nullptr ? item->get_name().c_str() : L"",
                                                     Zelk::describe_object(&info).c_str()));
    result.area = int32_t(info.get_info_area_index());
    if (auto* owner = dynamic_cast<FilterItemInfo*>(&info))
        result.object = owner;
    else
        result.object = &Zelk::checked_cast<InfoArea>(&info)->get_owner_info();
    return true;
}

bool FilterEditor::hit_info(FilterItemInfo& info, const Point& point, uint32_t purpose, HitTestResult& result,
                            RectangleGrid& covered) const
{
    auto single = [&](FilterEditorItemData& data) {
        if (auto* row = dynamic_cast<ConnectionPointInfo*>(&data); row != nullptr && (purpose == 1 || purpose == 3))
            hit_connection_target(*row, point, purpose, result, covered);
        if (auto* owner = dynamic_cast<FilterItemInfo*>(&data); owner != nullptr && purpose != 1)
            hit_connector(*owner, point, purpose, result, covered);
        hit_body(data, point, result, covered);
    };
    single(info);
    for (const auto& area : info.get_info_areas())
        single(*area);
    return result.kind != HITTEST_NONE;
}

FilterEditor::HitTestResult FilterEditor::hit_test(const Point& point, uint32_t purpose) const
{
    HitTestResult result;
    result.point = point;
    if (!m_current_group.empty())
    {
        const int32_t entry = m_group_bar->hit_test(double(point.x), double(point.y));
        if (entry != -1)
        {
            result.kind = HITTEST_GROUP_BAR;
            result.area = entry;
            return result;
        }
    }
    // The bodies tested so far, in square cells of 256 points shrunk with the zoom, at least 64.
    const double cell = double(std::max(COVERAGE_CELL / make_view_transform().divisor(), MIN_COVERAGE_CELL));
    RectangleGrid covered(cell, cell);
    for (GeneralComponentInfo* info : m_z_order)
    {
        if (auto* box = dynamic_cast<ComponentInfo*>(info))
        {
            // A row's margin reaches into its neighbours: the targets of the box's rows are weighed against each
            // other before one is chosen.
            for (const auto& row : box->get_connection_point_infos())
                if (hit_info(*row, point, purpose, result, covered) && result.kind != HITTEST_CONNECTION_TARGET)
                    return result;
            if (result.kind == HITTEST_CONNECTION_TARGET)
                return result;
        }
        if (hit_info(*info, point, purpose, result, covered))
            return result;
    }
    return result;
}

} // namespace Controls
