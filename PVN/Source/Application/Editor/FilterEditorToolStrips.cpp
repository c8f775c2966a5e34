// The filter editor's two tool strips: over the preview the tools, "Actual Pixels" and "Lock Preview"; over the
// workspace its tools, "Zoom to Fit", "Group", "Ungroup", "Move Subtree", "Snap to Grid" and, at the right edge,
// the "Components" triangle that shows the palette. The check boxes give way when the strip is too narrow.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Editor/EditorPreferencesUpdate.h"
#include "Application/Editor/FilterEditorMenuIds.h"

#include "Application/Editor/EditorToolStripLayout.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/CommandTable.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/DisclosureTriangle.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t L = Controls::ANCHOR_LEFT;
constexpr std::uint32_t T = Controls::ANCHOR_TOP;
constexpr std::uint32_t R = Controls::ANCHOR_RIGHT;

template <class Control>
Control* place(Control* control, const Controls::ControlRect& bounds, std::uint32_t anchors)
{
    control->set_bounds(bounds);
    control->set_anchors(anchors);
    control->set_visible(true);
    return control;
}

Controls::PushButton* make_button(Controls::Control* parent, const std::wstring& text,
                                  const Controls::ControlRect& bounds, std::uint32_t focus_order)
{
    auto* button = new Controls::PushButton(parent, false);
    button->set_text(text);
    if (focus_order != 0)
        button->set_focus_order(focus_order);
    return place(button, bounds, L | T);
}

Controls::CheckBox* make_check(Controls::Control* parent, const std::wstring& text, const Controls::ControlRect& bounds,
                               std::uint32_t focus_order, bool checked)
{
    auto* check = new Controls::CheckBox(parent);
    check->set_text(text);
    check->set_checked(checked);
    check->set_focus_order(focus_order);
    return place(check, bounds, L | T);
}

// Three image segments with their pictures from the resources folder.
Controls::SegmentedControl* make_tools(Controls::Control* parent, const Controls::ControlRect& bounds,
                                       const wchar_t* const (&tools)[3][2], std::uint32_t focus_order,
                                       const std::wstring& resources)
{
    auto* selector = place(new Controls::SegmentedControl(parent, 3, false), bounds, L | T);
    for (std::uint32_t segment = 0; segment < 3; ++segment)
    {
        selector->set_segment_text(segment, L"", tools[segment][1]);
        selector->set_segment_image(segment,
                                    Zelk::IO::combine_path(resources, tools[segment][0] + std::wstring(L".bmp")));
        selector->set_segment_disabled_image(
            segment, Zelk::IO::combine_path(resources, tools[segment][0] + std::wstring(L"Disabled.png")));
    }
    selector->set_focus_order(focus_order);
    return selector;
}

} // namespace

void FilterEditorForm::build_preview_tools()
{
    Controls::Panel* area = m_parts.preview_area;
    static const wchar_t* const tools[3][2] = {
        {L"PanButton", L"Pan"}, {L"ZoomButton", L"Zoom"}, {L"InspectButton", L"Inspect"}};
    m_parts.preview_tools = make_tools(area, {10, 6, 91, 33}, tools, 3, m_services.get_resource_path(L""));
    m_parts.actual_pixels = make_button(area, L"Actual Pixels", {99, 7, 182, 32}, 6);
    // Locking the preview on a component is the graph commands' work: the box shows the state.
    m_parts.lock_preview = make_check(area, L"Lock Preview", {191, 11, 288, 28}, 7, false);
    m_parts.lock_preview->set_enabled(false);
}

