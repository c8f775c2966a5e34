#include "Application/Editor/PropertyChangeCommand.h"

#include "Application/Actions/BatchAction.h"
#include "Application/Actions/Presets/UpdatePresetAction.h"
#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/ExportChannelsSettingsChangeAction.h"
#include "Application/Actions/Settings/RenderExportChannelsChangeAction.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Actions/Workspace/ChangeCustomClassAction.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"
#include "Application/Actions/Workspace/InputValuesAction.h"
#include "Application/Actions/Workspace/PropertyChangeAction.h"
#include "Application/Editor/PropertyAttributes.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace PVN
{

FilterEditorOperations::GroupSet change_instances(const PVNLib::ComponentManager& manager, const std::wstring& group,
                                                  std::uint32_t attributes)
{
    if (group.empty())
        return {std::wstring()};
    PVNLib::ComponentManager::NameSet names;
    manager.get_related_component_names(group, has_attribute(attributes, INSTANCE_ONLY) ? 0 : 1, names);
    if (names.empty())
        throw Zelk::StateError(L"No group instances have been found");
    return FilterEditorOperations::GroupSet(names.begin(), names.end());
}

// The parts of one command applied so far; a failure takes them back, last first.
class PropertyChangeCommand::Steps
{
public:
    Steps() = default;
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;

    // Applies the action and adds it to the batch; an action that changes nothing is left out.
    void run(BaseAction& action, BatchAction& batch)
    {
        if (!action.redo())
        {
            // Refused part-way by the window: the action's own undo takes back what it did.
            if (action.get_state() == BaseAction::Applied)
                action.undo();
            return;
        }
        std::shared_ptr<BaseAction> applied(action.clone());
        m_undo.emplace_back([applied] { applied->undo(); });
        batch.add(action);
    }
    // A change made outside an action, with the change that takes it back.
    void made(std::function<void()> undo) { m_undo.push_back(std::move(undo)); }
    void roll_back() noexcept
    {
        for (auto step = m_undo.rbegin(); step != m_undo.rend(); ++step)
        {
            try
            {
                (*step)();
            }
            catch (const Zelk::Exception& error)
            {
                Zelk::Kernel::log_message(L"Undoing a failed property change: " + error.get_message() + L"\n");
            }
            catch (...)
            {
                Zelk::Kernel::log_message(L"Undoing a failed property change failed.\n");
            }
        }
        m_undo.clear();
    }

private:
    std::vector<std::function<void()>> m_undo;
};

namespace
{

bool is_renderable(const PVNLib::FilterComponent& component)
{
    return dynamic_cast<const PVNLib::RenderableComponent*>(&component) != nullptr;
}

// The group input a control stands for, or none.
PVNLib::ConnectionPoint* proxy_point_of(PVNLib::FilterComponent& component)
{
    auto* control = dynamic_cast<PVNLib::ControlComponent*>(&component);
    return control != nullptr ? control->get_proxy_connection_point() : nullptr;
}

// A workspace item list of one entry (kind 0: a component).
std::vector<ViewportItem> make_item_list(const std::wstring& name, std::int32_t kind)
{
    return {ViewportItem{name, kind}};
}

} // namespace

void PropertyChangeCommand::set_filter_item_property(PVNLib::FilterItem& item, const PVNLib::Property& old_value,
                                                     const PVNLib::Property& new_value, bool forward)
{
    const std::uint32_t flags = old_value.get_attributes();
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item);
    const bool filter_type = component != nullptr && dynamic_cast<PVNLib::RootComponent*>(component) != nullptr &&
                             old_value.get_name() == L"FilterType" && new_value.get_name() == L"FilterType";
    if (filter_type && old_value.equals(new_value))
        return;

    std::vector<PVNLib::Preset> presets;
    const bool copy_presets = has_attribute(flags, AFFECT_PRESETS) && m_context.filter != nullptr;
    if (copy_presets)
        for (std::uint32_t number = 0; number < m_context.filter->get_presets_count(); ++number)
            presets.push_back(m_context.filter->get_preset(number));

    std::vector<std::wstring> order;
    const bool keep_order =
        (filter_type || has_attribute(flags, AFFECT_COMPONENT_INTERFACE)) && m_context.filter != nullptr;
    if (keep_order)
        order = m_context.filter->get_controls_order();

    Steps steps;
    try
    {
        std::wstring shown;
        if (filter_type)
        {
            BatchAction main(m_context.form, BaseAction::Applied, true, BatchAction::Reverse);
            change_filter_type(*component, old_value, new_value, forward, steps, main);
            shown = component->get_name();
            wrap_and_add(main, copy_presets ? &presets : nullptr, item, old_value, forward,
                         keep_order ? &order : nullptr, shown, steps);
            return;
        }
        BatchAction main(m_context.form, BaseAction::Applied, false, BatchAction::Reverse);
        if (has_attribute(flags, AFFECT_COMPONENT_INTERFACE))
        {
            if (component == nullptr || !is_renderable(*component))
                throw Zelk::LogicError(Zelk::Strings::format(
                    L"AFFECT_COMPONENT_INTERFACE can be used only for properties of renderable components, while "
                    L"filter item '%ls' is not a renderable component",
                    item.get_name().c_str()));
            disconnect_component_inputs(*component, steps, main);
        }
        change_item(item, old_value, new_value, forward, steps, main, shown);
        wrap_and_add(main, copy_presets ? &presets : nullptr, item, old_value, forward, keep_order ? &order : nullptr,
                     shown, steps);
    }
    catch (...)
    {
        steps.roll_back();
        throw;
    }
}

