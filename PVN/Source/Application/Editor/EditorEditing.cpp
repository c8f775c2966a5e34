// The edit commands of the window (Undo, Redo, Cut, Copy, Paste, Delete, Select All) for the focused text field or
// script editor or else the workspace, pasting components, Select Subtree, the thumbnail size, the View menu's
// preview items, and creating a component with its default connection.
#include "Application/Editor/EditorEditing.h"

#include "Application/Editor/EditorImageProgress.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorEditingSession.h"
#include "Application/Editor/EditorImageProgress.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/PropertyChangeCommand.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/ComponentSnapshotsList.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/GlobalSizeChangeAction.h"
#include "Application/Actions/Settings/LocksInfoChangeAction.h"
#include "Application/Actions/SingleUIUpdateGuard.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/CreateComponentAction.h"
#include "Application/Actions/Workspace/CreateDeleteCustomClassAction.h"
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Actions/Workspace/EditorThumbnailsSizeChangeAction.h"
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"
#include "Application/Actions/Workspace/PasteOffsetChangeAction.h"
#include "Application/Actions/Workspace/PropertyChangeAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Services/ComponentClipboard.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScintillaEdit.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

// The horizontal gap between a new component and the one it connects to, and the lift of one made on an input.
constexpr double CONNECTION_GAP = 96.0;
constexpr double INPUT_LIFT = 16.0;

[[noreturn]] void unexpected_target(const Controls::Control* target)
{
    throw Zelk::StateError(
        Zelk::Strings::format(L"Unexpected edit control type %ls.", Zelk::describe_object(target).c_str()));
}

void require(std::uint32_t commands, std::uint32_t bit, const wchar_t* name)
{
    if ((commands & bit) == 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Unable to perform %ls operation", name));
}

FilterEditorViewportUpdateAction::Items viewport_of(const std::vector<std::wstring>& names)
{
    FilterEditorViewportUpdateAction::Items items;
    for (const std::wstring& name : names)
        items.push_back({name, 1});
    return items;
}

SizeFactor size_factor_of(PVNLib::RenderingManager* manager)
{
    if (manager == nullptr)
        return {};
    const PVNLib::RenderingSettings settings = manager->get_settings(false);
    return {settings.size, std::min(settings.output_width, settings.output_height) * settings.sampling_rate};
}

bool same_size(const SizeFactor& a, const SizeFactor& b)
{
    return a.size == b.size && !std::isnan(a.size);
}

} // namespace

// ---- The edit target and its commands ----

Controls::Control* EditorEditing::get_edit_target() const
{
    Controls::ChildControl* focused = m_session.get_form().get_focused_control(false);
    if (dynamic_cast<Controls::Edit*>(focused) != nullptr || dynamic_cast<Controls::ScintillaEdit*>(focused) != nullptr)
        return focused;
    return m_controls.workspace;
}

std::uint32_t EditorEditing::get_edit_commands() const
{
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::Edit*>(target))
        return edit->get_edit_commands().get_bits();
    if (auto* script = dynamic_cast<Controls::ScintillaEdit*>(target))
        return script->get_edit_commands().get_bits();
    if (target != m_controls.workspace)
        unexpected_target(target);
    std::uint32_t bits = m_controls.workspace->get_edit_commands().get_bits() &
                         (Controls::EDIT_CUT | Controls::EDIT_COPY | Controls::EDIT_CLEAR | Controls::EDIT_SELECT_ALL);
    UndoRedoList& undo = const_cast<UndoRedoList&>(m_undo);
    if (undo.can_undo())
        bits |= Controls::EDIT_UNDO;
    if (undo.can_redo())
        bits |= Controls::EDIT_REDO;
    if (!component_clipboard().is_empty())
        bits |= Controls::EDIT_PASTE;
    return bits;
}

void EditorEditing::undo()
{
    require(get_edit_commands(), Controls::EDIT_UNDO, L"Undo");
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::ScintillaEdit*>(target))
        edit->undo();
    else if (target == m_controls.workspace)
    {
        if (m_undo.can_undo())
            m_undo.undo();
    }
    else
        unexpected_target(target);
}