void FilterEditorForm::build_workspace_tools()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::Panel* right = m_controls.right_area;
    static const wchar_t* const tools[3][2] = {
        {L"SelectButton", L"Select"}, {L"PanButton", L"Pan"}, {L"ZoomButton", L"Zoom"}};
    m_parts.workspace_tools = make_tools(right, {8, 6, 89, 33}, tools, 7000001, m_services.get_resource_path(L""));
    m_parts.workspace_tools->set_selected_segment(m_controls.workspace->get_tool());
    m_parts.zoom_to_fit = make_button(right, L"Zoom to Fit", {97, 7, 183, 32}, 7000004);
    m_parts.group_separator = place(new Controls::Bevel(right, 0), {191, 0, 193, 39}, L | T);
    m_parts.group = make_button(right, L"Group", {201, 7, 260, 32}, 0);
    m_parts.group->set_enabled(false);
    m_parts.group->click_event.set_handler(make_invoke_adapter(&m_editing, &EditorEditing::on_group_clicked));
    m_parts.ungroup = make_button(right, L"Ungroup", {268, 7, 342, 32}, 0);
    m_parts.ungroup->set_enabled(false);
    m_parts.ungroup->click_event.set_handler(make_invoke_adapter(&m_editing, &EditorEditing::on_ungroup_clicked));
    m_parts.options_separator = place(new Controls::Bevel(right, 0), {350, 0, 352, 39}, L | T);
    // The boxes are as wide as their labels need in the window's font: the design widths (365..450, 458..543) fit
    // the system font of the platform the window was designed on; the desktop font here is wider, and at those
    // widths the labels are cut ("Move Subtre").
    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    m_parts.move_subtree =
        make_check(right, L"Move Subtree", {365, 11, 470, 28}, 7000005, preferences.get_move_subtree());
    m_parts.snap_to_grid =
        make_check(right, L"Snap to Grid", {478, 11, 578, 28}, 7000006, preferences.get_snap_to_grid());
    m_controls.workspace->set_snap_to_grid(preferences.get_snap_to_grid());
    layout_workspace_toolbar();
}

void FilterEditorForm::build_palette_strip()
{
    Controls::Panel* right = m_controls.right_area;
    const double width = right->get_client_rect().width();
    // The palette's own end of the strip stays at the right edge.
    const double palette_left = width - 216;
    m_parts.palette_separator = place(new Controls::Bevel(right, 0), {palette_left, 0, palette_left + 2, 39}, T | R);
    m_parts.components =
        place(new Controls::DisclosureTriangle(right), {palette_left + 11, 7, palette_left + 97, 32}, T | R);
    m_parts.components->set_text(L"Components");
    m_parts.components->set_focus_order(7000007);
    m_panel_events.build_palette();
    auto* help = new Controls::LinkLabel(right, 0);
    help->set_text(L"Help: Components");
    help->set_auto_size(true);
    place(help, {width - 8 - 110, 12, width - 8, 29}, T | R);
    const Controls::ControlRect link = help->get_bounds();
    help->set_bounds({width - 8 - link.width(), 12, width - 8, 12 + link.height()});
    m_parts.components_help = help;
    m_window_events.bind_palette_toggle();
    m_panel_events.bind_help_link(*help, 8);
}

void FilterEditorForm::layout_workspace_toolbar()
{
    // Nothing to lay out before the strip's boxes and the palette's end are built.
    if (m_parts.palette_separator == nullptr || m_parts.options_separator == nullptr ||
        m_parts.move_subtree == nullptr || m_parts.snap_to_grid == nullptr)
        return;
    const EditorToolStripLayout::Result shown = EditorToolStripLayout::layout(
        m_parts.options_separator->get_bounds().right, m_parts.move_subtree->get_bounds().right,
        m_parts.snap_to_grid->get_bounds().right, m_parts.palette_separator->get_bounds().left);
    m_parts.move_subtree->set_visible(shown.move_subtree);
    m_parts.options_separator->set_visible(shown.separator);
    m_parts.snap_to_grid->set_visible(shown.snap_to_grid);
}

void FilterEditorForm::check_thumbnail_size_item(std::int32_t size)
{
    if (size < 0 || size > 2)
        return;
    if (Controls::MenuItem* item = Controls::CommandTable<FilterEditorForm>::find_item(
            m_form->get_main_menu(), FilterEditorMenuIds::THUMBNAILS_SMALL + static_cast<std::uint32_t>(size)))
        item->set_checked(true);
}

void FilterEditorForm::toggle_move_subtree()
{
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    const bool on = !preferences.get_move_subtree();
    // The workspace, the box and the menu item follow the preferences' change event.
    in_preferences_update(preferences, [&] { preferences.set_move_subtree(on); });
}

void FilterEditorForm::toggle_snap_to_grid()
{
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    const bool on = !preferences.get_snap_to_grid();
    in_preferences_update(preferences, [&] { preferences.set_snap_to_grid(on); });
}

} // namespace PVN
