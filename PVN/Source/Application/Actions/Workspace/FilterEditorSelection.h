// The workspace selection by names: the selected components and connection points with the attributes
// the workspace keeps for each, and the group the workspace shows. Survives the deletion and
// re-creation of the items it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

struct FilterEditorSelectionItem
{
    // 0 a component, 1 a connection point.
    int32_t kind = 0;
    std::wstring component_name;
    std::wstring connection_point_name;
    bool flag = false;
    uint64_t value = 0;
    int32_t part = 0;

    friend bool operator==(const FilterEditorSelectionItem&, const FilterEditorSelectionItem&) = default;
    // Kind, names and part; the flag and the value do not count.
    bool matches(const FilterEditorSelectionItem& other) const
    {
        return kind == other.kind && component_name == other.component_name &&
               connection_point_name == other.connection_point_name && part == other.part;
    }
};

struct FilterEditorSelection
{
    std::vector<FilterEditorSelectionItem> items;
    std::wstring group;

    friend bool operator==(const FilterEditorSelection&, const FilterEditorSelection&) = default;
};

} // namespace PVN