void EditorEditing::redo()
{
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::ScintillaEdit*>(target))
        edit->redo();
    else if (target == m_controls.workspace)
    {
        if (m_undo.can_redo())
            m_undo.redo();
    }
    else
        unexpected_target(target);
}

void EditorEditing::cut()
{
    require(get_edit_commands(), Controls::EDIT_CUT, L"Cut");
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::Edit*>(target))
        edit->cut();
    else if (auto* script = dynamic_cast<Controls::ScintillaEdit*>(target))
        script->cut();
    else if (target == m_controls.workspace)
        copy_components(true);
    else
        unexpected_target(target);
}

void EditorEditing::copy()
{
    require(get_edit_commands(), Controls::EDIT_COPY, L"Copy");
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::Edit*>(target))
        edit->copy();
    else if (auto* script = dynamic_cast<Controls::ScintillaEdit*>(target))
        script->copy();
    else if (target == m_controls.workspace)
        copy_components(false);
    else
        unexpected_target(target);
}

void EditorEditing::paste()
{
    require(get_edit_commands(), Controls::EDIT_PASTE, L"Paste");
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::Edit*>(target))
        edit->paste();
    else if (auto* script = dynamic_cast<Controls::ScintillaEdit*>(target))
        script->paste();
    else if (target == m_controls.workspace)
        paste_components();
    else
        unexpected_target(target);
}

void EditorEditing::clear()
{
    require(get_edit_commands(), Controls::EDIT_CLEAR, L"Clear");
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::Edit*>(target))
        edit->delete_selection();
    else if (auto* script = dynamic_cast<Controls::ScintillaEdit*>(target))
        script->clear();
    else if (target == m_controls.workspace)
        delete_selection();
    else
        unexpected_target(target);
}

void EditorEditing::select_all()
{
    require(get_edit_commands(), Controls::EDIT_SELECT_ALL, L"Select All");
    Controls::Control* target = get_edit_target();
    if (auto* edit = dynamic_cast<Controls::Edit*>(target))
        edit->select_all(true);
    else if (auto* script = dynamic_cast<Controls::ScintillaEdit*>(target))
        script->select_all(true);
    else if (target == m_controls.workspace)
    {
        if (!m_undo.is_locked())
            m_controls.workspace->select_all();
    }
    else
        unexpected_target(target);
}

void EditorEditing::select_filter_controls()
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    if (!workspace.get_current_group().empty() || m_undo.is_locked())
        return;
    const std::wstring& root = m_queries.preview_root_name();
    const FilterEditorSelection before = m_queries.describe_selection();
    workspace.select_filter_controls();
    SelectionChangeAction selection(&m_operations, before, root, m_queries.describe_selection());
    if (selection.redo())
        m_undo.add(selection);
}

void EditorEditing::select_subtree()
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    if (!workspace.can_select_subtree())
        throw Zelk::StateError(L"Could not select component subtree.");
    if (m_undo.is_locked())
        return;
    for (const auto& entry : workspace.get_selection_state())
        if (entry.selected)
        {
            auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item);
            if (component == nullptr)
                Zelk::raise_type_cast_error(entry.item, "PVNLib::FilterComponent");
            workspace.select_subtree(*component);
            return;
        }
}

void EditorEditing::copy_components(bool cut)
{
    if (m_undo.is_locked())
        return;
    // The copies keep their links among themselves only: a paste feeds no component outside it.
    std::unique_ptr<ComponentSnapshotsList> snapshot = m_session.make_selection_snapshot(false);
    component_clipboard().set_content(std::make_shared<const ComponentSnapshotsList>(*snapshot));
    if (cut)
        delete_selection();
    m_paste.offset = 0;
}

// ---- Paste ----