void PropertyChangeCommand::change_filter_type(PVNLib::FilterComponent& root, const PVNLib::Property& old_value,
                                               const PVNLib::Property& new_value, bool forward, Steps& steps,
                                               BatchAction& main)
{
    FilterEditorOperations& form = *m_context.form;
    form.allow_rendering(false);
    steps.made([&form] { form.allow_rendering(true); });
    disconnect_component_inputs(root, steps, main);
    // The change carries constants between the legacy and the PBR inputs, over what the inputs of the new type
    // held, and so does taking it back (a PBR surface's height comes from the lighting then). The step keeps the
    // values every input had: undone after the type, they come back as they were.
    const std::vector<PVNLib::Property> held = input_values(root);
    InputValuesAction restore(m_context.form, root.get_name(), held, {}, BaseAction::Applied);
    steps.made([restore]() mutable { restore.undo(); });
    BatchAction inner(m_context.form, BaseAction::Applied, true, BatchAction::Forward);
    PropertyChangeAction change(m_context.form, {std::wstring()}, root, old_value, new_value, forward,
                                BaseAction::NotApplied);
    steps.run(change, inner);
    main.add(InputValuesAction(m_context.form, root.get_name(), held, input_values(root), BaseAction::Applied));
    if (m_context.channels && m_context.export_channels)
    {
        const Channels now = m_context.channels();
        const PVNLib::RenderingSettings::ChannelsSettings settings(
            dynamic_cast<PVNLib::RootComponent&>(root).get_filter_type());
        ExportChannelsSettingsChangeAction settings_change(m_context.form, now.settings, settings);
        steps.run(settings_change, inner);
        const auto [first, all] = m_context.export_channels(settings);
        const std::uint64_t shown = (now.shown & ~all) == 0 && now.shown != 0 ? now.shown : first;
        RenderExportChannelsChangeAction masks(m_context.form, now.shown, shown, now.available, all);
        steps.run(masks, inner);
    }
    main.add(inner);
    form.allow_rendering(true);
    steps.made([&form] { form.allow_rendering(false); });
    form.resume_rendering();
}

void PropertyChangeCommand::change_item(PVNLib::FilterItem& item, const PVNLib::Property& old_value,
                                        const PVNLib::Property& new_value, bool forward, Steps& steps,
                                        BatchAction& main, std::wstring& shown)
{
    const std::uint32_t flags = old_value.get_attributes();
    if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item))
    {
        shown = component->get_name();
        PVNLib::ConnectionPoint* proxy = proxy_point_of(*component);
        if (proxy != nullptr && has_attribute(flags, PROXY_PROPERTY))
            proxy_pass(*component, old_value, new_value, forward, steps, main);
        else
        {
            PropertyChangeAction change(
                m_context.form, change_instances(*m_context.manager, component->get_group_name(), flags), *component,
                old_value, new_value, forward && is_renderable(*component), BaseAction::NotApplied);
            steps.run(change, main);
        }
        if (proxy != nullptr && (has_attribute(flags, AFFECT_PROXY_NAME) || has_attribute(flags, PROXY_PROPERTY)))
        {
            PVNLib::RenderableComponent* group = proxy->get_component();
            if (group == nullptr || !group->is_a_group())
                throw Zelk::RuntimeError(Zelk::Strings::format(L"Component %ls is not a group",
                                                               group != nullptr ? group->get_name().c_str() : L""));
            update_group_class_from_interface(group->get_name(), steps, main);
        }
        return;
    }
    if (auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(&item))
    {
        PVNLib::RenderableComponent& owner = *point->get_component();
        shown = owner.get_name();
        PropertyChangeAction change(m_context.form, change_instances(*m_context.manager, owner.get_group_name(), flags),
                                    owner, point->get_name(), old_value, new_value, forward, BaseAction::NotApplied);
        steps.run(change, main);
        return;
    }
    throw Zelk::RuntimeError(
        Zelk::Strings::format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));
}

