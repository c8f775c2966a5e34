// The Group command: the selected components become the content of a new group of a new custom class, placed
// where they were, with the connections that crossed the selection's edge rebuilt through the group's inputs and
// its result. Every change runs through CommandSteps, so a failure at any step leaves the filter and the undo list
// as they were.
#include "Application/Editor/EditorGrouping.h"
#include "Application/Editor/EditorComponentSteps.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/PropertyChangeCommand.h"
#include "Application/Panels/EditorLayout.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Actions/SingleUIUpdateGuard.h"
#include "Application/Actions/Workspace/ChangeComponentsGroupAction.h"
#include "Application/Actions/Workspace/ChangeCustomClassAction.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/CreateComponentAction.h"
#include "Application/Actions/Workspace/CreateDeleteCustomClassAction.h"
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Actions/Workspace/PropertyChangeAction.h"
#include "Application/Dialogs/GroupSettingsForm.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/GroupRootComponents.h"
#include "PVNLib/Graph/ImageSizeComponents.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/PixelPositionComponents.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <limits>
#include <map>
#include <set>
#include <unordered_map>

namespace PVN
{

namespace
{

using Selection = EditorGrouping::Selection;
using PointSet = EditorGrouping::PointSet;
using Connections = EditorGrouping::Connections;
using GroupSet = FilterEditorOperations::GroupSet;
using NameTable = FilterEditorOperations::NameTable;
using GroupPairs = FilterEditorOperations::GroupPairs;

// Tests for the three root types; null gives false, since dynamic_cast of a null pointer yields
// null. is_groupable_item uses it to keep roots out of the moved set, deepest_terminal to keep
// them from being chosen as the result's source.
bool is_root(const PVNLib::FilterComponent* component)
{
    return dynamic_cast<const PVNLib::RootComponent*>(component) != nullptr ||
           dynamic_cast<const PVNLib::MapGroupRootComponent*>(component) != nullptr ||
           dynamic_cast<const PVNLib::CurveGroupRootComponent*>(component) != nullptr;
}

// The class type decides between a map and a curve group, and whether a component's output can
// feed the result of a group of that kind.
std::uint32_t kind_of(const PVNLib::FilterComponent& component)
{
    return component.get_class_info().get_class_type();
}

// The selected renderable components whose output no selected component reads.
std::vector<PVNLib::RenderableComponent*> terminals(const Selection& selection)
{
    std::vector<PVNLib::RenderableComponent*> found;
    for (const auto& [name, component] : selection)
    {
        auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component);
        if (renderable == nullptr)
            continue;
        // Readers outside the selection do not count: with A feeding B and B feeding an unselected
        // C, a selection of A and B yields B alone.
        bool feeds_selection = false;
        for (const PVNLib::ConnectionPoint* point : renderable->get_outgoing_connections())
            if (point->is_connected() && selection.count(point->get_component()->get_name()) != 0)
                feeds_selection = true;
        if (!feeds_selection)
            found.push_back(renderable);
    }
    return found;
}

using UpstreamCounts = std::unordered_map<const PVNLib::RenderableComponent*, std::uint64_t>;

// 1 plus the counts of the sources of the component's inputs; a source that feeds two inputs counts twice. A
// component's count depends on it alone, so each is worked out once per query: shared paths would otherwise be
// walked once per path (a chain reading the previous component twice doubles the work at every link). The sum stops
// at the largest value rather than wrapping round.
std::uint64_t upstream_count(const PVNLib::RenderableComponent& component, UpstreamCounts& known,
                             std::uint32_t depth = 0)
{
    // Turns a loop into an error instead of endless recursion. The table of known counts would not
    // stop it, because a component enters that table only after its inputs are summed, and inside
    // a loop that moment never comes.
    if (depth > 10000)
        throw Zelk::LogicError(L"The component graph holds a loop.");
    if (const auto found = known.find(&component); found != known.end())
        return found->second;
    // A component without inputs counts 1. B reading A twice counts 1 + 1 + 1 = 3, and C reading B
    // twice counts 1 + 3 + 3 = 7.
    std::uint64_t count = 1;
    for (const PVNLib::ConnectionPoint* point : component.get_interface())
        if (point->is_connected() && point->has_samplable_source())
        {
            const PVNLib::RenderableComponent* source = point->get_connected_component();
            // A service component adds nothing and is not walked through, so what lies behind it
            // is not counted by this path either.
            if (!source->is_service_component())
            {
                const std::uint64_t part = upstream_count(*source, known, depth + 1);
                // Compares by subtracting, because count + part could already have wrapped round
                // by the time it was tested.
                count = part > std::numeric_limits<std::uint64_t>::max() - count
                            ? std::numeric_limits<std::uint64_t>::max()
                            : count + part;
            }
        }
    known.emplace(&component, count);
    return count;
}


WorkspaceRect to_rect(const Controls::FilterEditor::Rect& box)
{
    return {double(box.left), double(box.top), double(box.right), double(box.bottom)};
}

} // namespace

