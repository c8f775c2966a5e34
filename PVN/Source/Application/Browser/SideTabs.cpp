// The main window's side tabs (presets, settings, lighting, about) under the library column.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/FilterStorageVisual.h"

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
    const Page pages[] = {
        {L"Presets", L"Help: Presets", L"Presets are not available in this version.", &m_side.presets_panel, &m_side.presets_text},
        {L"Settings", L"Help: Settings", L"Settings are not available in this version.", &m_side.settings_panel, &m_side.settings_text},
        {L"Lighting", L"Help: Lighting", L"Lighting is not available in this version.", &m_side.lighting_panel, &m_side.lighting_text},
        {L"About", L"Help: About", L"Choose a filter to read about it.", &m_side.about_panel, &m_side.about_text},
    };
    for (const Page& page : pages)
    {
        Controls::Panel* panel = make_panel(m_side.tabs, {0, 33, COLUMN_WIDTH, 415}, L | T | R | B);
        *page.panel = panel;
        *page.label = make_label(panel, page.text, {12, 12, COLUMN_WIDTH - 12, 330}, L | T | R | B, true);
        Controls::LinkLabel* help = make_link(panel, page.help, {10, 352, 74, 366}, L | B);
        help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_help_link));
        m_side.tabs->add_tab(page.caption, panel, true);
    }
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
    if (filter == nullptr)
    {
        m_side.about_text->set_text(L"Choose a filter to read about it.");
        return;
    }
    std::wstring text = filter->get_name() + L"\n";
    if (!filter->get_author().empty())
        text += L"by " + filter->get_author() + L"\n";
    const std::wstring description = filter->get_description().get_value();
    if (!description.empty())
        text += L"\n" + description;
    m_side.about_text->set_text(text);
}

void FilterBrowserForm::on_help_link(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    show_help();
}

} // namespace PVN
