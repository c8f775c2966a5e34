// What the palette's rows do: a double click makes a component of the row's class near the centre of the
// workspace's view, a row dragged onto the workspace makes one at the drop point, and a right click offers the
// class's help page. Each making is one undo step; a component that ends the filter's seamless tiling says so.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Services/HelpManager.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorComponentCommands.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorMapImages.h"
#include "Application/Editor/EditorPanelSession.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Menu.h"
#include "Controls/MessageEvents.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVN
{

namespace
{

constexpr std::uint32_t HELP_ITEM = 1;
constexpr std::int32_t COMPONENT_HELP_TOPIC = HelpManager::COMPONENT_TOPIC;
constexpr const wchar_t* NON_SEAMLESS_ID = L"NonSeamlessWarningMessageID";
constexpr const wchar_t* NON_SEAMLESS_SCRIPT_ID = L"NonSeamlessCustomComponentWarningMessageID";

} // namespace

void FilterEditorForm::create_palette_component(const std::wstring& palette_class)
{
    if (m_undo.is_locked())
        return;
    create_component_at(palette_class, palette_double_click_position(), std::wstring());
}

void FilterEditorForm::create_component_at(const std::wstring& palette_class, const Zelk::Graphics::Point& point,
                                           const std::wstring& master_name)
{
    if (m_undo.is_locked())
        return;
    Controls::FilterEditor& workspace = get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    const WorkspaceRect target_rect{point.x.get_value(), point.y.get_value(), 0, 0};
    m_editing.run_creation(palette_class, [&] {
        std::wstring created_name;
        const std::wstring group = workspace.get_current_group();
        CommandSteps steps(this, true);
        steps.run([&] {
            const WorkspaceRect at{target_rect.left, target_rect.top, target_rect.left, target_rect.top};
            created_name = m_editing.add_creation_steps(steps, palette_class, group, master_name, at);
            PVNLib::FilterComponent& created = *master.get_component(created_name);
            // The box centred on the target point.
            const Controls::FilterEditor::Rect box = workspace.get_item_rectangle(created);
            const WorkspaceRect from{double(box.left), double(box.top), double(box.right), double(box.bottom)};
            const double dx = target_rect.left - std::floor((from.right - from.left) / 2) - from.left;
            const double dy = target_rect.top - std::floor((from.bottom - from.top) / 2) - from.top;
            FilterEditorComponentsResizeMoveAction move(&workspace, get_group_instances(group, 1),
                                                        m_thumbnails_manager.get());
            move.add_change(created_name, from, {from.left + dx, from.top + dy, from.right + dx, from.bottom + dy});
            steps.execute(move);
            m_editing.add_select_only_step(steps, created);
            FilterEditorViewportUpdateAction view(&workspace, {{created_name, 1}}, false);
            steps.execute(view);
        });
        m_undo.add(steps.commit());
        workspace.set_focus();
        return created_name;
    });
}

void FilterEditorForm::show_non_seamless_notification(const PVNLib::FilterComponent& component)
{
    if (component.get_class_info().get_class_domain() == PVNLib::CLASS_DOMAIN_SCRIPT)
        show_non_seamless_script_warning();
    else
        show_non_seamless_warning();
}

void FilterEditorForm::show_non_seamless_warning()
{
    using Controls::ScriptBasedControl;
    m_images.state().show_notice(
        *m_controls.workspace_holder,
        std::wstring(L"You have added a non-seamless component to the filter.") + ScriptBasedControl::get_format(0) +
            L"The Seamless Tiling checkbox will be disabled. " +
            Zelk::Strings::format(ScriptBasedControl::get_format(5), L"NonSeamlessComponentsLink",
                                  L"Help: Non-Seamless Components"),
        NON_SEAMLESS_ID, -1);
}

void FilterEditorForm::show_non_seamless_script_warning()
{
    using Controls::ScriptBasedControl;
    m_images.state().show_notice(
        *m_controls.workspace_holder,
        std::wstring(L"You have added a scripting component, which by default is configured as non-seamless.") +
            ScriptBasedControl::get_format(0) + L"The Seamless Tiling checkbox will be disabled. " +
            Zelk::Strings::format(ScriptBasedControl::get_format(5), L"ScriptSettingsLink", L"Help: Script Settings."),
        NON_SEAMLESS_SCRIPT_ID, -1);
}

// ---- The palette's rows ----

const ComponentPaletteEntry* EditorPanelEvents::selected_palette_entry() const
{
    const int row = m_parts.palette_list->get_selected_index();
    if (row < 0 || static_cast<std::size_t>(row) >= m_state.palette_shown.size())
        return nullptr;
    return m_state.palette_shown[static_cast<std::size_t>(row)];
}

void EditorPanelEvents::on_palette_double_click(const Controls::MouseEventArgs& arguments)
{
    // Only the left button on the selected row.
    if (arguments.event.button != 1)
        return;
    const ComponentPaletteEntry* entry = selected_palette_entry();
    if (entry == nullptr || palette_entry_at(arguments.event.point) != entry)
        return;
    const std::wstring class_name = entry->class_name;
    m_session.reporting([&] { m_session.create_palette_component(class_name); });
}

void EditorPanelEvents::on_palette_drag_over(Controls::DragOverQueryEventArgs& arguments)
{
    // The list takes back only its own rows.
    arguments.effect = arguments.source == m_parts.palette_list ? 1 : 0;
}

void EditorPanelEvents::on_workspace_drag_over(Controls::DragOverQueryEventArgs& arguments)
{
    Controls::FilterEditor& workspace = *m_controls.workspace;
    if (arguments.source != m_parts.palette_list && arguments.source != &workspace)
    {
        arguments.effect = 0;
        return;
    }
    arguments.effect = 2;
    // While a palette row moves over the workspace, the box or input it would join lights up.
    if (arguments.source == m_parts.palette_list &&
        workspace.get_state().m_mode == Controls::FilterEditor::MODE_DRAG_OVER)
        if (const ComponentPaletteEntry* entry = dragged_palette_entry())
            workspace.drag_class_over(entry->class_name, {arguments.point.x, arguments.point.y});
}

const ComponentPaletteEntry* EditorPanelEvents::dragged_palette_entry() const
{
    Controls::ListBox& list = *m_parts.palette_list;
    if (!list.is_dragging())
        return nullptr;
    return static_cast<const ComponentPaletteEntry*>(list.get_drag_data());
}

void EditorPanelEvents::on_workspace_drop(const Controls::DropEventArgs& arguments)
{
    if (arguments.source != m_parts.palette_list)
        return;
    // The row the drag started on, in the list's coordinates.
    const ComponentPaletteEntry* entry = palette_entry_at(arguments.start_point);
    if (entry == nullptr)
        throw Zelk::StateError(L"Drag source is undefined.");
    const std::wstring class_name = entry->class_name;
    const Zelk::NativePoint point = arguments.point;
    m_session.reporting([&] { m_component_commands.create_component(class_name, point); });
}

void EditorPanelEvents::on_palette_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Controls::ListBox& list = *m_parts.palette_list;
    int row = -1;
    Zelk::NativePoint at{0, 0};
    if (arguments.point.x == -1 && arguments.point.y == -1)
    {
        // From the keyboard: the selected row, the menu just inside it when it shows, else at the list's corner.
        row = list.get_selected_index();
        if (row >= 0 && list.model().is_item_visible(row))
            at = {4, list.model().get_item_top(row) - list.get_scroll_point().y + 4};
    }
    else
    {
        at = list.screen_to_client(arguments.point);
        row = list.model().get_item_at(at.y);
    }
    if (row < 0 || row >= list.get_item_count())
        return;
    const auto* entry = static_cast<const ComponentPaletteEntry*>(list.model().get_item_data(row));
    if (entry == nullptr)
        throw Zelk::StateError(L"Cannot show context menu because the component info is missing.");
    std::uint32_t chosen = 0;
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        menu.add_item(Zelk::Strings::format(L"Help: %ls Component", entry->display_name.c_str()), HELP_ITEM);
        const Zelk::NativePoint screen = list.client_to_screen(at);
        if (const Controls::MenuItem* item = menu.popup(screen.x, screen.y))
            chosen = item->get_identifier();
        guard.release();
    }
    if (chosen == HELP_ITEM)
    {
        const std::wstring class_name = entry->class_name;
        m_session.reporting([&] { m_session.show_component_help(class_name); });
    }
}

void FilterEditorForm::show_component_help(const std::wstring& class_name)
{
    const PVNLib::TheComponentDispatcher& dispatcher =
        get_workspace().get_component_manager()->get_component_dispatcher();
    // A script class and the classes made from one share the page of the advanced components.
    const bool script = PVNLib::TheComponentDispatcher::is_custom_base_class(class_name) ||
                        (dispatcher.has_custom_class(class_name) &&
                         dispatcher.get_class_info(class_name).get_class_domain() == PVNLib::CLASS_DOMAIN_SCRIPT);
    if (script)
        m_menu_commands.show_help_topic(COMPONENT_HELP_TOPIC, L"Advanced", L"Advanced");
    else
        m_menu_commands.show_help_topic(COMPONENT_HELP_TOPIC, class_name,
                                        dispatcher.get_class_info(class_name).get_category());
}

} // namespace PVN