void PropertyChangeCommand::proxy_pass(PVNLib::FilterComponent& control, const PVNLib::Property& old_value,
                                       const PVNLib::Property& new_value, bool forward, Steps& steps, BatchAction& main)
{
    if (m_context.initial == nullptr)
        throw Zelk::StateError(L"Missing initial properties list.");
    PVNLib::ConnectionPoint& proxy = *proxy_point_of(control);
    const bool required_changed = old_value.get_name() == L"RequiredInput" &&
                                  new_value.get_name() == L"RequiredInput" && !old_value.equals(new_value);
    PVNLib::ComponentManager::ComponentSet instances;
    m_context.manager->get_components_of_class(proxy.get_component()->get_class_info().get_class_name(), instances);
    for (PVNLib::FilterComponent* instance : instances)
    {
        auto* group = dynamic_cast<PVNLib::RenderableComponent*>(instance);
        if (group == nullptr)
            continue;
        PVNLib::ConnectionPoint* point = group->get_interface().find_connection_point(proxy.get_name());
        if (point == nullptr)
            continue;
        const FilterEditorOperations::GroupSet parent{group->get_group_name()};
        if (required_changed && point->has_connected_component() && !point->has_samplable_source())
        {
            ComponentConnectDisconnectAction cut(m_context.form, parent, *point, nullptr, nullptr,
                                                 point->get_connected_component());
            steps.run(cut, main);
        }
        const auto snapshot = m_context.initial->find(point);
        if (snapshot == m_context.initial->end())
            throw Zelk::RuntimeError(Zelk::Strings::format(
                L"Missing initial properties list for proxy connection point '%ls' ('%ls'), group '%ls'.",
                point->get_name().c_str(), Zelk::describe_object(point).c_str(), group->get_name().c_str()));
        const std::wstring owner = group->get_name();
        const std::wstring name = point->get_name();
        m_context.form->set_connection_point_property(owner, name, new_value, forward, false, &parent);
        {
            // Taking the value back sets each property of the snapshot as it was.
            FilterEditorOperations* form = m_context.form;
            const PVNLib::PropertiesList before = snapshot->second;
            steps.made([form, owner, name, before, parent, forward] {
                for (const PVNLib::Property& property : before)
                    if (!property.is_read_only())
                        form->set_connection_point_property(owner, name, property, forward, false, &parent);
            });
        }
        PVNLib::PropertiesList after{new_value,
                                     point->get_property(point->get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY)};
        point->get_properties(after, PVNLib::PROPERTY_INTERFACE_ALL);
        PropertyChangeAction change(m_context.form, parent, *group, name, snapshot->second, after, forward,
                                    BaseAction::Applied);
        main.add(change);
    }
}

void PropertyChangeCommand::other_properties_pass(PVNLib::FilterItem& item, const PVNLib::Property& old_value,
                                                  bool forward, Steps& steps, BatchAction& outer)
{
    static_cast<void>(steps);
    const std::uint32_t flags = old_value.get_attributes();
    if (m_context.initial == nullptr)
        throw Zelk::StateError(L"Missing initial properties list.");
    PVNLib::PropertiesList current;
    item.get_properties(current, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    const auto snapshot = m_context.initial->find(&item);
    if (snapshot == m_context.initial->end())
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Missing initial propeties list for filter item '%ls' ('%ls').",
                                                       item.get_name().c_str(), Zelk::describe_object(&item).c_str()));
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item);
    auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(&item);
    PVNLib::FilterComponent* owner = component != nullptr ? component : point->get_component();
    const FilterEditorOperations::GroupSet groups = change_instances(*m_context.manager, owner->get_group_name(), 0);
    for (const PVNLib::Property& before : snapshot->second)
    {
        auto found = std::find_if(current.begin(), current.end(), [&](const PVNLib::Property& property) {
            return property.get_name() == before.get_name();
        });
        if (found == current.end())
        {
            if (has_attribute(flags, PROXY_PROPERTY))
                continue;
            throw Zelk::StateError(Zelk::Strings::format(
                L"Missing property '%ls' in the properties list for filter item %p('%ls').", before.get_name().c_str(),
                static_cast<const void*>(&item), Zelk::describe_object(&item).c_str()));
        }
        if (!before.is_read_only())
        {
            // Applied already by the edit itself: recorded, not run again.
            if (component != nullptr)
                outer.add(PropertyChangeAction(m_context.form, groups, *component, before, *found,
                                               forward && is_renderable(*component), BaseAction::Applied));
            else
                outer.add(PropertyChangeAction(m_context.form, groups, *owner, point->get_name(), before, *found,
                                               forward, BaseAction::Applied));
        }
        current.erase(found);
    }
    if (!current.empty() && !has_attribute(flags, PROXY_PROPERTY))
        throw Zelk::StateError(Zelk::Strings::format(
            L"Not all the properties from the properties list were handled, filter item %p('%ls').",
            static_cast<const void*>(&item), Zelk::describe_object(&item).c_str()));
}

