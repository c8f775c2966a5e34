/*
 * Copies, updates and compares definitions of custom component classes. The optional group
 * descriptor is owned and copied deeply, so two definitions never share one. The creation time
 * acts as part of a definition's identity: copying and assignment carry it over, while update_from
 * changes the content and leaves it alone.
 */
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Kernel.h"

namespace PVNLib
{

CustomClassDefinition::CustomClassDefinition(const std::wstring& class_name, const std::wstring& base_class_name,
                                             const ClassInfo& class_info,
                                             const ComponentInterfaceDescription& interface_description,
                                             const Zelk::LocalizedString& display_name)
    : m_class_name(class_name), m_base_class_name(base_class_name), m_class_info(class_info),
      m_interface_description(interface_description), m_creation_time(Zelk::OS::get_time()),
      m_display_name(display_name)
{
}

CustomClassDefinition::CustomClassDefinition(const CustomClassDefinition& other)
    : m_class_name(other.m_class_name), m_base_class_name(other.m_base_class_name), m_class_info(other.m_class_info),
      m_interface_description(other.m_interface_description),
      m_group_descriptor(other.m_group_descriptor ? std::make_unique<GroupDescriptor>(*other.m_group_descriptor)
                                                  : nullptr),
      m_creation_time(other.m_creation_time), m_change_counter(other.m_change_counter),
      m_display_name(other.m_display_name)
{
}

CustomClassDefinition& CustomClassDefinition::operator=(const CustomClassDefinition& other)
{
    if (this != &other)
    {
        // update_from covers the content; the three members it leaves out are copied here to make
        // the assignment complete.
        update_from(other);
        m_creation_time = other.m_creation_time;
        m_change_counter = other.m_change_counter;
        m_display_name = other.m_display_name;
    }
    return *this;
}

CustomClassDefinition::~CustomClassDefinition() = default;

void CustomClassDefinition::update_from(const CustomClassDefinition& other)
{
    // Copied before any member changes, so a failure here leaves this definition as it was.
    std::unique_ptr<GroupDescriptor> descriptor =
        other.m_group_descriptor ? std::make_unique<GroupDescriptor>(*other.m_group_descriptor) : nullptr;
    m_class_name = other.m_class_name;
    m_base_class_name = other.m_base_class_name;
    m_class_info = other.m_class_info;
    m_interface_description = other.m_interface_description;
    m_group_descriptor = std::move(descriptor);
}

bool CustomClassDefinition::equals(const CustomClassDefinition& other) const
{
    // Creation time counts here: if A was created at 10 and B at 12.5, A.update_from(B) still
    // leaves them unequal, while A = B makes them equal. Interface description, group descriptor,
    // counter and display name are not compared.
    return m_base_class_name == other.m_base_class_name && m_class_name == other.m_class_name &&
           m_class_info.equals(other.m_class_info) && m_creation_time == other.m_creation_time;
}

bool CustomClassDefinition::same_content(const CustomClassDefinition& other) const
{
    // The class name and the group descriptor are left out, so two groups with different
    // descriptors can still match.
    return m_base_class_name == other.m_base_class_name && m_class_info.equals_ignoring_names(other.m_class_info) &&
           m_interface_description == other.m_interface_description;
}

} // namespace PVNLib
