// The main window's side tabs (presets, settings, lighting, about) under the library column.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/FilterStorageVisual.h"
#include "Application/Panels/AboutPanel.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

using namespace BrowserFormParts;

void FilterBrowserForm::build_side_tabs()
{
    m_side.tabs = place(new Controls::TabHeader(m_side.panel), {0, 21, COLUMN_WIDTH, SIDE_TABS_HEIGHT},
                        L | T | R | B);
    m_side.tabs->set_focus_order(999999);
    struct Page
    {
        const wchar_t* caption;
        const wchar_t* help;
        const wchar_t* text;
        Controls::Panel** panel;
        Controls::Label** label;
    };
    const Controls::ControlRect page_bounds{0, 33, COLUMN_WIDTH, 415};
    const Controls::ControlRect help_bounds{10, 352, 74, 366};
    const Page pages[] = {
        {L"Presets", L"Help: Presets", L"Presets are not available in this version.", &m_side.presets_panel, &m_side.presets_text},
        {L"Settings", L"Help: Settings", L"Settings are not available in this version.", &m_side.settings_panel, &m_side.settings_text},
        {L"Lighting", L"Help: Lighting", L"Lighting is not available in this version.", &m_side.lighting_panel, &m_side.lighting_text},
    };
    for (const Page& page : pages)
    {
        Controls::Panel* panel = make_panel(m_side.tabs, page_bounds, L | T | R | B);
        *page.panel = panel;
        *page.label = make_label(panel, page.text, {12, 12, COLUMN_WIDTH - 12, 330}, L | T | R | B, true);
        Controls::LinkLabel* help = make_link(panel, page.help, help_bounds, L | B);
        help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_help_link));
        m_side.tabs->add_tab(page.caption, panel, true);
    }
    // The About page: the filter's text above the help link.
    m_side.about_panel = new AboutPanel(m_side.tabs);
    m_side.about_panel->set_bounds(page_bounds, false, page_bounds.height() - help_bounds.top + 6);
    m_side.about_panel->set_anchors(L | T | R | B);
    m_side.about_panel->set_visible(true);
    Controls::LinkLabel* help = make_link(m_side.about_panel, L"Help: About", help_bounds, L | B);
    help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_help_link));
    m_side.tabs->add_tab(L"About", m_side.about_panel, true);
    m_side.tabs->select_tab(m_side.about_panel);
}

void FilterBrowserForm::update_side_tabs_label()
{
    const bool empty = m_visual->get_filter_storage().is_empty();
    m_side.label->set_visible(empty);
    m_side.tabs->set_visible(!empty);
}

void FilterBrowserForm::show_about(PVNLib::FilterInfo* filter)
{
    m_side.about_panel->set_filter_info(filter);
}

void FilterBrowserForm::on_help_link(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    show_help();
}

} // namespace PVN
