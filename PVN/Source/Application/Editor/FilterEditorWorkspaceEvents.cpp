// The workspace's gestures turned into undo steps: selection, group navigation, the preview lock, connections,
// moves and resizes, and the paste cascade's reset when the view moves. Every finished gesture is one step.
#include "Application/Editor/EditorWorkspaceEvents.h"

#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/BatchAction.h"
#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/LockPreviewAction.h"
#include "Application/Actions/Settings/LocksInfoChangeAction.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"
#include "Application/Actions/Workspace/PasteOffsetChangeAction.h"
#include "Application/Actions/Workspace/PropertyChangeAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionCommands.h"
#include "Application/Editor/EditorThumbnailRefresh.h"
#include "Application/Editor/EditorWorkspaceSession.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Menu.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"


namespace PVN
{

namespace
{

WorkspaceRect to_workspace_rect(const Controls::FilterEditor::Rect& rect)
{
    return {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
}

FilterEditorViewportUpdateAction::Items viewport_items(const std::vector<std::wstring>& names)
{
    FilterEditorViewportUpdateAction::Items items;
    for (const std::wstring& name : names)
        items.push_back({name, 1});
    return items;
}

} // namespace

void EditorWorkspaceEvents::bind_workspace_events()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    workspace.m_on_selection_change.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_selection_change));
    workspace.m_on_component_lock_preview.set_handler(
        make_invoke_adapter(this, &EditorWorkspaceEvents::on_lock_preview_request));
    workspace.m_on_delete_request.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_delete_request));
    // A click on a box or an input that changed what it shows: the settings panel shows the values anew.
    workspace.m_on_item_click.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_content_change));
    workspace.m_on_zoom_change.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_zoom_change));
    workspace.m_on_selecting.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_selecting));
    // A scroll of the view (a pan, or the auto-scroll of a band, a move or a wire held past the canvas's edge) opens
    // no session of its own: the gesture that scrolls keeps its hold on the undo list until it ends. Its end only
    // resets the paste cascade.
    workspace.m_on_scroll_begin.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_scroll_begin));
    workspace.m_on_scroll_end.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_view_moved));
    workspace.m_on_zoom_request.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_zoom_request));
    workspace.m_on_connect_begin.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_interaction_begin));
    workspace.m_on_connect_end.set_handler(make_invoke_adapter(this, &EditorWorkspaceEvents::on_interaction_end));
    workspace.m_on_pan_zoom_tutorial_done.set_handler(
        make_invoke_adapter(this, &EditorWorkspaceEvents::on_pan_zoom_tutorial_done));
    workspace.m_context_menu_event.set_handler(
        make_invoke_adapter(&m_selection_commands, &EditorSelectionCommands::on_workspace_context_menu));
}

void EditorWorkspaceEvents::on_scroll_begin(const Controls::ControlNotificationEventArgs&)
{
}

void EditorWorkspaceEvents::on_zoom_request(Controls::FilterEditor::ZoomRequestEventArgs&)
{
}

FilterEditorSelection FilterEditorForm::describe_selection() const
{
    return make_editor_selection(m_controls.workspace->get_selection_state(),
                                 m_controls.workspace->get_current_group());
}

const std::wstring& FilterEditorForm::preview_root_name() const
{
    if (!m_preview_storage || m_preview_storage->get_root_component() == nullptr)
        throw Zelk::StateError(L"Missing root component for preview rendering storage.");
    return m_preview_storage->get_root_component()->get_name();
}

bool FilterEditorForm::is_editing() const
{
    return m_edit_mode != MODE_NO_EDIT_SESSION;
}

bool FilterEditorForm::is_preview_locked_on(const std::wstring& name) const
{
    return m_preview_storage->is_locked() && m_preview_storage->get_active_root() != nullptr &&
           m_preview_storage->get_active_root()->get_name() == name;
}

PVNLib::FilterComponent* FilterEditorForm::find_thumbnails_component(const std::wstring& name)
{
    return m_thumbnails_manager->get_component_manager().find_component(name);
}

void FilterEditorForm::stop_thumbnails_rendering()
{
    if (m_thumbnails_manager && m_thumbnails_manager->has_rendering_storage())
        m_thumbnails_manager->stop_rendering();
}

