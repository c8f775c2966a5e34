// The main window's side tabs (presets, settings, lighting, about) under the library column.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Services/BrowserApplication.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/SelectionState.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Services/BrowserApplication.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <iterator>

namespace PVN
{

using namespace BrowserFormParts;

namespace
{

constexpr const wchar_t* STARTER_FILTERS_NOTICE = L"EmptyStarterFiltersMessageID";

} // namespace

void FilterBrowserForm::build_side_tabs()
{
    m_side.side_tabs =
        place(new Controls::TabHeader(m_side.side_tabs_panel), {0, 21, COLUMN_WIDTH, SIDE_TABS_HEIGHT}, L | T | R | B);
    m_side.side_tabs->set_focus_order(999999);
    const Controls::ControlRect page_bounds{0, 33, COLUMN_WIDTH, 415};
    const Controls::ControlRect help_bounds{10, 352, 74, 366};
    // The content of a page stops above its help link.
    const Controls::ControlRect content{0, 0, COLUMN_WIDTH, help_bounds.top - 6};
    const auto add_help = [&](Controls::Control* page, const wchar_t* text) {
        Controls::LinkLabel* help = make_link(page, text, help_bounds, L | B);
        help->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_help_link));
    };

    m_side.presets_panel = make_panel(m_side.side_tabs, page_bounds, L | T | R | B);
    m_side.presets = new FilterPresetsPanel(m_side.presets_panel, m_services, m_application, m_visual);
    m_side.presets->arrange(content, 0);
    m_side.presets->set_anchors(L | T | R | B);
    m_side.presets->set_visible(true);
    add_help(m_side.presets_panel, L"Help: Presets");
    m_side.side_tabs->add_tab(L"Presets", m_side.presets_panel, true);

    m_side.settings_panel = make_panel(m_side.side_tabs, page_bounds, L | T | R | B);
    m_side.filter_controls = std::make_unique<FilterControls>(m_form.get(), this, m_services, m_application);
    m_control_dialogs.bind_filter_controls();
    m_side.filter_controls->attach(m_side.settings_panel);
    m_side.filter_controls->set_message(L"The settings are unavailable while\nimages are being loaded.");
    add_help(m_side.settings_panel, L"Help: Settings");
    m_side.side_tabs->add_tab(L"Settings", m_side.settings_panel, true);

    m_side.lighting_panel = make_panel(m_side.side_tabs, page_bounds, L | T | R | B);
    m_side.lighting = new LightingSettingsPanel(m_side.lighting_panel, content, nullptr, m_services, m_application);
    m_side.lighting->arrange(content);
    m_side.lighting->set_unavailable_text(L"The lighting settings are unavailable while\nimages are being loaded.");
    m_side.lighting->m_on_change.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_lighting_changed));
    m_side.lighting->set_anchors(L | T | R | B);
    m_side.lighting->set_visible(true);
    add_help(m_side.lighting_panel, L"Help: Lighting");
    m_side.side_tabs->add_tab(L"Lighting", m_side.lighting_panel, true);

    // The About page: the filter's text above the help link.
    m_side.about_panel = new AboutPanel(m_side.side_tabs);
    m_side.about_panel->set_bounds(page_bounds, false, page_bounds.height() - help_bounds.top + 6);
    m_side.about_panel->set_anchors(L | T | R | B);
    m_side.about_panel->set_visible(true);
    add_help(m_side.about_panel, L"Help: About");
    m_side.side_tabs->add_tab(L"About", m_side.about_panel, true);
    m_side.side_tabs->select_tab(m_side.about_panel);
    m_control_dialogs.bind_side_panels();
}

void FilterBrowserForm::show_side_pages(PVNLib::FilterInfo* filter, bool images_pending)
{
    if (m_side.presets == nullptr || !m_side.filter_controls)
        return;
    FilterControls& controls = *m_side.filter_controls;
    controls.stop_thumbnails();
    // A thumbnail of a map reads the map's picture, which the storage holds once the filter's images are loaded.
    controls.hold_thumbnails(images_pending);
    const bool ready = filter != nullptr && m_documents.is_render_ready() && m_documents.images != nullptr;
    if (m_documents.render_strip)
    {
        // The Draft Mode button acts on a document that renders a filter.
        Controls::PushButton& draft = m_documents.render_strip->get_draft_mode_button();
        if (draft.click_event.get_handler() == nullptr)
            draft.click_event.set_handler(
                Zelk::Events::make_invoke_adapter(&m_control_dialogs, &BrowserControlsArea::on_draft_mode_clicked));
        draft.set_enabled(ready);
        draft.set_down(ready && m_documents.active->is_draft_mode());
    }
    if (!ready)
        return clear_settings_page();
    m_side.presets->set_filter_info(filter);
    m_side.controls_slot = m_documents.active->get_rendering_manager();
    controls.load_filter(*filter, *m_documents.images);
    // With the filter's images still loading the controls are built once they are there.
    if (images_pending)
        return;
    // A document whose filter's images are there offers its presets (another tab may have been loading).
    m_side.presets->set_enabled(true);
    build_filter_controls(*filter);
    m_control_dialogs.update_settings_controls();
}

