// The workspace's context menus: the item menu on a component, the workspace menu on empty space and the zoom
// menu; and the preview lock that the Lock Preview items and check box ask for. Items that the main menu also has
// carry its identifiers and run its commands.
#include "Application/Editor/EditorEditing.h"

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
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/ComponentSnapshotsList.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editors/InputsOrderForm.h"
#include "Application/Panels/ComponentSettings.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace Ids = FilterEditorMenuIds;

namespace
{

// The menu asked for from the keyboard opens at this workspace point.
constexpr double KEYBOARD_MENU_POINT = 30.0;

constexpr std::uint32_t SAVE_DEFAULT_VALUES = 42;
constexpr std::uint32_t RESET_DEFAULT_VALUES = 43;
constexpr std::uint32_t CREATE_NOTE = 33;
constexpr std::uint32_t ORDER_OF_INPUTS = 103;

} // namespace

std::vector<EditorEditing::ContextEntry> EditorEditing::workspace_menu_entries(bool item_menu) const
{
    Controls::FilterEditor& workspace = *m_controls.workspace;
    const std::uint32_t commands = get_edit_commands();
    const auto offered = [this](std::uint32_t id) { return m_session.is_command_offered(id); };
    // The items that the main menu also has show its shortcuts.
    const auto shortcut = [this](std::uint32_t id) { return m_session.command_shortcut(id); };
    std::vector<ContextEntry> entries{
        {Ids::CUT, L"Cut", shortcut(Ids::CUT), (commands & Controls::EDIT_CUT) != 0},
        {Ids::COPY, L"Copy", shortcut(Ids::COPY), (commands & Controls::EDIT_COPY) != 0},
        {Ids::PASTE, L"Paste", shortcut(Ids::PASTE), (commands & Controls::EDIT_PASTE) != 0},
        {Ids::DELETE_SELECTION, L"Delete", shortcut(Ids::DELETE_SELECTION), (commands & Controls::EDIT_CLEAR) != 0},
    };
    if (!item_menu)
    {
        const auto selected = m_selection_view->get_selected_items();
        const bool filter_panel =
            selected.size() == 1 && dynamic_cast<PVNLib::RootComponent*>(selected.front().item) != nullptr;
        entries.push_back({Ids::SELECT_FILTER_CONTROLS, L"Select Filter Controls",
                           shortcut(Ids::SELECT_FILTER_CONTROLS), !filter_panel && offered(Ids::SELECT_FILTER_CONTROLS),
                           true});
        entries.push_back(
            {Ids::SELECT_ALL, L"Select All", shortcut(Ids::SELECT_ALL), (commands & Controls::EDIT_SELECT_ALL) != 0});
        const std::uint32_t size = workspace.get_thumbnail_size();
        entries.push_back(
            {Ids::THUMBNAILS_MENU, L"Thumbnails", shortcut(Ids::THUMBNAILS_MENU), true, true, false, 0, true});
        entries.push_back(
            {Ids::THUMBNAILS_SMALL, L"Small", shortcut(Ids::THUMBNAILS_SMALL), true, false, size == 0, 1});
        entries.push_back(
            {Ids::THUMBNAILS_MEDIUM, L"Medium", shortcut(Ids::THUMBNAILS_MEDIUM), true, false, size == 1, 1});
        entries.push_back(
            {Ids::THUMBNAILS_LARGE, L"Large", shortcut(Ids::THUMBNAILS_LARGE), true, false, size == 2, 1});
        entries.push_back({CREATE_NOTE, L"Create Note", L"", true, true});
        return entries;
    }
    // Of the item menu's own entries only Group and Ungroup show their keys.
    entries.push_back({Ids::SELECT_SUBTREE, L"Select Subtree", L"", workspace.can_select_subtree(), true});
    entries.push_back({Ids::LOCK_PREVIEW, L"Lock Preview", L"",
                       m_parts.lock_preview != nullptr && m_parts.lock_preview->is_enabled(), false,
                       m_parts.lock_preview != nullptr && m_parts.lock_preview->is_checked()});
    entries.push_back({SAVE_DEFAULT_VALUES, L"Save Default Values", L"", workspace.can_save_default_values(), true});
    entries.push_back({RESET_DEFAULT_VALUES, L"Reset Default Values", L"", workspace.can_reset_default_values()});
    entries.push_back({Ids::GROUP, L"Group", shortcut(Ids::GROUP),
                       offered(Ids::GROUP) && m_selection_view->has_groupable_selection(), true});
    entries.push_back(
        {Ids::UNGROUP, L"Ungroup", shortcut(Ids::UNGROUP), offered(Ids::UNGROUP) && m_selection_view->can_ungroup()});
    entries.push_back({Ids::DETACH_INSTANCING, L"Detach from Instancing", L"",
                       offered(Ids::DETACH_INSTANCING) && is_selected_group_shared()});
    entries.push_back({ORDER_OF_INPUTS, L"Order of Inputs...", L"", can_order_inputs()});
    return entries;
}

