// The component settings panel's sections: its pages, the scroll area and the controls of every section, their
// markers, and their hiding and destruction.
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/ComponentSettingsLayout.h"

#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Panels/ComponentInfoText.h"
#include "Application/Panels/DroppedControl.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/SettingsScrollBox.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Form.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/SystemColors.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;
using namespace ComponentSettingsLayout;

} // namespace

Controls::Control* ComponentSettings::section_host() const
{
    return m_script_inputs ? static_cast<Controls::Control*>(m_inputs_page) : m_parent;
}

void ComponentSettings::create_pages()
{
    if (!m_script_inputs)
    {
        create_scroll_area(m_parent, 3 + 16);
        return;
    }
    const Controls::ControlRect area = m_parent->get_client_rect();
    m_tabs = new Controls::TabHeader(m_parent);
    // The native tab view draws the tabs at the header's top edge: at 7 they would cover the title, so the header
    // starts below it.
    m_tabs->set_bounds({0, 7 + 22, area.width(), area.height()});
    m_tabs->set_tab_offset(22);
    m_tabs->set_anchors(ALL_SIDES);
    m_tabs->set_focus_order(1900000);
    m_tabs->set_visible(true);
    const Controls::ControlRect tabs = m_tabs->get_client_rect();
    const auto make_page = [&]() {
        auto* page = new Controls::Panel(m_tabs, Controls::PANEL_PLAIN);
        page->set_bounds({0, 33, tabs.width(), tabs.height()});
        page->set_anchors(ALL_SIDES);
        page->set_transparent(true);
        return page;
    };
    m_inputs_page = make_page();
    m_input_editor_button = new Controls::PushButton(m_inputs_page, false);
    m_input_editor_button->set_bounds({144, 2, 273, 28});
    m_input_editor_button->set_focus_order(1900001);
    m_input_editor_button->set_text(L"Input Editor...");
    m_input_editor_button->mouse_down_event.set_handler(
        make_invoke_adapter(this, &ComponentSettings::on_input_editor_click));
    m_input_editor_button->set_visible(true);
    create_scroll_area(m_inputs_page, 28 + 16);
    m_tabs->add_tab(L"Inputs", m_inputs_page, true);
    m_script_page = make_page();
    m_tabs->add_tab(L"Script", m_script_page, true);
    m_tabs->select_tab(m_inputs_page);
}

void ComponentSettings::create_scroll_area(Controls::Control* host, double top)
{
    const Controls::ControlRect area = host->get_client_rect();
    m_scroll_frame = new Controls::Panel(host, Controls::PANEL_SOFT_FRAME);
    m_scroll_frame->set_bounds({MARGIN, top, area.width() - MARGIN, area.height() - BOTTOM_BAND});
    m_scroll_frame->set_anchors(ALL_SIDES);
    m_scroll_frame->set_visible(false);
    // The vertical scroll bar always, the horizontal one only for content wider than the box.
    m_scroll_box = new Controls::ScrollBox(m_scroll_frame, true, false);
    m_scroll_box->set_bounds(m_scroll_frame->get_client_rect());
    m_scroll_box->set_anchors(ALL_SIDES);
    m_scroll_box->set_scroll_step({1, 60});
    m_scroll_box->m_mouse_wheel_event.set_handler(make_invoke_adapter(this, &ComponentSettings::on_scroll_wheel));
    m_scroll_box->m_layout_event.set_handler(make_invoke_adapter(this, &ComponentSettings::on_scroll_box_change));
    m_scroll_box->set_visible(true);
    m_scroll_content = new Controls::Panel(m_scroll_box, Controls::PANEL_FIT_CHILDREN);
    m_scroll_content->set_bounds(m_scroll_box->get_client_rect());
    m_scroll_content->set_anchors(LEFT_TOP_RIGHT);
    m_scroll_content->set_visible(true);
    m_scroll_box->set_panel(m_scroll_content);
    m_bottom_spacer = new Controls::Panel(m_scroll_content, Controls::PANEL_PLAIN);
    m_bottom_spacer->set_transparent(true);
    m_bottom_spacer->set_bounds({0, 0, 1, 16});
    m_bottom_spacer->set_visible(true);
}