void FilterBrowserForm::clear_settings_page()
{
    if (m_side.presets == nullptr || !m_side.filter_controls)
        return;
    FilterControls& controls = *m_side.filter_controls;
    controls.stop_thumbnails();
    m_side.presets->reset_filter_info();
    controls.reset();
    controls.set_controls_visible(false);
    m_side.controls_slot = nullptr;
}

void FilterBrowserForm::build_filter_controls(PVNLib::FilterInfo& filter)
{
    FilterControls& controls = *m_side.filter_controls;
    PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
    // The controls' own context starts from the values the document renders with.
    PVNLib::Preset current;
    manager.store_to_preset(current);
    controls.get_rendering_manager()->apply_preset(&current);
    m_documents.apply_filter_locks();
    FilterControlsParts::muted(m_side.lighting->m_on_locks_change,
                               [&] { m_side.lighting->set_locks(filter.get_locks().get_lighting_locks()); });
    controls.rebuild(m_side.controls_slot, &filter);
    controls.apply_locks(filter.get_locks());
    controls.arrange_rows(filter);
    controls.refresh_values(true);
    controls.set_controls_visible(true);
    if (const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&manager.get_component_manager().get_root_map()))
    {
        // Showing the filter's own settings is no change of them.
        Controls::ControlEvent& changed = m_side.lighting->m_on_change;
        const bool suppressed = changed.is_suppressed();
        changed.set_suppressed(true);
        try
        {
            m_side.lighting->set_lighting_settings(root->get_lighting_settings(), false);
        }
        catch (...)
        {
            changed.set_suppressed(suppressed);
            throw;
        }
        changed.set_suppressed(suppressed);
    }
}

void FilterBrowserForm::set_lighting_panel_mode(std::int32_t mode)
{
    if (m_side.lighting == nullptr)
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Could not set mode %i for lighting panel.", static_cast<int>(mode)));
    m_side.lighting->set_filter_type(mode);
}

void FilterBrowserForm::restore_lighting_state(const ArtboardFilterState* state)
{
    if (m_side.lighting == nullptr)
        return m_control_dialogs.update_settings_controls();
    LightingSettingsPanel& panel = *m_side.lighting;
    panel.begin_update();
    Zelk::DeferredException deferred;
    deferred.run([&] {
        m_control_dialogs.update_settings_controls();
        if (state != nullptr)
            panel.set_selection({state->get_selected_lighting_item(), state->get_selected_light_index()});
    });
    deferred.run([&] { panel.end_update(); });
    deferred.raise_if_any();
}

void FilterBrowserForm::update_lighting_tab()
{
    if (!m_documents.is_render_ready())
        return;
    const auto* root = dynamic_cast<const PVNLib::RootComponent*>(
        &m_documents.active->get_rendering_manager()->get_component_manager().get_root_map());
    if (root == nullptr)
        return;
    Controls::TabHeader& tabs = *m_side.side_tabs;
    const bool lit = !root->is_simple_filter();
    if (!lit)
    {
        // The user's choice of the page is kept for the next lit filter.
        tabs.set_tab_visible(m_side.lighting_panel, false, true);
        return;
    }
    // Showing the filter's own lighting is no change of it.
    FilterControlsParts::muted(m_side.lighting->m_on_change,
                               [&] { set_lighting_panel_mode(root->is_pbr_surface() ? 1 : 0); });
    bool hidden = false;
    for (const Controls::TabHeader::Tab& tab : tabs.get_tabs())
        if (tab.panel == m_side.lighting_panel)
            hidden = tab.state == Controls::TAB_HIDDEN;
    if (!hidden)
        return;
    tabs.set_tab_visible(m_side.lighting_panel, true, true);
    if (m_side.lighting_page_selected)
        FilterControlsParts::muted(tabs.change_event, [&] { tabs.select_tab(m_side.lighting_panel); });
}