// One group is selected and its interface has an input to order.
bool EditorEditing::can_order_inputs() const
{
    const Controls::FilterEditor& workspace = *m_controls.workspace;
    const std::wstring group = workspace.get_selected_group_name();
    if (group.empty() || workspace.get_component_manager() == nullptr)
        return false;
    const auto* component =
        dynamic_cast<const PVNLib::RenderableComponent*>(workspace.get_component_manager()->get_component(group));
    return component != nullptr && component->get_interface().get_connection_points_count() > 0;
}

// The inputs order dialog over the group's class; a new order replaces the class in every instance as one step.
void EditorEditing::edit_inputs_order(const std::wstring& component_name)
{
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    PVNLib::FilterComponent& group = *master.get_component(component_name);
    const PVNLib::CustomClassDefinition old_definition =
        master.get_component_dispatcher().get_custom_class(group.get_class_info().get_class_name());
    std::unique_ptr<PVNLib::CustomClassDefinition> new_definition;
    {
        InputsOrderForm form(&m_session.get_form(), &master.get_component_dispatcher());
        Zelk::ReleaseGuard guard(form);
        new_definition = form.execute(old_definition);
        guard.release();
    }
    if (!new_definition)
        return;
    PVNLib::FilterItem* item =
        m_session.component_settings() ? m_session.component_settings()->get_filter_item() : nullptr;
    change_custom_class(item != nullptr ? *item : group, old_definition, *new_definition, false);
}

void EditorEditing::show_workspace_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    bool item_menu = true;
    Zelk::NativePoint point{KEYBOARD_MENU_POINT, KEYBOARD_MENU_POINT};
    if (arguments.point.x != -1 || arguments.point.y != -1)
    {
        point = workspace.screen_to_client(arguments.point);
        const std::int32_t code = workspace.hit_test({point.x, point.y}, 0).kind;
        if (code < 0 || code > 6)
            throw Zelk::RuntimeError(L"Unknown context menu state.");
        // Codes 1 to 3 lie on an item, the others on empty space.
        item_menu = ((113u >> code) & 1u) == 0;
    }
    m_context_menu_point = point;
    // The chosen item's handler runs while the menu shows it; the menu is released afterwards.
    Controls::PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    fill_workspace_context_menu(menu, item_menu);
    const Zelk::NativePoint at = workspace.client_to_screen(point);
    menu.popup(at.x, at.y);
    guard.release();
}

void EditorEditing::fill_workspace_context_menu(Controls::PopupMenu& menu, bool item_menu)
{
    using Click = void (EditorEditing::*)(const Controls::ControlNotificationEventArgs&);
    // The items the main menu does not have run their own handlers; every other one runs the main menu's command.
    const auto handler_of = [](std::uint32_t id) -> Click {
        switch (id)
        {
        case SAVE_DEFAULT_VALUES:
            return &EditorEditing::on_save_default_values_clicked;
        case RESET_DEFAULT_VALUES:
            return &EditorEditing::on_reset_default_values_clicked;
        case CREATE_NOTE:
            return &EditorEditing::on_create_note_clicked;
        case ORDER_OF_INPUTS:
            return &EditorEditing::on_order_of_inputs_clicked;
        default:
            return &EditorEditing::on_context_command;
        }
    };
    Controls::MenuItem* submenu = nullptr;
    for (const ContextEntry& entry : workspace_menu_entries(item_menu))
    {
        Controls::Menu& target =
            entry.radio_group != 0 && submenu != nullptr ? static_cast<Controls::Menu&>(*submenu) : menu;
        if (entry.separator_before)
            menu.add_separator();
        Controls::MenuItem* item =
            target.add_item(entry.caption, entry.shortcut, entry.id, entry.radio_group != 0, entry.radio_group);
        item->set_enabled(entry.enabled);
        if (entry.checked)
            item->set_checked(true);
        // The Thumbnails submenu only holds its sizes.
        if (entry.submenu)
            submenu = item;
        else
            item->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, handler_of(entry.id)));
    }
}