void EditorEditing::paste_components()
{
    if (m_undo.is_locked())
        return;
    // What could not be pasted is told by a notice over the preview that stays until closed, not a message box.
    const auto show_paste_failure = [this](const std::wstring& text) {
        m_images.state().remove_notice(L"ComponentsCouldntBePastedMessageID");
        m_images.state().show_notice(*m_controls.workspace_holder, text, L"ComponentsCouldntBePastedMessageID", -1);
    };
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    m_operations.set_update_lock(true);
    try
    {
        const SizeFactor size_before = size_factor_of(m_session.get_preview_manager());
        const bool seamless_before =
            m_session.get_preview_manager() && m_session.get_preview_manager()->can_be_seamless();
        if (!m_session.get_preview_storage() || m_session.get_preview_storage()->get_root_component() == nullptr)
            throw Zelk::StateError(L"Missing root component for preview rendering storage.");
        const std::int32_t old_count = m_paste.offset;
        ComponentSnapshotsList::OverrideInfo info;
        info.override_mode = true;
        info.component_manager = workspace.get_component_manager();
        info.parent_groups = m_queries.get_group_instances(workspace.get_current_group(), 1);
        const Controls::FilterEditor::Point origin = workspace.get_origin();
        info.view_origin_x = double(origin.x);
        info.view_origin_y = double(origin.y);
        info.client_width = workspace.get_client_width();
        info.client_height = workspace.get_client_height();
        info.view_width = workspace.get_client_width();
        info.view_height = workspace.get_client_height();
        info.zoom_level = workspace.get_zoom_level();
        info.left_to_right = workspace.is_left_to_right();
        info.paste_count = ++m_paste.offset;
        info.override_flags = ComponentSnapshotsList::OVERRIDE_NAMES | ComponentSnapshotsList::OVERRIDE_CUSTOM_CLASSES |
                              ComponentSnapshotsList::OVERRIDE_GROUP_IDS | ComponentSnapshotsList::OVERRIDE_RECTANGLES;
        const FilterEditorSelection before = m_queries.describe_selection();
        const std::set<std::wstring> present = [&] {
            std::set<std::wstring> names;
            for (const auto& [name, component] : workspace.get_component_manager()->get_components())
                names.insert(name);
            return names;
        }();

        CommandSteps steps(&m_operations, true);
        CreateDeleteSnapshotAction create(&m_operations, component_clipboard().get_content(),
                                          CreateDeleteSnapshotAction::Create, info);
        const bool created = create.redo();
        // What the paste made in any instance of the group; the part in the instance shown is selected.
        bool made = false;
        std::vector<std::wstring> pasted;
        for (const auto& [name, component] : workspace.get_component_manager()->get_components())
            if (present.count(name) == 0 && !component->is_service_component())
            {
                made = true;
                if (component->get_group_name() == workspace.get_current_group())
                    pasted.push_back(name);
            }
        if (!created || !made)
        {
            const std::wstring error = create.has_error() ? create.get_error() : std::wstring();
            if (created)
                create.undo();
            if (!error.empty())
                show_paste_failure(error);
            m_operations.set_update_lock(false);
            return;
        }
        // The size change the pasted components brought is recorded before them, so that undo takes them away
        // first and then gives the size back.
        try
        {
            add_size_change_step(steps, size_before);
        }
        catch (...)
        {
            create.undo();
            throw;
        }
        steps.add_applied(create);
        steps.run([&] {
            PasteOffsetChangeAction counter(&m_operations, old_count, m_paste.offset);
            steps.execute(counter);
            // A control pasted inside a group becomes one of the group's inputs in every instance.
            const std::wstring& group = workspace.get_current_group();
            if (!group.empty() && std::any_of(pasted.begin(), pasted.end(), [&](const std::wstring& name) {
                    return dynamic_cast<const PVNLib::ControlComponent*>(
                               workspace.get_component_manager()->get_component(name)) != nullptr;
                }))
                add_group_control_actions(steps, group);
            FilterEditorViewportUpdateAction view(&workspace, viewport_of(pasted), false);
            steps.execute(view);
            FilterEditorSelection after;
            after.group = before.group;
            workspace.select_components(pasted);
            after = m_queries.describe_selection();
            SelectionChangeAction selection(&m_operations, before, m_queries.preview_root_name(), after);
            steps.execute(selection);
        });
        if (create.has_error())
            show_paste_failure(create.get_error());
        SingleUIUpdateGuard guard(&m_operations, BaseAction::Applied);
        guard.set_action(steps.commit());
        m_undo.add(guard);
        // The general notice, also for a pasted script: the paste did not choose the script's settings.
        if (seamless_before && m_session.get_preview_manager() && !m_session.get_preview_manager()->can_be_seamless())
            m_session.show_non_seamless_warning();
    }
    catch (...)
    {
        m_operations.set_update_lock(false);
        throw;
    }
    m_operations.set_update_lock(false);
}