void PropertyChangeCommand::update_presets(const std::vector<PVNLib::Preset>& copies, Steps& steps, BatchAction& outer)
{
    PVNLib::FilterInfo& filter = *m_context.filter;
    for (std::uint32_t number = 0; number < filter.get_presets_count(); ++number)
        m_context.manager->update_preset(filter.get_preset(number));
    {
        PVNLib::FilterInfo* info = &filter;
        steps.made([info, copies] {
            for (std::uint32_t number = 0; number < info->get_presets_count() && number < copies.size(); ++number)
                info->get_preset(number) = copies[number];
        });
    }
    if (filter.get_presets_count() != copies.size())
        throw Zelk::RuntimeError(L"The number of presets wasn't supposed to change.");
    const PVNLib::RenderingSettings::ChannelsSettings editor =
        m_context.channels ? m_context.channels().settings : PVNLib::RenderingSettings::ChannelsSettings();
    for (std::uint32_t number = 0; number < filter.get_presets_count(); ++number)
    {
        PVNLib::Preset& preset = filter.get_preset(number);
        adjust_preset_channels(preset.get_settings(), editor);
        if (preset == copies[number])
            continue;
        // The filter's preset holds the new state already; the action carries it into the presets panel.
        if (m_context.presets != nullptr)
        {
            UpdatePresetAction update(m_context.presets, static_cast<std::int32_t>(number), copies[number], preset,
                                      false);
            steps.run(update, outer);
        }
    }
}

void PropertyChangeCommand::collect_initial_properties(InitialProperties& initial, PVNLib::FilterItem& item,
                                                       const PVNLib::Property& property)
{
    PVNLib::PropertiesList& list = initial[&item];
    item.get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item);
    PVNLib::ConnectionPoint* proxy = component != nullptr ? proxy_point_of(*component) : nullptr;
    if (proxy == nullptr || !has_attribute(property.get_attributes(), PROXY_PROPERTY))
        return;
    PVNLib::ComponentManager::ComponentSet instances;
    item.get_component_manager()->get_components_of_class(proxy->get_component()->get_class_info().get_class_name(),
                                                          instances);
    for (PVNLib::FilterComponent* instance : instances)
    {
        auto* group = dynamic_cast<PVNLib::RenderableComponent*>(instance);
        PVNLib::ConnectionPoint* point =
            group != nullptr ? group->get_interface().find_connection_point(proxy->get_name()) : nullptr;
        if (point == nullptr)
            continue;
        PVNLib::PropertiesList& points = initial[point];
        points.push_back(property);
        points.push_back(point->get_property(point->get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY));
        point->get_properties(points, PVNLib::PROPERTY_INTERFACE_ALL);
    }
}

bool PropertyChangeCommand::adjust_preset_channels(PVNLib::PresetSettings& settings,
                                                   const PVNLib::RenderingSettings::ChannelsSettings& editor)
{
    using Info = PVNLib::ExportRenderingInfo::ExportChannelInfo;
    const PVNLib::PresetSettings before = settings;
    if (settings.m_channels.type != editor.type)
    {
        settings.m_channels = editor;
        const Info::ExportChannelsMask shown = Info::get_channel_mask(static_cast<std::int32_t>(settings.m_map_type));
        if (editor.type == 1 || editor.type == 2)
        {
            const Info::ExportChannelsMask channels =
                PVNLib::ExportRenderingInfo::get_allowed_export_channels(editor, editor.set);
            if ((channels & shown) == 0 && channels != 0)
                settings.m_map_type = static_cast<std::uint32_t>(Info::get_map_type(channels & (~channels + 1)));
        }
        else if (editor.type == 0)
            settings.m_map_type = 0;
    }
    if (settings.m_map_type == 1)
        settings.m_map_type = 0;
    return settings != before;
}

