#include "PVNLibComponents/ComponentFrame.h"

namespace PVNLib
{

ClassInfo current_class_info(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category,
                             uint32_t class_type)
{
    return ClassInfo(class_name, display_name, category,
                     class_type == CLASS_TYPE_CURVE ? PLACEMENT_CURVES : PLACEMENT_MAPS, true, class_type);
}

ClassInfo obsolete_class_info(const wchar_t* class_name, const wchar_t* display_name, uint32_t class_type)
{
    return ClassInfo(class_name, display_name, L"Obsolete", PLACEMENT_OTHERS, true, class_type);
}

void create_component_item_schema(Serialization::Schema& item, const ComponentInterfaceDescription& description)
{
    FilterComponent::create_component_schema(item);
    description.create_schema(item);
}

void declare_input(ComponentInterfaceDescription& description, const InputDeclaration& declaration)
{
    ConnectionPointDescriptor& descriptor = description.add_connection_point(declaration.name, declaration.caption,
                                                                             declaration.type, declaration.flags, 0, 0);
    if (declaration.minimum != 0 || declaration.maximum != 0)
        descriptor.set_unsigned_range(declaration.minimum, declaration.maximum);
}

ComponentInterfaceDescription describe_inputs(std::initializer_list<InputDeclaration> inputs,
                                              const wchar_t* default_input, int32_t default_kind)
{
    ComponentInterfaceDescription description;
    for (const InputDeclaration& declaration : inputs)
        declare_input(description, declaration);
    if (default_input != nullptr)
        description.set_default_connection(default_input, default_kind);
    return description;
}

} // namespace PVNLib