// Picks the source for the group's result when no connection leaves the selection: among the
// terminals of the wanted kind, the one with the largest upstream count. Null when none fits, and
// build_group then leaves the result unfed.
PVNLib::RenderableComponent* EditorGrouping::deepest_terminal(const Selection& selection, std::uint32_t kind)
{
    PVNLib::RenderableComponent* best = nullptr;
    std::uint64_t best_count = 0;
    // One table serves all the terminals, so a branch that two of them share is worked out once.
    UpstreamCounts known;
    for (PVNLib::RenderableComponent* component : terminals(selection))
    {
        if (component->is_service_component() || is_root(component) || kind_of(*component) != kind)
            continue;
        const std::uint64_t count = upstream_count(*component, known);
        // The comparison is strict, so on a tie the earlier terminal in name order stays: of the
        // counts 3, 5 and 5 the second wins.
        if (best == nullptr || count > best_count)
        {
            best = component;
            best_count = count;
        }
    }
    return best;
}

// An item that is no filter component fails the cast and is refused, as are the roots and the
// pixel position and image size components. A refused item does not stop the command: it is left
// out of the set and stays where it is.
bool EditorGrouping::is_groupable_item(const Controls::FilterEditor::SelectionEntry& entry)
{
    auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry.item);
    return entry.selected && component != nullptr && !is_root(component) &&
           dynamic_cast<const PVNLib::PixelX*>(component) == nullptr &&
           dynamic_cast<const PVNLib::PixelY*>(component) == nullptr &&
           dynamic_cast<const PVNLib::ImageWidth*>(component) == nullptr &&
           dynamic_cast<const PVNLib::ImageHeight*>(component) == nullptr;
}

// Membership goes by name, not by pointer. Null counts as outside, so callers can pass a neighbour
// that may not exist.
bool EditorGrouping::in_selection(const Selection& selection, const PVNLib::FilterComponent* component)
{
    return component != nullptr && selection.count(component->get_name()) != 0;
}

// Reads the workspace's selection as it stands now, so it has to run before build_group, whose
// first step clears that selection.
EditorGrouping::Selection EditorGrouping::collect_groupable_selection()
{
    const std::wstring& shown = m_operations.get_workspace().get_current_group();
    Selection selection;
    for (const auto& entry : m_operations.get_workspace().get_selection_state())
        if (is_groupable_item(entry))
        {
            auto* component =
                const_cast<PVNLib::FilterComponent*>(dynamic_cast<const PVNLib::FilterComponent*>(entry.item));
            // Takes just the components that lie directly in the shown group, because the move
            // later describes all the members by one group that they leave.
            if (component->get_group_name() == shown)
                selection.emplace(component->get_name(), component);
        }
    return selection;
}

// Looks in both directions: a selected slave needs its master, and a selected master needs all its
// slaves. The first component that fails shows the notice and ends the check, while nothing has
// been changed yet. Components that are not renderable, or that have neither master nor slaves,
// pass.
bool EditorGrouping::masters_go_with_slaves(const Selection& selection)
{
    for (const auto& [name, component] : selection)
    {
        auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component);
        if (renderable == nullptr)
            continue;
        bool complete = renderable->get_master_component() == nullptr ||
                        in_selection(selection, renderable->get_master_component());
        for (const PVNLib::RenderableComponent* slave : renderable->get_slaves())
            complete = complete && in_selection(selection, slave);
        if (!complete)
        {
            m_notices.show_notice(
                m_notice_parent,
                L"Cannot create group: slave components must be<br>grouped together with their masters.",
                L"MissingMasterSlavesForGroupingMessageID", -1);
            return false;
        }
    }
    return true;
}