void FilterBrowserForm::select_side_page(std::uint32_t page)
{
    Controls::Panel* const pages[] = {m_side.presets_panel, m_side.settings_panel, m_side.lighting_panel,
                                      m_side.about_panel};
    if (page < 1 || page > std::size(pages))
        return;
    Controls::Panel* chosen = pages[page - 1];
    m_side.lighting_page_selected = chosen == m_side.lighting_panel;
    for (const Controls::TabHeader::Tab& tab : m_side.side_tabs->get_tabs())
        if (tab.panel == chosen && tab.state != Controls::TAB_HIDDEN)
            m_side.side_tabs->select_tab(chosen);
}

void FilterBrowserForm::release_side_pages()
{
    m_side.controls_slot = nullptr;
    if (m_side.filter_controls)
        m_side.filter_controls->release();
}

void FilterBrowserForm::update_side_tabs_label()
{
    // At the start the message shows only for an empty library; selections then decide.
    const bool empty = m_visual->get_filter_storage().is_empty();
    m_side.side_tabs_label->set_visible(empty);
    m_side.side_tabs->set_visible(!empty);
}

SelectionState::Input FilterBrowserForm::selection_input() const
{
    PVNLib::FilterCategoryItem* item = find_current_item();
    const bool filter = dynamic_cast<PVNLib::FilterInfo*>(item) != nullptr;
    const PVNLib::FilterCategory* category = get_current_category();
    // What the selected rows hold: filters, sub-folders or both.
    const std::vector<int> marked = m_library.filter_list->model().get_marked_indices();
    bool marked_filter = false, marked_category = false;
    for (const int index : marked)
        if (category != nullptr && index >= 0 && static_cast<std::uint32_t>(index) < category->get_items_count(false))
        {
            const bool is_filter = dynamic_cast<const PVNLib::FilterInfo*>(
                                       category->get_item(static_cast<std::uint32_t>(index))) != nullptr;
            marked_filter = marked_filter || is_filter;
            marked_category = marked_category || !is_filter;
        }
    const std::uint32_t kind = category != nullptr ? category->get_type() : 0;
    const bool project_category = kind == PVNLib::CATEGORY_PROJECT || kind == PVNLib::CATEGORY_PROJECT_ROOT;
    // The root the current category lies in.
    const PVNLib::FilterCategory* root = category;
    while (root != nullptr && root->get_parent() != nullptr)
        root = root->get_parent();
    // The user's filters are submitted from "Custom Filters" and its folders.
    const PVNLib::FilterCategory* custom = m_visual->get_filter_storage().get_user_root();
    const bool in_custom =
        category != nullptr && custom != nullptr && (category == custom || custom->contains(category, true));
    // The artboard in the filter box keeps its own filter until the choice is taken; the chosen row is the filter
    // its tab shows.
    const Document* document = m_documents.active;
    const Artboard* artboard = document != nullptr ? document->get_artboard() : nullptr;
    return SelectionState::Input{
        .library_empty = m_visual->get_filter_storage().is_empty(),
        .has_current_item = item != nullptr,
        .current_item_is_filter = filter,
        .selected_rows = static_cast<int>(marked.size()),
        .single_filter = filter,
        .selection_has_filter = marked_filter,
        .selection_has_category = marked_category,
        .mode = m_import.mode,
        // Favourites, searches, the history and the new filters hold shortcuts to filters kept elsewhere.
        .shortcuts_category = kind >= PVNLib::CATEGORY_SHORTCUTS && kind <= PVNLib::CATEGORY_TRANSACTION_FILTERS,
        .project_category = project_category,
        .inside_favorites = root != nullptr && root == m_visual->get_filter_storage().get_favorites_root(),
        .submittable_category = in_custom,
        .has_current_category = category != nullptr,
        .project_filter_differs = artboard != nullptr && filter && artboard->get_filter() != item,
        .render_ready = m_documents.is_render_ready(),
        .seamless = m_documents.renders_seamless()};
}

SelectionState::Output FilterBrowserForm::selection_state() const
{
    return SelectionState::decide(selection_input(), m_documents.show_original_check->is_checked());
}

bool FilterBrowserForm::offers_selected_image() const
{
    const SelectionState::Input input = selection_input();
    // An artboard's tab hides the filter list: no row can be chosen there, and the artboard's own filter keeps its
    // picture's commands.
    if (input.mode == 2 && input.selected_rows == 0)
        return true;
    return SelectionState::decide(input, false).copy_image;
}