// ---- Creating a component at a workspace point ----

void EditorEditing::set_thumbnail_size_command(std::int32_t size)
{
    const std::int32_t old = static_cast<std::int32_t>(m_operations.get_workspace().get_thumbnail_size());
    EditorThumbnailsSizeChangeAction action(&m_operations, old, size);
    if (action.redo())
        m_undo.add(action);
}

void EditorEditing::update_preview_menu(bool enabled)
{
    namespace Ids = FilterEditorMenuIds;
    Controls::FilterPreview& preview = *m_controls.preview;
    const int zoom = preview.get_zoom_factor();
    const bool seamless =
        m_session.get_preview_manager() && m_session.get_preview_manager()->get_settings(true).seamless;
    const auto enable = [&](std::uint32_t id, bool on) {
        if (Controls::MenuItem* item = m_session.menu_item(id))
            item->set_enabled(on);
    };
    enable(Ids::ZOOM_IN, enabled && zoom != preview.get_max_zoom_factor());
    enable(Ids::ZOOM_OUT, enabled && zoom != preview.get_min_zoom_factor());
    enable(Ids::ACTUAL_PIXELS, enabled && zoom != 1);
    enable(Ids::ZOOM_TO_FIT, enabled);
    enable(Ids::SHOW_BORDER, enabled && seamless);
    // The border shows only while its item is both enabled and checked.
    const Controls::MenuItem* border = m_session.menu_item(Ids::SHOW_BORDER);
    preview.set_border_visible(enabled && seamless && border != nullptr && border->is_checked());
}

void EditorEditing::add_size_change_step(CommandSteps& steps, const SizeFactor& size_before)
{
    const SizeFactor size_after = size_factor_of(m_session.get_preview_manager());
    if (same_size(size_before, size_after))
        return;
    GlobalSizeChangeAction size(&m_operations, size_before, size_after);
    steps.execute(size);
}

void EditorEditing::add_group_control_actions(CommandSteps& steps, const std::wstring& group)
{
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    auto* owner = dynamic_cast<PVNLib::RenderableComponent*>(master.get_component(group));
    if (owner == nullptr || !owner->is_a_group())
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Component %ls is not a group", group.c_str()));
    PropertyChangeCommand::update_group_class_from_interface(&m_operations, master, group,
                                                             [&steps](BaseAction& change) { steps.execute(change); });
}

