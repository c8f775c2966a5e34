// A component class defined inside a filter (a script class or a group class) on a registered base.
#pragma once

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/GroupInfo.h"

#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace PVNLib
{

class CustomClassDefinition
{
public:
    CustomClassDefinition(const std::wstring& class_name, const std::wstring& base_class_name,
                          const ClassInfo& class_info, const ComponentInterfaceDescription& interface_description,
                          const Zelk::LocalizedString& display_name);
    CustomClassDefinition(const CustomClassDefinition& other);
    CustomClassDefinition& operator=(const CustomClassDefinition& other);
    ~CustomClassDefinition();

    const std::wstring& get_class_name() const { return m_class_name; }
    const std::wstring& get_base_class_name() const { return m_base_class_name; }
    const ClassInfo& get_class_info() const { return m_class_info; }
    const ComponentInterfaceDescription& get_interface_description() const { return m_interface_description; }
    void set_interface_description(const ComponentInterfaceDescription& description)
    {
        m_interface_description = description;
    }
    const GroupDescriptor* get_group_descriptor() const { return m_group_descriptor.get(); }
    void set_group_descriptor(std::unique_ptr<GroupDescriptor> descriptor)
    {
        m_group_descriptor = std::move(descriptor);
    }
    double get_creation_time() const { return m_creation_time; }
    int32_t get_change_counter() const { return m_change_counter; }
    void change_counter(bool raise) { m_change_counter += raise ? 1 : -1; }
    const Zelk::LocalizedString& get_display_name() const { return m_display_name; }
    void set_display_name(const Zelk::LocalizedString& name) { m_display_name = name; }

    // Replaces names, class information, interface description and group descriptor by those of
    // another definition; creation time, counter and display name stay.
    void update_from(const CustomClassDefinition& other);

    // Same base and class names, equal class information and the same creation time.
    bool equals(const CustomClassDefinition& other) const;
    // Same base, class information equal but for names, and equal interface descriptions.
    bool same_content(const CustomClassDefinition& other) const;

private:
    std::wstring m_class_name;
    std::wstring m_base_class_name;
    ClassInfo m_class_info;
    ComponentInterfaceDescription m_interface_description;
    std::unique_ptr<GroupDescriptor> m_group_descriptor;
    double m_creation_time;
    int32_t m_change_counter = 0;
    Zelk::LocalizedString m_display_name;
};

} // namespace PVNLib
