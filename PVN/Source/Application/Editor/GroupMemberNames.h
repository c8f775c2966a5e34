// The members of a group, by name: what a snapshot or a deletion record takes along with the group.
#pragma once

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"

#include <string>
#include <vector>

namespace PVN
{

// The names of the members of the component called name in the manager, in their order by id; none for a
// component that is no group.
inline std::vector<std::wstring> group_member_names(PVNLib::ComponentManager& manager, const std::wstring& name)
{
    std::vector<std::wstring> members;
    PVNLib::FilterComponent* component = manager.get_component(name);
    if (component->is_a_group())
        for (const auto& [id, member] : component->get_group_info().get_names().get_components_by_id())
            members.push_back(member);
    return members;
}

} // namespace PVN
