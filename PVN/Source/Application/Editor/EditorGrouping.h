// The Group command of the filter editor: turns the selected components of the shown group into the content of
// a new group of a new custom class, one undo step; a failure at any step undoes the steps before it.
#pragma once

#include "Application/Workspace/FilterEditorOperations.h"

#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace PVNLib
{
class ConnectionPoint;
class ControlComponent;
class FilterComponent;
class FilterItem;
class RenderableComponent;
} // namespace PVNLib

namespace PVN
{

class CommandSteps;
class FilterEditorForm;

class EditorGrouping
{
public:
    using Selection = std::map<std::wstring, PVNLib::FilterComponent*>;
    using PointSet = std::set<PVNLib::ConnectionPoint*>;
    // By the component's name: the component on this side of the edge and the points on the far side.
    using Connections = std::map<std::wstring, std::pair<PVNLib::RenderableComponent*, PointSet>>;
    using GroupInputs = std::map<PVNLib::ConnectionPoint*, PVNLib::RenderableComponent*>;

    explicit EditorGrouping(FilterEditorForm& form) : m_form(form) {}

    // A component that may go into a group: no root, no pixel position and no image size component.
    static bool is_groupable_item(const PVNLib::FilterItem* item);
    // The selected component of the kind that no selected component reads and that has the most sources upstream
    // (a source read on two inputs counts twice); a later one wins only with a strictly larger count.
    static PVNLib::RenderableComponent* deepest_terminal(const Selection& selection, std::uint32_t kind);
    void run();

private:
    // False when the user cancelled the choice.
    bool choose_group_base_class(const Selection& selection, const PVNLib::RenderableComponent* outgoing_source,
                                 std::wstring& base_class);
    void move_selection_into_group(const Connections& incoming, const Connections& outgoing);
    void refresh_group_class();
    void replace_incoming_connections(const Connections& incoming, GroupInputs& inputs);
    PVNLib::ConnectionPoint& group_input_of(const PVNLib::FilterComponent& control);
    PVNLib::RenderableComponent* copy_control_into_group(PVNLib::ControlComponent& control);
    PVNLib::RenderableComponent* create_group_control(const std::wstring& class_name,
                                                      const Zelk::LocalizedString& display_name, double x, double y);
    void reconnect_points_to(PVNLib::RenderableComponent& source, const PointSet& points);
    void connect_group_boundary(const GroupInputs& inputs, const PointSet& outside);

    FilterEditorForm& m_form;
    CommandSteps* m_steps_held = nullptr;
    Selection m_selection;
    FilterEditorOperations::GroupSet m_parents;
    FilterEditorOperations::GroupSet m_instances;
    std::wstring m_group;
};

} // namespace PVN
