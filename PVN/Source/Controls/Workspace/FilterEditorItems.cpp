// The workspace's item infos, z-order, groups, locks and thumbnail requests.
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/GroupBar.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/NoteComponentInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/NoteComponent.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace Controls
{

namespace
{

// The chain of groups enclosing a component, innermost first (the component manager keeps it free of loops).
std::vector<std::wstring> enclosing_groups(const PVNLib::ComponentManager& manager, const std::wstring& group)
{
    std::vector<std::wstring> chain;
    std::wstring current = group;
    // An empty group name is the top level and ends the walk. For a component in A, with A itself
    // inside B, the chain is {A, B}; for a top-level component it is empty.
    while (!current.empty())
    {
        // The name goes in before the lookup, so a group with no component behind it still appears
        // in the chain, as its last entry.
        chain.push_back(current);
        const PVNLib::FilterComponent* component = manager.find_component(current);
        if (component == nullptr)
            break;
        current = component->get_group_name();
    }
    return chain;
}

} // namespace

// The whole view is refreshed whichever item is passed. The item's own drawing is only redone if
// the caller has marked it dirty beforehand, as update_item_of_component does.
void FilterEditor::invalidate_info(FilterEditorItemData&)
{
    refresh();
}

// Visits the boxes of the current group in z-order: first each connection row followed by that
// row's info areas, then the box, then the box's own areas. The second argument is the box that
// everything belongs to. The callback must not add, remove or recreate items, because the loops
// run directly over the live containers.
void FilterEditor::for_each_item_data(
    const std::function<void(FilterEditorItemData&, GeneralComponentInfo*)>& visit) const
{
    for (GeneralComponentInfo* info : m_z_order)
    {
        if (auto* component = dynamic_cast<ComponentInfo*>(info))
            for (const auto& row : component->get_connection_point_infos())
            {
                visit(static_cast<FilterEditorItemData&>(*row), info);
                for (const auto& area : row->get_info_areas())
                    visit(static_cast<FilterEditorItemData&>(*area), info);
            }
        visit(static_cast<FilterEditorItemData&>(*info), info);
        for (const auto& area : info->get_info_areas())
            visit(static_cast<FilterEditorItemData&>(*area), info);
    }
}

// ------------------------------------------------------------------------------------------------
// Item infos

void FilterEditor::set_component_manager(PVNLib::ComponentManager* manager)
{
    m_component_manager = manager;
    // The group is reset before the items are made, since add_item_info compares each component's
    // group with it to decide what goes on display.
    m_current_group.clear();
    m_zoom_level = 0;
    m_origin_x = m_origin_y = 0;
    m_viewports.clear();
    // These three containers hold plain pointers into the items owned by m_item_infos, so they are
    // emptied before the owner destroys what they point to.
    m_group_item_infos.clear();
    m_z_order.clear();
    m_stale_connection_infos.clear();
    m_item_infos.clear();
    m_group_bar->rebuild_items();
    // A null manager is a valid way to detach: the editor is left empty, with no items and no
    // stored viewports.
    if (manager == nullptr)
        return;
    for (const auto& [name, component] : manager->get_components())
        if (!component->is_service_component())
            add_item_info(*component, true);
    select_group_root();
    update_items(false);
}

// Makes the item for a component and takes ownership of it under the component's name. The name
// must be free: an entry already there would be destroyed while the z-order could still point to
// it. The callers see to this by clearing the map, by checking has_item_info or by erasing the old
// entry first.
GeneralComponentInfo& FilterEditor::add_item_info(PVNLib::FilterComponent& component, bool add_to_z_order)
{
    std::unique_ptr<GeneralComponentInfo> info;
    if (dynamic_cast<PVNLib::NoteComponent*>(&component) != nullptr)
        info = std::make_unique<NoteComponentInfo>(this, component);
    else
        info = std::make_unique<ComponentInfo>(this, component);
    // The root component's box starts out with one area already in place; recreate_item_info
    // relies on the area count to overwrite it instead of adding a second one.
    if (dynamic_cast<PVNLib::RootComponent*>(&component) != nullptr)
        info->add_info_area({L"Filter Controls", 0, INFO_FILTER_CONTROLS}, false);
    GeneralComponentInfo& result = *info;
    m_item_infos[component.get_name()] = std::move(info);
    // Items of other groups are stored but not displayed; rebuild_group_items picks them up when
    // their group becomes the current one.
    if (component.get_group_name() == m_current_group)
    {
        m_group_item_infos[component.get_name()] = &result;
        if (add_to_z_order)
            m_z_order.push_back(&result);
    }
    return result;
}

// Only adds. Components that already have an item keep it, along with its position, selection and
// place in the z-order.
void FilterEditor::add_missing_item_infos()
{
    if (m_component_manager == nullptr)
        return;
    for (const auto& [name, component] : m_component_manager->get_components())
        if (!component->is_service_component() && !has_item_info(name))
            add_item_info(*component, true);
    update_items(false);
    repaint();
}

// Replaces a component's item with a newly built one, carrying over position, selection, lock
// state, info areas and place in the z-order. References to the old item or its rows are invalid
// afterwards.
void FilterEditor::recreate_item_info(PVNLib::FilterComponent& component)
{
    const std::wstring name = component.get_name();
    auto found = m_item_infos.find(name);
    if (found == m_item_infos.end())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unable to find component info for component '%ls'.", name.c_str()));
    // The old item is kept alive until the end of the method: its state is still to be copied, and
    // the z-order and the stale rows are searched by its address.
    std::unique_ptr<GeneralComponentInfo> old = std::move(found->second);
    m_item_infos.erase(found);
    m_group_item_infos.erase(name);
    const Rect rect = old->get_bounds();
    const bool selected = old->is_selected();
    const int32_t lock = old->get_lock_state();
    std::vector<InfoAreaDescriptor> areas;
    for (const auto& area : old->get_info_areas())
        areas.push_back(area->get_descriptor());
    // It stays out of the z-order for now, because the new item should take over the old one's
    // slot instead of going to the end.
    GeneralComponentInfo& fresh = add_item_info(component, false);
    fresh.set_position({rect.left, rect.top});
    // Only a resizable item takes the old size back. For others set_bounds would still accept a
    // size while theirs is 0, and the old size could then replace the one that belongs to the new
    // drawing.
    if (fresh.is_resizable())
        fresh.set_bounds(rect);
    fresh.set_selected(selected);
    fresh.set_lock_state(lock);
    // Areas are numbered from 1, hence index + 1. If the old root box had two areas, the new one
    // already has its built-in one: index 0 overwrites area 1 and index 1 is appended.
    for (size_t index = 0; index < areas.size(); ++index)
    {
        if (index < fresh.get_info_area_count())
            fresh.set_info_area(uint32_t(index + 1), areas[index]);
        else
            fresh.add_info_area(areas[index], false);
    }
    fresh.update_group_marks();
    // An item that was on display keeps its slot, or loses it if the component has since moved to
    // another group. One that has moved into the current group is appended at the end.
    auto place = std::find(m_z_order.begin(), m_z_order.end(), old.get());
    const bool current = component.get_group_name() == m_current_group;
    if (place != m_z_order.end())
    {
        if (current)
            *place = &fresh;
        else
            m_z_order.erase(place);
    }
    else if (current)
        m_z_order.push_back(&fresh);
    // The test reads each row to find its box, so it has to run before the old item and its rows
    // are destroyed.
    std::erase_if(m_stale_connection_infos,
                  [&](ConnectionPointInfo* row) { return row->get_component_info() == old.get(); });
    old.reset();
    repaint();
}

void FilterEditor::recreate_item_infos_of_class(const std::wstring& class_name)
{
    if (m_component_manager == nullptr)
        throw Zelk::StateError(L"Component manager is not initialized.");
    // The components are collected first and recreated afterwards. Those without an item, such as
    // service components, are left out, since recreate_item_info throws for them.
    std::vector<PVNLib::FilterComponent*> components;
    for (const auto& [name, component] : m_component_manager->get_components())
        if (component->get_class_info().get_class_name() == class_name && has_item_info(name))
            components.push_back(component);
    for (PVNLib::FilterComponent* component : components)
        recreate_item_info(*component);
}

// Call this while the component still exists, because its outgoing connections are read to reach
// the boxes it feeds.
void FilterEditor::remove_item_info(const std::wstring& name)
{
    auto found = m_item_infos.find(name);
    if (found == m_item_infos.end())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unable to find component info for component '%ls'.", name.c_str()));
    GeneralComponentInfo* info = found->second.get();
    // Rows in other boxes that take their input from this component are updated and noted as
    // stale; refresh_stale_connections works out their warnings later.
    if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&info->get_component()))
        for (PVNLib::ConnectionPoint* point : renderable->get_outgoing_connections())
        {
            const PVNLib::FilterComponent* owner = point->get_component();
            // A point may have no component, or one without an item; there is no row to update in
            // either case.
            if (owner == nullptr || !has_item_info(owner->get_name()))
                continue;
            auto* box = dynamic_cast<ComponentInfo*>(&find_item_info(owner->get_name()));
            if (box == nullptr)
                continue;
            for (const auto& row : box->get_connection_point_infos())
                if (&row->get_connection_point() == point)
                {
                    box->update_connection_point_info(*row);
                    m_stale_connection_infos.insert(row.get());
                }
        }
    std::erase(m_z_order, info);
    m_group_item_infos.erase(name);
    // Rows of the box being removed must leave the set before the box is destroyed. This also
    // covers a row added just above, if the component was connected to itself.
    std::erase_if(m_stale_connection_infos,
                  [&](ConnectionPointInfo* row) { return row->get_component_info() == info; });
    m_item_infos.erase(found);
    repaint();
}

