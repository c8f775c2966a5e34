// The filter editor's message log panel under the workspace: one row per message of the log, errors in dark
// red and notices in grey, the newest in bold; its menu locates a message's component, clears the log or closes
// the panel.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorPreviewCommands.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/EditorWindowSession.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Actions/BatchAction.h"
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Panels/ComponentSettings.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Menu.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"

#include <cmath>

namespace PVN
{

namespace
{

// The rows' text format, 320: one line shortened with "..."; the row centres it vertically itself.
constexpr std::uint32_t TEXT_FLAGS = Controls::TF_NO_PREFIX | Controls::TF_END_ELLIPSIS;

// The text drawn in the rectangle, centred vertically on the height it takes.
void draw_row_text(Zelk::GraphicsContext& context, const std::wstring& text, const Zelk::Graphics::Rect& rect,
                   Zelk::NativeFont& font, Controls::RGBColor color)
{
    const double height =
        Controls::Utils::measure_text(&context, text, rect, font, TEXT_FLAGS).get_height().get_value();
    Zelk::Graphics::Rect centred = rect;
    const double top = rect.top.get_value() + std::trunc((rect.get_height().get_value() - height) / 2);
    centred.top = top;
    centred.bottom = top + height;
    Controls::Utils::draw_text(context, text, centred, font, color, TEXT_FLAGS);
}
constexpr double TOP_MARGIN = 9;

enum LogMenu : std::uint32_t
{
    LOCATE = 1,
    CLEAR_ALL = 3,
    CLOSE = 4,
};

} // namespace

void FilterEditorForm::build_message_log_panel()
{
    Controls::Panel* right = m_controls.right_area;
    const Controls::ControlRect holder = m_controls.workspace_holder->get_bounds();
    auto* panel = new Controls::Panel(right, 0);
    panel->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    panel->set_visible(false);
    m_parts.log_panel = panel;
    auto* frame = new Controls::Panel(panel, Controls::PANEL_SOFT_FRAME);
    auto* list = new Controls::ListBox(frame, 1, false);
    list->set_focus_order(7000011);
    m_parts.log_list = list;
    // Six rows of text and the margin above them.
    const double height = 6 * list->model().get_line_height() + 19;
    panel->set_bounds({holder.left, holder.bottom - height, holder.right, holder.bottom});
    const Controls::ControlRect client = panel->get_client_rect();
    frame->set_bounds({0, TOP_MARGIN, client.width(), client.height()});
    frame->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    const Controls::ControlRect inner = frame->get_client_rect();
    list->set_bounds({0, 0, inner.width(), inner.height()});
    list->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
}

void FilterEditorForm::show_message_log(bool visible)
{
    Controls::Panel* panel = m_parts.log_panel;
    if (panel->is_visible() != visible)
    {
        // The workspace gives the panel its bottom band and takes it back.
        Controls::ControlRect holder = m_controls.workspace_holder->get_bounds();
        const double height = panel->get_bounds().height();
        holder.bottom += visible ? -height : height;
        m_controls.workspace_holder->set_bounds(holder);
        panel->set_visible(visible);
    }
    if (Controls::MenuItem* item = m_form->get_main_menu().get_item(FilterEditorMenuIds::SHOW_MESSAGE_LOG))
        item->set_checked(visible);
}

void FilterEditorForm::add_log_message(const std::wstring& text, std::int32_t kind, const std::wstring& source,
                                       std::int32_t line)
{
    // The new row is brought into view.
    m_log.append(text, kind, source, line);
    add_log_row(text);
    if (kind == MessageLog::ERROR && m_parts.log_panel != nullptr && !is_message_log_visible())
        show_message_log(true);
}

bool FilterEditorForm::is_message_log_visible() const
{
    return m_parts.log_panel != nullptr && m_parts.log_panel->is_visible();
}

void FilterEditorForm::add_log_row(const std::wstring& text)
{
    Controls::ListBox* list = m_parts.log_list;
    if (list == nullptr)
        return;
    list->add_item(text);
    list->model().ensure_visible(list->get_item_count() - 1);
}

void EditorWindowEvents::on_log_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    const MessageLog& log = m_log;
    Zelk::GraphicsContext& context = *arguments.context;
    if (arguments.index < 0)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    if (arguments.index >= log.get_count())
        return;
    const Controls::ControlRect& row = arguments.item_rect;
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
    const bool focused = m_parts.log_list->is_focused();
    Controls::RGBColor background = control;
    Controls::RGBColor text = log.get_kind(arguments.index) == MessageLog::ERROR ? Controls::RGBColor{135, 0, 0}
                                                                                 : Controls::RGBColor{151, 151, 163};
    if (arguments.selected && focused)
    {
        background = selection;
        text = Controls::Utils::get_system_color(1001);
    }
    else if (arguments.selected)
        background = Controls::Utils::blend_colors(control, selection, 20);
    Controls::Utils::fill_rect(context, {row.left, row.top, row.right, row.bottom}, background);
    Zelk::NativeFont* font = m_parts.log_list->get_effective_font();
    if (font == nullptr)
        return;
    Controls::OwnedFont bold;
    if (arguments.index == log.get_count() - 1)
    {
        Controls::FontInfo info = Controls::FontInfo::from_font(font);
        info.style |= 1;
        bold.reset(info.create_font());
        font = bold.get();
    }
    draw_row_text(context, L" " + log.get_text(arguments.index), {row.left, row.top, row.right, row.bottom}, *font,
                  text);
}

