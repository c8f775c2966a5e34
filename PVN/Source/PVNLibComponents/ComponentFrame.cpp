#include "PVNLibComponents/ComponentFrame.h"

namespace PVNLib
{

ComponentInterfaceDescription describe_inputs(std::initializer_list<InputDeclaration> inputs,
                                              const wchar_t* default_input, int32_t default_kind)
{
    ComponentInterfaceDescription description;
    for (const InputDeclaration& declaration : inputs)
        description.add_connection_point(declaration.name, declaration.caption, declaration.type, declaration.flags, 0,
                                         0);
    if (default_input != nullptr)
        description.set_default_connection(default_input, default_kind);
    return description;
}

} // namespace PVNLib