void ComponentSettings::create_section_controls()
{
    m_title = new Controls::Label(m_parent);
    Controls::FontInfo title_font;
    title_font.size = 16;
    title_font.style = 1;
    m_title->set_font(title_font);
    m_title->set_auto_size(true);
    m_title->set_bounds({MARGIN, 0, MARGIN + 1, 1});
    m_title->set_visible(false);
    const auto make_help = [&](Controls::Control* host, double bottom_offset) {
        auto* link = new Controls::LinkLabel(host, 0);
        const double height = host->get_client_rect().height();
        link->set_bounds({MARGIN, height - bottom_offset, MARGIN + 129, height - bottom_offset + 15});
        link->set_anchors(LEFT_BOTTOM);
        link->set_auto_size(true);
        link->set_text(m_help_text);
        link->click_event.set_handler(make_invoke_adapter(this, &ComponentSettings::on_help_link_click));
        link->set_visible(true);
        return link;
    };
    if (m_script_inputs)
    {
        m_configure_inputs_label = new Controls::Label(m_inputs_page);
        m_configure_inputs_label->set_bounds({3, 9, 136, 24});
        m_configure_inputs_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        m_configure_inputs_label->set_text_color(muted_text());
        m_configure_inputs_label->set_text(L"Configure Inputs");
        m_configure_inputs_label->set_visible(true);
        m_help_link = make_help(m_inputs_page, 30);
        const Controls::ControlRect page = m_script_page->get_client_rect();
        const double top = page.height() - BOTTOM_BAND - 26;
        m_script_settings_button = new Controls::PushButton(m_script_page, false);
        m_script_settings_button->set_bounds({9, top, 9 + 86, top + 26});
        m_script_settings_button->set_anchors(LEFT_BOTTOM);
        m_script_settings_button->set_focus_order(1900003);
        m_script_settings_button->set_text(L"Settings...");
        m_script_settings_button->click_event.set_handler(
            make_invoke_adapter(this, &ComponentSettings::on_script_settings_click));
        m_script_settings_button->set_visible(true);
        m_apply_changes_button = new Controls::PushButton(m_script_page, false);
        m_apply_changes_button->set_bounds({9 + 89, top, PANEL_WIDTH, top + 26});
        m_apply_changes_button->set_anchors(LEFT_BOTTOM);
        m_apply_changes_button->set_focus_order(1900004);
        // The Command key of the shortcut is Ctrl on this system (the command-key test reads Ctrl): the caption
        // names the key the user presses.
        m_apply_changes_button->set_text(L"Apply Changes (Ctrl+Enter)");
        m_apply_changes_button->set_visible(true);
        m_caret_label = new Controls::Label(m_script_page);
        m_caret_label->set_bounds({page.width() - 140, page.height() - 30, page.width() - 10, page.height() - 15});
        m_caret_label->set_anchors(RIGHT_BOTTOM);
        m_caret_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        m_caret_label->set_text_color(muted_text());
        m_caret_label->set_text(L"Line n/a, Col n/a");
        m_caret_label->set_visible(true);
        m_caret_timer =
            std::make_unique<Controls::TimerWrapper>(m_parent->get_handle(), CARET_TIMER, CARET_INTERVAL_MS);
        m_caret_timer->timer_event.set_handler(make_invoke_adapter(this, &ComponentSettings::on_caret_timer));
        m_script_help_link = make_help(m_script_page, 30);
    }
    else
    {
        m_help_link = make_help(m_parent, 46);
    }
    Controls::Control* host = section_host();
    m_info_text = new Controls::Label(host);
    Controls::FontInfo info_font;
    info_font.size = 14;
    m_info_text->set_font(info_font);
    m_info_text->set_bounds({MARGIN, 0, PANEL_WIDTH - 40, 15});
    m_info_text->set_anchors(LEFT_TOP);
    m_info_text->set_alignment(Controls::LABEL_ALIGN_CENTER);
    m_info_text->set_word_wrap(true);
    m_info_text->set_text_color(muted_text());
    m_info_text->set_auto_size(true);
    // The form recolours the information text as it does the text labels of the rows.
    if (const auto* handler = m_text_label_refresh.get_handler())
        m_info_text->refresh_event.set_handler(handler->clone());
    m_info_text->set_visible(false);
    m_info_button = new Controls::PushButton(host, false);
    m_info_button->set_bounds({MARGIN, 0, MARGIN + 75, 24});
    m_info_button->mouse_down_event.set_handler(make_invoke_adapter(this, &ComponentSettings::on_info_button_click));
    m_info_button->set_visible(false);
    const double content_width = m_scroll_content->get_client_rect().width();
    const double right = std::min(352.0, content_width);
    m_settings_separator = make_separator(m_scroll_content, right);
    m_map_inputs_separator = make_separator(m_scroll_content, right);
    m_numeric_inputs_separator = make_separator(m_scroll_content, right);
    m_curve_inputs_separator = make_separator(m_scroll_content, right);
    m_extra_separator = make_separator(m_scroll_content, right);
    m_notes_separator = make_separator(m_scroll_content, content_width - MARGIN);
    m_info_separator = make_separator(host, host->get_client_rect().width() - MARGIN);
    const auto make_marker = [&](void (ComponentSettings::*paint)(const Controls::PaintEventArgs&)) {
        auto* marker = new Controls::OwnerDrawControl(m_scroll_content);
        marker->set_bounds({MARGIN, 0, MARGIN + 7, 7});
        marker->paint_event.set_handler(make_invoke_adapter(this, paint));
        marker->set_visible(false);
        return marker;
    };
    m_map_inputs_marker = make_marker(&ComponentSettings::paint_map_inputs_marker);
    m_numeric_inputs_marker = make_marker(&ComponentSettings::paint_numeric_inputs_marker);
    m_curve_inputs_marker = make_marker(&ComponentSettings::paint_curve_inputs_marker);
}

