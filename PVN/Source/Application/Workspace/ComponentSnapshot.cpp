#include "Application/Workspace/ComponentSnapshot.h"

#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"

#include <algorithm>

namespace PVN
{

namespace
{

bool among(const ComponentSnapshot::NameEntries& names, const std::wstring& name)
{
    return std::any_of(names.begin(), names.end(), [&](const auto& entry) { return entry.first == name; });
}

const std::wstring& class_of(const PVNLib::FilterComponent& component)
{
    return component.get_class_info().get_class_name();
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Sub-commands

std::wstring ComponentSnapshot::SubCommand::resolve(const std::wstring& class_name, const std::wstring& name) const
{
    NameRequestEventArgs arguments(class_name, name, 0);
    name_request.raise(arguments);
    return arguments.name;
}

void ComponentSnapshot::PropertyChangeSubCommand::execute(FilterEditorOperations& form)
{
    const std::wstring component = resolve(m_class_name, m_component);
    if (component.empty())
        return;
    if (m_point.empty() && get_owner() != nullptr && get_owner()->is_renamed_input_value(m_component, m_property))
        return;
    if (!is_conditional())
    {
        if (m_point.empty())
            form.set_component_property(component, m_property, true, true, nullptr);
        else
            form.set_connection_point_property(component, m_point, m_property, true, true, nullptr);
        return;
    }
    // Only what still fits the target: a property of the same name and type, clamped into its range.
    const bool has_point = !m_point.empty() && form.has_connection_point(component, m_point);
    if (!m_point.empty() && !has_point)
        return;
    std::unique_ptr<PVNLib::Property> current;
    if (m_property.get_name() == L"StoredValue")
    {
        // A target without the property takes nothing; any other failure is the paste's.
        current = has_point ? form.get_connection_point_property(component, m_point, m_property.get_name(),
                                                                 PVNLib::PROPERTY_INTERFACE_ORDINARY)
                            : form.get_component_property(component, m_property.get_name(),
                                                          PVNLib::PROPERTY_INTERFACE_ORDINARY);
        if (!current)
            return;
    }
    else
    {
        PVNLib::PropertiesList list;
        if (has_point)
            form.get_connection_point_properties(component, m_point, list);
        else
            form.get_component_properties(component, list);
        for (const auto& property : list)
            if (property.get_name() == m_property.get_name() && property.get_type() == m_property.get_type())
            {
                current = std::make_unique<PVNLib::Property>(property);
                break;
            }
    }
    if (!current || current->get_type() != m_property.get_type())
        return;
    PVNLib::Property value = m_property;
    value.validate_with(*current);
    if (has_point)
        form.set_connection_point_property(component, m_point, value, true, true, nullptr);
    else
        form.set_component_property(component, value, true, true, nullptr);
}

std::unique_ptr<ComponentSnapshot::SubCommand> ComponentSnapshot::PropertyChangeSubCommand::copy() const
{
    auto result = std::make_unique<PropertyChangeSubCommand>(*this);
    result->set_owner(nullptr);
    return result;
}

void ComponentSnapshot::ComponentConnectSubCommand::execute(FilterEditorOperations& form)
{
    const std::wstring target = resolve(m_target_class, m_target);
    const std::wstring source = resolve(m_source_class, m_source);
    if (target.empty() || source.empty())
        return;
    if (is_conditional() && !form.has_connection_point(target, m_point))
        return;
    form.connect_in_instances(target, m_point, source, nullptr);
    form.refresh_all();
}

std::unique_ptr<ComponentSnapshot::SubCommand> ComponentSnapshot::ComponentConnectSubCommand::copy() const
{
    auto result = std::make_unique<ComponentConnectSubCommand>(*this);
    result->set_owner(nullptr);
    return result;
}

// ------------------------------------------------------------------------------------------------
// Capture

ComponentSnapshot::ComponentSnapshot(const std::wstring& base_name, bool selected, PVNLib::ComponentManager& manager,
                                     Controls::FilterEditor& workspace, const NameEntries& names,
                                     bool include_outside_connections, bool capture_all_property_kinds)
    : m_selected(selected ? 1 : 0), m_base_name(base_name)
{
    PVNLib::FilterComponent& component = *manager.get_component(base_name);
    PVNLib::TheComponentDispatcher& dispatcher = manager.get_component_dispatcher();
    if (component.is_custom_component() && dispatcher.has_custom_class(class_of(component)))
        m_custom_class =
            std::make_unique<PVNLib::CustomClassDefinition>(dispatcher.get_custom_class(class_of(component)));
    m_is_control = dynamic_cast<PVNLib::ControlComponent*>(&component) != nullptr;
    m_class_name = class_of(component);
    m_slavery_type = static_cast<int32_t>(component.get_slavery_type());
    m_group_name = component.get_group_name();
    m_name_in_group = component.get_name_in_group();
    if (const PVNLib::RenderableComponent* master = component.get_master_component())
        m_master_name = master->get_name();
    const Zelk::Graphics::Rect rect = workspace.get_item_rectangle(component);
    m_rectangle = {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    const bool all_kinds = capture_all_property_kinds && component.get_group_name() == workspace.get_current_group();

    auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&component);
    if (renderable != nullptr && include_outside_connections && component.is_connected(false))
        for (PVNLib::ConnectionPoint* point : renderable->get_outgoing_connections())
        {
            PVNLib::RenderableComponent* owner = point->get_component();
            if (owner == nullptr || among(names, owner->get_name()))
                continue;
            if (m_is_control)
                capture_properties(*owner, point, false);
            insert(std::make_unique<ComponentConnectSubCommand>(class_of(*owner), owner->get_name(), point->get_name(),
                                                                m_class_name, base_name));
        }
    if (renderable != nullptr)
        for (PVNLib::ConnectionPoint* point : renderable->get_interface())
        {
            if (!point->is_connected())
                continue;
            PVNLib::RenderableComponent* source = point->get_connected_component();
            if (include_outside_connections || among(names, source->get_name()))
            {
                if (point->is_controlled())
                    capture_properties(component, point, false);
                insert(std::make_unique<ComponentConnectSubCommand>(m_class_name, base_name, point->get_name(),
                                                                    class_of(*source), source->get_name()));
            }
            if (!point->is_required() && !point->is_self_supplied())
            {
                const PVNLib::Property stored =
                    point->get_property(L"StoredValue", PVNLib::PROPERTY_INTERFACE_ORDINARY);
                if (stored.is_read_only())
                    throw Zelk::LogicError(L"StoredValue property can't be read only.");
                insert(std::make_unique<PropertyChangeSubCommand>(m_class_name, base_name, point->get_name(), stored));
            }
        }
    capture_properties(component, nullptr, all_kinds);
}

void ComponentSnapshot::capture_properties(const PVNLib::FilterComponent& component,
                                           const PVNLib::ConnectionPoint* point, bool all_kinds)
{
    PVNLib::PropertiesList list;
    if (point != nullptr)
        point->get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    else
        component.get_properties(list,
                                 all_kinds ? PVNLib::PROPERTY_INTERFACE_ALL : PVNLib::PROPERTY_INTERFACE_ORDINARY);
    for (const auto& property : list)
    {
        if (property.is_read_only())
            continue;
        if (point != nullptr)
            insert(std::make_unique<PropertyChangeSubCommand>(m_class_name, point->get_component()->get_name(),
                                                              point->get_name(), property));
        else
            insert(std::make_unique<PropertyChangeSubCommand>(m_class_name, component.get_name(), std::wstring(),
                                                              property));
    }
}

void ComponentSnapshot::insert(std::unique_ptr<SubCommand> command)
{
    adopt(*command);
    m_sub_commands.insert(m_sub_commands.begin(), std::move(command));
}

void ComponentSnapshot::adopt(SubCommand& command)
{
    command.set_owner(this);
    command.name_request.set_handler(Zelk::Events::make_invoke_adapter(this, &ComponentSnapshot::answer_name_request));
}

void ComponentSnapshot::answer_name_request(NameRequestEventArgs& arguments)
{
    arguments.name = request_name(arguments.class_name, arguments.name, 0);
}

ComponentSnapshot::ComponentSnapshot(const ComponentSnapshot& other)
    : m_class_name(other.m_class_name), m_selected(other.m_selected),
      m_custom_class(other.m_custom_class ? std::make_unique<PVNLib::CustomClassDefinition>(*other.m_custom_class)
                                          : nullptr),
      m_base_name(other.m_base_name), m_slavery_type(other.m_slavery_type), m_group_name(other.m_group_name),
      m_name_in_group(other.m_name_in_group), m_master_name(other.m_master_name), m_rectangle(other.m_rectangle),
      m_is_control(other.m_is_control)
{
    for (const auto& command : other.m_sub_commands)
    {
        std::unique_ptr<SubCommand> copy = command->copy();
        adopt(*copy);
        m_sub_commands.push_back(std::move(copy));
    }
}

ComponentSnapshot::~ComponentSnapshot() = default;

// ------------------------------------------------------------------------------------------------
// Requests

std::wstring ComponentSnapshot::request_name(const std::wstring& class_name, const std::wstring& name,
                                             int32_t slavery_type)
{
    NameRequestEventArgs arguments(class_name, name, slavery_type);
    name_request.raise(arguments);
    return arguments.name;
}

std::wstring ComponentSnapshot::request_group_name(const std::wstring& group_name)
{
    GroupNameRequestEventArgs arguments(group_name);
    group_name_request.raise(arguments);
    return arguments.group_name;
}

std::wstring ComponentSnapshot::request_group_id(const std::wstring& group_name, const std::wstring& class_name,
                                                 const std::wstring& group_id)
{
    GroupIdRequestEventArgs arguments(group_name, class_name, group_id);
    group_id_request.raise(arguments);
    return arguments.group_id;
}

WorkspaceRect ComponentSnapshot::request_rectangle(const std::wstring& base_name, const std::wstring& group_name,
                                                   const WorkspaceRect& rectangle)
{
    RectangleRequestEventArgs arguments(base_name, group_name, rectangle);
    rectangle_request.raise(arguments);
    return arguments.rectangle;
}

void ComponentSnapshot::request_custom_class(CustomClassRequestEventArgs& arguments)
{
    arguments.class_to_use = arguments.class_name;
    arguments.replaced = false;
    arguments.instance_count = 0;
    custom_class_request.raise(arguments);
}

bool ComponentSnapshot::request_override_mode()
{
    OverrideModeRequestEventArgs arguments;
    override_mode_request.raise(arguments);
    return arguments.override_mode;
}

// ------------------------------------------------------------------------------------------------
// Create and delete

std::wstring ComponentSnapshot::resolve_class(FilterEditorOperations& form, const std::wstring& group, bool creating,
                                              bool& remove_after)
{
    remove_after = false;
    if (!m_custom_class)
        return m_class_name;
    const PVNLib::ClassInfo& info = m_custom_class->get_class_info();
    CustomClassRequestEventArgs arguments;
    arguments.base_class_name = m_custom_class->get_base_class_name();
    arguments.class_name = m_custom_class->get_class_name();
    arguments.domain = static_cast<int32_t>(info.get_class_domain());
    arguments.stamp = m_custom_class->get_creation_time();
    arguments.change_counter = m_custom_class->get_change_counter();
    arguments.group_name = group;
    arguments.selected = m_selected != 0;
    request_custom_class(arguments);
    if (!creating)
    {
        remove_after = arguments.replaced && arguments.instance_count == 1;
        return arguments.class_to_use;
    }
    if (!arguments.replaced)
        form.update_custom_class(*m_custom_class);
    else if (arguments.instance_count == 0)
    {
        // Only the class name is new: the display name and the rest of the class information are the
        // captured class's.
        const std::wstring& name = arguments.class_to_use;
        const PVNLib::ClassInfo renamed(name, info.get_display_name(), info.get_category(), info.get_placement(),
                                        info.is_public(), info.get_class_type(), info.get_class_domain(),
                                        info.get_serialization_kind(), info.get_preset_kind(),
                                        info.get_instantiation_kind(), info.has_defaults());
        PVNLib::CustomClassDefinition definition(name, m_custom_class->get_base_class_name(), renamed,
                                                 m_custom_class->get_interface_description(), Zelk::LocalizedString());
        if (const PVNLib::GroupDescriptor* descriptor = m_custom_class->get_group_descriptor())
            definition.set_group_descriptor(std::make_unique<PVNLib::GroupDescriptor>(*descriptor));
        form.load_custom_class(definition);
    }
    return arguments.class_to_use;
}

bool ComponentSnapshot::create_component(FilterEditorOperations& form)
{
    const std::wstring group = request_group_name(m_group_name);
    bool unused = false;
    const std::wstring class_name = resolve_class(form, group, true, unused);
    const std::wstring name = request_name(class_name, m_base_name, 0);
    if (name.empty())
        return false;
    std::wstring master;
    if (!m_master_name.empty())
        master = request_name(std::wstring(), m_master_name, m_slavery_type);
    if ((m_slavery_type == 1 || m_slavery_type == 2) && master.empty())
        return false;
    const std::wstring group_id = request_group_id(group, class_name, m_name_in_group);
    const WorkspaceRect rectangle = request_rectangle(m_base_name, m_group_name, m_rectangle);
    form.create_mirrored_component(class_name, name, group, master, group_id, rectangle);
    m_created_name_in_group = group_id;
    return true;
}

bool ComponentSnapshot::is_renamed_input_value(const std::wstring& component, const PVNLib::Property& property) const
{
    return m_is_control && component == m_base_name && !m_name_in_group.empty() &&
           property.get_name() == m_name_in_group && !m_created_name_in_group.empty() &&
           m_created_name_in_group != m_name_in_group;
}

bool ComponentSnapshot::delete_component(FilterEditorOperations& form)
{
    const std::wstring group = request_group_name(m_group_name);
    bool remove_after = false;
    const std::wstring class_name = resolve_class(form, group, false, remove_after);
    const std::wstring name = request_name(class_name, m_base_name, 0);
    bool deleted = false;
    if (!name.empty() && form.has_component(name))
    {
        form.delete_mirrored_component(name);
        deleted = true;
    }
    if (remove_after)
        form.unload_custom_class(class_name);
    return deleted;
}

void ComponentSnapshot::execute_sub_commands(FilterEditorOperations& form)
{
    for (const auto& command : m_sub_commands)
        command->execute(form);
}

void ComponentSnapshot::make_sub_commands_conditional()
{
    for (const auto& command : m_sub_commands)
        command->set_conditional();
}

void ComponentSnapshot::use_custom_class(const PVNLib::CustomClassDefinition& definition)
{
    if (m_custom_class && m_custom_class->get_class_name() == definition.get_class_name())
        *m_custom_class = definition;
}

} // namespace PVN