// Never returns an empty result: an unknown name throws ArgumentError. Callers that can meet a
// component without an item check has_item_info first.
GeneralComponentInfo& FilterEditor::find_item_info(const std::wstring& name) const
{
    auto found = m_item_infos.find(name);
    if (found == m_item_infos.end())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unable to find component info for component '%ls'.", name.c_str()));
    return *found->second;
}

// An unknown component throws from find_item_info. A box that is not a ComponentInfo has no rows
// to search and ends in the exception below, just like an unknown point name.
ConnectionPointInfo& FilterEditor::find_connection_point_info(const std::wstring& component,
                                                              const std::wstring& point) const
{
    if (auto* box = dynamic_cast<ComponentInfo*>(&find_item_info(component)))
        for (const auto& row : box->get_connection_point_infos())
            if (row->get_connection_point().get_name() == point)
                return *row;
    throw Zelk::ArgumentError(
        Zelk::Strings::format(L"Unable to find connection point info for connection point '%ls' (component '%ls').",
                              point.c_str(), component.c_str()));
}

// Components are found by name, and connection points through the component they belong to, so a
// point passed here must be attached to one.
FilterItemInfo& FilterEditor::find_info_of_item(const PVNLib::FilterItem& item) const
{
    if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(&item))
        return find_item_info(component->get_name());
    if (const auto* point = dynamic_cast<const PVNLib::ConnectionPoint*>(&item))
        return find_connection_point_info(point->get_component()->get_name(), point->get_name());
    throw Zelk::ArgumentError(
        Zelk::Strings::format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));
}