void ComponentSettings::rebuild_sections()
{
    if (m_parent == nullptr)
        throw Zelk::StateError(L"Missing parent control in component settings panel.");
    // Sections made over existing ones would leave the old controls in the host beside the new; the rows live in
    // the old scroll content.
    PVNLib::FilterItem* item = m_filter_item;
    clear_rows();
    m_filter_item = item;
    destroy_section_controls();
    create_pages();
    create_section_controls();
}

void ComponentSettings::paint_map_inputs_marker(const Controls::PaintEventArgs& args)
{
    paint_group_marker(args, {28, 255, 0});
}

void ComponentSettings::paint_numeric_inputs_marker(const Controls::PaintEventArgs& args)
{
    paint_group_marker(args, {205, 200, 195});
}

void ComponentSettings::paint_curve_inputs_marker(const Controls::PaintEventArgs& args)
{
    paint_group_marker(args, {147, 221, 255});
}

void ComponentSettings::paint_status_frame(const Controls::PaintEventArgs& args)
{
    const Controls::ControlRect bounds = args.sender->get_bounds();
    Controls::Utils::fill_rect(*args.context, {0, 0, bounds.width(), bounds.height()},
                               Controls::Utils::blend_system_colors(1, 1000, 15));
    Controls::Utils::fill_rect(*args.context, {1, 1, bounds.width() - 1, bounds.height() - 1},
                               Controls::Utils::blend_system_colors(1, 0, 40));
}

void ComponentSettings::hide_sections()
{
    hide(m_title);
    hide(m_info_text);
    hide(m_info_button);
    for (Controls::Bevel* bevel :
         {m_settings_separator, m_info_separator, m_map_inputs_separator, m_numeric_inputs_separator,
          m_curve_inputs_separator, m_notes_separator, m_extra_separator})
        hide(bevel);
    hide(m_map_inputs_marker);
    hide(m_numeric_inputs_marker);
    hide(m_curve_inputs_marker);
}

void ComponentSettings::destroy_section_controls()
{
    Zelk::DeferredException deferred;
    const auto step = [&](auto*& control) { deferred.run([&] { drop(control); }); };
    if (m_caret_timer)
        deferred.run([&] {
            std::unique_ptr<Controls::TimerWrapper> timer = std::move(m_caret_timer);
            timer->release();
        });
    step(m_bottom_spacer);
    step(m_curve_inputs_marker);
    step(m_numeric_inputs_marker);
    step(m_map_inputs_marker);
    step(m_notes_separator);
    step(m_extra_separator);
    step(m_curve_inputs_separator);
    step(m_numeric_inputs_separator);
    step(m_map_inputs_separator);
    step(m_settings_separator);
    step(m_info_separator);
    step(m_info_text);
    step(m_title);
    step(m_scroll_content);
    step(m_scroll_box);
    step(m_scroll_frame);
    step(m_script_help_link);
    step(m_script_settings_button);
    step(m_apply_changes_button);
    step(m_info_button);
    step(m_caret_label);
    step(m_script_page);
    step(m_configure_inputs_label);
    step(m_input_editor_button);
    step(m_help_link);
    step(m_inputs_page);
    step(m_tabs);
    deferred.raise_if_any();
}

} // namespace PVN