// The two maps are keyed from different sides. incoming goes from an outside source to the
// selected inputs that read it, outgoing from a selected source to the outside inputs that read
// it. An outside X that feeds both A and B gives one incoming entry with two points, so one
// control inside the group can serve both.
void EditorGrouping::collect_edge_connections(const Selection& selection, Connections& incoming, Connections& outgoing)
{
    for (const auto& [name, component] : selection)
    {
        auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component);
        if (renderable == nullptr)
            continue;
        // Points that are not visible are passed over on both sides, so their connections are
        // neither cut nor rebuilt by the later steps.
        for (PVNLib::ConnectionPoint* point : renderable->get_interface())
            if (point->is_visible() && point->is_connected() &&
                !in_selection(selection, point->get_connected_component()))
            {
                auto& entry = incoming[point->get_connected_component()->get_name()];
                entry.first = point->get_connected_component();
                entry.second.insert(point);
            }
        for (PVNLib::ConnectionPoint* point : renderable->get_outgoing_connections())
            if (point->is_visible() && point->is_connected() && !in_selection(selection, point->get_component()))
            {
                auto& entry = outgoing[name];
                entry.first = renderable;
                entry.second.insert(point);
            }
    }
}

// The refusals come before the first change: a locked undo list, nothing to group, a master parted
// from its slaves, more than one outgoing source or an unconfirmed form returns with the filter
// untouched. After that build_group does the work as steps, and the finished steps enter the undo
// list as one command.
void EditorGrouping::group_selected_components()
{
    if (m_undo.is_locked())
        return;

    // The groupable components of the shown group, in name order; masters and their slaves move together or
    // not at all.
    const Selection selection = collect_groupable_selection();
    if (selection.empty() || !masters_go_with_slaves(selection))
        return;

    // The connections across the selection's edge.
    Connections incoming;
    Connections outgoing;
    collect_edge_connections(selection, incoming, outgoing);
    // The size counts sources, not connections. One selected component read by three outside
    // inputs is a single entry and passes; two selected components with one outside reader each
    // are two entries and are refused, as a group has one result.
    if (outgoing.size() > 1)
    {
        m_notices.show_notice(m_notice_parent,
                              L"<b>Cannot create group: too many outgoing connections.</b><br>Make sure that your "
                              L"selection does not have more than one outgoing connection.",
                              L"GroupMultiplyConnectionsID", -1);
        return;
    }

    std::wstring base_class;
    if (!choose_group_base_class(selection, outgoing.empty() ? nullptr : outgoing.begin()->second.first, base_class))
        return;

    // Held for the whole build, because the filter passes through states with connections cut and
    // the result not yet fed. Both ways out lift the update lock first and allow rendering after
    // it.
    m_operations.allow_rendering(false);
    m_operations.set_update_lock(true);
    CommandSteps steps(&m_operations, true);
    try
    {
        steps.run([&] { build_group(steps, selection, base_class, incoming, outgoing); });
    }
    catch (...)
    {
        // A failure has to lift both holds before it goes on to the caller, or the editor would
        // stay locked with its rendering off.
        m_operations.set_update_lock(false);
        m_operations.allow_rendering(true);
        throw;
    }
    // The steps have already been carried out, hence Applied: the list receives a finished
    // command, and one undo takes back the whole grouping.
    SingleUIUpdateGuard guard(&m_operations, BaseAction::Applied);
    guard.set_action(steps.commit());
    m_undo.add(guard);
    m_operations.set_update_lock(false);
    m_operations.allow_rendering(true);
    m_operations.resume_rendering();
}

