// A property change of filter items: the value is set on the item in every listed instance of its group's class
// (the named one alone for a property that stays in its instance) in the workspace's copy, the boxes and rows
// its attributes name are refreshed, and the value is carried into the other copies that hold another.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Editor/PropertyAttributes.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

using Zelk::Strings::format;

// The attribute bits of a property change that act on the workspace alone.
constexpr std::uint32_t REFRESH_DRIVEN_POINTS = 0x8;
// Acted on at the end of set_item_property, and only for a component whose box is shown with its
// thumbnail hidden; a connection point that carries the bit changes nothing there.
constexpr std::uint32_t DROP_HIDDEN_THUMBNAILS = 0x40;
// Either bit of a control's proxy: its name or a value stored on the group input it stands for.
constexpr std::uint32_t PROXY_BITS = AFFECT_PROXY_NAME | PROXY_PROPERTY;
// The infos of every component of the item's class show the value.
constexpr std::uint32_t REFRESH_CLASS_INFOS = 0x200;
// The root's filter type of the PBR surface, and the lighting panel's modes.
constexpr std::uint32_t PBR_FILTER_TYPE = 2;
// The two modes set_item_property passes to set_lighting_mode: a root "FilterType" list index of 2
// gives PBR_LIGHTING, and any other index, such as 0 or 1, gives CLASSIC_LIGHTING.
constexpr std::int32_t CLASSIC_LIGHTING = 0;
constexpr std::int32_t PBR_LIGHTING = 1;

// True when at least one of the given bits is set, not when all are, so a mask of several bits
// such as PROXY_BITS asks "either". With attributes 0x48, both 0x8 and 0x40 answer true and 0x200
// answers false.
bool has_bits(const PVNLib::Property& property, std::uint32_t bits)
{
    return (property.get_attributes() & bits) != 0;
}

// The point a control drives: its one outgoing connection, or none.
PVNLib::ConnectionPoint* driven_point(const PVNLib::ControlComponent& control)
{
    // Only the first connection is looked at. A control that is not connected yields null, so
    // callers test the result before they touch the point's component.
    const auto& outgoing = control.get_outgoing_connections();
    return outgoing.empty() ? nullptr : *outgoing.begin();
}

} // namespace

// ---- The item set and its counterparts ----

std::vector<PVNLib::FilterItem*> FilterEditorForm::property_items(const std::wstring& component,
                                                                  const std::wstring* point,
                                                                  const PVNLib::Property& property,
                                                                  const GroupSet* groups)
{
    // The returned pointers belong to the workspace's copy. The other copies are reached from them
    // by name through find_counterpart, so these pointers must not be taken for items of another
    // manager.
    PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
    // A property that belongs to one instance stays on the named component.
    std::set<std::wstring> names{component};
    // The change stays on the named component in three cases: the property is INSTANCE_ONLY, no
    // group set is given, or the set holds just the empty string. A set of the empty string and
    // one more name has size 2 and is expanded.
    if (!has_attribute(property.get_attributes(), INSTANCE_ONLY) && groups != nullptr &&
        !(groups->size() == 1 && groups->begin()->empty()))
    {
        PVNLib::ComponentManager::NameSet expanded;
        master.get_counterpart_names(component, std::vector<std::wstring>(groups->begin(), groups->end()), expanded);
        // The expansion replaces the starting set instead of adding to it, so the named component
        // stays in the list only if get_counterpart_names returned it. An empty expansion gives an
        // empty list, which apply_property_change refuses with an ArgumentError.
        names = std::set<std::wstring>(expanded.begin(), expanded.end());
    }
    std::vector<PVNLib::FilterItem*> items;
    // The ordered set drops duplicates and walks the names in sorted order. The front of the list
    // is therefore the smallest name and may differ from the component the caller named;
    // apply_property_change and mirror_property use that front item to stand for the whole list.
    for (const std::wstring& name : names)
    {
        if (point == nullptr)
        {
            items.push_back(master.get_component(name));
            continue;
        }
        // A single instance without the point throws while the list is still being gathered,
        // before any item has received the value.
        PVNLib::ConnectionPoint* found = master.get_connection_point(name, *point);
        if (found == nullptr)
            throw Zelk::StateError(
                format(L"Could not find connection point %ls in component %ls.", point->c_str(), name.c_str()));
        items.push_back(found);
    }
    return items;
}