bool FilterEditorForm::is_rendering_suspended() const
{
    return m_allow_rendering_counter != 0;
}

void FilterEditorForm::update_group_commands()
{
    m_preview_area.update_group_commands();
}

// ---- Selection and groups ----

void EditorWorkspaceEvents::on_selection_change(const Controls::FilterEditor::SelectionChangeEventArgs& arguments)
{
    m_session.reporting([&] {
        if (!m_session.is_editing())
            return;
        // A value being typed in a settings field is taken as its own step first: the new selection builds the
        // settings rows anew, which would delete the field that holds the undo list. A session of the workspace
        // itself (a drag) is left to the workspace.
        if (m_undo.is_locked() && m_undo.get_locking_control() != &m_operations.get_workspace())
            m_undo.finish_editing_session();
        const std::wstring& group = m_operations.get_workspace().get_current_group();
        SelectionChangeAction action(&m_operations, make_editor_selection(arguments.before, group),
                                     m_session.preview_root_name(), make_editor_selection(arguments.after, group));
        action.redo();
        m_undo.add(action);
        m_session.update_group_commands();
    });
}

std::unique_ptr<SelectionChangeAction> FilterEditorForm::make_open_group_action(const std::wstring& group_path,
                                                                                bool going_in)
{
    Controls::FilterEditor& workspace = get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    const std::wstring& root_name = preview_root_name();
    const FilterEditorSelection before = describe_selection();
    const std::wstring previous = workspace.get_current_group();
    // The group is shown and its selection made at once; the caller's redo applies the same record again.
    set_current_group(group_path);
    std::wstring selected;
    if (going_in)
    {
        // The root of the group now shown (the filter's result at the top level).
        if (group_path.empty())
            selected = master.get_root_map().get_name();
        else if (PVNLib::FilterComponent* group = master.find_component(group_path);
                 group != nullptr && group->is_a_group() && group->get_group_info().has_root_component())
            selected = group->get_group_info().get_root_component()->get_name();
    }
    else
    {
        // The group of the level shown that holds the group that was shown (the graph refuses a grouping loop).
        for (std::wstring inner = previous; !inner.empty();)
        {
            const std::wstring outer = master.get_component(inner)->get_group_name();
            if (outer == group_path)
            {
                selected = inner;
                break;
            }
            inner = outer;
        }
    }
    workspace.deselect_all();
    if (!selected.empty())
        workspace.select_components({selected});
    return std::make_unique<SelectionChangeAction>(this, before, root_name, describe_selection());
}

std::unique_ptr<SelectionChangeAction> FilterEditorForm::make_select_component_action(
    PVNLib::FilterComponent& component)
{
    if (!m_preview_storage || m_preview_storage->get_root_component() == nullptr)
        throw Zelk::StateError(L"Missing root component for the preview rendering storage.");
    const std::wstring root_name = m_preview_storage->get_root_component()->get_name();
    const FilterEditorSelection before = describe_selection();
    get_workspace().select_components({component.get_name()});
    return std::make_unique<SelectionChangeAction>(this, before, root_name, describe_selection());
}

void FilterEditorForm::on_group_navigate(const Controls::FilterEditor::GroupNavigateEventArgs& arguments)
{
    reporting([&] {
        if (m_edit_mode == MODE_NO_EDIT_SESSION)
            return;
        // A gesture of the workspace in progress (a band, a move, a wire) keeps the group it started in: its keys
        // navigate nothing until it ends. A value being typed elsewhere is taken as its own step first.
        Controls::FilterEditor& workspace = *m_controls.workspace;
        if (m_undo.get_locking_control() == &workspace)
            return;
        m_undo.finish_editing_session();
        const bool going_in = arguments.direction == 1;
        BatchAction batch(this, BaseAction::NotApplied, true, BatchAction::Reverse);
        batch.add(*make_open_group_action(arguments.target_group, going_in));
        // Leaving a group connects its inner root when it is free and a component fits, as the preferences ask.
        if (!going_in && m_services.get_preferences().get_group_root_connection() && !arguments.current_group.empty())
            if (std::unique_ptr<ComponentConnectDisconnectAction> connect =
                    make_group_root_connection_action(arguments.current_group))
                batch.add(*connect);
        batch.redo();
        m_undo.add(batch);
        m_preview_area.update_group_commands();
    });
}