// The order of the steps matters, as later ones use what earlier ones made: the class, the group
// of that class, the result inside it, their places, the move of the members, the inputs, the feed
// of the result and last the connections outside. Changes go through steps, because one made past
// them would not be taken back on a failure.
void EditorGrouping::build_group(CommandSteps& steps, const Selection& selection, const std::wstring& base_class,
                                 const Connections& incoming, const Connections& outgoing)
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    const std::wstring shown = workspace.get_current_group();
    // The kind of component that may feed the group's result; a base class other than CurveGroup
    // means a map group.
    const std::uint32_t group_kind = base_class == L"CurveGroup" ? PVNLib::CLASS_TYPE_CURVE : PVNLib::CLASS_TYPE_MAP;

    // The selection is cleared first, so that the undo gives it back last, once the components are where they
    // were and the group's removal has cleared the workspace's selection.
    const FilterEditorSelection selected_before = m_queries.describe_selection();
    SelectionChangeAction clear(&m_operations, selected_before, m_queries.preview_root_name(),
                                FilterEditorSelection{{}, selected_before.group});
    steps.execute(clear);

    const PVNLib::TheComponentDispatcher& dispatcher = master.get_component_dispatcher();
    const PVNLib::CustomClassDefinition definition = dispatcher.create_custom_class(base_class);
    // The class has to be defined before the group is created, since the group is made from the
    // class's name.
    CreateDeleteCustomClassAction define(&m_operations, definition, 0);
    steps.execute(define);

    // parents goes to the steps that act around the new group, instances to those that act inside
    // it. Mixing them up would address a step to the wrong level. instances can be asked for only
    // after the group exists, because it is looked up by the group's name.
    const GroupSet parents = m_queries.get_group_instances(shown, 1);
    std::wstring group_name;
    std::unique_ptr<CreateComponentAction> create_group =
        m_creation.make_create_component_action(definition.get_class_name(), shown, L"", {}, group_name);
    steps.execute(*create_group);
    // Fetched by the name that make_create_component_action filled in, and only after the step has
    // run. The cast to a reference throws if the type does not fit, where a pointer cast would
    // give null.
    auto& group = dynamic_cast<PVNLib::RenderableComponent&>(*master.get_component(group_name));
    const GroupSet instances = m_queries.get_group_instances(group_name, 1);

    std::wstring result_name;
    // The class of the result comes from the new group itself, so map and curve groups need no
    // case of their own here.
    std::unique_ptr<CreateComponentAction> create_result = m_creation.make_create_component_action(
        group.get_group_info().get_root_class_name(), group_name, L"", {}, result_name);
    steps.execute(*create_result);
    PVNLib::FilterComponent& result = *master.get_component(result_name);

    // Done before the move, while the members still stand in the shown group and their bounding
    // box can be measured there.
    place_group_and_result(steps, selection, group, parents, result, instances);
    m_creation.add_select_only_step(steps, group);

    // The component whose output leaves through the group's result.
    PVNLib::RenderableComponent* outlet = nullptr;
    PointSet outside;
    if (!outgoing.empty())
    {
        PVNLib::RenderableComponent* source = outgoing.begin()->second.first;
        outside = outgoing.begin()->second.second;
        // The kinds have to match: a curve feeds the result of a curve group and a map that of a
        // map group. With another kind outlet stays null and the result is not fed.
        if (kind_of(*source) == group_kind)
            outlet = source;
    }
    else
        outlet = deepest_terminal(selection, group_kind);

    // The helpers called from here on read these five members instead of taking them as
    // parameters, so all five must be set before move_selection_into_group runs.
    m_steps_held = &steps;
    m_selection = selection;
    m_parents = parents;
    m_instances = instances;
    m_group = group_name;
    // The move precedes the new inputs: it cuts the crossing connections and brings the members
    // into the group, where the controls made next can feed them.
    move_selection_into_group(incoming, outgoing);
    std::map<PVNLib::ConnectionPoint*, PVNLib::RenderableComponent*> group_inputs;
    replace_incoming_connections(incoming, group_inputs);
    // The controls made inside are new inputs of the group: its class (and so its box) takes them.
    if (!group_inputs.empty())
        PropertyChangeCommand::update_group_class_from_interface(
            &m_operations, *m_operations.get_workspace().get_component_manager(), m_group,
            [&steps](BaseAction& change) { steps.execute(change); });
    if (outlet != nullptr)
        feed_group_result(steps, dynamic_cast<PVNLib::RenderableComponent&>(result), *outlet);
    connect_group_boundary(group_inputs, outlet != nullptr ? outside : PointSet());
}

