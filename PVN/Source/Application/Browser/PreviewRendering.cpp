// The main window's preview of the chosen filter: loading the filter into the active document, its rendering,
// its channels in the render strip and the rendering settings.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/BrowserDocumentServices.h"

#include "Application/Browser/AntialiasingMenu.h"
#include "Application/Browser/BrowserImagesArea.h"
#include "Application/Browser/ImageCommands.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/DocumentChannels.h"
#include "Application/Browser/FilterImageIds.h"
#include "Application/Browser/FilterSessionStore.h"
#include "Application/Browser/LibraryColumn.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/PreviewSize.h"
#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Dialogs/ConfigureChannelsForm.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentViewEvents.h"
#include "Application/Documents/Views/NotifyInterfaces.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Filters/StandardImages.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Library/FilterHistory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <set>
#include <utility>

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;
using namespace BrowserFormParts;
using namespace DocumentChannels;

namespace
{

// The channels type of a physically based filter, and the Lighting page's modes.
constexpr std::int32_t PBR_CHANNELS_TYPE = 2;
constexpr std::int32_t SURFACE_LIGHTING_MODE = 0;
constexpr std::int32_t PBR_LIGHTING_MODE = 1;

} // namespace

void FilterBrowserForm::select_filter(PVNLib::FilterInfo* filter)
{
    if (m_documents.active == nullptr || filter == nullptr || m_documents.active->get_filter() == filter)
        return;
    ServicesHost& services = m_services;
    // A filter chosen for the tab supersedes the artboard's filter that a refresh was still to load.
    m_documents.pending_artboard_filter = false;
    // The picture's commands wait from here until the filter's images are loaded.
    m_documents.enable_image_commands(false);
    leave_filter();
    // The history group shown may have taken the filter just left: its rows follow, this filter selected.
    m_library.refill_if_changed(filter);
    m_documents.preview_complete = false;
    DocumentView* view = m_documents.documents_view->find_view(m_documents.active);
    // The notices of the filter left do not speak for this one.
    if (view != nullptr)
    {
        view->get_preview()->set_content_state(Controls::FilterPreview::CONTENT_IMAGE);
        for (const wchar_t* id : {L"EditFilter", L"UnsafeScriptMessageID"})
            if (view->get_notify_manager()->has_message(id))
                view->get_notify_manager()->remove_message(id);
    }
    if (m_documents.active->get_rendering_manager() == nullptr)
        m_documents.active->create_rendering_manager(*m_documents.services);
    PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
    PVNLib::RenderingSettings settings = manager.get_settings(false);
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_documents.active->get_data_exchange()->get_working_image_size(width, height);
    settings.output_width = width;
    settings.output_height = height;
    settings.sampling_rate = m_documents.active->get_data_exchange()->get_proxy_scale();
    services.get_options().copy_script_options(settings);
    settings.use_cache_preservation = services.get_options().get_use_cache_preservation();
    settings.cache_preservation_megapixels = services.get_options().get_cache_preservation_megapixels();
    // The draft render leaves out the anti-aliasing.
    settings.antialiasing_off = m_documents.active->is_draft_mode();
    manager.set_settings(settings);
    m_documents.active->set_filter(filter);
    // The artboard's filter box shows the filter now bound to it.
    m_import.repaint_filter_preview();
    update_caption();
    if (view != nullptr)
    {
        view->filter_category = get_current_category();
        view->prepare_rendering(services.get_options().get_progressive_passes());
    }
    // The offered channels are filled once per channels set.
    Document::ChannelSet& entry = current_channel_set(*m_documents.active);
    fill_offered_channels(*m_documents.active, entry);
    m_documents.rebuild_channel_controls();

    const ArtboardFilterState* session =
        find_filter_session(*m_documents.active, m_visual->get_filter_storage(), m_documents.filter_sessions);
    if (session != nullptr)
    {
        const ArtboardFilterState stored = *session;
        PVNLib::Preset preset = stored;
        m_documents.active->apply_preset(&preset);
        Document::ChannelSet& restored = current_channel_set(*m_documents.active);
        fill_offered_channels(*m_documents.active, restored);
        // A project's filter offers again the channels its artboard keeps; the preset names the channel shown.
        if (artboard_filter_sessions(*m_documents.active, m_visual->get_filter_storage()) != nullptr)
            restored.mask = stored.get_channels_mask();
        m_documents.apply_preset_channel(preset);
        m_documents.rebuild_channel_controls();
    }
    else
    {
        m_documents.apply_preset_channel(filter->get_preset(0));
        m_documents.report_missing_environments(*filter);
    }
    // The Settings page's rows follow the filter's controls order, or the automatic one when the filter says so.
    manager.get_component_manager().set_controls_order(filter->get_controls_order(),
                                                       filter->is_controls_order_automatic());
    // The filter's images are checked before anything asks for them (the preview, the controls' thumbnails, the
    // presets): an image the filter may not use ends the choice here, with the reason, and the filter is left.
    try
    {
        for (const std::wstring& id : manager.get_root_images())
            m_documents.image_ids->convert(id);
    }
    catch (const Zelk::RuntimeError& error)
    {
        // No image loads for a refused filter: the picture's commands are offered again.
        m_documents.enable_image_commands(true);
        m_documents.refuse_filter(*filter, error.get_message());
        return;
    }
    // With a view the filter's images load first (below), and the controls' thumbnails wait for them.
    show_about(filter, view != nullptr);
    // The settings and lighting pages, their controls loaded, show their waiting text until the filter's images
    // are there.
    if (view != nullptr)
    {
        m_side.filter_controls->set_controls_visible(false);
        m_side.lighting->set_elements_visible(false);
    }
    set_output_type(0);
    // A hidden preference can keep the preview from rendering; the filter's controls load all the same.
    manager.set_enabled(services.get_preferences().get_allow_render_preview());
    if (view != nullptr)
    {
        const Document::ChannelSet& shown = current_channel_set(*m_documents.active);
        m_documents.active->get_preview_storage()->set_export_channels(shown.mask);
        view->get_preview()->set_channels(shown.mask, shown.current, channel_name(manager, shown.current));
        view->get_preview()->set_view_mode(m_documents.show_original_check->is_checked()
                                               ? Controls::FilterPreview::VIEW_SOURCE
                                               : Controls::FilterPreview::VIEW_RESULT);
        m_documents.documents_view->refresh_current_preview();
        view->get_preview()->zoom_to_fit();
    }
    m_documents.rebuild_channel_controls();
    if (auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(filter))
    {
        m_documents.viewing.set_viewed_filter(library->get_library_id());
        // The time counts from the choice of the filter.
        m_documents.viewing.account([](std::int32_t) { return false; }, [](std::int32_t, std::int64_t) {});
    }
    // The filter's images load first; the preview starts when they are there.
    if (view != nullptr)
    {
        update_commands();
        begin_filter_images_loading();
    }
    else
    {
        stop_thumbnails_renderer();
        m_documents.enable_image_commands(true);
        restart_preview(false);
    }
    // A filter opened from a history group stays in that group while the group is shown, whatever its use moves.
    if (const PVNLib::FilterCategory* category = get_current_category();
        category != nullptr && category->get_type() == PVNLib::CATEGORY_RECENT)
        if (auto* history =
                dynamic_cast<PVNLib::FilterCategoryRecentRoot*>(m_visual->get_filter_storage().get_recent_root()))
            history->lock(filter);
    say(L"filter selected: " + filter->get_name() + L" from " + filter->get_path());
}