// ---- Preview lock ----

void FilterEditorForm::lock_preview(const std::wstring& name)
{
    const std::wstring before =
        m_preview_storage && m_preview_storage->is_locked() && m_preview_storage->get_active_root()
            ? m_preview_storage->get_active_root()->get_name()
            : std::wstring();
    // Undone, the view shows the component locked before; redone, the one locked now. The lock itself leaves the
    // view where the user has it. Undo and redo of the step hold rendering back while they run.
    BatchAction batch(this, BaseAction::Applied, true, BatchAction::Reverse);
    // The same name before and after is an empty step: its execution says so and nothing is recorded.
    LockPreviewAction lock(this, before, name);
    if (!lock.redo())
        return;
    batch.add(lock);
    if (!before.empty())
    {
        FilterEditorViewportUpdateAction show_before(m_controls.workspace, viewport_items({before}));
        show_before.redo();
        batch.add(show_before);
    }
    if (!name.empty())
    {
        FilterEditorViewportUpdateAction show_locked(m_controls.workspace, viewport_items({name}), true);
        show_locked.redo();
        batch.add(show_locked);
    }
    m_undo.add(batch);
}

void EditorWorkspaceEvents::on_lock_preview_request(
    const Controls::FilterEditor::ComponentLockPreviewEventArgs& arguments)
{
    m_session.reporting([&] {
        if (!m_session.is_editing() || m_undo.is_locked())
            return;
        PVNLib::FilterComponent* component = m_session.find_thumbnails_component(arguments.name);
        if (component == nullptr)
            return;
        if (m_session.is_preview_locked_on(arguments.name))
            m_session.lock_preview(std::wstring());
        else if (component->get_class_info().get_class_type() <= 1)
            m_session.lock_preview(arguments.name);
    });
}

// ---- Connections ----

void FilterEditorForm::on_connect_disconnect(Controls::FilterEditor::ComponentConnectDisconnectEventArgs& arguments)
{
    reporting([&] {
        if (arguments.to == nullptr || m_edit_mode == MODE_NO_EDIT_SESSION)
            return;
        PVNLib::ConnectionPoint& target = *arguments.to;
        // A refused connection is not an error: the workspace gets the check's code back.
        if (arguments.source != nullptr)
        {
            arguments.result = target.check_connection(arguments.source);
            if (arguments.result != 0)
                return;
        }
        set_update_lock(true);
        allow_rendering(false);
        try
        {
            PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
            const std::vector<std::wstring> order_before = m_filter_info->get_controls_order();
            PVNLib::RenderableComponent* previous = target.is_connected() ? target.get_connected_component() : nullptr;
            PVNLib::FilterComponent& owner = *target.get_component();
            // Inside a group, the connection reaches every instance of the group's class.
            const GroupSet groups = get_group_instances(owner.get_group_name(), 1);
            const std::wstring owner_name = owner.get_name();

            BatchAction inner(this, BaseAction::Applied, true, BatchAction::Reverse);
            // A new connection of a control without a name names it after the input.
            auto* control = dynamic_cast<PVNLib::ControlComponent*>(arguments.source);
            if (control != nullptr && arguments.from == nullptr)
            {
                const PVNLib::Property old_name = control->get_property(L"Name", PVNLib::PROPERTY_INTERFACE_ORDINARY);
                if (old_name.get_localized_string().get_value().empty())
                {
                    Zelk::LocalizedString text = old_name.get_localized_string();
                    text.set_value(target.get_display_name());
                    PVNLib::Property new_name(old_name);
                    new_name.set_localized_string(text);
                    PropertyChangeAction rename(this, get_group_instances(control->get_group_name(), 1), *control,
                                                old_name, new_name, false, BaseAction::NotApplied);
                    rename.redo();
                    inner.add(rename);
                }
            }
            // A wire drawn from the one selected input moves the selection to the component it now leads to.
            if (PVNLib::FilterComponent* chosen = selection_after_connect(arguments, target, previous))
            {
                const std::wstring& root = preview_root_name();
                const FilterEditorSelection before = describe_selection();
                m_controls.workspace->select_components({chosen->get_name()});
                SelectionChangeAction selection(this, before, root, describe_selection());
                selection.redo();
                inner.add(selection);
            }
            ComponentConnectDisconnectAction connect(this, groups, target, arguments.source, arguments.from, previous);
            if (!connect.redo())
            {
                // Refused part-way: the connection's own undo takes back what it did.
                if (connect.get_state() == BaseAction::Applied)
                    connect.undo();
                inner.undo();
                allow_rendering(true);
                set_update_lock(false);
                return;
            }
            inner.add(connect);
            PVNLib::LocksInfo locks = m_filter_info->get_locks();
            locks.take_from_components(master);
            LocksInfoChangeAction locks_change(this, m_filter_info->get_locks(), locks);
            locks_change.redo();
            inner.add(locks_change);
            FilterEditorViewportUpdateAction viewport(m_controls.workspace, viewport_items({owner_name}),
                                                      viewport_items({owner_name}), true);
            viewport.redo();
            inner.add(viewport);

            BatchAction outer(this, BaseAction::Applied, false, BatchAction::Forward);
            outer.add(inner);
            std::vector<std::wstring> order_after;
            master.get_controls_order(order_after, m_filter_info->is_controls_order_automatic());
            const bool automatic = m_filter_info->is_controls_order_automatic();
            ControlsOrderChangeAction order_change(this, order_before, order_after, automatic, automatic);
            order_change.redo();
            outer.add(order_change);
            m_undo.add(outer);
        }
        catch (...)
        {
            allow_rendering(true);
            set_update_lock(false);
            throw;
        }
        allow_rendering(true);
        set_update_lock(false);
    });
}