// Centres the group's box on the box round the members, and puts the result inside the group to
// the left of them, centred on their height. Both keep the size that the workspace gave them; only
// their positions change.
void EditorGrouping::place_group_and_result(CommandSteps& steps, const Selection& selection,
                                            PVNLib::FilterComponent& group, const GroupSet& parents,
                                            PVNLib::FilterComponent& result, const GroupSet& instances)
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    std::set<PVNLib::FilterComponent*> members;
    for (const auto& entry : selection)
        members.insert(entry.second);
    const WorkspaceRect bounds = to_rect(workspace.get_components_bounding_rectangle(members));
    const WorkspaceRect group_box = to_rect(workspace.get_item_rectangle(group));
    // Drops the fraction and halves as an integer, so the outcome is whole: half(101.0) is 50, and
    // half(-5.0) is -2, because integer division rounds toward zero.
    const auto half = [](double value) { return double(std::int64_t(value) / 2); };
    const double width = group_box.right - group_box.left;
    const double height = group_box.bottom - group_box.top;
    // With members from 100 to 401 and a group 80 wide this is 100 + 150 - 40 = 210, so the group
    // spans 210 to 290.
    const double left = double(std::int64_t(bounds.left)) + half(bounds.right - bounds.left) - half(width);
    const double top = double(std::int64_t(bounds.top)) + half(bounds.bottom - bounds.top) - half(height);
    FilterEditorComponentsResizeMoveAction place_group(&workspace, parents, &m_thumbnails);
    place_group.add_change(group.get_name(), group_box, {left, top, left + width, top + height});
    steps.execute(place_group);
    const WorkspaceRect result_box = to_rect(workspace.get_item_rectangle(result));
    const double result_width = result_box.right - result_box.left;
    const double result_height = result_box.bottom - result_box.top;
    const double result_left = bounds.left - EditorLayout::GROUP_ROOT_GAP - result_width;
    // Halves the sum of the edges to get the middle: members from 50 to 151 and a result 40 high
    // give 100 - 20 = 80, so the result spans 80 to 120.
    const double result_top = half(bounds.top + bounds.bottom) - half(result_height);
    // The result lies inside the group, so its move is addressed to instances, whereas the group's
    // own move went to parents.
    FilterEditorComponentsResizeMoveAction place_result(&workspace, instances, &m_thumbnails);
    place_result.add_change(result.get_name(), result_box,
                            {result_left, result_top, result_left + result_width, result_top + result_height});
    steps.execute(place_result);
}

// Connects the outlet to the first visible required input of the result; further required inputs
// are not looked at. The outlet must already have been moved into the group, as the step is
// addressed to the group's instances. A missing or occupied input throws, which fails the whole
// grouping.
void EditorGrouping::feed_group_result(CommandSteps& steps, PVNLib::RenderableComponent& result,
                                       PVNLib::RenderableComponent& outlet)
{
    PVNLib::ConnectionPoint* input = nullptr;
    for (PVNLib::ConnectionPoint* point : result.get_interface())
        if (point->is_visible() && point->is_required())
        {
            input = point;
            break;
        }
    if (input == nullptr)
        throw Zelk::LogicError(Zelk::Strings::format(
            L"Root component of the group '%ls' doesn't have any required inputs", m_group.c_str()));
    if (input->is_connected())
        throw Zelk::LogicError(Zelk::Strings::format(
            L"Input of the root component in group %ls is connected. It is invalid.", m_group.c_str()));
    // The last argument is the source that the point had until now; null fits, as the check above
    // has shown the input to be free.
    ComponentConnectDisconnectAction feed(&m_operations, m_instances, *input, &outlet, nullptr, nullptr);
    steps.execute(feed);
}

// Settles the group's kind from the outgoing source if there is one, otherwise from the kinds of
// the terminals, and asks the user only when these leave it open. Returns false if the form was
// not confirmed, with base_class left as it was.
bool EditorGrouping::choose_group_base_class(const std::map<std::wstring, PVNLib::FilterComponent*>& selection,
                                             const PVNLib::RenderableComponent* outgoing_source,
                                             std::wstring& base_class)
{
    if (selection.empty())
        throw Zelk::ArgumentError(L"Component list cannot be empty");
    if (outgoing_source != nullptr)
    {
        const std::uint32_t kind = kind_of(*outgoing_source);
        if (kind == PVNLib::CLASS_TYPE_NON_RENDERABLE)
            throw Zelk::LogicError(L"Non-renderable component cannot have any outbound connections.");
        // Every kind but a curve leads to a map group here.
        base_class = kind == PVNLib::CLASS_TYPE_CURVE ? L"CurveGroup" : L"MapGroup";
        return true;
    }
    bool renderable = false;
    for (const auto& entry : selection)
        renderable = renderable || dynamic_cast<const PVNLib::RenderableComponent*>(entry.second) != nullptr;
    // Only terminals are asked, as a component read inside the selection does not decide what
    // leaves it: a curve that feeds a selected map sets maps alone, and no form is shown.
    bool maps = false;
    bool curves = false;
    for (const PVNLib::RenderableComponent* component : terminals(selection))
    {
        maps = maps || kind_of(*component) == PVNLib::CLASS_TYPE_MAP;
        curves = curves || kind_of(*component) == PVNLib::CLASS_TYPE_CURVE;
    }
    // The form appears in two cases: nothing renderable is selected, or both a map and a curve end
    // in the selection. Renderable terminals of neither kind do not lead to a question; they fall
    // through to MapGroup below.
    if (!renderable || (maps && curves))
    {
        GroupSettingsForm form(&m_window, 0);
        Zelk::ReleaseGuard guard(form);
        const bool confirmed = form.execute();
        guard.release();
        if (!confirmed)
            return false;
        base_class = form.get_group_type() == 1 ? L"CurveGroup" : L"MapGroup";
        return true;
    }
    base_class = curves && !maps ? L"CurveGroup" : L"MapGroup";
    return true;
}