GeneralComponentInfo& FilterEditor::as_component_info(FilterEditorItemData& info)
{
    auto* result = dynamic_cast<GeneralComponentInfo*>(&info);
    if (result == nullptr)
    {
        // Some items have no filter item behind them, so the message falls back to an empty name.
        const PVNLib::FilterItem* item = info.get_filter_item();
        throw Zelk::StateError(Zelk::Strings::format(
            L"Cannot convert filter item info to component info for filter item '%ls'(%ls).",
            item != nullptr ? item->get_name().c_str() : L"", Zelk::describe_object(&info).c_str()));
    }
    return *result;
}

ConnectionPointInfo& FilterEditor::as_connection_point_info(FilterEditorItemData& info)
{
    auto* result = dynamic_cast<ConnectionPointInfo*>(&info);
    if (result == nullptr)
    {
        const PVNLib::FilterItem* item = info.get_filter_item();
        throw Zelk::StateError(Zelk::Strings::format(
            L"Cannot convert filter item info to connection point info for filter item '%ls'(%ls).",
            item != nullptr ? item->get_name().c_str() : L"", Zelk::describe_object(&info).c_str()));
    }
    return *result;
}

void FilterEditor::update_items(bool force)
{
    // While m_update_count is above 0, unforced calls do nothing, which spares a pass over all
    // items for every single change in a batch. A caller that needs the marks at once passes
    // force.
    if (!force && m_update_count > 0)
        return;
    for (auto& [name, info] : m_item_infos)
        info->update_group_marks();
}

