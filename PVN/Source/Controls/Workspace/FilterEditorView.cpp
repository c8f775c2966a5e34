// The workspace's view: origin, zoom levels, fitting and centring, the viewports of the groups and the
// layout kept in the filter file.
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/InfoArea.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

using WorkspaceMath::divide;
using WorkspaceMath::floor_to;
using WorkspaceMath::truncate;
namespace S = PVNLib::Serialization;

void FilterEditor::set_zoom(uint32_t level, const Point& origin)
{
    if (level > 4)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid scale factor %u.", level));
    const uint32_t old_level = m_zoom_level;
    const Point old_origin{m_origin_x, m_origin_y};
    m_zoom_level = level;
    set_origin(origin);
    ZoomChangeEventArgs arguments(this, old_level, level, old_origin, {m_origin_x, m_origin_y});
    m_on_zoom_change.raise(arguments);
    repaint();
}

void FilterEditor::set_origin(const Point& origin)
{
    if (double(origin.x) == m_origin_x && double(origin.y) == m_origin_y)
        return;
    m_origin_x = double(origin.x);
    m_origin_y = double(origin.y);
    repaint();
}

FilterEditor::Rect FilterEditor::get_visible_rect() const
{
    // The client measured in workspace units (times the zoom divisor). In left-to-right mode the origin
    // lies at the client's right edge and workspace x grows to the left on screen, so the same span of
    // the workspace is shown, mirrored.
    const double c = double(1 << std::min<uint32_t>(m_zoom_level, 4));
    return {m_origin_x, m_origin_y, m_origin_x + m_client_width * c, m_origin_y + m_client_height * c};
}

double FilterEditor::get_view_width() const
{
    return m_side_panel_shown ? std::max(0.0, m_client_width - m_side_panel_width) : m_client_width;
}

FilterEditor::ViewTransform FilterEditor::make_view_transform() const
{
    return {m_origin_x, m_origin_y, m_client_width, m_client_height, m_zoom_level, m_left_to_right};
}

FilterEditor::Rect FilterEditor::get_items_screen_bounds(const ViewTransform& view) const
{
    if (m_z_order.empty())
        throw Zelk::StateError(L"Cannot get components bounding rectangle for empty filter editor.");
    Rect bounds = m_z_order.front()->get_bounding_rect(view);
    for (const GeneralComponentInfo* info : m_z_order)
        bounds = unite_rects(bounds, info->get_bounding_rect(view));
    return bounds;
}

namespace
{

FilterEditor::Point centre_of(const FilterEditor::Rect& rect)
{
    return {double(truncate(double(rect.left)) + divide(double(rect.right - rect.left), 2)),
            double(truncate(double(rect.top)) + divide(double(rect.bottom - rect.top), 2))};
}

} // namespace

void FilterEditor::zoom_in_at(const Point& point)
{
    if (m_zoom_level == 0)
        return;
    const Rect bounds = get_items_screen_bounds(make_view_transform());
    Point p = point;
    if (!rect_contains(bounds, double(point.x), double(point.y)))
        p = centre_of(bounds);
    const int64_t f = int64_t(1) << (m_zoom_level - 1);
    double x = m_origin_x;
    if (m_left_to_right)
        x += double(truncate(m_client_width - double(p.x)) * f);
    else
        x += double(truncate(double(p.x)) * f);
    const double y = m_origin_y + double(truncate(double(p.y)) * f);
    set_zoom(m_zoom_level - 1, {x, y});
    update_cursor(point);
    save_viewport();
}

void FilterEditor::zoom_out_at(const Point& point)
{
    if (m_zoom_level > 3)
        return;
    const Rect bounds = get_items_screen_bounds(make_view_transform());
    Point p = point;
    if (!rect_contains(bounds, double(point.x), double(point.y)))
        p = centre_of(bounds);
    const int64_t f = int64_t(1) << m_zoom_level;
    double x = m_origin_x;
    if (m_left_to_right)
        x -= double(truncate(m_client_width - double(p.x)) * f);
    else
        x -= double(truncate(double(p.x)) * f);
    const double y = m_origin_y - double(truncate(double(p.y)) * f);
    set_zoom(m_zoom_level + 1, {x, y});
    update_cursor(point);
    save_viewport();
}

void FilterEditor::zoom_to_actual_size()
{
    ViewTransform view = make_view_transform();
    view.zoom_level = 0;
    const Point c = centre_of(get_items_screen_bounds(view));
    const double dx = double(c.x) - divide(get_view_width(), 2);
    const double dy = double(c.y) - divide(m_client_height, 2);
    const double x = m_left_to_right ? m_origin_x - dx : m_origin_x + dx;
    set_zoom(0, {x, m_origin_y + dy});
    save_viewport();
    update_cursor_at_pointer();
}

