// The workspace's gestures turned into undo steps: selection, group navigation, the preview lock, connections,
// moves and resizes, and the paste cascade's reset when the view moves. Every finished gesture is one step.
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
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Menu.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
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

void FilterEditorForm::bind_workspace_events()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::FilterEditor& workspace = *m_controls.workspace;
    workspace.m_on_selection_change.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_selection_change));
    workspace.m_on_component_lock_preview.set_handler(
        make_invoke_adapter(this, &FilterEditorForm::on_lock_preview_request));
    workspace.m_on_delete_request.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_delete_request));
    workspace.m_on_zoom_change.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_zoom_change));
    workspace.m_on_selecting.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_selecting));
    workspace.m_on_scroll_begin.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_interaction_begin));
    workspace.m_on_scroll_end.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_view_moved));
    workspace.m_on_connect_begin.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_interaction_begin));
    workspace.m_on_connect_end.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_interaction_end));
    workspace.m_on_pan_zoom_tutorial_done.set_handler(
        make_invoke_adapter(this, &FilterEditorForm::on_pan_zoom_tutorial_done));
    workspace.m_context_menu_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_workspace_context_menu));
}

FilterEditorSelectionRecord FilterEditorForm::describe_selection() const
{
    return make_editor_selection(m_controls.workspace->get_selection_state(), m_controls.workspace->get_current_group());
}

const std::wstring& FilterEditorForm::preview_root_name() const
{
    if (!m_preview_storage || m_preview_storage->get_root_component() == nullptr)
        throw Zelk::StateError(L"Missing root component for preview rendering storage.");
    return m_preview_storage->get_root_component()->get_name();
}

// ---- Selection and groups ----

void FilterEditorForm::on_selection_change(Controls::FilterEditor::SelectionChangeEventArgs& arguments)
{
    reporting([&] {
        if (m_edit_mode == MODE_NO_EDIT_SESSION)
            return;
        const std::wstring& group = m_controls.workspace->get_current_group();
        SelectionChangeAction action(this, make_editor_selection(arguments.before, group), preview_root_name(),
                                     make_editor_selection(arguments.after, group));
        if (action.is_empty())
            return;
        action.redo();
        m_undo.add(action);
    });
}

std::unique_ptr<SelectionChangeAction> FilterEditorForm::make_group_navigation_action(const std::wstring& group_path,
                                                                                      bool going_in)
{
    Controls::FilterEditor& workspace = get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    FilterEditorSelectionRecord target;
    target.group = group_path;
    // Going out, the group that was left (or the one holding it on the way) is what the user sees selected.
    if (!going_in && !workspace.get_current_group().empty())
    {
        std::wstring inner = workspace.get_current_group();
        for (std::size_t depth = 0; depth < 64 && !inner.empty(); ++depth)
        {
            const std::wstring outer = master.get_component(inner)->get_group_name();
            if (outer == group_path)
            {
                FilterEditorSelectionItem item;
                item.component_name = inner;
                item.flag = true;
                target.items.push_back(item);
                break;
            }
            inner = outer;
        }
    }
    return std::make_unique<SelectionChangeAction>(this, describe_selection(), preview_root_name(), target);
}

void FilterEditorForm::on_group_navigate(Controls::FilterEditor::GroupNavigateEventArgs& arguments)
{
    reporting([&] {
        if (m_edit_mode == MODE_NO_EDIT_SESSION)
            return;
        const bool going_in = arguments.direction == 1;
        BatchAction batch(this, BaseAction::NotApplied, true, BatchAction::Reverse);
        batch.add(*make_group_navigation_action(arguments.target_group, going_in));
        // Leaving a group connects its inner root when it is free and a component fits.
        if (!going_in && !arguments.current_group.empty())
            if (std::unique_ptr<ComponentConnectDisconnectAction> connect =
                    make_group_root_connection_action(arguments.current_group))
                batch.add(*connect);
        batch.redo();
        m_undo.add(batch);
    });
}

// ---- Preview lock ----

void FilterEditorForm::set_locked_preview_component(const std::wstring& name)
{
    const std::wstring before = m_preview_storage && m_preview_storage->is_locked() && m_preview_storage->get_active_root()
                                    ? m_preview_storage->get_active_root()->get_name()
                                    : std::wstring();
    if (before == name)
        return;
    BatchAction batch(this, BaseAction::NotApplied, false, BatchAction::Reverse);
    std::vector<std::wstring> names;
    for (const std::wstring& item : {before, name})
        if (!item.empty())
            names.push_back(item);
    batch.add(LockPreviewAction(this, before, name));
    batch.add(FilterEditorViewportUpdateAction(m_controls.workspace, viewport_items(names), viewport_items(names), true));
    batch.redo();
    m_undo.add(batch);
}

void FilterEditorForm::on_lock_preview_request(Controls::FilterEditor::ComponentLockPreviewEventArgs& arguments)
{
    reporting([&] {
        if (m_edit_mode == MODE_NO_EDIT_SESSION || m_undo.is_locked())
            return;
        PVNLib::FilterComponent* component = m_thumbnails_manager->get_component_manager().find_component(arguments.name);
        if (component == nullptr)
            return;
        if (m_preview_storage->is_locked() && m_preview_storage->get_active_root() != nullptr &&
            m_preview_storage->get_active_root()->get_name() == arguments.name)
            set_locked_preview_component(std::wstring());
        else if (component->get_class_info().get_class_type() <= 1)
            set_locked_preview_component(arguments.name);
    });
}