void FilterEditor::update_item_of_component(const PVNLib::FilterComponent& component)
{
    GeneralComponentInfo& info = find_item_info(component.get_name());
    info.mark_dirty();
    invalidate_info(info);
    update_items(false);
}

// Marks boxes and rows in all groups, not just the current one, so that a group opened later is
// redrawn too. It does not repaint by itself; update_all_item_drawings refreshes the view
// afterwards.
void FilterEditor::reset_infos()
{
    for (auto& [name, info] : m_item_infos)
    {
        info->mark_dirty();
        if (auto* box = dynamic_cast<ComponentInfo*>(info.get()))
            for (const auto& row : box->get_connection_point_infos())
                row->mark_dirty();
    }
}

void FilterEditor::update_all_item_drawings()
{
    reset_infos();
    refresh();
    update_items(false);
}

// With notify_owner the box updates the row first; either way the row is then marked dirty so that
// its drawing is made again.
void FilterEditor::update_connection_point_info(PVNLib::ConnectionPoint& point, bool notify_owner)
{
    ConnectionPointInfo& info = as_connection_point_info(find_info_of_item(point));
    if (notify_owner)
        info.get_component_info()->update_connection_point_info(info);
    info.mark_dirty();
    repaint();
}

void FilterEditor::refresh_stale_connections()
{
    // The set holds plain pointers to rows. That works because recreate_item_info and
    // remove_item_info take out the rows of a box before destroying it.
    for (ConnectionPointInfo* row : m_stale_connection_infos)
        row->update_warnings();
    m_stale_connection_infos.clear();
    update_items(false);
}

// For a connection point this gives the rectangle of the whole box that holds it, not that of its
// row. get_item_position does the same.
FilterEditor::Rect FilterEditor::get_item_rectangle(const PVNLib::FilterItem& item) const
{
    FilterItemInfo& info = find_info_of_item(item);
    return info.get_component_info()->get_bounds();
}

FilterEditor::Point FilterEditor::get_item_position(const PVNLib::FilterItem& item) const
{
    return find_info_of_item(item).get_component_info()->get_position();
}

void FilterEditor::set_item_rectangle(const PVNLib::FilterItem& item, const Rect& rect,
                                      const std::set<std::wstring>* groups)
{
    if (m_component_manager == nullptr)
        throw Zelk::StateError(L"Component manager in the filter editor is not yet initialized");
    // Without groups only this item's box is changed. With groups the same rectangle goes to every
    // counterpart the manager names for them, and names without an item are skipped.
    if (groups == nullptr)
    {
        find_info_of_item(item).get_component_info()->set_bounds(rect);
        repaint();
        return;
    }
    const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(&item);
    // Counterparts are looked up by component name, so a connection point passed together with
    // groups changes nothing.
    if (component == nullptr)
        return;
    PVNLib::ComponentManager::NameSet names;
    m_component_manager->get_counterpart_names(component->get_name(),
                                               std::vector<std::wstring>(groups->begin(), groups->end()), names);
    for (const std::wstring& name : names)
        if (has_item_info(name))
            find_item_info(name).set_bounds(rect);
    repaint();
}