// The item a connection makes the new selection, when the input it concerns is the only selected item and can
// take a control's value: the connected component, or for a disconnection the source the input had.
PVNLib::FilterComponent* FilterEditorForm::selection_after_connect(
    const Controls::FilterEditor::ComponentConnectDisconnectEventArgs& arguments, const PVNLib::ConnectionPoint& target,
    PVNLib::RenderableComponent* previous) const
{
    const auto only_selected = [this](const PVNLib::ConnectionPoint& point) {
        if (!point.can_take_control_value())
            return false;
        const FilterEditorSelection selection = describe_selection();
        return selection.items.size() == 1 && selection.items.front().kind == 1 &&
               selection.items.front().component_name == point.get_component()->get_name() &&
               selection.items.front().connection_point_name == point.get_name();
    };
    if (arguments.source != nullptr && arguments.from == nullptr)
        return only_selected(target) ? arguments.source : nullptr;
    if (arguments.from != nullptr)
    {
        if (!only_selected(*arguments.from))
            return nullptr;
        if (arguments.source == nullptr)
            throw Zelk::ArgumentError(L"Unexpected filter editor state.");
        return arguments.source;
    }
    if (!only_selected(target))
        return nullptr;
    if (previous == nullptr)
        throw Zelk::ArgumentError(L"Malformed ComponentConnectDisconnect event.");
    return previous;
}

// ---- Moving and resizing ----

void FilterEditorForm::on_move_resize_begin(const Controls::ControlNotificationEventArgs&)
{
    reporting([this] {
        m_moved_from = m_controls.workspace->get_item_rectangles();
        m_undo.begin_editing_session(m_controls.workspace);
    });
}