void EditorEditing::create_component(const std::wstring& given_class, const Zelk::NativePoint& point)
{
    if (m_undo.is_locked())
        return;
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    PVNLib::TheComponentDispatcher& dispatcher = master.get_component_dispatcher();
    // A script class gives the filter a class of its own; such a component is never connected on creation.
    const bool script = PVNLib::TheComponentDispatcher::is_custom_base_class(given_class);
    run_creation(given_class, [&] {
        std::wstring name;
        // What the point lies on: a component that feeds the new one, or an input the new one feeds.
        PVNLib::RenderableComponent* source = nullptr;
        PVNLib::ConnectionPoint* input = nullptr;
        std::wstring default_point;
        if (PVNLib::FilterItem* item = script ? nullptr : workspace.get_drop_target({point.x, point.y}, given_class))
        {
            if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(item))
            {
                default_point = dispatcher.get_default_connection(given_class, renderable->get_class_info());
                if (!default_point.empty())
                    source = renderable;
            }
            else if (auto* target = dynamic_cast<PVNLib::ConnectionPoint*>(item))
                input = target;
            else if (dynamic_cast<PVNLib::FilterComponent*>(item) != nullptr)
                throw Zelk::LogicError(L"Non-renderable component cannot allow connections on create because it "
                                       L"cannot have any in/out connections.");
            else
                throw Zelk::StateError(
                    Zelk::Strings::format(L"Unexpected filter item type %ls.", Zelk::describe_object(item).c_str()));
        }
        const Controls::FilterEditor::Point origin = workspace.get_origin();
        const double scale = double(1u << std::min<std::uint32_t>(workspace.get_zoom_level(), 4));
        const double x = std::trunc(point.x) * scale;
        const double y = std::trunc(point.y) * scale;
        WorkspaceRect rectangle;
        if (source != nullptr)
        {
            const Controls::FilterEditor::Rect box = workspace.get_item_rectangle(*source);
            rectangle.left = double(box.left) - CONNECTION_GAP;
            rectangle.top = double(box.top);
        }
        else if (input != nullptr)
        {
            const Controls::FilterEditor::Rect box = workspace.get_item_rectangle(*input->get_component());
            rectangle.left = double(box.right) + CONNECTION_GAP;
            rectangle.top = double(origin.y) + y - INPUT_LIFT;
        }
        else if (workspace.is_left_to_right())
        {
            rectangle.left = double(origin.x) + std::trunc(workspace.get_client_width()) * scale - x;
            rectangle.top = double(origin.y) + y;
        }
        else
        {
            rectangle.left = double(origin.x) + x;
            rectangle.top = double(origin.y) + y;
        }
        rectangle.right = rectangle.left;
        rectangle.bottom = rectangle.top;

        const std::wstring group = workspace.get_current_group();
        const std::vector<std::wstring> order_before = m_session.get_filter_info()
                                                           ? m_session.get_filter_info()->get_controls_order()
                                                           : std::vector<std::wstring>();
        bool input_connected = false;
        CommandSteps steps(&m_operations, true);
        steps.run([&] {
            name = add_creation_steps(steps, given_class, group, std::wstring(), rectangle);
            PVNLib::FilterComponent& created = *master.get_component(name);
            const GroupSet instances = m_queries.get_group_instances(group, 1);
            if (source != nullptr || (input == nullptr && workspace.is_left_to_right()))
            {
                const Controls::FilterEditor::Rect box = workspace.get_item_rectangle(created);
                const WorkspaceRect from{double(box.left), double(box.top), double(box.right), double(box.bottom)};
                const double width = from.right - from.left;
                FilterEditorComponentsResizeMoveAction move(&workspace, instances, m_session.get_thumbnails_manager());
                move.add_change(name, from, {from.left - width, from.top, from.right - width, from.bottom});
                steps.execute(move);
            }
            add_select_only_step(steps, created);
            // A control without a name takes the name of the input it feeds.
            const auto name_after = [&](PVNLib::FilterComponent& control, const PVNLib::ConnectionPoint& target) {
                if (dynamic_cast<PVNLib::ControlComponent*>(&control) == nullptr)
                    return;
                const PVNLib::Property old_value = control.get_property(L"Name", PVNLib::PROPERTY_INTERFACE_ORDINARY);
                if (!old_value.get_localized_string().get_value().empty())
                    return;
                Zelk::LocalizedString text = old_value.get_localized_string();
                text.set_value(target.get_display_name());
                PVNLib::Property new_value(old_value);
                new_value.set_localized_string(text);
                PropertyChangeAction rename(&m_operations, m_queries.get_group_instances(control.get_group_name(), 1),
                                            control, old_value, new_value, false, BaseAction::NotApplied);
                steps.execute(rename);
            };
            auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&created);
            if (input != nullptr && renderable != nullptr && input->check_connection(renderable) == 0)
            {
                name_after(created, *input);
                ComponentConnectDisconnectAction connect(&m_operations, instances, *input, renderable, nullptr,
                                                         input->is_connected() ? input->get_connected_component()
                                                                               : nullptr);
                steps.execute(connect);
                input_connected = true;
            }
            if (source != nullptr && renderable != nullptr)
            {
                PVNLib::ConnectionPoint* target = master.get_connection_point(name, default_point);
                if (target == nullptr)
                    throw Zelk::StateError(Zelk::Strings::format(
                        L"Default connection point '%ls' not found in the component of type '%ls'.",
                        default_point.c_str(), Zelk::describe_object(&created).c_str()));
                if (target->check_connection(source) != 0)
                    throw Zelk::StateError(Zelk::Strings::format(
                        L"Default connection point '%ls'(%ls) could not be connected by component of type %ls.",
                        default_point.c_str(), Zelk::describe_object(target).c_str(),
                        Zelk::describe_object(source).c_str()));
                name_after(*source, *target);
                ComponentConnectDisconnectAction connect(&m_operations, instances, *target, source, nullptr,
                                                         target->is_connected() ? target->get_connected_component()
                                                                                : nullptr);
                steps.execute(connect);
            }
            FilterEditorViewportUpdateAction view(&workspace, viewport_of({name}), false);
            steps.execute(view);
            if (m_session.get_filter_info())
            {
                PVNLib::LocksInfo locks = m_session.get_filter_info()->get_locks();
                locks.take_from_components(master);
                LocksInfoChangeAction locks_change(&m_operations, m_session.get_filter_info()->get_locks(), locks);
                steps.execute(locks_change);
            }
        });
        std::unique_ptr<BaseAction> inner(steps.commit().clone());
        // The undo step is an outer batch around the creation; a new control connected to an input also takes
        // its place in the controls order in it.
        CommandSteps outer(&m_operations, false);
        outer.add_applied(*inner);
        if (input_connected && m_session.get_filter_info())
            execute_controls_order_step(outer, order_before);
        std::unique_ptr<BaseAction> step(outer.commit().clone());
        m_undo.add(*step);
        return name;
    });
}