void EditorEditing::finish_control_edit()
{
    // Every item acts on the workspace: the value a control is being edited to is taken first.
    if (m_undo.is_locked())
        m_undo.finish_editing_session();
}

void EditorEditing::on_context_command(const Controls::ControlNotificationEventArgs& arguments)
{
    finish_control_edit();
    const auto* clicked = dynamic_cast<const Controls::MenuItem*>(arguments.sender);
    if (clicked == nullptr)
        throw Zelk::TypeCastError(L"Unexpected sender of a menu command.");
    const std::uint32_t id = clicked->get_identifier();
    Controls::MenuItem* item = m_session.get_form().get_main_menu().get_item(id);
    if (item == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected context menu item %u.", id));
    m_session.run_command(*item);
}

void EditorEditing::on_save_default_values_clicked(const Controls::ControlNotificationEventArgs&)
{
    finish_control_edit();
    on_save_default_values();
}

void EditorEditing::on_reset_default_values_clicked(const Controls::ControlNotificationEventArgs&)
{
    finish_control_edit();
    on_reset_default_values();
}

void EditorEditing::on_create_note_clicked(const Controls::ControlNotificationEventArgs&)
{
    finish_control_edit();
    create_component(L"Note", m_context_menu_point);
}

void EditorEditing::on_order_of_inputs_clicked(const Controls::ControlNotificationEventArgs&)
{
    finish_control_edit();
    on_order_of_inputs();
}

void EditorEditing::on_save_default_values()
{
    m_operations.get_workspace().save_default_values();
}

void EditorEditing::on_reset_default_values()
{
    m_operations.get_workspace().reset_default_values();
}

void EditorEditing::on_order_of_inputs()
{
    edit_inputs_order(m_operations.get_workspace().get_selected_group_name());
}

void EditorEditing::on_workspace_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    m_session.reporting([&] {
        Controls::FilterEditor& workspace = m_operations.get_workspace();
        if (!m_session.is_editing() || !workspace.is_idle())
            return;
        const std::uint32_t tool = workspace.get_tool();
        const bool selecting = tool == Controls::FilterEditor::TOOL_POINTER ||
                               (tool == Controls::FilterEditor::TOOL_HAND && workspace.get_selection_in_pan_mode());
        if (selecting)
            show_workspace_context_menu(arguments);
        else
            show_zoom_context_menu(arguments);
    });
}

void EditorEditing::show_zoom_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    Zelk::NativePoint point{KEYBOARD_MENU_POINT, KEYBOARD_MENU_POINT};
    if (arguments.point.x != -1 || arguments.point.y != -1)
        point = workspace.screen_to_client(arguments.point);
    Controls::PopupMenu menu;
    std::uint32_t chosen = 0;
    {
        Zelk::ReleaseGuard guard(menu);
        menu.add_item(L"Zoom In", Ids::WORKSPACE_ZOOM_IN)->set_enabled(workspace.can_zoom_in());
        menu.add_item(L"Zoom Out", Ids::WORKSPACE_ZOOM_OUT)->set_enabled(workspace.can_zoom_out());
        menu.add_item(L"Actual Size", Ids::WORKSPACE_ACTUAL_SIZE)->set_enabled(workspace.can_zoom_in());
        menu.add_item(L"Zoom to Fit", Ids::WORKSPACE_ZOOM_TO_FIT);
        const Zelk::NativePoint at = workspace.client_to_screen(point);
        if (const Controls::MenuItem* item = menu.popup(at.x, at.y))
            chosen = item->get_identifier();
        guard.release();
    }
    const Controls::FilterEditor::Point at{point.x, point.y};
    if (chosen == Ids::WORKSPACE_ZOOM_IN)
        workspace.zoom_in_at(at);
    else if (chosen == Ids::WORKSPACE_ZOOM_OUT)
        workspace.zoom_out_at(at);
    else if (chosen == Ids::WORKSPACE_ACTUAL_SIZE)
        workspace.zoom_to_actual_size();
    else if (chosen == Ids::WORKSPACE_ZOOM_TO_FIT)
        workspace.fit_view();
}

