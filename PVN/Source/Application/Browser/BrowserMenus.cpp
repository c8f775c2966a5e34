// The main window's menu: building it from the command table, dispatching its clicks and enabling, and the
// handlers of the View and Filter menus' own items (render channels, anti-aliasing, jittering, diagnostics, preview
// size).
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/AntialiasingMenu.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;

void FilterBrowserForm::build_menu()
{
    Controls::MainMenu& menu = m_form->get_main_menu();
    commands().build(*this, menu, [this](Controls::MenuItem& item) { bind_command(item); });
    m_images.bind_image_menus();
    menu.get_item(Ids::RECENT_PROJECTS)
        ->popup_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_recent_projects_popup));
    menu.get_item(Ids::FILTER_MENU)
        ->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_menu_popup));
    menu.get_item(Ids::JITTERED_SAMPLING)
        ->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_jittering_menu_popup));
    menu.get_item(Ids::TOOLS_MENU)
        ->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_tools_menu_popup));
    menu.get_item(Ids::EDIT_MENU)
        ->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_edit_menu_popup));
}

void FilterBrowserForm::on_edit_menu_popup(Controls::MenuPopupEventArgs&)
{
    ++m_handled_events;
    // Paste Image is offered only while the clipboard holds an image the window reads.
    BrowserFormParts::run_reporting_failure(*m_form, [&] {
        if (Controls::MenuItem* paste =
                Controls::CommandTable<FilterBrowserForm>::find_item(m_form->get_main_menu(), Ids::PASTE_IMAGE))
            paste->set_enabled(can_paste_image());
    });
}

void FilterBrowserForm::on_tools_menu_popup(Controls::MenuPopupEventArgs&)
{
    ++m_handled_events;
    // HDRI Import... follows the tab shown now.
    update_commands();
}

void FilterBrowserForm::bind_command(Controls::MenuItem& item)
{
    item.click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_menu));
}

void FilterBrowserForm::on_menu(const Controls::ControlNotificationEventArgs& arguments)
{
    ++m_handled_events;
    BrowserFormParts::run_reporting_failure(*m_form, [&] {
        commands().dispatch(*this, Controls::CommandTable<FilterBrowserForm>::clicked_item(arguments));
    });
    finish_command();
}

void FilterBrowserForm::finish_command()
{
    // The caption follows what the command changed; requests from outside that waited while it ran (its dialogs,
    // its questions) are opened now.
    BrowserFormParts::run_reporting_failure(*m_form, [&] {
        update_caption();
        // A window whose run ends (Quit, a restore) opens nothing more.
        if (m_form->get_modal_result() == 0)
            process_pending_requests();
    });
}

void FilterBrowserForm::update_commands()
{
    // Show Border's check box and what the preview draws follow the same rule as its command.
    m_documents.update_show_border();
    Controls::MainMenu& menu = m_form->get_main_menu();
    commands().update_enabling(*this, menu);
    // Standalone, the button at the foot of the preview is File > Save Image As...: it is offered when the command
    // is, so that neither a click nor Return runs it without a filter to save.
    if (m_standalone && m_documents.apply_button != nullptr)
        if (Controls::MenuItem* save = Controls::CommandTable<FilterBrowserForm>::find_item(menu, Ids::SAVE_IMAGE_AS))
            m_documents.apply_button->set_enabled(save->is_enabled());
    // The Show Original and Show Border check boxes over the preview are offered when their commands are: for the
    // one filter row whose properties show.
    const auto follow = [&](Controls::Control* check, std::uint32_t id) {
        if (check != nullptr)
            if (Controls::MenuItem* item = Controls::CommandTable<FilterBrowserForm>::find_item(menu, id))
                check->set_enabled(item->is_enabled());
    };
    follow(m_documents.show_original_check, Ids::SHOW_ORIGINAL);
    follow(m_documents.show_border_check, Ids::SHOW_BORDER);
}

void FilterBrowserForm::check_menu_item(std::uint32_t id, bool checked)
{
    if (Controls::MenuItem* item = Controls::CommandTable<FilterBrowserForm>::find_item(m_form->get_main_menu(), id))
        item->set_checked(checked);
}

DocumentView* FilterBrowserForm::active_view() const
{
    return m_documents.active != nullptr && m_documents.documents_view != nullptr
               ? m_documents.documents_view->find_view(m_documents.active)
               : nullptr;
}

Controls::FilterPreview* FilterBrowserForm::active_preview() const
{
    DocumentView* view = active_view();
    return view != nullptr ? view->get_preview() : nullptr;
}

void FilterBrowserForm::show_help()
{
    // The help's index page.
    m_services.get_help_manager().show_help(m_form.get(), 0, L"", L"");
}