void FilterEditor::fit_view()
{
    take_bounds_size();
    ViewTransform view = make_view_transform();
    view.zoom_level = 0;
    const Rect b0 = get_items_screen_bounds(view);
    const int32_t bw = truncate(double(b0.right - b0.left));
    const int32_t bh = truncate(double(b0.bottom - b0.top));
    uint32_t level = 5;
    for (uint32_t l = 0; l <= 4; ++l)
        if (bw / (1 << l) <= truncate(get_view_width()) && bh / (1 << l) <= truncate(m_client_height))
        {
            level = l;
            break;
        }
    if (level > 4)
    {
        // Too wide even for the smallest level: the filter root shows near the left edge.
        const double d = double(1 << 4);
        const PVNLib::FilterComponent* root =
            m_component_manager != nullptr ? m_component_manager->find_component(L"result") : nullptr;
        Point origin{m_origin_x, m_origin_y};
        if (root != nullptr && has_item_info(root->get_name()))
        {
            const Rect rect = find_item_info(root->get_name()).get_bounds();
            origin = {double(rect.left) - 50 * d, double(rect.top) +
                                                      divide(divide(double(rect.bottom - rect.top), 2), 16) -
                                                      divide(m_client_height, 2) * d};
        }
        set_zoom(4, origin);
        save_viewport();
        update_cursor_at_pointer();
        return;
    }
    const double d = double(1 << level);
    view.zoom_level = level;
    const Point c = centre_of(get_items_screen_bounds(view));
    const double dx = double(c.x) - divide(get_view_width(), 2);
    const double dy = double(c.y) - divide(m_client_height, 2);
    const double x = m_left_to_right ? m_origin_x - dx * d : m_origin_x + dx * d;
    set_zoom(level, {x, m_origin_y + dy * d});
    save_viewport();
    update_cursor_at_pointer();
}

void FilterEditor::reset_view(bool to_root)
{
    take_bounds_size();
    if (!to_root)
    {
        fit_view();
        return;
    }
    const PVNLib::FilterComponent* root =
        m_component_manager != nullptr ? m_component_manager->find_component(L"result") : nullptr;
    if (root == nullptr || !has_item_info(root->get_name()))
        return;
    const Rect rect = find_item_info(root->get_name()).get_bounds();
    double x = double(rect.left) - 50;
    if (m_side_panel_shown)
        x -= m_side_panel_width;
    const double y = double(rect.top) + divide(double(rect.bottom - rect.top), 2) - divide(m_client_height, 2);
    set_origin({x, y});
}

void FilterEditor::restore_top_level_view(bool to_root)
{
    auto found = m_viewports.find(std::wstring());
    if (found != m_viewports.end())
    {
        const bool suppressed = m_on_zoom_change.is_suppressed();
        m_on_zoom_change.set_suppressed(true);
        try
        {
            set_zoom(found->second.zoom_level, {found->second.origin_x, found->second.origin_y});
            m_stored_origin_pending = m_left_to_right;
        }
        catch (...)
        {
            m_on_zoom_change.set_suppressed(suppressed);
            throw;
        }
        m_on_zoom_change.set_suppressed(suppressed);
        return;
    }
    reset_view(to_root);
    m_viewports[std::wstring()] = {m_origin_x, m_origin_y, m_zoom_level};
}

void FilterEditor::center_on_components(const std::vector<std::wstring>& names)
{
    take_bounds_size();
    const ViewTransform view = make_view_transform();
    double sum_x = 0;
    double sum_y = 0;
    uint32_t found = 0;
    for (const std::wstring& name : names)
    {
        auto info = m_item_infos.find(name);
        if (info == m_item_infos.end() ||
            std::find(m_z_order.begin(), m_z_order.end(), info->second.get()) == m_z_order.end())
            continue;
        const Rect rect = info->second->get_bounding_rect(view);
        sum_x += (double(rect.left) + double(rect.right)) / 2;
        sum_y += (double(rect.top) + double(rect.bottom)) / 2;
        ++found;
    }
    // The average of the boxes found; names without a box in this group do not pull it toward 0.
    if (found == 0)
        return;
    const double x = std::floor(sum_x / found);
    const double y = std::floor(sum_y / found);
    if (x >= 0 && y >= 0 && x < get_view_width() && y < m_client_height)
        return;
    // The shift is measured on the canvas; the origin moves in workspace units.
    const double c = double(view.divisor());
    const double dx = (x - divide(get_view_width(), 2)) * c;
    const double dy = (y - divide(m_client_height, 2)) * c;
    set_origin({m_left_to_right ? m_origin_x - dx : m_origin_x + dx, m_origin_y + dy});
}