void FilterBrowserForm::update_selection_state()
{
    const SelectionState::Output state = selection_state();
    m_side.side_tabs_label->set_text(state.message);
    if (state.properties)
    {
        // A filter's properties show: the notice about the empty starter filters has done its part.
        if (NotifyManager* notices = m_notices.active_notices())
            notices->remove_message(STARTER_FILTERS_NOTICE);
    }
    else if (m_documents.is_render_ready())
    {
        // No filter's properties: the caption and the channel controls no longer name one.
        update_caption();
        m_documents.rebuild_channel_controls();
    }
    m_side.side_tabs_label->set_visible(!state.properties);
    m_side.side_tabs->set_visible(state.properties);
    if (m_import.mode == 3)
    {
        show_not_imported_notice(state.not_imported_notice);
        m_import.import_button->set_text(state.import_text);
        m_import.import_button->set_enabled(state.import_enabled);
    }
    if (state.clear_view_checks)
        clear_view_checks();
    // The preview shows the picture: the result, or the source image for Show Original and for any selection
    // but one filter row. The zoom tools are allowed.
    if (DocumentView* view = active_view())
    {
        Controls::FilterPreview& preview = *view->get_preview();
        preview.set_preview_mode(Controls::FilterPreview::PREVIEW_IMAGE);
        preview.set_view_mode(state.view_mode);
        preview.set_interactive(true);
    }
    // Without a document the tools stay off.
    m_documents.tool_buttons->set_enabled(state.tool_buttons && !m_documents.no_documents);
    // The commands follow the selection at once, their keys too, not only at the next opening of a menu.
    update_commands();
    // In a host, Apply hands over the filter whose properties show; without a document there is nothing to apply.
    if (!m_standalone)
        m_documents.apply_button->set_enabled(state.apply && !m_documents.no_documents);
}

void FilterBrowserForm::clear_view_checks()
{
    check_menu_item(BrowserMenuIds::SHOW_ORIGINAL, false);
    check_menu_item(BrowserMenuIds::SHOW_BORDER, false);
    FilterControlsParts::muted(m_documents.show_original_check->click_event,
                               [&] { m_documents.show_original_check->set_checked(false); });
    // Off changes the preview's view only for a document that renders a filter.
    if (m_documents.is_render_ready())
        set_show_original(false);
    FilterControlsParts::muted(m_documents.show_border_check->click_event,
                               [&] { m_documents.show_border_check->set_checked(false); });
    // The preview stops drawing the tile border; the tab no longer shows the original.
    if (DocumentView* view = active_view())
    {
        view->show_original = false;
        view->show_border = false;
        view->get_preview()->set_border_visible(false);
    }
}

void FilterBrowserForm::show_about(PVNLib::FilterInfo* filter, bool images_pending)
{
    m_side.about_panel->set_filter_info(filter);
    show_side_pages(filter, images_pending);
}

void BrowserDocumentsArea::on_help_link(const Controls::ControlNotificationEventArgs& arguments)
{
    m_window.count_handled_event();
    // Each page's link opens the page's own topic.
    static const std::pair<const wchar_t*, std::int32_t> topics[] = {
        {L"Help: Presets", 1}, {L"Help: Settings", 2}, {L"Help: Lighting", 3}, {L"Help: About", 4}};
    const auto* sender = dynamic_cast<const Controls::Control*>(arguments.sender);
    const std::wstring text = sender != nullptr ? sender->get_text() : std::wstring();
    for (const auto& [caption, topic] : topics)
        if (text == caption)
        {
            m_window.services().get_help_manager().show_help(&m_window.get_form(), topic, L"", L"");
            return;
        }
    m_commands.show_help();
}

void BrowserDocumentsArea::on_lighting_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    m_side_pages->check_filter_loaded();
    PVNLib::RenderingManager& manager = *active->get_rendering_manager();
    auto* root = dynamic_cast<PVNLib::RootComponent*>(&manager.get_component_manager().get_root_map());
    if (root == nullptr)
        return;
    PVNLib::LightingSettings settings = root->get_lighting_settings();
    m_side.lighting->get_lighting_settings(settings);
    // Equal settings leave the preview as it is.
    if (settings == root->get_lighting_settings())
        return;
    // The render workers read the root's lighting settings: they stop before the settings change.
    manager.stop_rendering();
    root->set_lighting_settings(settings);
    if (manager.has_rendering_storage())
        m_tabs.restart_after_change();
    if (m_side.filter_controls)
        m_side.filter_controls->get_randomize_control().validate_randomize_preset(false);
    note_filter_use();
}

} // namespace PVN
