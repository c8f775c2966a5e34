// The Group command of the filter editor: turns the selected components of the shown group into the content of
// a new group of a new custom class, one undo step; a failure at any step undoes the steps before it.
#pragma once

#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace Controls
{
class Control;
}

namespace PVNLib
{
class ConnectionPoint;
class ControlComponent;
class FilterComponent;
class FilterItem;
class RenderableComponent;
class RenderingContext;
} // namespace PVNLib

namespace PVN
{

class CommandSteps;
class EditorComponentSteps;
class EditorImageState;
class EditorSelectionQueries;
class UndoRedoList;

class EditorGrouping
{
public:
    using Selection = std::map<std::wstring, PVNLib::FilterComponent*>;
    using PointSet = std::set<PVNLib::ConnectionPoint*>;
    // By the component's name: the component on this side of the edge and the points on the far side.
    using Connections = std::map<std::wstring, std::pair<PVNLib::RenderableComponent*, PointSet>>;
    using GroupInputs = std::map<PVNLib::ConnectionPoint*, PVNLib::RenderableComponent*>;

    // The window's operations carry the steps into every copy; the queries answer the selection and the group
    // instances; the editing makes the creations; the notices show over the workspace's holder and the choice of
    // the group's kind over the window; the boxes are placed through the thumbnails' rendering context.
    EditorGrouping(FilterEditorOperations& operations, const EditorSelectionQueries& queries,
                   EditorComponentSteps& creation, UndoRedoList& undo, EditorImageState& notices,
                   Controls::Control& notice_parent, Controls::Control& window, PVNLib::RenderingContext& thumbnails)
        : m_operations(operations), m_queries(queries), m_creation(creation), m_undo(undo), m_notices(notices),
          m_notice_parent(notice_parent), m_window(window), m_thumbnails(thumbnails)
    {
    }

    // A selected entry of the workspace that may go into a group: a component, no root, no pixel position and no
    // image size component.
    static bool is_groupable_item(const Controls::FilterEditor::SelectionEntry& entry);
    // The selected component of the kind that no selected component reads and that has the most sources upstream
    // (a source read on two inputs counts twice); a later one wins only with a strictly larger count.
    static PVNLib::RenderableComponent* deepest_terminal(const Selection& selection, std::uint32_t kind);
    void group_selected_components();

private:
    using GroupSet = FilterEditorOperations::GroupSet;

    static bool in_selection(const Selection& selection, const PVNLib::FilterComponent* component);
    // The selected groupable components of the shown group.
    Selection collect_groupable_selection();
    // False, with the notice, when a master or a slave would be grouped without the other.
    bool masters_go_with_slaves(const Selection& selection);
    // The selection's inputs read from outside it (by source) and its outputs read outside it (by component).
    static void collect_edge_connections(const Selection& selection, Connections& incoming, Connections& outgoing);
    // The steps of the command inside its batch: the class, the group and its result, their places, the move of
    // the selection inside and the connections across the group's edge.
    void build_group(CommandSteps& steps, const Selection& selection, const std::wstring& base_class,
                     const Connections& incoming, const Connections& outgoing);
    // The group centred where the selection was, its result left of the selection inside it.
    void place_group_and_result(CommandSteps& steps, const Selection& selection, PVNLib::FilterComponent& group,
                                const GroupSet& parents, PVNLib::FilterComponent& result, const GroupSet& instances);
    // The outlet connected to the result's required input in every instance.
    void feed_group_result(CommandSteps& steps, PVNLib::RenderableComponent& result,
                           PVNLib::RenderableComponent& outlet);
    // False when the user cancelled the choice.
    bool choose_group_base_class(const Selection& selection, const PVNLib::RenderableComponent* outgoing_source,
                                 std::wstring& base_class);
    void move_selection_into_group(const Connections& incoming, const Connections& outgoing);
    void replace_incoming_connections(const Connections& incoming, GroupInputs& inputs);
    PVNLib::ConnectionPoint& group_input_of(const PVNLib::FilterComponent& control);
    PVNLib::RenderableComponent* copy_control_into_group(PVNLib::ControlComponent& control);
    PVNLib::RenderableComponent* create_group_control(const std::wstring& class_name,
                                                      const Zelk::LocalizedString& display_name, double x, double y);
    void reconnect_points_to(PVNLib::RenderableComponent& source, const PointSet& points);
    void connect_group_boundary(const GroupInputs& inputs, const PointSet& outside);

    FilterEditorOperations& m_operations;
    const EditorSelectionQueries& m_queries;
    EditorComponentSteps& m_creation;
    UndoRedoList& m_undo;
    EditorImageState& m_notices;
    Controls::Control& m_notice_parent;
    Controls::Control& m_window;
    PVNLib::RenderingContext& m_thumbnails;
    CommandSteps* m_steps_held = nullptr;
    Selection m_selection;
    GroupSet m_parents;
    GroupSet m_instances;
    std::wstring m_group;
};

} // namespace PVN
