#include "PVNLibComponents/Gradients/GradientSupport.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <string>

namespace PVNLib
{

ComponentInterfaceDescription describe_gradient_inputs(const std::vector<InputDeclaration>& inputs,
                                                       const wchar_t* default_map, const wchar_t* default_curve)
{
    ComponentInterfaceDescription description;
    for (const InputDeclaration& declaration : inputs)
    {
        ConnectionPointDescriptor& descriptor = description.add_connection_point(
            declaration.name, declaration.caption, declaration.type, declaration.flags, 0, 0);
        if (declaration.type == CONNECTION_POINT_UNSIGNED && std::wstring(declaration.name) == L"Repeat")
            descriptor.set_unsigned_range(1, 100);
    }
    if (default_map != nullptr)
        description.set_default_connection(default_map, DEFAULT_MAP);
    if (default_curve != nullptr)
        description.set_default_connection(default_curve, DEFAULT_CURVE);
    return description;
}

void throw_unexpected_rotate(uint32_t rotate, const wchar_t* class_name, const std::wstring& name)
{
    throw Zelk::StateError(
        Zelk::Strings::format(L"Unexpected rotate index %u in %ls '%ls'.", rotate, class_name, name.c_str()));
}

void add_rotate_items(ConnectionPoint& rotate)
{
    for (const wchar_t* item : {L"0\u00b0", L"90\u00b0", L"180\u00b0", L"270\u00b0"})
        rotate.add_string(item);
}

} // namespace PVNLib
