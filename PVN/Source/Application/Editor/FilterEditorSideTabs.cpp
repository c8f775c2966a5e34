// The filter editor's side area under the preview: the selected item's settings page with its caption, and in
// the same place the side tabs "Presets", "Settings", "Lighting" and "About" that the root component shows. Each
// tab page has a help link in its bottom band.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Dialogs/AboutPanel.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t ALL =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr double PAGE_TOP = 33;
constexpr double BAND = 45;
constexpr double LINK_HEIGHT = 14;
// The tab row's height in the strip of the side tabs.
constexpr double TAB_OFFSET = 22;

Controls::LinkLabel* make_help_link(Controls::Control* page, const std::wstring& text)
{
    const double height = page->get_client_rect().height();
    const double top = std::floor(height - BAND + (BAND - LINK_HEIGHT) / 2);
    auto* link = new Controls::LinkLabel(page, 0);
    link->set_text(text);
    link->set_auto_size(true);
    link->set_bounds({10, top, 74, top + LINK_HEIGHT});
    link->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM);
    link->set_visible(true);
    return link;
}

} // namespace

void FilterEditorForm::build_settings_page()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::Panel* side = m_controls.side_area;
    const Controls::ControlRect area = side->get_client_rect();
    const Controls::ControlRect page_rect{0, 16, area.width(), area.height()};
    // The selected item's settings: the component settings build their rows into this page.
    Controls::Panel* settings = new Controls::Panel(side, 0);
    settings->set_bounds(page_rect);
    settings->set_anchors(ALL);
    m_controls.properties_page = settings;
    m_component_settings->set_parent_control(settings);
    settings->show_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_settings_page_shown));
    m_panel_events.bind_component_settings_events();
    m_component_settings->refresh(false);
    auto* caption = new Controls::Label(settings);
    caption->set_word_wrap(true);
    caption->set_alignment(1);
    caption->set_text(L"No items are selected. Select an item to view its properties.");
    caption->set_auto_size(true);
    caption->set_bounds({33, 16, page_rect.width() - 52, 116});
    caption->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
    m_parts.settings_caption = caption;
    m_panel_events.bind_settings_caption(*caption);
}

void FilterEditorForm::build_side_tabs()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::Panel* side = m_controls.side_area;
    const Controls::ControlRect area = side->get_client_rect();
    const Controls::ControlRect page_rect{0, 16, area.width(), area.height()};

    // The side tabs in the same place as the settings page, hidden until the root component is chosen.
    Controls::Panel* tab_area = new Controls::Panel(side, 0);
    tab_area->set_bounds(page_rect);
    tab_area->set_anchors(ALL);
    tab_area->set_visible(false);
    m_parts.tab_area = tab_area;
    const Controls::ControlRect tabs_rect = tab_area->get_client_rect();
    auto* tabs = new Controls::TabHeader(tab_area);
    tabs->set_bounds({0, 0, tabs_rect.width(), tabs_rect.height()});
    tabs->set_anchors(ALL);
    tabs->set_focus_order(999999);
    tabs->set_tab_offset(TAB_OFFSET);
    m_parts.side_tabs = tabs;
    tab_area->show_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_tab_area_shown));
    const Controls::ControlRect page_bounds{0, PAGE_TOP, tabs_rect.width(), tabs_rect.height()};
    const auto make_page = [&]() {
        Controls::Panel* page = new Controls::Panel(tabs, 0);
        page->set_bounds(page_bounds);
        page->set_anchors(ALL);
        return page;
    };
    // "Presets", over the application's filter storage view.
    m_parts.presets_page = make_page();
    m_presets = std::make_unique<FilterPresetsPanel>(m_parts.presets_page, m_services, m_resources);
    m_panel_events.mount_presets_panel();
    m_panel_events.bind_help_link(*make_help_link(m_parts.presets_page, L"Help: Presets"), 1);
    tabs->add_tab(L"Presets", m_parts.presets_page, true);
    // "Settings": the filter controls over the window and the workspace build their controls into the page.
    m_controls.settings_page = make_page();
    m_filter_controls = std::make_unique<FilterControls>(m_form.get(), this, m_services, m_resources);
    m_filter_controls->attach(m_controls.settings_page);
    m_panel_events.bind_filter_controls_events();
    m_panel_events.bind_help_link(*make_help_link(m_controls.settings_page, L"Help: Settings"), 2);
    tabs->add_tab(L"Settings", m_controls.settings_page, true);
    // "Lighting", made with the filter controls.
    m_parts.lighting_page = make_page();
    m_panel_events.mount_lighting_panel();
    m_panel_events.bind_help_link(*make_help_link(m_parts.lighting_page, L"Help: Lighting"), 3);
    tabs->add_tab(L"Lighting", m_parts.lighting_page, true);
    // "About", the filter information.
    m_controls.about = new AboutPanel(tabs);
    m_controls.about->set_bounds(page_bounds, false, BAND);
    m_controls.about->set_anchors(ALL);
    m_controls.about->set_visible(true);
    m_panel_events.bind_help_link(*make_help_link(m_controls.about, L"Help: About"), 4);
    tabs->add_tab(L"About", m_controls.about, true);
}

void FilterEditorForm::on_settings_page_shown(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        reporting([this] { refresh_component_settings(false); });
}

void FilterEditorForm::on_tab_area_shown(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        reporting([this] { apply_controls_order(0); });
}

} // namespace PVN