std::wstring EditorEditing::add_creation_steps(CommandSteps& steps, const std::wstring& given_class,
                                               const std::wstring& group, const std::wstring& master_name,
                                               const WorkspaceRect& rectangle)
{
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    std::wstring class_name = given_class;
    if (PVNLib::TheComponentDispatcher::is_custom_base_class(given_class))
    {
        const PVNLib::CustomClassDefinition definition =
            master.get_component_dispatcher().create_custom_class(given_class);
        CreateDeleteCustomClassAction define(&m_operations, definition, 0);
        steps.execute(define);
        class_name = definition.get_class_name();
    }
    std::wstring name;
    const SizeFactor size_before = size_factor_of(m_session.get_preview_manager());
    std::unique_ptr<CreateComponentAction> creation =
        make_create_component_action(class_name, group, master_name, rectangle, name);
    // The size change the new component brought is recorded before the creation, so that undo takes the
    // component away first and then gives the size back.
    bool created = false;
    steps.run([&] { created = creation->redo(); });
    try
    {
        add_size_change_step(steps, size_before);
    }
    catch (...)
    {
        if (created)
            creation->undo();
        throw;
    }
    if (created)
        steps.add_applied(*creation);
    // A control inside a group becomes one of the group's inputs: its class takes the new interface.
    if (!group.empty() && dynamic_cast<PVNLib::ControlComponent*>(master.get_component(name)) != nullptr)
        add_group_control_actions(steps, group);
    return name;
}

void EditorEditing::run_creation(const std::wstring& given_class, const std::function<std::wstring()>& body)
{
    if (!m_session.get_preview_storage() || m_session.get_preview_storage()->get_root_component() == nullptr)
        throw Zelk::StateError(L"Missing root component for preview rendering storage.");
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    // An unknown class fails here, before anything changes.
    if (!PVNLib::TheComponentDispatcher::is_custom_base_class(given_class))
        static_cast<void>(master.get_component_dispatcher().get_class_info(given_class));
    const bool seamless_before = m_session.get_preview_manager() && m_session.get_preview_manager()->can_be_seamless();
    m_operations.set_update_lock(true);
    m_operations.allow_rendering(false);
    const auto release = [this] {
        m_operations.allow_rendering(true);
        m_operations.set_update_lock(false);
    };
    std::wstring name;
    try
    {
        name = body();
    }
    catch (...)
    {
        release();
        throw;
    }
    if (seamless_before && m_session.get_preview_manager() && !m_session.get_preview_manager()->can_be_seamless())
        if (const PVNLib::FilterComponent* created = master.find_component(name))
            m_session.show_non_seamless_notification(*created);
    release();
    m_operations.resume_rendering();
}

void EditorEditing::add_select_only_step(CommandSteps& steps, PVNLib::FilterItem& item)
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    const FilterEditorSelection before = m_queries.describe_selection();
    workspace.deselect_all();
    workspace.select(item);
    SelectionChangeAction selection(&m_operations, before, m_queries.preview_root_name(),
                                    m_queries.describe_selection());
    steps.execute(selection);
}

} // namespace PVN
