// The questions the editor asks of a workspace selection set: whether an item is selected, how many entries
// and how many different items are selected, and which selected entry comes first in the set's order.
// Entries whose selected flag is off belong to the set but are never counted.
#pragma once

#include "Controls/Workspace/FilterEditor.h"

#include <cstdint>

namespace PVN
{

using FilterEditorSelection = Controls::FilterEditor::SelectionState;

// True when an entry of the item has its selected flag on.
bool is_selected(const FilterEditorSelection& selection, const PVNLib::FilterItem* item);
// The selected entries: an item selected as a whole and through one of its areas counts twice.
std::uint64_t get_selected_count(const FilterEditorSelection& selection);
// The different items among the selected entries.
std::uint64_t get_selected_item_count(const FilterEditorSelection& selection);
// The first selected entry in set order; StateError "Cannot get first selected item because the selection is
// empty." when no entry is selected.
const Controls::FilterEditor::SelectionEntry& get_first_selected(const FilterEditorSelection& selection);

} // namespace PVN