FilterEditor::Viewport* FilterEditor::save_viewport()
{
    if (Viewport* viewport = find_viewport(m_current_group))
    {
        *viewport = {m_origin_x, m_origin_y, m_zoom_level};
        return viewport;
    }
    std::wstring key;
    if (!m_current_group.empty())
    {
        const PVNLib::FilterComponent* group =
            m_component_manager != nullptr ? m_component_manager->find_component(m_current_group) : nullptr;
        if (group == nullptr)
            throw Zelk::StateError(
                Zelk::Strings::format(L"Unable to find viewport info of the group '%ls'", m_current_group.c_str()));
        key = group->get_class_info().get_class_name();
    }
    Viewport& viewport = m_viewports[key];
    viewport = {m_origin_x, m_origin_y, m_zoom_level};
    return &viewport;
}

FilterEditor::Viewport* FilterEditor::find_viewport(const std::wstring& group)
{
    std::wstring key;
    if (!group.empty())
    {
        if (m_component_manager == nullptr)
            throw Zelk::StateError(Zelk::Strings::format(
                L"Unable find viewport info for the group %ls because the filter editor %p is not initialized.",
                group.c_str(), static_cast<const void*>(this)));
        key = m_component_manager->get_component(group)->get_class_info().get_class_name();
    }
    auto found = m_viewports.find(key);
    return found != m_viewports.end() ? &found->second : nullptr;
}

void FilterEditor::take_bounds_size()
{
    const ControlRect bounds = get_bounds();
    if (bounds.width() > 0 && bounds.height() > 0 &&
        (bounds.width() != m_client_width || bounds.height() != m_client_height))
        set_client_size(bounds.width(), bounds.height());
}

void FilterEditor::set_client_size(double width, double height)
{
    if (m_left_to_right && width != m_client_width && !m_stored_origin_pending)
        m_origin_x -=
            double(int64_t(truncate(width - m_client_width)) * (int64_t(1) << std::min<uint32_t>(m_zoom_level, 4)));
    m_client_width = width;
    m_client_height = height;
}

// ------------------------------------------------------------------------------------------------
// Stored layout

namespace
{

// The stored canvas of a viewport: its origin and zoom level.
void read_canvas(const S::DataItem& owner, std::map<std::wstring, FilterEditor::Viewport>& viewports,
                 const std::wstring& key)
{
    if (!owner.has_item(L"Canvas"))
        return;
    const S::DataItem& canvas = owner.get_item(L"Canvas");
    FilterEditor::Viewport& viewport = viewports[key];
    viewport.origin_x = canvas.get_parameter(L"left").get_integer();
    viewport.origin_y = canvas.get_parameter(L"top").get_integer();
    viewport.zoom_level = canvas.get_parameter(L"zoom_factor").get_unsigned();
}

const S::DataItem* find_item_with_id(const S::DataItem& parent, const std::wstring& name, const std::wstring& id)
{
    for (const S::DataItem& child : parent.get_items())
        if (child.get_name() == name && child.has_parameter(L"id") && child.get_parameter(L"id").get_id() == id)
            return &child;
    return nullptr;
}

// Reads an "Item"'s position into a rectangle; a resizable item also needs its width and height.
FilterEditor::Rect read_position(const S::DataItem& item, const GeneralComponentInfo& info)
{
    const S::DataItem& position = item.get_item(L"Position");
    const double left = position.get_parameter(L"left").get_integer();
    const double top = position.get_parameter(L"top").get_integer();
    FilterEditor::Rect rect{left, top, left, top};
    if (!info.is_resizable())
        return rect;
    if (!position.has_parameter(L"width"))
        throw Zelk::ArgumentError(L"Failed to get width of resizable component.");
    if (!position.has_parameter(L"height"))
        throw Zelk::ArgumentError(L"Failed to get height of resizable component.");
    rect.right = left + position.get_parameter(L"width").get_integer();
    rect.bottom = top + position.get_parameter(L"height").get_integer();
    return rect;
}

void write_position(S::DataItem& parent, const std::wstring& id, const GeneralComponentInfo& info)
{
    S::DataItem& item = parent.add_item(L"Item");
    item.add_parameter(S::TYPE_ID, L"id").set_id(id);
    S::DataItem& position = item.add_unique_item(L"Position");
    const FilterEditor::Point point = info.get_position();
    position.add_parameter(S::TYPE_INTEGER, L"left").set_integer(truncate(double(point.x)));
    position.add_parameter(S::TYPE_INTEGER, L"top").set_integer(truncate(double(point.y)));
    if (info.is_resizable())
    {
        position.add_parameter(S::TYPE_INTEGER, L"width").set_integer(truncate(info.get_width()));
        position.add_parameter(S::TYPE_INTEGER, L"height").set_integer(truncate(info.get_height()));
    }
}

void write_canvas(S::DataItem& parent, const FilterEditor::Viewport& viewport)
{
    S::DataItem& canvas = parent.add_unique_item(L"Canvas");
    canvas.add_parameter(S::TYPE_INTEGER, L"left").set_integer(truncate(viewport.origin_x));
    canvas.add_parameter(S::TYPE_INTEGER, L"top").set_integer(truncate(viewport.origin_y));
    canvas.add_parameter(S::TYPE_UNSIGNED, L"zoom_factor").set_unsigned(viewport.zoom_level);
}

} // namespace