std::vector<EditorEditing::ContextEntry> EditorEditing::preview_menu_entries() const
{
    namespace Ids = FilterEditorMenuIds;
    const Controls::FilterPreview& preview = *m_controls.preview;
    const int zoom = preview.get_zoom_factor();
    // Each item runs the main menu's command of its identifier and is enabled by that command's rule too.
    const auto offered = [this](std::uint32_t id) { return m_session.is_command_allowed(id); };
    std::vector<ContextEntry> entries{
        {Ids::COPY_IMAGE, L"Copy Image", L"", offered(Ids::COPY_IMAGE)},
        {Ids::PASTE_IMAGE, L"Paste Image", L"", offered(Ids::PASTE_IMAGE)},
        {Ids::ZOOM_IN, L"Zoom In", L"", offered(Ids::ZOOM_IN) && zoom != preview.get_max_zoom_factor(), true},
        {Ids::ZOOM_OUT, L"Zoom Out", L"", offered(Ids::ZOOM_OUT) && zoom != preview.get_min_zoom_factor()},
        {Ids::ACTUAL_PIXELS, L"Actual Pixels", L"", offered(Ids::ACTUAL_PIXELS) && zoom != 1},
        {Ids::ZOOM_TO_FIT, L"Zoom to Fit", L"", offered(Ids::ZOOM_TO_FIT)},
    };
    // Show Border is enabled and checked as the main menu's item.
    const Controls::MenuItem* border = m_session.menu_item(Ids::SHOW_BORDER);
    entries.push_back({Ids::SHOW_BORDER, L"Show Border", L"",
                       offered(Ids::SHOW_BORDER) && border != nullptr && border->is_enabled(), true,
                       border != nullptr && border->is_checked()});
    return entries;
}

void EditorEditing::toggle_preview_lock()
{
    // The lock goes to the one samplable component selected, unless the preview is locked on it already; anything
    // else unlocks.
    bool lock = false;
    const std::vector<EditorSelectedItem> selected = m_selection_view->get_selected_items();
    if (selected.size() == 1)
        if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(selected.front().item);
            component != nullptr && component->has_samplable_source())
        {
            const PVNLib::RenderableComponent* locked =
                m_session.get_preview_storage() && m_session.get_preview_storage()->is_locked()
                    ? m_session.get_preview_storage()->get_active_root()
                    : nullptr;
            lock = locked == nullptr || locked->get_name() != component->get_name();
        }
    Controls::CheckBox& box = *m_parts.lock_preview;
    const bool before = box.is_checked();
    box.set_checked(lock);
    try
    {
        apply_lock_preview();
    }
    catch (...)
    {
        box.set_checked(before);
        throw;
    }
}

void EditorEditing::follow_preview_lock_box()
{
    // The box shows the lock there is: a lock that cannot be made turns it back.
    Controls::CheckBox& box = *m_parts.lock_preview;
    try
    {
        apply_lock_preview();
    }
    catch (...)
    {
        box.set_checked(!box.is_checked());
        throw;
    }
}

void EditorEditing::apply_lock_preview()
{
    if (!m_parts.lock_preview->is_checked())
    {
        m_session.lock_preview(std::wstring());
        return;
    }
    const std::vector<EditorSelectedItem> selected = m_selection_view->get_selected_items();
    if (selected.size() != 1)
        throw Zelk::StateError(L"Could not lock the preview because of multiple components are selected.");
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(selected.front().item);
    if (component == nullptr || !component->has_samplable_source())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Could not lock the preview because the selected filter item %ls is not samplable.",
                                  Zelk::describe_object(selected.front().item).c_str()));
    m_session.lock_preview(component->get_name());
}

} // namespace PVN