void FilterBrowserForm::begin_filter_images_loading()
{
    m_control_dialogs.check_filter_loaded();
    // The presets wait with the settings until the filter's images are there.
    m_side.presets->set_enabled(false);
    stop_thumbnails_renderer();
    if (DocumentView* view = m_documents.documents_view->find_view(m_documents.active))
        view->start_preset_images_loading();
}

void FilterBrowserForm::stop_thumbnails_renderer()
{
    // The thumbnails go on once the filter's images are loaded: the thumbnail under way goes back to the queue
    // with the rest of it.
    if (m_library.thumbnails_renderer && m_library.thumbnails_renderer->has_rendering_storage())
        m_library.thumbnails_renderer->stop_rendering();
}

void FilterBrowserForm::set_output_type(std::int32_t type)
{
    if (m_documents.active == nullptr || m_documents.active->get_rendering_manager() == nullptr)
        return;
    m_documents.output_type = type;
    m_documents.active->get_rendering_manager()->set_output_type(type);
    if (DocumentView* view = m_documents.documents_view->find_view(m_documents.active))
        view->get_preview()->set_fetch_mode(type == 0 ? 0 : 1);
    check_menu_item(Ids::DIAGNOSTICS_OFF + static_cast<std::uint32_t>(type), true);
}

void BrowserDocumentsArea::refuse_filter(PVNLib::FilterInfo& filter, const std::wstring& reason)
{
    m_tabs.leave_filter();
    m_window.get_visual().get_filter_storage().set_filter_thumbnail(
        filter,
        std::make_unique<PVNLib::FilterBinaryCache::Picture>(m_window.get_visual().get_error_filter_thumbnail(1)),
        false);
    m_library.repaint_filter_row(&filter);
    rebuild_channel_controls();
    m_commands.update_caption();
    m_commands.update_commands();
    say(L"filter refused: " + filter.get_name() + L": " + reason);
    show_message_box(m_window.get_form().get_handle(), reason, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                     MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void FilterBrowserForm::leave_filter()
{
    Zelk::DeferredException deferred;
    if (m_documents.active != nullptr && m_documents.active->is_render_ready() &&
        m_documents.active->get_filter() != nullptr)
    {
        deferred.run([&] {
            // A project's filter left on an artboard changes what the project file stores.
            if (m_documents.store_session_of(*m_documents.active))
            {
                m_documents.active->get_artboard()->get_project()->mark_modified();
                update_caption();
            }
        });
        deferred.run([&] {
            if (!m_documents.active->get_filter()->is_user_filter())
            {
                account_viewing_time();
                m_documents.viewing.set_viewed_filter(0);
            }
        });
        deferred.run([&] { m_documents.render_strip->set_progress(100, true); });
        // A filter looked at is a filter used: History lists it.
        deferred.run([&] { m_documents.note_filter_use(); });
    }
    // A source image still being read goes to the document of the filter left: the read is given up and its end
    // taken before the filter goes.
    deferred.run([&] {
        PVNLib::DataExchangeLoader* loader = m_images.image_loader.get();
        if (loader != nullptr && loader->is_loading())
        {
            if (!loader->is_cancel_requested())
                loader->cancel_loading();
            m_images.abandoning = true;
            try
            {
                loader->wait_loading();
            }
            catch (...)
            {
                m_images.abandoning = false;
                throw;
            }
            m_images.abandoning = false;
        }
    });
    deferred.run([&] {
        if (m_documents.active == nullptr)
            return;
        DocumentView* view = m_documents.documents_view->find_view(m_documents.active);
        if (view != nullptr)
            view->close_rendering();
        else if (m_documents.active->get_rendering_manager() != nullptr)
            m_documents.active->get_rendering_manager()->stop_rendering();
    });
    // The presets, the settings and the about page let go of the filter before it goes.
    deferred.run([&] { show_about(nullptr); });
    deferred.run([&] {
        if (m_documents.active != nullptr && m_documents.active->get_filter() != nullptr)
            m_documents.active->reset_filter();
    });
    deferred.raise_if_any();
}

void BrowserDocumentsArea::store_filter_session()
{
    if (active != nullptr)
        store_session_of(*active);
}

bool BrowserDocumentsArea::store_session_of(Document& document)
{
    // The lighting page shows the active document's lighting only.
    Controls::LightingSelectionInfo lighting;
    const bool shown = &document == active && m_side.lighting != nullptr;
    if (shown)
        lighting = m_side.lighting->get_selection();
    return PVN::store_filter_session(document, m_window.get_visual().get_filter_storage(), filter_sessions,
                                     shown ? &lighting : nullptr);
}

bool BrowserDocumentsArea::note_artboard_change()
{
    if (active == nullptr || !PVN::store_changed_artboard_session(*active, m_window.get_visual().get_filter_storage()))
        return false;
    active->get_artboard()->get_project()->mark_modified();
    m_commands.update_caption();
    return true;
}

void BrowserDocumentsArea::note_filter_use()
{
    if (active == nullptr || active->get_filter() == nullptr)
        return;
    // Every change of the filter's settings is a use: one of an artboard's project filter is a change of the
    // project at once, whether or not it restarts the render (a channel already rendered is only shown).
    note_artboard_change();
    // Only a filter of the library is listed (a filter the library does not hold would outlive its entry); the
    // storage keeps project filters out of Recent itself.
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    PVNLib::FilterInfo* filter = active->get_filter();
    if (storage.find_filter(filter->get_offline_id()) == filter)
        storage.add_to_recent(filter);
}

void BrowserDocumentsArea::note_filter_output()
{
    // The selected filter is the one used: a library filter counts in the statistics (of the families the library
    // structure lists); the active document's filter goes to the history.
    const auto* selected = dynamic_cast<const PVNLib::FilterInfo*>(m_navigation.find_current_item());
    if (selected == nullptr)
        return;
    PVNLib::LibraryStructure& structure = m_window.get_visual().get_filter_storage().get_library_structure();
    if (const auto* library = dynamic_cast<const PVNLib::LibraryFilterInfo*>(selected);
        library != nullptr && structure.has_family(library->get_library_id()))
        structure.increment_usage_count(library->get_library_id());
    note_filter_use();
}

void BrowserDocumentsArea::on_filter_images_loaded(const DocumentViewPresetImagesLoadingCompleteEventArgs&)
{
    m_window.count_handled_event();
    if (active == nullptr || active->get_filter() == nullptr)
        throw Zelk::StateError(L"Cached filter info is not set");
    // A filter of the physically based channels shows the Lighting page in its own mode; showing it is no change
    // of the filter's lighting.
    const std::int32_t mode =
        active->get_channels_settings().type == PBR_CHANNELS_TYPE ? PBR_LIGHTING_MODE : SURFACE_LIGHTING_MODE;
    if (m_side.lighting != nullptr)
        FilterControlsParts::muted(m_side.lighting->m_on_change, [&] { m_pages.set_lighting_panel_mode(mode); });
    else
        m_pages.set_lighting_panel_mode(mode);
    if (m_side_pages->is_loading_preset())
    {
        // The controls' thumbnails read the pictures that are there now.
        if (m_side.filter_controls)
            m_side.filter_controls->hold_thumbnails(false);
        return m_side_pages->on_preset_images_loaded();
    }
    // The Settings page's controls, loaded with the filter, are built now that its images are there.
    const bool controls_loaded = m_side.controls_slot != nullptr;
    if (controls_loaded)
        m_pages.build_filter_controls(*active->get_filter());
    else
        apply_filter_locks();
    m_library.render_waiting_thumbnails();
    // The controls follow the render's settings; a filter left before gets its lighting page's state back.
    m_pages.restore_lighting_state(
        find_filter_session(*active, m_window.get_visual().get_filter_storage(), filter_sessions));
    if (controls_loaded)
        m_side.lighting->set_elements_visible(true);
    if (m_side.presets != nullptr)
        m_side.presets->set_enabled(true);
    enable_image_commands(true);
    // The controls' thumbnails read the pictures that are there now.
    if (m_side.filter_controls)
        m_side.filter_controls->hold_thumbnails(false);
    // A filter whose preset was made on another built-in picture shows on that picture; its load restarts the
    // preview.
    const std::wstring& preset_image = active->get_rendering_manager()->get_preview_image();
    if (preset_needs_other_preview_image(preset_image))
    {
        m_tabs.remember_viewed_filter_id();
        m_image_commands.load_source_image(preset_image, BrowserImagesArea::main_image, false);
    }
    else
        m_tabs.restart_preview(false);
}

void BrowserDocumentsArea::enable_image_commands(bool enable)
{
    image_commands_enabled = enable;
    image_commands_allowed = enable && (no_documents || active == nullptr || active->get_artboard() == nullptr);
    m_commands.update_commands();
}

void BrowserDocumentsArea::apply_filter_locks()
{
    if (!is_render_ready() || active->get_filter() == nullptr)
        return;
    PVNLib::FilterInfo& filter = *active->get_filter();
    PVNLib::ComponentManager& components = active->get_rendering_manager()->get_component_manager();
    // A downloaded filter's author's locks first, then the user's own.
    if (auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(&filter))
    {
        PVNLib::LocksInfo& author = library->PVNLib::FilterInfo::get_locks();
        author.apply_locks(components);
        author.take_from_components(components);
    }
    filter.get_locks().apply_locks(components);
    filter.get_locks().take_from_components(components);
}

void BrowserDocumentsArea::report_missing_environments(const PVNLib::FilterInfo& filter)
{
    ServicesHost& services = m_window.services();
    BrowserApplication& application = m_window.application();
    if (!services.get_preferences().get_check_missed_environments())
        return;
    const std::set<std::wstring> missing = filter.get_missing_environments(application.get_environment_storage());
    if (missing.empty())
        return;
    show_message_box(m_window.get_form().get_handle(),
                     format(L"Lighting environment '%ls' is missing. A default lighting environment will be used.",
                            missing.begin()->c_str()),
                     MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void FilterBrowserForm::account_viewing_time()
{
    PVNLib::LibraryStructure& structure = m_visual->get_filter_storage().get_library_structure();
    m_documents.viewing.account([&](std::int32_t id) { return structure.has_family(id); },
                                [&](std::int32_t id, std::int64_t seconds) {
                                    structure.add_eye_count(id, static_cast<std::uint32_t>(seconds));
                                });
}

void FilterBrowserForm::restart_after_change()
{
    // The filter whose settings changed is the one the active document shows: the list's current row is another
    // one, or none, whenever the filter was shown otherwise than by its row (another tab, an artboard, a recent
    // filter, a request from outside), and a change must restart the preview all the same.
    if (!m_documents.is_render_ready())
        return;
    PVNLib::FilterInfo* filter = m_documents.active->get_filter();
    // The time runs for the library filter shown: a change to another one means the window lost track of what it
    // shows, and the preview is not restarted for it.
    if (!filter->is_user_filter())
    {
        auto* library = Zelk::checked_cast<PVNLib::LibraryFilterInfo>(filter);
        if (library->get_library_id() != m_documents.viewing.get_viewed_filter())
            throw Zelk::LogicError(format(L"Last filter action id (%i) doesn't match current filter id (%i).",
                                          m_documents.viewing.get_viewed_filter(), library->get_library_id()));
        account_viewing_time();
    }
    // A render that starts over changed settings of an artboard's project filter shows a change of the project.
    m_documents.note_artboard_change();
    m_documents.active->get_preview_storage()->set_keep_results(false);
    m_documents.preview_complete = false;
    m_documents.render_strip->set_progress(0, false);
    m_documents.active->get_rendering_manager()->restart_rendering();
}

void FilterBrowserForm::restart_preview(bool keep_results)
{
    if (!m_documents.is_render_ready())
        return;
    // The viewing time runs for the library filter chosen.
    remember_viewed_filter_id();
    // A render that starts over changed settings of an artboard's project filter shows a change of the project.
    m_documents.note_artboard_change();
    PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
    m_documents.active->get_preview_storage()->set_keep_results(keep_results);
    m_documents.preview_complete = false;
    m_documents.render_strip->set_progress(0, false);
    manager.start_rendering();
}

void FilterBrowserForm::refresh_preview()
{
    // Without a tab there is no preview to size and nothing renders: the selection's state still follows.
    if (m_documents.active == nullptr)
        return update_selection_state();
    Document& document = *m_documents.active;
    DocumentView* view = m_documents.documents_view->find_view(&document);
    // The preview takes the working image size. An artboard's tab keeps the zoom its project stores: the reset
    // of the new size is not the user's.
    {
        const bool opening = std::exchange(m_documents.opening_tab, true);
        struct Restore
        {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{m_documents.opening_tab, opening};
        m_documents.documents_view->refresh_current_preview();
        if (view != nullptr && document.get_artboard() != nullptr)
            view->get_preview()->set_zoom(document.get_artboard()->get_ui_settings().PreviewZoomFactor);
    }
    update_selection_state();
    if (m_documents.is_render_ready())
    {
        PVNLib::RenderingManager& manager = *document.get_rendering_manager();
        // A selection being loaded or cleared keeps the render's settings.
        if (!m_images.loading_selection)
        {
            set_output_type(0);
            if (view != nullptr)
                view->prepare_rendering(m_services.get_options().get_progressive_passes());
            manager.get_component_manager().mark_samplables_changed();
            document.get_preview_storage()->set_export_channels(current_channel_set(document).mask);
            // The filter keeps its size relative to the image: its ratio to the shorter side, as the document
            // recorded it before the image changed.
            PVNLib::RenderingSettings settings = manager.get_settings(false);
            std::int32_t width = 0;
            std::int32_t height = 0;
            document.get_data_exchange()->get_working_image_size(width, height);
            settings.output_width = width;
            settings.output_height = height;
            settings.sampling_rate = document.get_data_exchange()->get_proxy_scale();
            // A document that never recorded a ratio (no render yet) keeps the size its filter or its artboard gave.
            const double ratio = document.get_relative_size();
            if (ratio > 0)
                settings.size = std::min(width, height) * settings.sampling_rate / ratio;
            m_documents.write_settings(settings);
            // The randomizer's entries were made on the picture before: its history starts again here.
            m_control_dialogs.restart_randomize_history();
        }
        m_control_dialogs.update_settings_controls();
        sync_preset_preview_image();
        m_documents.preview_complete = false;
        m_documents.render_strip->set_progress(0, false);
        manager.start_rendering();
    }
    else
        document.update_result_caches();
    if (view != nullptr)
        view->get_fetching_manager()->start();
    // An artboard's tab activated since the last refresh shows the artboard's filter.
    const bool pending = std::exchange(m_documents.pending_artboard_filter, false);
    if (pending && document.get_artboard() != nullptr && !document.get_artboard()->get_filter_id().empty())
        if (PVNLib::FilterInfo* filter =
                m_visual->get_filter_storage().find_filter(document.get_artboard()->get_filter_id()))
            select_filter(filter);
}

void FilterBrowserForm::sync_preset_preview_image()
{
    if (!m_documents.is_render_ready() || m_documents.active->get_filter() == nullptr)
        return;
    Document& document = *m_documents.active;
    const std::wstring& shown = document.get_standard_image_id();
    if (shown.empty() || !is_standard_image(shown))
        return;
    PVNLib::RenderingManager& manager = *document.get_rendering_manager();
    PVNLib::Preset preset;
    manager.store_to_preset(preset, document.get_current_channel());
    if (preset.get_preview_image() == shown)
        return;
    preset.set_preview_image(shown);
    manager.apply_preset(&preset);
}

std::int32_t FilterBrowserForm::get_render_progress() const
{
    return m_documents.render_strip->get_progress();
}

void BrowserDocumentsArea::on_render_progress(const DocumentViewProgressEventArgs& arguments)
{
    m_window.count_handled_event();
    m_side_pages->on_export_render_progress();
    if (arguments.view == nullptr)
        return;
    // An artboard's row shows the thumbnail its tab takes from the picture, also while the tab renders behind
    // another one.
    if (const Document* document = arguments.view->get_document();
        document != nullptr && document->get_artboard() != nullptr && m_frame.artboards_list != nullptr)
        m_frame.artboards_list->invalidate();
    if (arguments.view->get_document() != active)
        return;
    render_strip->set_progress(arguments.percent,
                               arguments.finished && active->get_rendering_manager()->is_rendering_complete());
    m_images->on_save_render_progress(arguments.finished);
    if (arguments.finished && active->get_rendering_manager()->is_rendering_complete() && !preview_complete)
    {
        preview_complete = true;
        m_library.render_waiting_thumbnails();
        say(L"preview rendered: " +
            (active->get_filter() != nullptr ? active->get_filter()->get_name() : std::wstring()));
    }
}

void FilterBrowserForm::reset_sampling_settings(PVNLib::RenderingContext& controls_context)
{
    PVNLib::RenderingSettings settings = controls_context.get_settings(false);
    AntialiasingMenu::apply_controls_sampling(settings);
    controls_context.set_settings(settings);
}

bool BrowserDocumentsArea::is_render_ready() const
{
    return !no_documents && active != nullptr && active->is_render_ready();
}

bool BrowserDocumentsArea::write_settings(const PVNLib::RenderingSettings& settings)
{
    PVNLib::RenderingManager& manager = *active->get_rendering_manager();
    if (same_rendering_settings(manager.get_settings(false), settings))
        return false;
    manager.set_settings(settings);
    return true;
}

void FilterBrowserForm::update_preview_size()
{
    if (m_documents.active == nullptr)
        return;
    PVNLib::DataExchange& exchange = *m_documents.active->get_data_exchange();
    std::int32_t width = 0;
    std::int32_t height = 0;
    exchange.get_image_size(width, height);
    const PreviewSize::Decision decision = PreviewSize::decide(static_cast<std::uint32_t>(std::max(width, 0)),
                                                               static_cast<std::uint32_t>(std::max(height, 0)),
                                                               m_services.get_options().get_reduce_preview_size());
    exchange.set_proxy_sampling_rate(static_cast<std::uint32_t>(decision.factor));
    exchange.set_proxy_mode(decision.reduced);
    m_documents.active->set_reduced_preview(decision.reduced);
    // A reduced preview says so unless the user hid the notice.
    if (m_documents.documents_view != nullptr)
        m_documents.documents_view->update_preview_size_notices();
    update_commands();
    check_menu_item(decision.reduced ? Ids::PREVIEW_REDUCED : Ids::PREVIEW_ACTUAL, true);
}

void BrowserImagesArea::set_preview_reduced(Document& document, bool reduced)
{
    PVNLib::DataExchange* exchange = document.get_data_exchange();
    if (exchange == nullptr)
        return;
    // The filter's size is to follow the new working size: the document keeps its ratio to the shorter side
    // (not while a selection loads: it keeps its own).
    document.update_relative_size(loading_selection);
    PVNLib::RenderingManager* manager = document.get_rendering_manager();
    if (manager != nullptr)
        manager->stop_rendering();
    exchange->set_proxy_mode(reduced);
    m_documents.get_view()->update_preview_size_notices();
    DocumentView* view = m_documents.get_view()->find_view(&document);
    if (&document == m_documents.get_active_document())
    {
        // A view that showed the picture whole shows it whole again.
        const bool fitted =
            view != nullptr && view->get_preview()->get_zoom_factor() == view->get_preview()->compute_fit_zoom();
        m_tabs.refresh_preview();
        if (fitted)
            view->get_preview()->zoom_to_fit();
        m_documents.get_view()->reset_current_icon();
        return;
    }
    // A tab in the background renders at the new size as well (an export switches every tab of its run).
    if (manager != nullptr && document.get_filter() != nullptr)
    {
        // The filter renders at the working size. Its size in the picture's pixels stays: the output's shorter
        // side times the sampling rate is the picture's shorter side in either mode.
        PVNLib::RenderingSettings settings = manager->get_settings(false);
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange->get_working_image_size(width, height);
        settings.output_width = width;
        settings.output_height = height;
        settings.sampling_rate = exchange->get_proxy_scale();
        manager->set_settings(settings);
        // A new preview storage takes result caches of the new size.
        if (document.get_preview_storage() != nullptr && view != nullptr)
            view->prepare_rendering(m_window.services().get_options().get_progressive_passes());
    }
    if (view != nullptr)
        m_documents.get_view()->refresh_preview_keeping_fit(*view);
}

} // namespace PVN
