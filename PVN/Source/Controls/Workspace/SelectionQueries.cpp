#include "Controls/Workspace/SelectionQueries.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <set>

namespace PVN
{

bool is_selected(const FilterEditorSelection& selection, const PVNLib::FilterItem* item)
{
    for (const auto& entry : selection)
        if (entry.item == item && entry.selected)
            return true;
    return false;
}

std::uint64_t get_selected_count(const FilterEditorSelection& selection)
{
    std::uint64_t count = 0;
    for (const auto& entry : selection)
        count += entry.selected ? 1u : 0u;
    return count;
}

std::uint64_t get_selected_item_count(const FilterEditorSelection& selection)
{
    std::set<const PVNLib::FilterItem*> items;
    for (const auto& entry : selection)
        if (entry.selected)
            items.insert(entry.item);
    return items.size();
}

const Controls::FilterEditor::SelectionEntry& get_first_selected(const FilterEditorSelection& selection)
{
    if (get_selected_count(selection) == 0)
        throw Zelk::StateError(L"Cannot get first selected item because the selection is empty.");
    return *std::find_if(selection.begin(), selection.end(), [](const auto& entry) { return entry.selected; });
}

} // namespace PVN