void FilterBrowserForm::clear_selection()
{
    // Only a local picture's selection is the window's to clear; a host's stays as the host gave it.
    if (m_documents.active == nullptr || !m_documents.active->get_data_exchange()->is_local() ||
        !m_documents.active->get_data_exchange()->has_mask())
        return;
    // A refresh while the selection goes keeps the render's settings; the flag is cleared also on failure.
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{m_images.loading_selection};
    m_images.loading_selection = true;
    m_documents.active->get_data_exchange()->remove_mask();
    if (m_documents.is_render_ready() && m_documents.active->get_filter() != nullptr)
        m_control_dialogs.update_settings_controls();
    restart_preview(false);
}

void FilterBrowserForm::on_filter_menu_popup(Controls::MenuPopupEventArgs&)
{
    ++m_handled_events;
    // The items follow the selection and the project as they stand now.
    update_commands();
    fill_render_channels_menu();
}

void FilterBrowserForm::fill_render_channels_menu()
{
    Controls::MenuItem* submenu = m_form->get_main_menu().get_item(Ids::RENDER_CHANNELS);
    if (submenu == nullptr)
        return;
    submenu->clear();
    if (!m_documents.is_render_ready() || !has_current_item())
        return;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    m_documents.active->get_rendering_manager()->get_export_channels(channels);
    const PVNLib::RenderingSettings::ChannelsSettings& settings = m_documents.active->get_channels_settings();
    const Document::ChannelSet& entry =
        m_documents.active->get_channel_sets().at(static_cast<std::size_t>(settings.set));
    const auto bind = [this](Controls::MenuItem& item) { bind_command(item); };
    for (std::size_t index = 0; index < channels.size(); ++index)
    {
        const std::uint64_t mask = channels[index].first;
        const std::uint32_t number = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask);
        Controls::MenuItem* item =
            submenu->add_item(channels[index].second.DisplayName, Ids::RENDER_CHANNEL_FIRST + number, true, 1);
        bind(*item);
        item->set_enabled((entry.mask & mask) == mask);
        if (entry.current == mask)
            item->set_checked(true);
        if (index == 0)
            submenu->add_item(std::wstring(), Ids::RENDER_CHANNELS_SEPARATOR);
    }
    if (channels.size() > 1)
        submenu->add_item(std::wstring(), Ids::CONFIGURE_CHANNELS_SEPARATOR);
    bind(*submenu->add_item(commands().find(Ids::CONFIGURE_CHANNELS)->caption, Ids::CONFIGURE_CHANNELS));
}

void FilterBrowserForm::on_render_channel_item(std::uint32_t id)
{
    const std::uint32_t number = id - Ids::RENDER_CHANNEL_FIRST;
    if (id < Ids::RENDER_CHANNEL_FIRST ||
        number >= static_cast<std::uint32_t>(PVNLib::ExportRenderingInfo::EXPORT_CHANNEL_COUNT))
        throw Zelk::ArgumentError(
            format(L"Unexpected item id %i for render channels menu item.", static_cast<int>(id)));
    check_menu_item(id, true);
    select_render_channel(std::uint64_t(1) << number, true);
}

void FilterBrowserForm::on_jittering_menu_popup(Controls::MenuPopupEventArgs&)
{
    ++m_handled_events;
    if (m_documents.is_render_ready())
        check_menu_item(AntialiasingMenu::jitter_item(m_documents.active->get_rendering_manager()->get_settings(false)),
                        true);
}

void FilterBrowserForm::on_antialiasing_menu(std::uint32_t id)
{
    Controls::MenuItem* item = m_form->get_main_menu().get_item(id);
    if (item != nullptr && item->is_checked())
        return;
    check_menu_item(id, true);
    if (m_documents.active == nullptr || m_documents.active->get_rendering_manager() == nullptr)
        return;
    PVNLib::RenderingSettings settings = m_documents.active->get_rendering_manager()->get_settings(false);
    AntialiasingMenu::apply_item(id, settings);
    if (m_documents.write_settings(settings))
        m_documents.restart_after_sampling_change();
}

void BrowserDocumentsArea::restart_after_sampling_change(bool note_use)
{
    if (note_use && is_render_ready())
        note_filter_use();
    // The draft mode samples each pixel once: the change shows once it is turned off.
    if (active->is_draft_mode())
    {
        if (DocumentView* shown = documents_view->find_view(active))
            shown->show_draft_mode_notice();
        return;
    }
    if (!is_render_ready())
        return;
    // The diagnostic pictures render in one pass; the result in the passes the options ask for.
    active->get_rendering_manager()->stop_rendering();
    set_pass_count(output_type != 0 ? 0 : m_window.services().get_options().get_progressive_passes());
    m_tabs.restart_preview(false);
}