// Finds the item that plays the same part in another copy. Only names are used: a component is
// matched by its own name, a connection point by its component's name together with its own. The
// item passed in may belong to a different manager and is not changed.
PVNLib::FilterItem& FilterEditorForm::find_counterpart(PVNLib::ComponentManager& manager,
                                                       const PVNLib::FilterItem& item)
{
    if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(&item))
        return *manager.get_component(component->get_name());
    if (const auto* point = dynamic_cast<const PVNLib::ConnectionPoint*>(&item))
    {
        PVNLib::ConnectionPoint* found =
            manager.get_connection_point(point->get_component()->get_name(), point->get_name());
        if (found == nullptr)
            throw Zelk::StateError(format(L"Could not find connection point %ls in component %ls.",
                                          point->get_name().c_str(), point->get_component()->get_name().c_str()));
        return *found;
    }
    throw Zelk::ArgumentError(format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));
}

// The first argument must already be the counterpart of items[0] in the given manager, which is
// why the loop starts at 1. With three items, the first is set directly and items 1 and 2 are
// looked up by name. Rendering is not stopped here; mirror_property does that beforehand where a
// copy needs it.
void FilterEditorForm::set_property_on_counterparts(PVNLib::FilterItem& first,
                                                    const std::vector<PVNLib::FilterItem*>& items,
                                                    const PVNLib::Property& property, PVNLib::ComponentManager& manager)
{
    first.set_property(property);
    for (std::size_t index = 1; index < items.size(); ++index)
        find_counterpart(manager, *items[index]).set_property(property);
}

// Refills the list with the item's ordinary properties, discarding what the caller had in it, then
// takes out one entry. The item itself keeps the property.
void FilterEditorForm::remove_property_from_list(const PVNLib::FilterItem& item, PVNLib::PropertiesList& list,
                                                 const PVNLib::Property& property)
{
    list.clear();
    item.get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    // The match is on name and type; the value is not compared, so an entry holding another value
    // is still the one removed.
    const auto found = std::find_if(list.begin(), list.end(), [&](const PVNLib::Property& candidate) {
        return candidate.get_name() == property.get_name() && candidate.get_type() == property.get_type();
    });
    if (found == list.end())
        throw Zelk::StateError(format(L"Missing property '%ls' in the properties list, filter item %p('%ls').",
                                      property.get_name().c_str(), static_cast<const void*>(&item),
                                      Zelk::describe_object(&item).c_str()));
    list.erase(found);
}

// Updates the box of the control that stands for a group's input. The name is tried as an input
// name even when the caller passes a property's name, so a component that is no group, an input
// without a control and a control without a box all end quietly.
void FilterEditorForm::refresh_group_control(PVNLib::FilterComponent& component, const std::wstring& name)
{
    if (!component.is_a_group())
        return;
    PVNLib::GroupInfo& group = component.get_group_info();
    if (!group.has_control_for_connection_point(name))
        return;
    const std::wstring control = group.get_control_component_name(name);
    if (m_controls.workspace != nullptr && m_controls.workspace->has_item_info(control))
        m_controls.workspace->update_item_of_component(
            *m_thumbnails_manager->get_component_manager().get_component(control));
}

// Runs once after every item holds the new value. The points come in a set, so one that is fed by
// several changed items is updated a single time.
void FilterEditorForm::refresh_connection_points(const std::set<PVNLib::ConnectionPoint*>& points)
{
    Controls::FilterEditor* workspace = m_controls.workspace;
    if (workspace == nullptr)
        return;
    for (PVNLib::ConnectionPoint* point : points)
    {
        // The null test must come first, since the other two tests read the point.
        if (point == nullptr || !point->is_visible() || !workspace->has_item_info(point->get_component()->get_name()))
            continue;
        // A controlled input shows its control's value and a loop's body input the loop's warnings; the
        // control's box shows what it drives.
        const bool controlled = point->is_controlled();
        if (controlled || point->is_accumulator())
            workspace->update_connection_point_info(*point, true);
        if (controlled)
        {
            const PVNLib::ControlComponent& control = point->get_source_control_component();
            if (workspace->has_item_info(control.get_name()))
                workspace->update_item_of_component(control);
        }
    }
    // The layout follows the loop so that one pass covers all the updated rows. It also runs when
    // the set is empty, as long as there is a workspace.
    relayout_workspace(false);
}