// Cuts the connections across the edge, moves the members into the new group under new ids and
// brings the group's class up to date. It relies on the members that build_group sets, and without
// parents there would be no group to act in, hence the check.
void EditorGrouping::move_selection_into_group(const Connections& incoming, const Connections& outgoing)
{
    if (m_parents.empty())
        throw Zelk::ArgumentError(L"Parent groups cannot be empty");
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    // Both sides of the edge in one map, so that the connections are cut in the order of the components' names
    // (a name is on one side only: the sources outside, the selected components inside).
    Connections edges = incoming;
    edges.insert(outgoing.begin(), outgoing.end());
    for (const auto& [name, entry] : edges)
        for (PVNLib::ConnectionPoint* point : entry.second)
        {
            // No new source is given, which makes this a cut; entry.first names the source being
            // cut off, on either side of the edge.
            ComponentConnectDisconnectAction cut(&m_operations, m_parents, *point, nullptr, nullptr, entry.first);
            (*m_steps_held).execute(cut);
        }
    // Reads the members' properties as they are at the moment of the call. It runs once before the
    // move and once after it, so that the recorded action holds both states. Members with an empty
    // list are left out.
    const auto snapshot = [this]() {
        ChangeComponentsGroupAction::PropertyMap properties;
        for (const auto& [name, component] : m_selection)
        {
            PVNLib::PropertiesList list;
            component->get_properties(list, 1);
            if (!list.empty())
                properties.emplace(name, list);
        }
        return properties;
    };
    const ChangeComponentsGroupAction::PropertyMap before = snapshot();
    const std::wstring shown = m_operations.get_workspace().get_current_group();
    // Entry i of both lists belongs to the same member, so they are filled in one pass and must
    // stay equal in length and order.
    NameTable current_ids;
    NameTable new_ids;
    PVNLib::ComponentGroupNames names;
    for (const auto& [name, component] : m_selection)
    {
        // The empty name stands for the top level, where a component's own name serves as its id;
        // inside a group the id is its name in that group.
        current_ids.push_back(shown.empty() ? name : component->get_name_in_group());
        const std::wstring id = names.generate_group_id(component->get_class_info().get_class_name());
        // Entered before the next id is generated, so that the generator knows it: two members of
        // the same class would otherwise be asked for with nothing to tell them apart.
        names.add(name, id);
        new_ids.push_back(id);
    }
    // Each pair leads from a group that the members leave to the one they enter. At the top level
    // there is one, from the empty name to the new group. Inside a group there is one for each
    // parent: with parents P1 and P2, the new group's id is turned into its full name in P1 and
    // again in P2.
    GroupPairs pairs;
    if (shown.empty())
        pairs.emplace(std::wstring(), m_group);
    else
    {
        const std::wstring& id = master.get_component(m_group)->get_name_in_group();
        for (const std::wstring& parent : m_parents)
            pairs.emplace(parent, master.get_component(parent)->get_group_info().get_component_name(id));
    }
    // The move is made directly and recorded afterwards as already applied, because the action
    // needs the properties from after the move and these do not exist earlier.
    m_operations.change_components_group(current_ids, new_ids, pairs, true);
    ChangeComponentsGroupAction moved(&m_operations, pairs, current_ids, new_ids, before, snapshot(),
                                      BaseAction::Applied);
    (*m_steps_held).add_applied(moved);
    CommandSteps& steps = *m_steps_held;
    // The group's content has changed, so its class is renewed here, before the controls for the
    // incoming connections are made.
    PropertyChangeCommand::update_group_class_from_interface(
        &m_operations, *m_operations.get_workspace().get_component_manager(), m_group,
        [&steps](BaseAction& change) { steps.execute(change); });
}

