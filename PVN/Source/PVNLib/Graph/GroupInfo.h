// Membership of components in a group: the two-way names table, the group information of a group
// component and the serialisation descriptor of a group class's content.
#pragma once

#include "Zelk_Core/Object.h"

#include <map>
#include <memory>
#include <string>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

class ConnectionPoint;
class ControlComponent;
class FilterComponent;
class SamplableComponent;

class ComponentGroupNames
{
public:
    using NameMap = std::map<std::wstring, std::wstring>;

    void add(const std::wstring& component_name, const std::wstring& group_id);
    void remove_component_name(const std::wstring& component_name);
    void remove_group_id(const std::wstring& group_id);
    bool has_component_name(const std::wstring& component_name) const;
    bool has_group_id(const std::wstring& group_id) const;
    const std::wstring& get_group_id(const std::wstring& component_name) const;
    const std::wstring& get_component_name(const std::wstring& group_id) const;
    void clear();
    bool empty() const { return m_ids_by_component.empty(); }
    // Component name to group id, in component-name order.
    const NameMap& get_ids_by_component() const { return m_ids_by_component; }
    // Group id to component name, in group-id order.
    const NameMap& get_components_by_id() const { return m_components_by_id; }

    // "groupped_" + lower-case class name + "_%02u" with the first free number.
    std::wstring generate_group_id(const std::wstring& class_name) const;

private:
    NameMap m_ids_by_component;
    NameMap m_components_by_id;
};

class GroupInfo : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    GroupInfo(SamplableComponent* group_component, const std::wstring& root_class_name);
    ~GroupInfo() override;

    void release() override;
    void dispose() override;

    SamplableComponent* get_group_component() const { return m_group_component; }
    bool has_root_component() const { return m_root_component != nullptr; }
    SamplableComponent* get_root_component() const;
    const std::wstring& get_root_class_name() const { return m_root_class_name; }
    std::wstring generate_group_id(const std::wstring& class_name) const;
    bool has_group_id(const std::wstring& group_id) const { return m_names.has_group_id(group_id); }
    const std::wstring& get_component_name(const std::wstring& group_id) const;
    const std::wstring& get_group_id(const std::wstring& component_name) const;
    const ComponentGroupNames& get_names() const { return m_names; }

    // The group component's proxy point of an inner control, found by the control's group id.
    ConnectionPoint& get_control_connection_point(const std::wstring& component_name) const;
    bool has_control_for_connection_point(const std::wstring& point_name) const;
    std::wstring get_control_component_name(const std::wstring& point_name) const;

    // Joins a component whose group name is already set to the group component's name.
    void add_component(FilterComponent* component);
    void add_component(FilterComponent* component, const std::wstring& group_id);
    void remove_component(FilterComponent* component);

    // Writes a "Group" child with the members' ids and names into the filter's "GroupNames" item.
    void store(Serialization::DataItem& group_names_item) const;
    // Rebuilds the inner components from the group class's content and the filter's group names; each
    // rebuilt component joins under its stored id.
    void fetch();

    // Gives each component (name to class name, in name order) a new id generated against the table.
    static void assign_group_ids(const std::map<std::wstring, std::wstring>& classes, ComponentGroupNames& names);

private:
    void empty_group();

    // ---- Proxy connection points of inner control components ----
    // Finds or adds the group component's point named by the id and links the control behind it.
    void attach_proxy_point(ControlComponent& control, const std::wstring& group_id);
    // Removes the point named by the id, which drops its link to the control.
    void detach_proxy_point(const std::wstring& group_id);

    SamplableComponent* m_group_component;
    SamplableComponent* m_root_component = nullptr;
    std::wstring m_root_class_name;
    ComponentGroupNames m_names;
};

// The content of a group class: one "Group" item, or nothing.
class GroupDescriptor
{
public:
    GroupDescriptor() = default;
    explicit GroupDescriptor(const Serialization::DataItem& group_item);
    GroupDescriptor(const GroupDescriptor& other);
    GroupDescriptor& operator=(const GroupDescriptor& other);
    ~GroupDescriptor();

    // Builds the "Group" item of a group component's class from its members.
    static std::unique_ptr<GroupDescriptor> create_from_group(const SamplableComponent& group_component);

    bool has_item() const { return m_item != nullptr; }
    const Serialization::DataItem& get_item() const;

private:
    std::unique_ptr<Serialization::DataItem> m_item;
};

} // namespace PVNLib