// ---- Connections ----

void FilterEditorForm::on_connect_disconnect(Controls::FilterEditor::ComponentConnectDisconnectEventArgs& arguments)
{
    reporting([&] {
        if (arguments.to == nullptr || m_edit_mode == MODE_NO_EDIT_SESSION)
            return;
        PVNLib::ConnectionPoint& target = *arguments.to;
        // A refused connection is the check's answer to the workspace, not an error.
        if (arguments.source != nullptr && target.check_connection(arguments.source) != 0)
            return;
        set_update_lock(true);
        allow_rendering(false);
        try
        {
            PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
            const std::vector<std::wstring> order_before = m_filter_info->get_controls_order();
            const PVNLib::FilterComponent* previous = target.get_connected_component();
            PVNLib::FilterComponent& owner = *target.get_component();
            // Inside a group, the connection reaches every instance of the group's class.
            const GroupSet groups = get_group_instances(owner.get_group_name(), 1);
            const std::wstring owner_name = owner.get_name();

            BatchAction inner(this, BaseAction::Applied, true, BatchAction::Reverse);
            ComponentConnectDisconnectAction connect(this, groups, target, arguments.source, arguments.from, previous);
            if (!connect.redo())
            {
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

// ---- Moving and resizing ----

void FilterEditorForm::on_move_resize_begin(Controls::ControlNotificationEventArgs&)
{
    reporting([this] {
        m_moved_from = m_controls.workspace->get_item_rectangles();
        m_undo.begin_editing_session(m_controls.workspace);
    });
}

void FilterEditorForm::on_move_resize_end(Controls::ControlNotificationEventArgs&)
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
        const GroupSet instances = group.empty() ? GroupSet{} : get_group_instances(group, 1);
        FilterEditorComponentsResizeMoveAction action(&workspace, instances, workspace.get_component_manager());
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

void FilterEditorForm::on_delete_request(Controls::ControlNotificationEventArgs&)
{
    reporting([this] { delete_selection(); });
}

void FilterEditorForm::on_zoom_change(Controls::FilterEditor::ZoomChangeEventArgs&)
{
    auto& menu = m_form->get_main_menu();
    const Controls::FilterEditor& workspace = *m_controls.workspace;
    for (const auto& [id, enabled] : {std::pair{FilterEditorMenuIds::WORKSPACE_ACTUAL_SIZE, workspace.can_zoom_in()},
                                      std::pair{FilterEditorMenuIds::WORKSPACE_ZOOM_IN, workspace.can_zoom_in()},
                                      std::pair{FilterEditorMenuIds::WORKSPACE_ZOOM_OUT, workspace.can_zoom_out()}})
        if (Controls::MenuItem* item = Controls::CommandTable<FilterEditorForm>::find_item(menu, id))
            item->set_enabled(enabled);
}

void FilterEditorForm::on_selecting(Controls::FilterEditor::SelectingEventArgs& arguments)
{
    reporting([&] {
        if (arguments.starting)
        {
            if (m_thumbnails_manager && m_thumbnails_manager->has_rendering_storage())
                m_thumbnails_manager->stop_rendering();
            m_undo.begin_editing_session(m_controls.workspace);
            return;
        }
        // Stopping emptied the queue: the thumbnails still missing are asked for again.
        if (m_rendering_suspended == 0)
            refresh_thumbnails(0);
        Controls::ControlNotificationEventArgs notification(m_controls.workspace);
        on_interaction_end(notification);
    });
}

void FilterEditorForm::on_interaction_begin(Controls::ControlNotificationEventArgs&)
{
    reporting([this] { m_undo.begin_editing_session(m_controls.workspace); });
}

void FilterEditorForm::on_interaction_end(Controls::ControlNotificationEventArgs&)
{
    reporting([this] {
        if (m_undo.get_locking_control() == m_controls.workspace)
            m_undo.end_editing_session(m_controls.workspace);
        // A view moved during the session resets the paste cascade now.
        if (m_paste_offset_changed)
            reset_paste_offset();
    });
}

void FilterEditorForm::on_view_moved(Controls::ControlNotificationEventArgs& arguments)
{
    on_interaction_end(arguments);
    reporting([this] { reset_paste_offset(); });
}

void FilterEditorForm::reset_paste_offset()
{
    if (m_undo.is_locked())
    {
        m_paste_offset_changed = true;
        return;
    }
    m_paste_offset_changed = false;
    if (m_paste_offset == 0 || m_edit_mode == MODE_NO_EDIT_SESSION)
        return;
    PasteOffsetChangeAction action(this, m_paste_offset, 0);
    action.redo();
    m_undo.add(action);
}

void FilterEditorForm::on_pan_zoom_tutorial_done(Controls::ControlNotificationEventArgs&)
{
    // The user has panned and zoomed enough: the notice goes and no later editor shows it again.
    reporting([this] {
        m_images.remove_notice(L"PanZoomTutorialID");
        PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
        preferences.set_editor_pan_zoom_tip(false);
        preferences.save();
    });
}

} // namespace PVN