void FilterEditor::load_layout(const S::DataItem& layout)
{
    if (m_component_manager == nullptr)
        throw Zelk::StateError(L"Component manager is not yet initialized in the filter editor control");
    read_canvas(layout, m_viewports, std::wstring());
    const S::DataItem* groups = layout.has_item(L"Groups") ? &layout.get_item(L"Groups") : nullptr;
    if (groups != nullptr)
        for (const S::DataItem& group : groups->get_items())
            if (group.get_name() == L"Group" && group.has_parameter(L"id"))
                read_canvas(group, m_viewports, group.get_parameter(L"id").get_id());
    for (auto& [name, info] : m_item_infos)
    {
        const PVNLib::FilterComponent& component = info->get_component();
        const S::DataItem* entry = nullptr;
        if (component.get_group_name().empty())
            entry = find_item_with_id(layout, L"Item", name);
        else if (groups != nullptr)
        {
            const PVNLib::FilterComponent* group = m_component_manager->find_component(component.get_group_name());
            const S::DataItem* stored =
                group != nullptr ? find_item_with_id(*groups, L"Group", group->get_class_info().get_class_name())
                                 : nullptr;
            if (stored != nullptr)
                entry = find_item_with_id(*stored, L"Item", component.get_name_in_group());
        }
        if (entry != nullptr)
            set_item_rectangle(component, read_position(*entry, *info));
    }
}

void FilterEditor::save_layout(S::DataItem& layout) const
{
    if (m_component_manager == nullptr)
        throw Zelk::StateError(L"Component manager is not yet initialized in the filter editor control");
    for (const auto& [name, info] : m_item_infos)
        if (info->get_component().get_group_name().empty())
            write_position(layout, name, *info);
    if (auto top = m_viewports.find(std::wstring()); top != m_viewports.end())
        write_canvas(layout, top->second);
    layout.add_unique_item(L"ThumbnailSize")
        .add_parameter(S::TYPE_INTEGER, L"value")
        .set_integer(m_marks->get_thumbnail_size_kind());
    S::DataItem& groups = layout.add_unique_item(L"Groups");
    const PVNLib::TheComponentDispatcher& dispatcher = m_component_manager->get_component_dispatcher();
    for (const auto& [class_name, definition] : dispatcher)
    {
        const uint32_t domain = definition.get_class_info().get_class_domain();
        if (domain == PVNLib::CLASS_DOMAIN_NORMAL)
            throw Zelk::LogicError(
                Zelk::Strings::format(L"Custom class '%ls' cannot have the normal domain", class_name.c_str()));
        if (domain != PVNLib::CLASS_DOMAIN_GROUP)
            continue;
        const PVNLib::FilterComponent* instance = m_component_manager->find_component_of_class(class_name);
        if (instance == nullptr)
            throw Zelk::ArgumentError(Zelk::Strings::format(
                L"Component manager of the filter editor has no instances of the class '%ls'", class_name.c_str()));
        S::DataItem& group = groups.add_item(L"Group");
        group.add_parameter(S::TYPE_ID, L"id").set_id(class_name);
        for (const auto& [name, info] : m_item_infos)
            if (info->get_component().get_group_name() == instance->get_name())
                write_position(group, info->get_component().get_name_in_group(), *info);
        if (auto viewport = m_viewports.find(class_name); viewport != m_viewports.end())
            write_canvas(group, viewport->second);
    }
}

} // namespace Controls