void FilterEditor::set_component_bounds(const PVNLib::FilterComponent& component, const Rect& bounds,
                                        const std::set<std::wstring>* groups)
{
    set_item_rectangle(component, bounds, groups);
}

FilterEditor::Rect FilterEditor::get_components_bounding_rectangle(
    const std::set<PVNLib::FilterComponent*>& components) const
{
    if (components.empty())
        throw Zelk::ArgumentError(L"List of components cannot be empty");
    bool first = true;
    Rect result{0, 0, 0, 0};
    for (const PVNLib::FilterComponent* component : components)
    {
        const Rect rect = find_item_info(component->get_name()).get_bounds();
        // The first rectangle is taken as it is, so the initial zeros never enter the union. Boxes
        // (100, 100, 200, 150) and (300, 50, 400, 120) give (100, 50, 400, 150), not a rectangle
        // stretched to the origin.
        result = first ? rect : unite_rects(result, rect);
        first = false;
    }
    return result;
}

std::map<std::wstring, FilterEditor::Rect> FilterEditor::get_item_rectangles() const
{
    std::map<std::wstring, Rect> result;
    for (const auto& [name, info] : m_item_infos)
        result[name] = info->get_bounds();
    return result;
}

void FilterEditor::align_item_to_grid(FilterEditorItemData& info)
{
    // For a resizable item both corners are snapped, so its size can change as well as its
    // position. If both land on the same grid point the new size is 0, which set_bounds does not
    // take over: the item moves and keeps its size.
    if (info.is_resizable())
    {
        const Rect rect = info.get_bounds();
        const Point top_left = snap_to_grid({rect.left, rect.top});
        const Point bottom_right = snap_to_grid({rect.right, rect.bottom});
        info.set_bounds({top_left.x, top_left.y, bottom_right.x, bottom_right.y});
    }
    else
        info.set_position(snap_to_grid(info.get_position()));
}

void FilterEditor::align_component_to_grid(const std::wstring& name)
{
    align_item_to_grid(find_item_info(name));
}

// Takes a snapshot across all groups, keyed by component address. It can be queried with
// is_component_selected after the live selection has changed, as long as the components still
// exist.
std::map<const PVNLib::FilterComponent*, bool> FilterEditor::get_component_selection() const
{
    std::map<const PVNLib::FilterComponent*, bool> result;
    for (const auto& [name, info] : m_item_infos)
        result[&info->get_component()] = info->is_selected();
    return result;
}

bool FilterEditor::is_component_selected(const std::map<const PVNLib::FilterComponent*, bool>& selection,
                                         const PVNLib::FilterComponent& component)
{
    const auto found = selection.find(&component);
    // A component missing from the snapshot, for example one added after it was taken, is an error
    // and is not treated as unselected.
    if (found == selection.end())
        throw Zelk::StateError(Zelk::Strings::format(L"Selection for component '%ls'(%ls) could not be found.",
                                                     component.get_name().c_str(),
                                                     Zelk::describe_object(&component).c_str()));
    return found->second;
}

uint32_t FilterEditor::get_info_area_kind(const PVNLib::FilterItem& item, uint32_t area) const
{
    // Area 0 means the item itself and not an area, so it has no kind; real areas count from 1.
    if (area == 0)
        return 0;
    return static_cast<uint32_t>(find_info_of_item(item).get_component_info()->get_info_area(area).get_kind());
}

PVNLib::RenderingBlock& FilterEditor::get_preview_block(const PVNLib::FilterComponent& component)
{
    return find_item_info(component.get_name()).get_target_rendering_block();
}

std::shared_ptr<PVNLib::RenderingBlock> FilterEditor::share_preview_block(const PVNLib::FilterComponent& component)
{
    return find_item_info(component.get_name()).share_target_rendering_block();
}