// ---- The change ----

void FilterEditorForm::set_component_property(const std::wstring& component, const PVNLib::Property& property,
                                              bool affects_presets, bool check, const GroupSet* groups)
{
    // The items are resolved before the change begins, so a failed lookup leaves rendering running
    // and the values untouched.
    apply_property_change(property_items(component, nullptr, property, groups), property, affects_presets, check);
}

void FilterEditorForm::set_connection_point_property(const std::wstring& component, const std::wstring& point,
                                                     const PVNLib::Property& property, bool affects_presets, bool check,
                                                     const GroupSet* groups)
{
    apply_property_change(property_items(component, &point, property, groups), property, affects_presets, check);
}

// Carries one value through all copies in a fixed order: stop the thumbnails, set the workspace's
// items, refresh what they show, request thumbnails, then mirror. The mirrors come after the
// workspace's copy because they are found from its items.
void FilterEditorForm::apply_property_change(const std::vector<PVNLib::FilterItem*>& items,
                                             const PVNLib::Property& property, bool affects_presets, bool check)
{
    if (items.empty())
        throw Zelk::ArgumentError(L"The list of filter items cannot be empty");
    PVNLib::FilterItem& first = *items.front();
    // The first item answers for the whole list, here and in the equality test below. If it
    // refuses the value or already holds it, the call returns before any rendering is stopped and
    // the other items are not visited.
    if (check && !first.accepts_property(property))
        return;
    // Kept as a copy because the items are overwritten below, while the perks test at the end
    // still needs the old value.
    const PVNLib::Property before = first.get_property(property.get_name(), property.get_interface());
    if (before.equals(property))
        return;
    // The thumbnails render again once the workspace's copy holds the value.
    if (m_thumbnails_manager->has_rendering_storage())
        m_thumbnails_manager->stop_rendering();
    if (m_thumbnails_storage)
        m_thumbnails_storage->clear_queue();
    // Shared by all the items: each adds the points it feeds, and the rows are updated only when
    // the loop is done, so that no row is drawn while some instances still hold the old value.
    std::set<PVNLib::ConnectionPoint*> refreshed;
    for (PVNLib::FilterItem* item : items)
        set_item_property(*item, property, refreshed);
    refresh_connection_points(refreshed);
    // The class name comes from the first item alone, which stands for its counterparts. The bit
    // applies to components: a connection point that carries it ends in the type cast error.
    if (has_bits(property, REFRESH_CLASS_INFOS) && m_controls.workspace != nullptr)
    {
        const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(&first);
        if (component == nullptr)
            Zelk::raise_type_cast_error(&first, "PVNLib::FilterComponent");
        m_controls.workspace->recreate_item_infos_of_class(component->get_class_info().get_class_name());
    }
    // The filter type is read back from the root after the items are set, so the panel follows the
    // new value when the changed property is the filter type itself.
    if (has_attribute(property.get_attributes(), AFFECT_LIGHTING))
    {
        auto* root =
            dynamic_cast<PVNLib::RootComponent*>(&m_thumbnails_manager->get_component_manager().get_root_map());
        if (root == nullptr)
            throw Zelk::StateError(
                format(L"Unexpected root component type %ls in editor rendering manager %p.",
                       Zelk::describe_object(&m_thumbnails_manager->get_component_manager().get_root_map()).c_str(),
                       static_cast<const void*>(m_thumbnails_manager.get())));
        m_panel_events.follow_filter_type(root->get_filter_type());
    }
    // The thumbnails' request queues them and renders the workspace's copy again.
    m_preview_area.refresh_thumbnails(0);
    mirror_property(items, property, affects_presets);
    refresh_randomize(affects_presets);
    // The bit is judged on the new value. The controls are refreshed if the old value lacked the
    // bit, or if both have it and equals_for_perks tells them apart; when the new value lacks it,
    // nothing is refreshed, whatever the old one had.
    if (has_bits(property, PVNLib::PROPERTY_ATTRIBUTE_AFFECTS_PERKS) &&
        (!has_bits(before, PVNLib::PROPERTY_ATTRIBUTE_AFFECTS_PERKS) || !before.equals_for_perks(property)))
        refresh_settings_controls();
}

