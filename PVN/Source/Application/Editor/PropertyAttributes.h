// The attribute bits of a property that the editor's property changes act on, and the one rule that decides
// which group instances a change reaches.
#pragma once

#include "Application/Workspace/FilterEditorOperations.h"

#include <cstdint>
#include <string>

namespace PVNLib
{
class ComponentManager;
}

namespace PVN
{

enum PropertyAttribute : std::uint32_t
{
    // Other properties of the same item may change with it: they are compared against the edit's snapshot.
    AFFECT_OTHER_PROPERTIES = 0x1,
    // The root's filter type: whether the Lighting tab shows, and in which mode, follows it.
    AFFECT_LIGHTING = 0x2,
    // The filter's factory presets may change with it.
    AFFECT_PRESETS = 0x4,
    // The component's set of inputs may change: its visible connected inputs are cut first.
    AFFECT_COMPONENT_INTERFACE = 0x20,
    // A control's property that names the group input it stands for: the group's class is rebuilt after.
    AFFECT_PROXY_NAME = 0x80,
    // A control's property that is stored on the group input it stands for, in every instance.
    PROXY_PROPERTY = 0x100,
    // The change stays in the edited group instance.
    INSTANCE_ONLY = 0x200,
};

constexpr bool has_attribute(std::uint32_t attributes, PropertyAttribute bit)
{
    return (attributes & bit) != 0;
}

// The group instances a change of a property with these attributes reaches, for a component that lies in the
// group: the top level alone for an empty group name, the group alone with INSTANCE_ONLY, else every instance
// of the group's class. StateError "No group instances have been found" when the group is unknown.
FilterEditorOperations::GroupSet change_instances(const PVNLib::ComponentManager& manager, const std::wstring& group,
                                                  std::uint32_t attributes);

} // namespace PVN