// Gives the members a source inside the group in place of each outside one it handles. An outside
// control is copied; a map or a curve gets a new control of its kind. inputs receives the group's
// input for that control together with the outside source, which connect_group_boundary joins at
// the end.
void EditorGrouping::replace_incoming_connections(
    const Connections& incoming, std::map<PVNLib::ConnectionPoint*, PVNLib::RenderableComponent*>& inputs)
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    for (const auto& [name, entry] : incoming)
    {
        PVNLib::RenderableComponent* source = entry.first;
        PVNLib::RenderableComponent* control = nullptr;
        if (auto* outside = dynamic_cast<PVNLib::ControlComponent*>(source))
        {
            const std::uint32_t type = outside->get_control_type();
            // The colour control (type 2) is copied too, so that the group keeps that input.
            if (type > 8)
                continue;
            control = copy_control_into_group(*outside);
            reconnect_points_to(*control, entry.second);
            // Asked after the cut and before the group is connected, so an empty list means that
            // no reader is left outside the group. A control that something else still reads keeps
            // its remapping.
            if (outside->is_remapping_used() && outside->get_outgoing_connections().empty())
            {
                const PVNLib::Property old_value = outside->get_property(L"UseRemapping", 1);
                PVNLib::Property new_value(old_value);
                new_value.set_bool(false);
                PropertyChangeAction remapping(&m_operations, m_parents, *outside, old_value, new_value, false,
                                               BaseAction::NotApplied);
                (*m_steps_held).execute(remapping);
            }
        }
        else
        {
            const std::uint32_t kind = kind_of(*source);
            if (kind == PVNLib::CLASS_TYPE_VALUE)
                throw Zelk::LogicError(L"Control replacement is not implemented for numeric components");
            if (kind == PVNLib::CLASS_TYPE_NON_RENDERABLE)
                throw Zelk::LogicError(L"Control replacement is not implemented for non-renderable components");
            const WorkspaceRect box = to_rect(workspace.get_item_rectangle(*source));
            // The control takes over the outside source's display name and the top left corner of
            // its box.
            control = create_group_control(kind == PVNLib::CLASS_TYPE_CURVE ? L"CurveControl" : L"ColorMapControl",
                                           Zelk::LocalizedString(source->get_display_name()), box.left, box.top);
            if (kind == PVNLib::CLASS_TYPE_MAP)
            {
                const PVNLib::ConnectionPoint& point = group_input_of(*control);
                const auto* map = dynamic_cast<const PVNLib::Map*>(source);
                const PVNLib::Property old_value = point.get_property(L"HDRInput", 2);
                PVNLib::Property new_value(old_value);
                new_value.set_bool(map != nullptr && map->clamps_output());
                // The property belongs to the group's connection point, not to the control inside.
                // The step therefore names the group and the point, and is addressed to parents.
                PropertyChangeAction hdr(&m_operations, m_parents, *master.get_component(m_group), point.get_name(),
                                         old_value, new_value, false, BaseAction::NotApplied);
                (*m_steps_held).execute(hdr);
            }
            reconnect_points_to(*control, entry.second);
        }
        inputs[&group_input_of(*control)] = source;
    }
}

// Finds the group's input that belongs to a control inside it. That input comes with the control,
// so this can be called only after the control's creating step has run. A failed lookup becomes an
// ArgumentError that names the control.
PVNLib::ConnectionPoint& EditorGrouping::group_input_of(const PVNLib::FilterComponent& control)
{
    PVNLib::FilterComponent& group = *m_operations.get_workspace().get_component_manager()->get_component(m_group);
    try
    {
        return group.get_group_info().get_control_connection_point(control.get_name());
    }
    catch (const Zelk::Exception&)
    {
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unable to find a connection point associated with the control component '%ls'",
                                  control.get_name().c_str()));
    }
}