// Sets one item in the workspace's copy and updates the boxes directly tied to it. Points further
// downstream are only added to the refreshed set, which the caller must pass to
// refresh_connection_points afterwards.
void FilterEditorForm::set_item_property(PVNLib::FilterItem& item, const PVNLib::Property& property,
                                         std::set<PVNLib::ConnectionPoint*>& refreshed)
{
    // The value goes in first because the box updates below are given the item, not the property.
    item.set_property(property);
    Controls::FilterEditor* workspace = m_controls.workspace;
    const auto shown = [workspace](const PVNLib::FilterComponent& component) {
        // False without a workspace, so a true answer also lets the code below use the workspace
        // pointer with no test of its own.
        return workspace != nullptr && workspace->has_item_info(component.get_name());
    };
    PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
    // Ends up as the item itself when that is a control, or as the control that drives the item
    // when it is a controlled point. The driven points step below then treats both cases alike.
    PVNLib::ControlComponent* control = nullptr;
    if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item))
    {
        control = dynamic_cast<PVNLib::ControlComponent*>(component);
        if (has_bits(property, PROXY_BITS) && control == nullptr)
            throw Zelk::RuntimeError(format(
                L"Affect proxy name attribute is only valid for properties of Filter Controls "
                L"(property '%ls', component '%ls'(%ls)).",
                property.get_name().c_str(), component->get_name().c_str(), Zelk::describe_object(component).c_str()));
        // A change of the inputs a component shows (the root's filter type among them) builds its box anew with
        // a row for each input it shows now; a note relays out its box; a control shows its value, and with its
        // proxy the box of what it drives.
        if (shown(*component) && has_attribute(property.get_attributes(), AFFECT_COMPONENT_INTERFACE))
            workspace->recreate_item_info(*component);
        else if (shown(*component) &&
                 (dynamic_cast<PVNLib::NonRenderableComponent*>(component) != nullptr || control != nullptr))
            workspace->update_item_of_component(*component);
        if (control != nullptr && has_bits(property, PROXY_BITS))
            if (PVNLib::ConnectionPoint* point = driven_point(*control);
                point != nullptr && shown(*point->get_component()))
                workspace->update_item_of_component(*point->get_component());
        if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component))
        {
            refresh_group_control(*component, property.get_name());
            // The root's filter type sets the lighting panel's mode: classic lighting for the plain filter and the
            // surface, PBR for the PBR surface.
            if (dynamic_cast<PVNLib::RootComponent*>(component) != nullptr && property.get_name() == L"FilterType")
                set_lighting_mode(property.get_list_index() == PBR_FILTER_TYPE ? PBR_LIGHTING : CLASSIC_LIGHTING);
            // These points are collected, not drawn. Of them, refresh_connection_points later
            // updates the visible ones that are controlled or are accumulators and whose component
            // has a box.
            PVNLib::ComponentManager::PointSet fed;
            master.collect_downstream_points(renderable, fed, true);
            refreshed.insert(fed.begin(), fed.end());
        }
    }
    else if (auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(&item))
    {
        PVNLib::RenderableComponent& owner = *point->get_component();
        // A hidden input (one the root's filter type does not use) has no row on its box.
        if (shown(owner) && point->is_visible())
        {
            // A proxy bit on an input updates the owner's whole box; otherwise only the point's
            // own row is updated, with the flag set when the component's interface is affected.
            if (has_bits(property, PROXY_BITS))
                workspace->update_item_of_component(owner);
            else
                workspace->update_connection_point_info(
                    *point, has_attribute(property.get_attributes(), AFFECT_COMPONENT_INTERFACE));
        }
        refresh_group_control(owner, point->get_name());
        if (point->is_controlled())
            control = &point->get_source_control_component();
    }
    else
        throw Zelk::StateError(format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));

    // The inputs a control drives show its new value.
    if (has_bits(property, REFRESH_DRIVEN_POINTS))
    {
        // With a control, the row it drives is updated at once and everything downstream is
        // collected. Without one, only a connection point has a row to update, its own; any other
        // component falls through with no effect.
        if (control != nullptr)
        {
            if (PVNLib::ConnectionPoint* point = driven_point(*control);
                point != nullptr && shown(*point->get_component()))
                workspace->update_connection_point_info(*point, true);
            PVNLib::ComponentManager::PointSet fed;
            master.collect_downstream_points(control, fed, true);
            refreshed.insert(fed.begin(), fed.end());
        }
        else if (auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(&item);
                 point != nullptr && point->is_visible() && shown(*point->get_component()))
            workspace->update_connection_point_info(*point, true);
    }
    // A box that shows no thumbnail needs none rendered.
    if (has_bits(property, DROP_HIDDEN_THUMBNAILS) && m_thumbnails_storage)
        if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item);
            component != nullptr && shown(*component) && !workspace->is_thumbnail_visible(component->get_name()))
            m_thumbnails_storage->remove_component_items(component->get_name());
}