void BrowserDocumentsArea::set_pass_count(std::int32_t passes)
{
    if (PreviewRenderingStorage* storage = active->get_preview_storage())
        storage->set_pass_count(passes);
}

void FilterBrowserForm::on_jittering_menu(std::uint32_t id)
{
    Controls::MenuItem* item = m_form->get_main_menu().get_item(id);
    if (item != nullptr && item->is_checked())
        return;
    check_menu_item(id, true);
    if (m_documents.active == nullptr || m_documents.active->get_rendering_manager() == nullptr)
        return;
    PVNLib::RenderingSettings settings = m_documents.active->get_rendering_manager()->get_settings(false);
    AntialiasingMenu::apply_jitter_item(id, settings);
    if (m_documents.write_settings(settings))
        m_documents.restart_after_sampling_change();
}

void FilterBrowserForm::on_clip_hdr_menu()
{
    if (m_documents.active == nullptr || m_documents.active->get_rendering_manager() == nullptr)
        return;
    PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
    PVNLib::RenderingSettings settings = manager.get_settings(true);
    settings.clip_hdr_for_result = !settings.clip_hdr_for_result;
    check_menu_item(Ids::CLIP_HDR, settings.clip_hdr_for_result);
    manager.set_settings(settings);
    // Clipping is no use of the filter: the library's history stays as it is.
    m_documents.restart_after_sampling_change(false);
}

void FilterBrowserForm::on_diagnostics_menu(std::uint32_t id)
{
    const std::int32_t output = AntialiasingMenu::diagnostics_output_type(id);
    check_menu_item(id, true);
    if (!m_documents.is_render_ready() || output == m_documents.output_type)
        return;
    PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
    manager.stop_rendering();
    manager.set_settings(manager.get_settings(false));
    set_output_type(output);
    m_documents.set_pass_count(m_services.get_options().get_progressive_passes());
    restart_preview(false);
}

void FilterBrowserForm::on_preview_size_item(std::uint32_t id)
{
    ServicesHost& services = m_services;
    if (id == Ids::HIDE_SIZE_NOTICE)
    {
        PVNCommon::Preferences& preferences = services.get_preferences();
        preferences.begin_update();
        preferences.set_hide_preview_size_notice(!preferences.get_hide_preview_size_notice());
        preferences.end_update();
        check_menu_item(Ids::HIDE_SIZE_NOTICE, preferences.get_hide_preview_size_notice());
        m_documents.documents_view->update_preview_size_notices();
        // A draft-mode document keeps its reduced preview: the change shows once the draft mode is off.
        if (m_documents.active != nullptr && m_documents.active->is_draft_mode())
            if (DocumentView* view = m_documents.documents_view->find_view(m_documents.active))
                view->show_draft_mode_notice();
        return;
    }
    check_menu_item(id, true);
    if (m_documents.active == nullptr)
        return;
    Document& document = *m_documents.active;
    PVNLib::DataExchange& exchange = *document.get_data_exchange();
    const bool reduced = id == Ids::PREVIEW_REDUCED;
    // The size the user chose; the draft mode keeps its reduced preview until it is turned off.
    document.set_reduced_preview(reduced);
    if (exchange.is_proxy_mode() == reduced)
        return;
    if (document.is_draft_mode())
    {
        if (DocumentView* view = m_documents.documents_view->find_view(&document))
            view->show_draft_mode_notice();
        return;
    }
    m_images.set_preview_reduced(document, reduced);
    if (m_documents.is_render_ready())
        restart_preview(false);
}

void FilterBrowserForm::set_active_proxy_mode(bool proxy)
{
    if (m_documents.active == nullptr)
        return;
    Document& document = *m_documents.active;
    PVNLib::DataExchange* exchange = document.get_data_exchange();
    if (exchange == nullptr || exchange->is_proxy_mode() == proxy)
        return;
    m_images.set_preview_reduced(document, proxy);
    if (m_documents.is_render_ready())
        restart_preview(false);
}

void FilterBrowserForm::set_document_proxy_mode(Document& document, bool proxy)
{
    PVNLib::DataExchange* exchange = document.get_data_exchange();
    if (exchange == nullptr || exchange->is_proxy_mode() == proxy)
        return;
    m_images.set_preview_reduced(document, proxy);
    if (document.is_render_ready())
        document.get_rendering_manager()->start_rendering();
}

void FilterBrowserForm::set_preview_option(bool on)
{
    m_control_dialogs.set_draft_mode(on);
}

} // namespace PVN