// The creating step does not report the name of the copy, so the copy is found by comparison: the
// names present before are noted, and a renderable component of the group that is not among them
// is the new one.
PVNLib::RenderableComponent* EditorGrouping::copy_control_into_group(PVNLib::ControlComponent& control)
{
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    std::set<std::wstring> present;
    for (const auto& [name, component] : master.get_components())
        present.insert(name);
    // Inside the group the copy's value is its group input's: the snapshot holds every kind of property, so that
    // the copy hands its value (and a slider its range) to that input instead of refusing them as its own.
    const ComponentSnapshotsList snapshot(ComponentSnapshotsList::NameEntries{{control.get_name(), true}}, master,
                                          m_operations.get_workspace(), control.get_group_name(), false, true);
    // The search below depends on the copy having a name of its own, so the names are overridden
    // along with the group ids. The original stays in the filter under its old name.
    ComponentSnapshotsList::OverrideInfo info;
    info.override_mode = true;
    info.component_manager = &master;
    info.parent_groups = m_instances;
    info.override_flags = ComponentSnapshotsList::OVERRIDE_NAMES | ComponentSnapshotsList::OVERRIDE_GROUP_IDS;
    CreateDeleteSnapshotAction copy(&m_operations, snapshot, CreateDeleteSnapshotAction::Create, info);
    (*m_steps_held).execute(copy);
    // The group's name is compared as well, so that a copy made in another instance of the group
    // is not returned.
    for (const auto& [name, component] : master.get_components())
        if (present.count(name) == 0 && component->get_group_name() == m_group)
            if (auto* created = dynamic_cast<PVNLib::RenderableComponent*>(component))
                return created;
    throw Zelk::StateError(
        Zelk::Strings::format(L"The control '%ls' could not be copied into the group.", control.get_name().c_str()));
}

// Works in two steps, creation and then naming, because the creating action is given no display
// name. Both go through the held steps and are undone together with the grouping.
PVNLib::RenderableComponent* EditorGrouping::create_group_control(const std::wstring& class_name,
                                                                  const Zelk::LocalizedString& display_name, double x,
                                                                  double y)
{
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    std::wstring name;
    // Both corners are the same point, so the rectangle gives a position and no size.
    std::unique_ptr<CreateComponentAction> create =
        m_creation.make_create_component_action(class_name, m_group, L"", {x, y, x, y}, name);
    (*m_steps_held).execute(*create);
    auto& control = dynamic_cast<PVNLib::RenderableComponent&>(*master.get_component(name));
    // The new value starts as a copy of the old one, so that it stays the same kind of property
    // and only its text changes.
    const PVNLib::Property old_value = control.get_property(L"Name", 1);
    PVNLib::Property new_value(old_value);
    new_value.set_localized_string(display_name);
    PropertyChangeAction rename(&m_operations, m_instances, control, old_value, new_value, false,
                                BaseAction::NotApplied);
    (*m_steps_held).execute(rename);
    return &control;
}

// Connects the members' inputs to a control that now stands beside them inside the group, which is
// why the steps are addressed to instances.
void EditorGrouping::reconnect_points_to(PVNLib::RenderableComponent& source,
                                         const std::set<PVNLib::ConnectionPoint*>& points)
{
    for (PVNLib::ConnectionPoint* point : points)
    {
        // The cut normally leaves the point free, and null is passed. If it does have a source,
        // that one is handed over as the source being replaced.
        ComponentConnectDisconnectAction connect(&m_operations, m_instances, *point, &source, nullptr,
                                                 point->is_connected() ? point->get_connected_component() : nullptr);
        (*m_steps_held).execute(connect);
    }
}

// Joins the group to its surroundings, so the steps are addressed to parents. Where X fed A and A
// fed Y, X now feeds the group's input and the group feeds Y, while inside the control feeds A and
// A feeds the result.
void EditorGrouping::connect_group_boundary(
    const std::map<PVNLib::ConnectionPoint*, PVNLib::RenderableComponent*>& inputs,
    const std::set<PVNLib::ConnectionPoint*>& outside)
{
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    for (const auto& [input, source] : inputs)
    {
        ComponentConnectDisconnectAction feed(&m_operations, m_parents, *input, source, nullptr, nullptr);
        (*m_steps_held).execute(feed);
    }
    PVNLib::FilterComponent* group = master.get_component(m_group);
    for (PVNLib::ConnectionPoint* point : outside)
    {
        // These points were freed when the edge was cut. One that has a source again contradicts
        // that, so the grouping fails instead of replacing a connection it does not know.
        if (point->is_connected())
            throw Zelk::LogicError(
                Zelk::Strings::format(L"Connection point %ls of the component %ls is connected. It is invalid.",
                                      point->get_name().c_str(), point->get_component()->get_name().c_str()));
        ComponentConnectDisconnectAction feed(&m_operations, m_parents, *point, group, nullptr, nullptr);
        (*m_steps_held).execute(feed);
    }
}

} // namespace PVN