void EditorWindowEvents::on_log_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    MessageLog& log = m_log;
    m_session.reporting([&] {
        Controls::ListBox& list = *m_parts.log_list;
        const std::int32_t selected = list.get_selected_index();
        const bool locatable = selected >= 0 && selected < log.get_count() &&
                               !log.get_component_name(selected).empty() && log.get_kind(selected) == MessageLog::ERROR;
        Zelk::NativePoint at = arguments.point;
        if (at.x == -1 && at.y == -1)
            at = list.client_to_screen({4, 4});
        Controls::PopupMenu menu;
        std::uint32_t chosen = 0;
        {
            Zelk::ReleaseGuard guard(menu);
            menu.add_item(L"Locate", LOCATE)->set_enabled(locatable);
            menu.add_item(L"Clear All", CLEAR_ALL)->set_enabled(log.get_count() > 0);
            menu.add_separator();
            menu.add_item(L"Close", CLOSE);
            if (const Controls::MenuItem* item = menu.popup(at.x, at.y))
                chosen = item->get_identifier();
            guard.release();
        }
        if (chosen == LOCATE)
            m_session.locate_message_component(selected);
        else if (chosen == CLEAR_ALL)
        {
            log.clear();
            list.model().clear();
        }
        else if (chosen == CLOSE)
            m_session.show_message_log(false);
    });
}

void EditorWindowEvents::on_log_double_click(const Controls::MouseEventArgs& arguments)
{
    if (arguments.event.button != 1)
        return;
    const std::int32_t selected = m_parts.log_list->get_selected_index();
    if (selected >= 0)
        m_session.reporting([&] { m_session.locate_message_component(selected); });
}

// Shows the message's component: enters its group, selects it and scrolls to it as one undo step, and for a
// script component selects the script line the message names.
void FilterEditorForm::locate_message_component(std::int32_t index)
{
    // No message (a negative index) locates nothing; an index past the log's end is the log's error.
    if (index < 0)
        return;
    const std::wstring name = m_log.get_component_name(index);
    const std::int32_t line = m_log.get_line(index);
    Controls::FilterEditor& workspace = *m_controls.workspace;
    PVNLib::ComponentManager* manager = workspace.get_component_manager();
    if (name.empty() || manager == nullptr || !manager->has_component(name))
        return;
    PVNLib::FilterComponent& component = *manager->get_component(name);
    BatchAction batch(this, BaseAction::Applied, true, BatchAction::Reverse);
    if (workspace.get_current_group() != component.get_group_name())
    {
        std::unique_ptr<SelectionChangeAction> enter = make_open_group_action(component.get_group_name(), true);
        enter->redo();
        batch.add(*enter);
    }
    const FilterEditorSelection before = describe_selection();
    workspace.select_components({name});
    SelectionChangeAction select(this, before, name, describe_selection());
    select.redo();
    batch.add(select);
    FilterEditorViewportUpdateAction show(m_controls.workspace, {ViewportItem{name}}, false);
    show.redo();
    batch.add(show);
    m_undo.add(batch);
    if (component.is_scriptable_component() && m_component_settings)
        m_component_settings->select_script_line(line);
}

} // namespace PVN