void FilterEditorForm::on_move_resize_end(const Controls::ControlNotificationEventArgs&)
{
    reporting([this] {
        Controls::FilterEditor& workspace = *m_controls.workspace;
        if (m_undo.get_locking_control() == &workspace)
            m_undo.end_editing_session(&workspace);
        const std::map<std::wstring, Controls::FilterEditor::Rect> now = workspace.get_item_rectangles();
        const std::map<std::wstring, Controls::FilterEditor::Rect> before = std::move(m_moved_from);
        m_moved_from.clear();
        if (now.size() != before.size())
            throw Zelk::StateError(L"Components count was changed while components was moving and/or resizing.");
        const std::wstring& group = workspace.get_current_group();
        const GroupSet instances = get_group_instances(group, 1);
        FilterEditorComponentsResizeMoveAction action(&workspace, instances, m_thumbnails_manager.get());
        std::vector<std::wstring> changed;
        for (const auto& [name, rect] : now)
        {
            const auto old = before.find(name);
            if (old == before.end())
                throw Zelk::StateError(L"Component is suddenly disappeared while it was moving and/or resizing.");
            if (old->second.left != rect.left || old->second.top != rect.top || old->second.right != rect.right ||
                old->second.bottom != rect.bottom)
                changed.push_back(name);
            action.add_change(name, to_workspace_rect(old->second), to_workspace_rect(rect));
        }
        // A move that ends where it started records nothing.
        if (action.is_empty())
            return;
        action.redo();
        BatchAction batch(this, BaseAction::Applied, false, BatchAction::Reverse);
        FilterEditorViewportUpdateAction before_view(&workspace, viewport_items(changed));
        before_view.redo();
        batch.add(before_view);
        batch.add(action);
        FilterEditorViewportUpdateAction after_view(&workspace, viewport_items(changed), true);
        after_view.redo();
        batch.add(after_view);
        m_undo.add(batch);
    });
}

// ---- View, tools and gestures ----

void EditorWorkspaceEvents::on_delete_request(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { m_selection_commands.delete_selection(); });
}

void EditorWorkspaceEvents::on_content_change(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { m_session.refresh_component_settings(false); });
}

void EditorWorkspaceEvents::on_zoom_change(const Controls::FilterEditor::ZoomChangeEventArgs&)
{
    const Controls::FilterEditor& workspace = m_operations.get_workspace();
    for (const auto& [id, enabled] : {std::pair{FilterEditorMenuIds::WORKSPACE_ACTUAL_SIZE, workspace.can_zoom_in()},
                                      std::pair{FilterEditorMenuIds::WORKSPACE_ZOOM_IN, workspace.can_zoom_in()},
                                      std::pair{FilterEditorMenuIds::WORKSPACE_ZOOM_OUT, workspace.can_zoom_out()}})
        if (Controls::MenuItem* item = m_session.menu_item(id))
            item->set_enabled(enabled);
}

void EditorWorkspaceEvents::on_selecting(const Controls::FilterEditor::SelectingEventArgs& arguments)
{
    m_session.reporting([&] {
        if (arguments.starting)
        {
            m_session.stop_thumbnails_rendering();
            m_undo.begin_editing_session(&m_operations.get_workspace());
            return;
        }
        // Stopping emptied the queue: the thumbnails still missing are asked for again. The workspace's session
        // ends however the request goes: the band's selection step comes right after and needs the list free.
        Controls::ControlNotificationEventArgs notification(&m_operations.get_workspace());
        try
        {
            if (!m_session.is_rendering_suspended())
                m_thumbnails.refresh_thumbnails(0);
        }
        catch (...)
        {
            on_interaction_end(notification);
            throw;
        }
        on_interaction_end(notification);
    });
}

void EditorWorkspaceEvents::on_interaction_begin(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { m_undo.begin_editing_session(&m_operations.get_workspace()); });
}

void EditorWorkspaceEvents::on_interaction_end(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] {
        Controls::FilterEditor& workspace = m_operations.get_workspace();
        if (m_undo.get_locking_control() == &workspace)
            m_undo.end_editing_session(&workspace);
        // A view moved during the session resets the paste cascade now.
        if (m_paste.reset_pending)
            reset_paste_offset();
    });
}

void EditorWorkspaceEvents::on_view_moved(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { reset_paste_offset(); });
}

void EditorWorkspaceEvents::reset_paste_offset()
{
    if (m_undo.is_locked())
    {
        m_paste.reset_pending = true;
        return;
    }
    m_paste.reset_pending = false;
    if (!m_session.is_editing())
        return;
    PasteOffsetChangeAction action(&m_operations, m_paste.offset, 0);
    action.redo();
    m_undo.add(action);
}

void EditorWorkspaceEvents::on_pan_zoom_tutorial_done(const Controls::ControlNotificationEventArgs&)
{
    // The user has panned and zoomed enough: the notice goes and no later editor shows it again.
    m_session.reporting([this] {
        m_notices.remove_notice(L"PanZoomTutorialID");
        m_services.get_preferences().set_editor_pan_zoom_tip(false);
    });
}

} // namespace PVN