// Brings the other copies in line with the workspace's. A copy is judged by the counterpart of the
// first item: if that already holds the value, the whole copy is skipped, with no value set, no
// rendering stopped and no panel refreshed.
void FilterEditorForm::mirror_property(const std::vector<PVNLib::FilterItem*>& items, const PVNLib::Property& property,
                                       bool affects_presets)
{
    const bool full = has_attribute(property.get_attributes(), AFFECT_COMPONENT_INTERFACE);
    const auto differs = [&](PVNLib::ComponentManager& manager) -> PVNLib::FilterItem* {
        PVNLib::FilterItem& counterpart = find_counterpart(manager, *items.front());
        return counterpart.property_differs(property) ? &counterpart : nullptr;
    };
    // The workspace's copy holds the value already; the presets' copy comes last.
    static const std::vector<EditorMirrorSet::Copy> order{EditorMirrorSet::PREVIEW, EditorMirrorSet::FILTER_CONTROLS,
                                                          EditorMirrorSet::COMPONENT_SETTINGS,
                                                          EditorMirrorSet::CONTROL_PREVIEW, EditorMirrorSet::PRESETS};
    // Each case keeps the same order: stop what renders from the copy, set the value on all
    // counterparts, then restart or refresh. Setting the value earlier would change items while a
    // rendering may still be reading them.
    m_mirror.apply(order, [&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy copy) {
        if (copy == EditorMirrorSet::PRESETS && !affects_presets)
            return;
        PVNLib::FilterItem* counterpart = differs(manager);
        if (counterpart == nullptr)
            return;
        switch (copy)
        {
        case EditorMirrorSet::PREVIEW:
        {
            if (m_preview_manager->has_rendering_storage())
                m_preview_manager->stop_rendering();
            set_property_on_counterparts(*counterpart, items, property, manager);
            m_preview_area.start_preview();
            // The control's info is shown when there is no preview storage or it is not locked,
            // and only if the first counterpart is a control.
            if (!m_preview_storage || !m_preview_storage->is_locked())
                if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(counterpart))
                    m_preview_area.show_control_info(*control);
            break;
        }
        case EditorMirrorSet::FILTER_CONTROLS:
            if (m_filter_controls)
                m_filter_controls->stop_thumbnails();
            set_property_on_counterparts(*counterpart, items, property, manager);
            apply_controls_order(0);
            break;
        case EditorMirrorSet::COMPONENT_SETTINGS:
            if (m_component_settings)
                m_component_settings->stop_thumbnails();
            set_property_on_counterparts(*counterpart, items, property, manager);
            refresh_component_settings(full);
            break;
        case EditorMirrorSet::CONTROL_PREVIEW:
        {
            // Read once before the stop, so that the restart below depends on whether the form was
            // running at the start. When it is not running, the copy still receives the value and
            // no rendering is started.
            const bool showing = m_control_preview && m_control_preview->is_executing();
            if (showing)
                m_control_preview->stop_preview_rendering();
            set_property_on_counterparts(*counterpart, items, property, manager);
            if (showing)
                m_control_preview->restart_preview_rendering();
            break;
        }
        case EditorMirrorSet::PRESETS:
            set_property_on_counterparts(*counterpart, items, property, manager);
            refresh_presets_panel();
            break;
        // A copy added to the order without a case of its own lands here: it receives the value,
        // but nothing is stopped before or refreshed after.
        default:
            set_property_on_counterparts(*counterpart, items, property, manager);
            break;
        }
    });
}

} // namespace PVN
