#include "PVNLib/Graph/GroupInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <limits>
#include <optional>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

void ComponentGroupNames::add(const std::wstring& component_name, const std::wstring& group_id)
{
    if (group_id.empty())
        throw Zelk::ArgumentError(L"Group id cannot be empty");
    if (m_ids_by_component.count(component_name) != 0)
        throw Zelk::StateError(
            format(L"Component group names already contain component name '%ls'.", component_name.c_str()));
    if (m_components_by_id.count(group_id) != 0)
        throw Zelk::StateError(format(L"Component group names already contain group id'%ls'.", group_id.c_str()));
    m_ids_by_component.emplace(component_name, group_id);
    m_components_by_id.emplace(group_id, component_name);
}

void ComponentGroupNames::remove_component_name(const std::wstring& component_name)
{
    auto it = m_ids_by_component.find(component_name);
    if (it == m_ids_by_component.end())
        throw Zelk::StateError(format(L"Component group names missing component name '%ls'.", component_name.c_str()));
    auto reverse = m_components_by_id.find(it->second);
    if (reverse == m_components_by_id.end())
        throw Zelk::StateError(format(L"Component group names missing group id '%ls'.", it->second.c_str()));
    m_components_by_id.erase(reverse);
    m_ids_by_component.erase(it);
}

void ComponentGroupNames::remove_group_id(const std::wstring& group_id)
{
    auto it = m_components_by_id.find(group_id);
    if (it == m_components_by_id.end())
        throw Zelk::StateError(format(L"Component group names missing group id '%ls'.", group_id.c_str()));
    auto reverse = m_ids_by_component.find(it->second);
    if (reverse == m_ids_by_component.end())
        throw Zelk::StateError(format(L"Component group names missing component name '%ls'.", it->second.c_str()));
    m_ids_by_component.erase(reverse);
    m_components_by_id.erase(it);
}

bool ComponentGroupNames::has_component_name(const std::wstring& component_name) const
{
    return m_ids_by_component.count(component_name) != 0;
}

bool ComponentGroupNames::has_group_id(const std::wstring& group_id) const
{
    return m_components_by_id.count(group_id) != 0;
}

const std::wstring& ComponentGroupNames::get_group_id(const std::wstring& component_name) const
{
    auto it = m_ids_by_component.find(component_name);
    if (it == m_ids_by_component.end())
        throw Zelk::StateError(format(L"Component group names missing component name '%ls'.", component_name.c_str()));
    return it->second;
}

const std::wstring& ComponentGroupNames::get_component_name(const std::wstring& group_id) const
{
    auto it = m_components_by_id.find(group_id);
    if (it == m_components_by_id.end())
        throw Zelk::StateError(format(L"Component group names missing group id '%ls'.", group_id.c_str()));
    return it->second;
}

void ComponentGroupNames::clear()
{
    m_ids_by_component.clear();
    m_components_by_id.clear();
}

std::wstring ComponentGroupNames::generate_group_id(const std::wstring& class_name) const
{
    const std::wstring prefix = L"groupped_" + Zelk::Strings::to_lower(class_name);
    for (uint32_t n = 1; n < std::numeric_limits<uint32_t>::max(); ++n)
    {
        std::wstring candidate = format(L"%ls_%02u", prefix.c_str(), n);
        if (!has_group_id(candidate))
            return candidate;
    }
    throw Zelk::StateError(
        format(L"Iteration limit exceeded while trying to generate new group id for class '%ls'.", class_name.c_str()));
}

GroupInfo::GroupInfo(SamplableComponent* group_component, const std::wstring& root_class_name)
    : m_group_component(group_component), m_root_class_name(root_class_name)
{
}

GroupInfo::~GroupInfo()
{
    prepare_destruction();
}

void GroupInfo::empty_group()
{
    while (!m_names.empty())
    {
        const std::wstring component_name = m_names.get_ids_by_component().begin()->first;
        m_group_component->get_component_manager()->get_component(component_name)->set_group_name(L"");
    }
}

void GroupInfo::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { empty_group(); });
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void GroupInfo::dispose()
{
    empty_group();
    Zelk::Object::dispose();
}

SamplableComponent* GroupInfo::get_root_component() const
{
    if (m_root_component == nullptr)
        throw Zelk::StateError(format(L"The root component is not initialized for the group '%ls'",
                                      m_group_component->get_name().c_str()));
    return m_root_component;
}

std::wstring GroupInfo::generate_group_id(const std::wstring& class_name) const
{
    return m_names.generate_group_id(class_name);
}

const std::wstring& GroupInfo::get_component_name(const std::wstring& group_id) const
{
    return m_names.get_component_name(group_id);
}

const std::wstring& GroupInfo::get_group_id(const std::wstring& component_name) const
{
    return m_names.get_group_id(component_name);
}

void GroupInfo::add_component(FilterComponent* component)
{
    add_component(component, generate_group_id(component->get_class_info().get_class_name()));
}

void GroupInfo::add_component(FilterComponent* component, const std::wstring& group_id)
{
    const std::wstring& group_name = m_group_component->get_name();
    if (component->get_group_name() != group_name)
        throw Zelk::ArgumentError(format(L"The component '%ls' has an incorrect group name '%ls' (must be '%ls')",
                                         component->get_name().c_str(), component->get_group_name().c_str(),
                                         group_name.c_str()));
    m_names.add(component->get_name(), group_id);
    component->set_name_in_group(group_id);
    if (auto* control = dynamic_cast<ControlComponent*>(component))
        attach_proxy_point(*control, group_id);
    if (component->get_class_info().get_class_name() == m_root_class_name)
    {
        if (m_root_component != nullptr)
            throw Zelk::StateError(format(L"Root component is aready set for the group '%ls'", group_name.c_str()));
        m_root_component = Zelk::checked_cast<SamplableComponent>(component);
    }
}