void FilterEditor::update_thumbnail(const PVNLib::FilterComponent& component)
{
    GeneralComponentInfo& info = find_item_info(component.get_name());
    info.update_thumbnail();
    invalidate_info(info);
}

bool FilterEditor::needs_thumbnail(const std::wstring& name) const
{
    return find_item_info(name).has_thumbnail();
}

bool FilterEditor::is_thumbnail_visible(const std::wstring& name) const
{
    return find_item_info(name).is_thumbnail_visible();
}

// Gathers the components of all groups whose thumbnail is out of date and asks for them in a
// single event. The event is raised even when the list is empty.
void FilterEditor::request_thumbnails(bool force)
{
    std::vector<PVNLib::RenderableComponent*> components;
    for (auto& [name, info] : m_item_infos)
    {
        PVNLib::FilterComponent& component = info->get_component();
        // Non-renderable components must be skipped before the checked cast below, which expects a
        // RenderableComponent.
        if (dynamic_cast<PVNLib::NonRenderableComponent*>(&component) != nullptr || !info->has_thumbnail())
            continue;
        if (!info->is_thumbnail_up_to_date(force))
            components.push_back(Zelk::checked_cast<PVNLib::RenderableComponent>(&component));
    }
    // The event is raised only after the loop, so a handler that changes the items does not
    // disturb the iteration.
    ComponentThumbnailRequestEventArgs arguments(this, std::move(components));
    m_on_component_thumbnail_request.raise(arguments);
}

void FilterEditor::set_thumbnail_size(uint32_t kind)
{
    const bool resized = m_marks->set_thumbnail_size_kind(static_cast<int32_t>(kind));
    // The marks and every item's drawing were made at the display scale of their time: after a change of the
    // window's backing scale they are made again at the new one.
    const int32_t scale = get_backing_scale();
    const bool rescaled = scale != m_marks_scale;
    if (rescaled)
    {
        // The marks are loaded before any item is recreated or invalidated, so that new drawings
        // are made with marks of the right scale.
        m_marks->load_marks(m_resource_folder, scale);
        m_marks_scale = scale;
    }
    // The size and the marks are kept even without a manager; there are just no items to bring up
    // to date yet.
    if ((!resized && !rescaled) || m_component_manager == nullptr)
        return;
    if (resized)
    {
        // The list is built first because recreate_item_info erases and inserts entries in
        // m_item_infos, which must not happen while it is being iterated.
        std::vector<PVNLib::FilterComponent*> components;
        for (auto& [name, info] : m_item_infos)
            if (dynamic_cast<PVNLib::NonRenderableComponent*>(&info->get_component()) == nullptr)
                components.push_back(&info->get_component());
        for (PVNLib::FilterComponent* component : components)
            recreate_item_info(*component);
    }
    // This runs over all items, since non-renderable ones were not recreated above and still hold
    // bitmaps of the old scale.
    if (rescaled)
        for (auto& [name, info] : m_item_infos)
            info->invalidate(1.0, 1.0);
    repaint();
}

void FilterEditor::show_items(const std::vector<std::wstring>& names)
{
    // The lookups only check the names: an unknown one throws here, before the view has moved.
    for (const std::wstring& name : names)
        find_item_info(name);
    center_on_components(names);
}

// ------------------------------------------------------------------------------------------------
// Locks and groups

void FilterEditor::set_locked_component(const std::wstring& name)
{
    // An empty name lifts the lock from every item.
    m_locked_component = name;
    apply_component_lock();
}

void FilterEditor::apply_component_lock()
{
    if (m_component_manager == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable set component lock because the component manager is not initialized for the filter editor %p .",
            static_cast<const void*>(this)));
    std::vector<std::wstring> chain;
    // If the manager does not know the locked component, the chain stays empty and no group is
    // marked.
    if (!m_locked_component.empty())
        if (const PVNLib::FilterComponent* locked = m_component_manager->find_component(m_locked_component))
            chain = enclosing_groups(*m_component_manager, locked->get_group_name());
    // Every item gets its state afresh, which also clears the marks of an earlier lock. With X
    // locked inside A, and A inside B, X becomes Locked, A and B become LockedInsideGroup, and the
    // rest become Unlocked.
    for (auto& [name, info] : m_item_infos)
    {
        int32_t state = GeneralComponentInfo::Unlocked;
        if (!m_locked_component.empty())
        {
            if (name == m_locked_component)
                state = GeneralComponentInfo::Locked;
            else if (std::find(chain.begin(), chain.end(), name) != chain.end())
                state = GeneralComponentInfo::LockedInsideGroup;
        }
        info->set_lock_state(state);
    }
    repaint();
}

