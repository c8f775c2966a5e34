/*
 * Turns a live workspace selection into a record of names, and such a record back into live items.
 * make_editor_selection tells components from connection points by their dynamic type;
 * resolve_editor_selection looks the names up again in the context it is given. Both carry the
 * same three attributes across unchanged, and neither keeps any state between calls.
 */
#include "Application/Actions/Workspace/EditorSelection.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingContext.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

FilterEditorSelection make_editor_selection(const Controls::FilterEditor::SelectionState& state,
                                            const std::wstring& group)
{
    FilterEditorSelection record;
    record.group = group;
    for (const auto& entry : state)
    {
        FilterEditorSelectionItem item;
        // The cast that succeeds decides the kind: 0 stores only a component name, 1 stores the
        // owning component's name and the point's. An entry that fits neither cast ends the call
        // with StateError, so no partial record is returned.
        if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry.item))
        {
            item.kind = 0;
            item.component_name = component->get_name();
        }
        else if (const auto* point = dynamic_cast<const PVNLib::ConnectionPoint*>(entry.item))
        {
            item.kind = 1;
            item.component_name = point->get_component()->get_name();
            item.connection_point_name = point->get_name();
        }
        else
            throw Zelk::StateError(
                Zelk::Strings::format(L"Unexpected filter item type %ls.", Zelk::describe_object(entry.item).c_str()));
        item.flag = entry.selected;
        item.value = entry.z_index;
        item.part = entry.area;
        record.items.push_back(item);
    }
    return record;
}

Controls::FilterEditor::SelectionState resolve_editor_selection(const PVNLib::RenderingContext& context,
                                                                const FilterEditorSelection& record)
{
    const PVNLib::ComponentManager& manager = context.get_component_manager();
    Controls::FilterEditor::SelectionState state;
    for (const FilterEditorSelectionItem& item : record.items)
    {
        Controls::FilterEditor::SelectionEntry entry;
        // Any kind other than 0 is looked up as a connection point, which takes both names.
        if (item.kind == 0)
        {
            PVNLib::FilterComponent* component = manager.get_component(item.component_name);
            // The name may now belong to a component in another group than the recorded one; that
            // throws, and the entries resolved so far are dropped.
            if (component->get_group_name() != record.group)
                throw Zelk::ArgumentError(
                    Zelk::Strings::format(L"Component %ls is not in the currently selected group %ls",
                                          item.component_name.c_str(), record.group.c_str()));
            entry.item = component;
        }
        else
            entry.item = manager.get_connection_point(item.component_name, item.connection_point_name);
        entry.selected = item.flag;
        entry.z_index = item.value;
        entry.area = item.part;
        state.insert(entry);
    }
    return state;
}

} // namespace PVN