void GroupInfo::remove_component(FilterComponent* component)
{
    const std::wstring group_id = component->get_name_in_group();
    component->set_name_in_group(L"");
    m_names.remove_component_name(component->get_name());
    if (component == m_root_component)
        m_root_component = nullptr;
    if (dynamic_cast<ControlComponent*>(component) != nullptr)
        detach_proxy_point(group_id);
}

ConnectionPoint& GroupInfo::get_control_connection_point(const std::wstring& component_name) const
{
    const std::wstring& group_id = m_names.get_group_id(component_name);
    ConnectionPoint* point = m_group_component->get_interface().find_connection_point(group_id);
    if (point == nullptr)
        throw Zelk::ArgumentError(format(
            L"Unable to find a connection point associated with the control component '%ls'", component_name.c_str()));
    return *point;
}

bool GroupInfo::has_control_for_connection_point(const std::wstring& point_name) const
{
    return m_names.has_group_id(point_name);
}

std::wstring GroupInfo::get_control_component_name(const std::wstring& point_name) const
{
    if (!m_names.has_group_id(point_name))
        throw Zelk::StateError(format(L"Group %ls doesn't have a control associated with the connection point '%ls'",
                                      m_group_component->get_name().c_str(), point_name.c_str()));
    return m_names.get_component_name(point_name);
}

void GroupInfo::fetch()
{
    m_names.clear();
    m_group_component->get_component_manager()->instantiate_group(m_group_component->get_name());
}

void GroupInfo::assign_group_ids(const std::map<std::wstring, std::wstring>& classes, ComponentGroupNames& names)
{
    for (const auto& [component_name, class_name] : classes)
        names.add(component_name, names.generate_group_id(class_name));
}

void GroupInfo::store(DataItem& group_names_item) const
{
    DataItem& group = group_names_item.add_item(L"Group");
    group.add_parameter(TYPE_ID, L"id").set_id(m_group_component->get_name());
    DataItem& components = group.add_unique_item(L"Components");
    for (const auto& entry : m_names.get_components_by_id())
    {
        DataItem& component = components.add_item(L"Component");
        component.add_parameter(TYPE_ID, L"group_id").set_id(entry.first);
        component.add_parameter(TYPE_ID, L"name").set_id(entry.second);
    }
}

GroupDescriptor::GroupDescriptor(const DataItem& group_item) : m_item(std::make_unique<DataItem>(group_item))
{
}

GroupDescriptor::GroupDescriptor(const GroupDescriptor& other)
    : m_item(other.m_item ? std::make_unique<DataItem>(*other.m_item) : nullptr)
{
}

GroupDescriptor& GroupDescriptor::operator=(const GroupDescriptor& other)
{
    if (this != &other)
        m_item = other.m_item ? std::make_unique<DataItem>(*other.m_item) : nullptr;
    return *this;
}

GroupDescriptor::~GroupDescriptor() = default;

std::unique_ptr<GroupDescriptor> GroupDescriptor::create_from_group(const SamplableComponent& group_component)
{
    DataItem group(L"Group");
    group.add_parameter(TYPE_ID, L"id").set_id(group_component.get_class_info().get_class_name());
    DataItem& components = group.add_unique_item(L"Components");
    ComponentManager* manager = group_component.get_component_manager();
    const GroupInfo& info = const_cast<SamplableComponent&>(group_component).get_group_info();
    for (const auto& entry : info.get_names().get_ids_by_component())
    {
        const FilterComponent* member = manager->get_component(entry.first);
        if (!manager->store_component(components, *member))
            throw Zelk::LogicError(format(L"Component '%ls' is inside a group, but could not be stored",
                                          Zelk::describe_object(member).c_str()));
    }
    return std::make_unique<GroupDescriptor>(group);
}

const DataItem& GroupDescriptor::get_item() const
{
    if (!m_item)
        throw Zelk::LogicError(L"Serialization item of the group descriptor is not initialized yet");
    return *m_item;
}

// ---- Proxy connection points of inner control components ----
// Each control inside a group, except the obsolete colour control, stands behind a point of the group
// component's interface named by the control's group id.

void GroupInfo::attach_proxy_point(ControlComponent& control, const std::wstring& group_id)
{
    if (control.get_control_type() == CONTROL_COLOR)
        return;
    ComponentInterface& interface = m_group_component->get_interface();
    ConnectionPoint* point = interface.find_connection_point(group_id);
    if (point == nullptr)
    {
        if (const std::optional<ConnectionPointDescriptor> descriptor =
                ComponentManager::create_control_input_descriptor(group_id, control.get_localized_name().get_value(),
                                                                  control))
        {
            interface.add_connection_point(*descriptor);
            point = interface.find_connection_point(group_id);
            if (point != nullptr && point->can_take_control_value())
                point->set_value_from_control(control);
        }
    }
    if (point == nullptr)
        throw Zelk::RuntimeError(format(L"Missing proxy connection point '%ls' for control component %ls(%ls).",
                                        group_id.c_str(), control.get_name().c_str(),
                                        Zelk::describe_object(&control).c_str()));
    point->set_proxy_control_component(&control);
}

void GroupInfo::detach_proxy_point(const std::wstring& group_id)
{
    ComponentInterface& interface = m_group_component->get_interface();
    if (interface.has_connection_point(group_id))
        interface.remove_connection_point(group_id);
}

} // namespace PVNLib