// Rebuilds both views of the current group from m_item_infos. The z-order then follows the order
// of that map, so any earlier stacking is lost.
void FilterEditor::rebuild_group_items()
{
    m_group_item_infos.clear();
    m_z_order.clear();
    for (auto& [name, info] : m_item_infos)
        if (info->get_component().get_group_name() == m_current_group)
        {
            m_group_item_infos[name] = info.get();
            m_z_order.push_back(info.get());
        }
}

void FilterEditor::set_current_group(const std::wstring& group)
{
    if (group == m_current_group)
        return;
    // The selection is dropped while the items of the group being left are still the ones on
    // display.
    deselect_all();
    // The viewport has to be saved before m_current_group, origin and zoom are overwritten, or the
    // old group's view would be lost.
    if (m_component_manager != nullptr && m_current_group != L"__Undefined_Group")
        save_viewport();
    m_current_group = group;
    m_group_bar->rebuild_items();
    // Without a paint buffer the first picture lays the bar out.
    if (m_offscreen)
        m_group_bar->layout_items();
    rebuild_group_items();
    // A group seen before gets its origin and zoom back; one without a stored viewport is fitted
    // to the view, which is why its items are collected first.
    if (Viewport* viewport = m_component_manager != nullptr ? find_viewport(group) : nullptr)
    {
        m_origin_x = viewport->origin_x;
        m_origin_y = viewport->origin_y;
        m_zoom_level = viewport->zoom_level;
    }
    else
    {
        if (m_component_manager == nullptr)
            throw Zelk::StateError(Zelk::Strings::format(
                L"Unable to set selection for the root component because of filter editor %p is not initialized.",
                static_cast<const void*>(this)));
        fit_view();
    }
    update_items(false);
    repaint();
}

// Returns the first row with warnings found at any depth inside the group, or null. The group's
// own box does not count, and an empty name matches nothing, because the climb stops before
// comparing it.
ConnectionPointInfo* FilterEditor::find_warning_in_group(const std::wstring& group) const
{
    for (const auto& [name, info] : m_item_infos)
    {
        std::wstring current = info->get_component().get_group_name();
        bool inside = false;
        // Climbs from the component's group outwards. For X in A in B and a search for B, A does
        // not match, its parent B does, and X counts as inside.
        while (!current.empty())
        {
            if (current == group)
            {
                inside = true;
                break;
            }
            auto found = m_item_infos.find(current);
            // Every enclosing group is expected to have an item; a gap is reported as an error,
            // since the climb could not go on.
            if (found == m_item_infos.end())
                throw Zelk::StateError(
                    Zelk::Strings::format(L"Cannot find group %ls in editor storage.", current.c_str()));
            current = found->second->get_component().get_group_name();
        }
        if (!inside)
            continue;
        if (ConnectionPointInfo* row = info->find_connection_point_info_with_warnings())
            return row;
    }
    return nullptr;
}

void FilterEditor::set_side_panel(bool shown)
{
    if (shown == m_side_panel_shown)
        return;
    m_side_panel_shown = shown;
    // The bar is laid out again only inside a group and once a paint buffer exists; at the top
    // level a repaint is enough.
    if (!m_current_group.empty() && m_offscreen)
        m_group_bar->layout_items();
    repaint();
}

void FilterEditor::set_side_panel_width(double width)
{
    if (width == m_side_panel_width)
        return;
    m_side_panel_width = width;
    repaint();
}

} // namespace Controls