std::vector<PVNLib::Property> PropertyChangeCommand::input_values(PVNLib::FilterComponent& component)
{
    std::vector<PVNLib::Property> values;
    for (PVNLib::ConnectionPoint* point : dynamic_cast<PVNLib::RenderableComponent&>(component).get_interface())
        values.push_back(point->get_property(point->get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY));
    return values;
}

void PropertyChangeCommand::disconnect_component_inputs(PVNLib::FilterComponent& component, Steps& steps,
                                                        BatchAction& batch)
{
    auto& renderable = dynamic_cast<PVNLib::RenderableComponent&>(component);
    const FilterEditorOperations::GroupSet groups = change_instances(*m_context.manager, component.get_group_name(), 0);
    std::vector<PVNLib::ConnectionPoint*> points(renderable.get_interface().begin(), renderable.get_interface().end());
    // A required input's warning placeholder belongs to the input, which makes it again whenever it shows
    // unconnected: it is not cut, else taking the cut back would connect a second one.
    for (PVNLib::ConnectionPoint* point : points)
        if (point->is_visible() && point->has_connected_component() &&
            !point->get_connected_component()->is_service_component())
        {
            ComponentConnectDisconnectAction cut(m_context.form, groups, *point, nullptr, nullptr,
                                                 point->get_connected_component());
            steps.run(cut, batch);
        }
}

void PropertyChangeCommand::update_group_class_from_interface(const std::wstring& group, Steps& steps,
                                                              BatchAction& batch)
{
    update_group_class_from_interface(m_context.form, *m_context.manager, group,
                                      [&steps, &batch](BaseAction& change) { steps.run(change, batch); });
}

void PropertyChangeCommand::update_group_class_from_interface(FilterEditorOperations* form,
                                                              PVNLib::ComponentManager& manager,
                                                              const std::wstring& group,
                                                              const std::function<void(BaseAction&)>& add)
{
    auto& component = dynamic_cast<PVNLib::RenderableComponent&>(*manager.get_component(group));
    const PVNLib::CustomClassDefinition& old_definition =
        manager.get_component_dispatcher().get_custom_class(component.get_class_info().get_class_name());
    PVNLib::CustomClassDefinition new_definition(old_definition);
    new_definition.set_interface_description(component.get_interface().create_interface_description());
    ChangeCustomClassAction change(form, old_definition, new_definition, true);
    add(change);
}

void PropertyChangeCommand::wrap_and_add(BatchAction& main, const std::vector<PVNLib::Preset>* presets,
                                         PVNLib::FilterItem& item, const PVNLib::Property& old_value, bool forward,
                                         const std::vector<std::wstring>* order, const std::wstring& shown,
                                         Steps& steps)
{
    if (m_context.workspace != nullptr && !shown.empty())
    {
        FilterEditorViewportUpdateAction viewport(m_context.workspace, make_item_list(shown, 0),
                                                  make_item_list(shown, 0), true);
        steps.run(viewport, main);
    }
    const bool other = has_attribute(old_value.get_attributes(), AFFECT_OTHER_PROPERTIES);
    std::unique_ptr<BatchAction> outer;
    if (presets != nullptr || other || order != nullptr)
    {
        outer = std::make_unique<BatchAction>(m_context.form, BaseAction::Applied, false, BatchAction::Reverse);
        if (presets != nullptr)
            update_presets(*presets, steps, *outer);
        if (other)
            other_properties_pass(item, old_value, forward, steps, *outer);
        outer->add(main);
    }
    std::unique_ptr<BatchAction> last;
    if (order != nullptr)
    {
        last = std::make_unique<BatchAction>(m_context.form, BaseAction::Applied, false, BatchAction::Forward);
        last->add(*outer);
        const bool automatic = m_context.filter->is_controls_order_automatic();
        std::vector<std::wstring> current = *order;
        m_context.manager->get_controls_order(current, automatic);
        ControlsOrderChangeAction order_change(m_context.form, *order, current, automatic, automatic);
        steps.run(order_change, *last);
    }
    const BaseAction& step = last    ? static_cast<const BaseAction&>(*last)
                             : outer ? static_cast<const BaseAction&>(*outer)
                                     : static_cast<const BaseAction&>(main);
    m_context.undo->add(step);
}

} // namespace PVN
