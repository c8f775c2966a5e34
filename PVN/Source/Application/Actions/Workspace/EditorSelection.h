// Between the workspace's selection (items by address) and the record by names that survives the
// deletion and re-creation of the items it names.
#pragma once

#include "Application/Actions/Workspace/FilterEditorSelection.h"

#include "Controls/Workspace/FilterEditor.h"

#include <string>

namespace PVNLib
{
class RenderingContext;
}

namespace PVN
{

FilterEditorSelection make_editor_selection(const Controls::FilterEditor::SelectionState& state,
                                            const std::wstring& group);
// The selection state for a record, items found by name in the context's component manager.
Controls::FilterEditor::SelectionState resolve_editor_selection(const PVNLib::RenderingContext& context,
                                                                const FilterEditorSelection& record);

} // namespace PVN
