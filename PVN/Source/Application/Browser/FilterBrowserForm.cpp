#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/Logic/DragRules.h"
#include "Application/Browser/Logic/StartupQuestions.h"

#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/BrowserCaption.h"
#include "Application/Browser/BrowserDocumentServices.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/FilterImageIds.h"
#include "Application/Browser/LibraryReloadedEvent.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/WindowFormatHandlers.h"
#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Views/ListBoxVisibleItems.h"
#include "Application/Options/OptionsForm.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"
#include "Application/Startup/StartArguments.h"
#include "Application/Startup/WheelOption.h"

#include "Controls/Preview/ProjectFilterPreviewControl.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Menu.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/LinkWithDescriptionControl.h"
#include "Controls/Widgets/Splitter.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/RequestChannel.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingStorage.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/Screens.h"

#include <algorithm>
#include <chrono>

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;
using namespace BrowserFormParts;

// Load problems are shown over the parent control; their update follow-up goes through the online library.
class FilterBrowserForm::LoadProblemHost : public LoadProblemMessages::Host
{
public:
    explicit LoadProblemHost(FilterBrowserForm& window) : m_window(window) {}
    bool alert(Controls::Control* parent, const std::wstring& message, bool yes_no) override
    {
        const std::uint32_t answer =
            show_message_box(parent_handle(parent), message, yes_no ? MESSAGE_BUTTONS_YES_NO : MESSAGE_BUTTONS_OK,
                             MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return answer == PVNCommon::MESSAGE_RESULT_YES;
    }
    void open_download_page(Controls::Control* parent) override
    {
        open_url(m_window.m_services.get_url_manager().get_tracked_url(UrlManager::PROGRAM_DOWNLOAD),
                 parent_handle(parent), false);
    }
    void check_for_update(Controls::Control* parent, const PVNLib::Version& required, const std::wstring& path) override
    {
        if (BrowserOnlineLibrary* library = m_window.m_notices.online_library)
            library->check_for_update(parent, required, path);
    }
    bool is_restore_start() override { return has_start_word(L"/restore"); }

private:
    static Controls::NativeHandle parent_handle(Controls::Control* parent)
    {
        return parent != nullptr ? parent->get_handle() : Controls::NativeHandle();
    }

    FilterBrowserForm& m_window;
};

FilterBrowserForm::FilterBrowserForm(Controls::Control* parent, ServicesHost& services, BrowserApplication& application)
    : m_services(services), m_application(application)
{
    m_library.use_areas(m_documents, m_import);
    m_images.use_areas(m_notices, m_artboards, m_control_dialogs);
    m_documents.use_areas(m_images, m_import, m_artboards, m_control_dialogs);
    m_form = std::make_unique<Controls::Form>(
        &services.get_environment(), Controls::FORM_RESIZABLE | Controls::FORM_MINIATURIZABLE | Controls::FORM_CLOSABLE,
        parent);
    try
    {
        // Projects and filter files dropped from the desktop, their extensions in any case.
        m_form->register_for_file_drop(DragRules::dropped_file_endings());

        // The search is the application's (made after this window); its answers come to this window.
        services.get_environment().add_handler(
            Handler<BrowserSearchComplete>(&FilterBrowserForm::on_search_complete, this));
        // The library is the application's: made with the interface, or here when this window is the first.
        m_visual = &services.open_filter_library();
        // This window owns the online library: the library's load problems are told through it.
        m_load_problem_host = std::make_unique<LoadProblemHost>(*this);
        m_visual->set_load_problem_host(m_load_problem_host.get());
        // The library client's requests and answers are written to its logs when the preference asks for them.
        if (services.get_preferences().get_log_soap_failures())
            m_visual->get_download_storage().open_logs();
        m_standalone = application.get_data_exchange().is_local();
        m_visual->get_filter_storage().get_unsafe_script_event().bind(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_unsafe_script_permission));
        create_image_loader();
        // The library read again from disk is shown again; from another thread the answer comes through the
        // environment.
        services.get_environment().add_handler(
            Handler<LibraryReloadedEvent>(&FilterBrowserForm::on_library_reloaded_posted, this));
        m_visual->get_filter_storage().get_reloaded_event().bind(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_library_reloaded));
        m_documents.services = std::make_unique<BrowserDocumentServices>();
        create_image_storages();
        Controls::FontInfo font;
        font.size = 14;
        m_form->set_font(font);
        m_form->set_client_rect({0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
        update_caption();
        bind_form_events();
        // An OK in a format's options form writes the application's format options at once.
        m_format_handlers = std::make_unique<WindowFormatHandlers>(
            application.get_file_format_options(), *m_form, [&application] { application.save_file_format_options(); });
        m_form->set_size_limits(MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT, 0, 0);

        m_bitmaps = std::make_unique<BrowserBitmaps>();
        build_menu();
        build_controls();
        create_first_document();
        create_thumbnail_renderer();
        m_operations.progress_form = std::make_unique<FileProcessingForm>(m_form.get());
        create_file_dialogs();
        subscribe_environment();
        show_host_gamma_notice();
        m_images.export_manager = std::make_unique<ExportManager>(*m_documents.services);
        // The folder of the last export, also of an earlier run of the program.
        m_images.export_manager->set_folder(services.get_preferences().get_export_directory());

        try
        {
            m_form->set_move_cursor(services.get_drag_cursor());
            m_form->set_copy_cursor(services.get_drag_copy_cursor());
            m_form->set_declined_cursor(services.get_declined_drag_cursor());
        }
        catch (const Zelk::StateError&)
        {
            // An application without interface (tests) makes no drag cursors; drags are off in the window anyway.
        }
        m_tree.bind_drags();
        place_window();
        show_project_panel(has_project());
        // Last: the open project follows its filters' moves and removals in the library.
        m_visual->get_filter_storage().get_move_filter_event().bind(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_project_filter_moved));
        m_visual->get_filter_storage().get_remove_filter_event().bind(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_project_filter_removed));

        // The tree is there from the start; the first show selects the library's remembered category.
        rebuild_category_tree();
        update_side_tabs_label();
    }
    catch (...)
    {
        release();
        throw;
    }
}

void FilterBrowserForm::bind_form_events()
{
    // The form's native window going away releases the window (once: the release drops this binding first).
    m_form->m_disposing_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_form_destroyed));
    m_form->m_close_query_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_close_query));
    m_form->m_system_drop_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_files_dropped));
    m_form->m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_shown));
    m_form->m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_hidden));
    m_form->m_bounds_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_bounds_changed));
    m_form->m_layout_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_layout_changed));
    m_keys.bind_keys();
}

FilterBrowserForm::~FilterBrowserForm()
{
    prepare_destruction();
}

void FilterBrowserForm::build_controls()
{
    m_frame.top_bevel = place(new Controls::Bevel(m_form.get(), 1), {0, 0, CLIENT_WIDTH, 2}, L | T | R);

    // The project artboards column, folded away until a project opens.
    // The columns' widths are shared out by layout_columns on every resize: the main panel is anchored to the
    // right only, so that the window's least width counts the artboards column at its least width.
    m_frame.artboards_panel = make_panel(m_form.get(), {0, 2, ARTBOARDS_WIDTH, CLIENT_HEIGHT}, L | T | B);
    m_frame.artboards_panel->set_size_limits(ARTBOARDS_MIN_WIDTH, 0, 0, 0);
    m_frame.artboards_wanted = m_frame.artboards_given = ARTBOARDS_WIDTH;
    m_frame.main_panel =
        make_panel(m_form.get(), {ARTBOARDS_WIDTH + SPACING, 2, CLIENT_WIDTH, CLIENT_HEIGHT}, T | R | B);
    m_frame.main_panel->set_size_limits(COLUMN_WIDTH + SPACING + VIEW_WIDTH, 0, 0, 0);
    m_frame.artboards_splitter = place(new Controls::Splitter(m_form.get(), Controls::SPLITTER_VERTICAL, 0),
                                       {ARTBOARDS_WIDTH, 2, ARTBOARDS_WIDTH + SPACING, CLIENT_HEIGHT}, L | T | B);
    m_frame.artboards_splitter->bind_control(m_frame.artboards_panel);
    m_frame.artboards_splitter->bind_control(m_frame.main_panel);
    m_frame.artboards_label = make_label(m_frame.artboards_panel, L"Project artboards:", {10, 12, 240, 26}, L | T);
    m_frame.artboards_frame =
        make_panel(m_frame.artboards_panel, {10, 39, 240, 687}, L | T | R | B, Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect frame = m_frame.artboards_frame->get_client_rect();
    m_frame.artboards_list = place(new Controls::ListBox(m_frame.artboards_frame, 1, true),
                                   {0, 0, frame.width(), frame.height()}, L | T | R | B);
    m_frame.artboards_list->set_enabled(false);
    m_frame.imported_images_button =
        make_button(m_frame.artboards_panel, L"Imported Images...", {118, 697, 241, 722}, R | B, 4100002);
    m_frame.imported_images_button->set_enabled(false);
    m_frame.projects_help_link = make_link(m_frame.artboards_panel, L"Help: Projects", {10, 702, 113, 716}, L | B);
    m_frame.projects_help_link->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_help_link));

    m_library.library_column = make_panel(m_frame.main_panel, {0, 0, COLUMN_WIDTH, PANEL_HEIGHT}, L | T | B);
    build_library_column();
    m_frame.no_document_link = place(new Controls::LinkWithDescriptionControl(m_library.library_column),
                                     {0, NO_DOCUMENT_LINK_TOP, COLUMN_WIDTH, NO_DOCUMENT_LINK_BOTTOM}, L | T | R);
    m_frame.no_document_link->set_texts_provider([this] {
        const XProject* project = m_application.get_project();
        return Controls::LinkWithDescriptionControl::texts_for(
            project != nullptr, project != nullptr ? project->get_artboards().size() : 0);
    });
    m_frame.no_document_link->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_open_new_tab_link));
    m_frame.no_document_link->set_visible(false);
    build_documents_view();
    m_documents.documents_splitter = place(new Controls::Splitter(m_frame.main_panel, Controls::SPLITTER_VERTICAL, 0),
                                           {COLUMN_WIDTH, 0, COLUMN_WIDTH + SPACING, PANEL_HEIGHT}, L | T | B);
    m_documents.documents_splitter->bind_control(m_library.library_column);
    m_documents.documents_splitter->bind_control(m_documents.documents_view);
    m_artboards.build_artboards_controls();
    m_import.build_project_panes();
    m_controls_built = true;
}

void FilterBrowserForm::create_image_storages()
{
    ServicesHost& services = m_services;
    BrowserApplication& application = m_application;
    m_documents.image_ids = std::make_unique<FilterImageIds>(application.get_image_id_converter(), [this] {
        return m_documents.active != nullptr && m_documents.active->get_filter() != nullptr &&
               m_documents.active->get_filter()->is_user_filter();
    });
    m_library.thumbnail_image_ids = std::make_unique<FilterImageIds>(application.get_image_id_converter(), nullptr);
    const auto make = [&](FilterImageIds& ids) {
        auto storage = std::make_unique<PVNLib::DataExchangeStorage>(
            &services.get_environment(), &application.get_cache_storage(), &ids,
            services.get_options().get_gamma_correction(), services.get_options().get_gamma());
        storage->on_loading_exception = [](const PVNLib::DataExchangeStorage::LoadingExceptionEventArgs& arguments) {
            if (arguments.exception != nullptr)
                Zelk::Kernel::log_message(L"An image of a filter was not loaded: " +
                                          arguments.exception->get_message() + L"\n");
        };
        return storage;
    };
    m_documents.images = make(*m_documents.image_ids);
    m_library.thumbnail_images_storage = make(*m_library.thumbnail_image_ids);
    m_documents.services->set_data_exchange_storage(m_documents.images.get());
}

void FilterBrowserForm::subscribe_environment()
{
    Zelk::OS::Environment& environment = m_services.get_environment();
    environment.add_handler(Handler<PreferencesChangedEvent>(&FilterBrowserForm::on_preferences_changed, this));
    environment.add_handler(Handler<OptionsChangedEvent>(&FilterBrowserForm::on_options_changed, this));
    environment.add_handler(Handler<PVNLib::HandshakeEvent>(&FilterBrowserForm::on_handshake, this));
    environment.add_handler(Handler<PVNLib::CheckUpdatesReadyEvent>(&FilterBrowserForm::on_check_updates_ready, this));
    environment.add_handler(
        Handler<PVNCommon::ExternalSetActiveEvent>(&FilterBrowserForm::on_external_set_active, this));
    m_frame.environment_subscribed = true;
}

void FilterBrowserForm::unsubscribe_environment()
{
    Zelk::OS::Environment& environment = m_services.get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) { remove_if_registered(environment, handler); };
    remove(Handler<PVNLib::CheckUpdatesReadyEvent>(&FilterBrowserForm::on_check_updates_ready, this));
    remove(Handler<PVNLib::HandshakeEvent>(&FilterBrowserForm::on_handshake, this));
    remove(Handler<BrowserSearchComplete>(&FilterBrowserForm::on_search_complete, this));
    remove(Handler<LibraryReloadedEvent>(&FilterBrowserForm::on_library_reloaded_posted, this));
    m_external.remove_external_request_handlers();
    remove(Handler<PVNCommon::ExternalSetActiveEvent>(&FilterBrowserForm::on_external_set_active, this));
}

void FilterBrowserForm::unsubscribe_preferences()
{
    Zelk::OS::Environment& environment = m_services.get_environment();
    remove_if_registered(environment,
                         Handler<PreferencesChangedEvent>(&FilterBrowserForm::on_preferences_changed, this));
    remove_if_registered(environment, Handler<OptionsChangedEvent>(&FilterBrowserForm::on_options_changed, this));
    m_frame.environment_subscribed = false;
}

void FilterBrowserForm::release()
{
    if (m_released)
        return;
    m_released = true;
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (m_form)
            m_form->m_disposing_event.delete_handler();
    });
    // A map control's picture still being read is given up (its handlers go with it), and the session state of a
    // filter being imported is dropped.
    deferred.run([&] { m_control_dialogs.drop_map_image_load(); });
    m_import.settings.reset();
    deferred.run([&] { m_keys.release_key_timer(); });
    deferred.run([&] { m_library.release_search_timers(); });
    deferred.run([&] {
        if (m_documents.render_strip)
            m_documents.render_strip->release_segments();
    });
    // A request of the library client still running is broken off: its answer would reach a window gone.
    deferred.run([&] {
        if (m_visual)
            m_visual->get_download_storage().abort();
    });
    deferred.run([&] {
        if (LocalApplication::has_instance())
            unsubscribe_environment();
    });
    deferred.run([&] {
        if (PVNLib::FilterSearch::FilterSearchIndexer* search = m_application.get_filter_search())
            search->abort_indexing();
    });
    deferred.run([&] {
        if (m_visual)
        {
            m_visual->get_filter_storage().get_unsafe_script_event().unbind();
            m_visual->get_filter_storage().get_reloaded_event().unbind();
            m_visual->get_filter_storage().get_move_filter_event().unbind();
            m_visual->get_filter_storage().get_remove_filter_event().unbind();
            m_visual->on_library_changing().subscribe(nullptr);
            m_visual->on_library_updated().subscribe(nullptr);
            m_visual->get_filter_storage().save_positions();
        }
    });
    if (m_visual && m_visual->get_load_problem_host() == m_load_problem_host.get())
        m_visual->set_load_problem_host(nullptr);
    deferred.run([&] {
        if (m_library.thumbnails_renderer)
        {
            if (m_library.thumbnails_renderer->has_rendering_storage())
            {
                m_library.thumbnails_renderer->stop_rendering();
                m_library.thumbnails_renderer->reset_rendering_storage();
            }
            m_library.thumbnails_renderer->release();
        }
        m_library.thumbnails_renderer.reset();
    });
    deferred.run([&] {
        if (m_library.thumbnails_storage)
            m_library.thumbnails_storage->release();
        m_library.thumbnails_storage.reset();
    });
    deferred.run([&] {
        if (m_library.thumbnail_images)
            m_library.thumbnail_images->release();
        m_library.thumbnail_images.reset();
    });
    deferred.run([&] {
        if (!m_documents.no_documents && m_documents.active != nullptr)
            leave_filter();
    });
    deferred.run([&] {
        if (m_documents.documents_view != nullptr)
            m_documents.documents_view->close_all_renderings();
    });
    deferred.run([&] {
        if (LocalApplication::has_instance())
            unsubscribe_preferences();
    });
    deferred.run([&] { unsubscribe_save_image_events(); });
    deferred.run([&] { remove_map_image_handlers(); });
    // The filter's controls go after the filter has been left.
    deferred.run([&] { release_side_pages(); });
    // An operation still running stops its worker before what it exports into and the form it reports to go.
    deferred.run([&] { m_operations.operation.reset(); });
    // The worker has ended: a save's unfinished file goes, the file at its path stays.
    deferred.run([&] { m_output_file.reset(); });
    deferred.run([&] { m_operations.host.reset(); });
    deferred.run([&] {
        if (m_images.export_manager)
            m_images.export_manager->release();
        m_images.export_manager.reset();
    });
    deferred.run([&] { release_file_dialogs(); });
    deferred.run([&] {
        if (m_operations.progress_form)
            m_operations.progress_form->release();
        m_operations.progress_form.reset();
    });
    m_documents.filter_sessions.clear();
    deferred.run([&] { m_images.release_images(); });
    deferred.run([&] {
        if (m_import.project_filter_preview != nullptr)
            m_import.project_filter_preview->set_source(nullptr);
    });
    // The formats' earlier handlers come back before the form goes.
    deferred.run([&] { m_format_handlers.reset(); });
    deferred.run([&] {
        // The views go before their documents.
        if (m_form)
            m_form->release();
    });
    deferred.run([&] { m_import.drop_import_manager(); });
    // The documents are the application's: they go after the window.
    m_documents.active = nullptr;
    for (std::unique_ptr<PVNLib::DataExchangeStorage>* storage :
         {&m_documents.images, &m_library.thumbnail_images_storage})
    {
        deferred.run([&] {
            if (*storage)
                (*storage)->release();
        });
        storage->reset();
    }
    m_documents.services.reset();
    deferred.run([&] {
        if (m_bitmaps)
            m_bitmaps->release();
    });
    m_visual = nullptr;
    Zelk::Object::release();
    deferred.raise_if_any();
}

void FilterBrowserForm::on_form_destroyed(const Controls::ControlNotificationEventArgs&)
{
    release();
}

void FilterBrowserForm::unsubscribe_save_image_events()
{
    // An image save still running reports no more to the window; the export, copy, backup and restore remove
    // their own handlers.
    remove_operation_handlers(m_operations.save_handlers);
}

void FilterBrowserForm::remove_map_image_handlers()
{
    m_control_dialogs.remove_map_image_handlers();
}

void FilterBrowserForm::place_window()
{
    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    if (preferences.has_browser_window_rectangle())
    {
        // The frame's left and top with the client size: the window comes back where it was, on a
        // visible display whatever the file holds.
        const auto& rectangle = preferences.get_browser_window_rectangle();
        if (rectangle.right - rectangle.left > 0 && rectangle.bottom - rectangle.top > 0)
        {
            m_form->set_placement({rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
            return;
        }
    }
    m_form->center(false);
}

void FilterBrowserForm::restore_splitters()
{
    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    // 0 is no place a splitter can have (each pane has a minimum size): nothing was stored.
    const std::pair<Controls::Splitter*, double> positions[] = {
        {m_documents.documents_splitter, preferences.get_browser_vertical_separator_position()},
        {m_side.side_tabs_splitter, preferences.get_browser_horizontal_separator_position()},
        {m_library.tree_splitter, preferences.get_browser_filters_separator_position()},
    };
    // The library column's width is set with the artboards column at its least, so that it gets as much of a
    // narrow window as the documents leave; the artboards column then takes back what is left over.
    const double artboards_wanted = m_frame.artboards_wanted;
    m_frame.artboards_wanted = ARTBOARDS_MIN_WIDTH;
    layout_columns();
    for (const auto& [splitter, position] : positions)
        if (splitter != nullptr && position > 0)
            splitter->set_position(position);
    m_frame.artboards_wanted = artboards_wanted;
    layout_columns();
    // A stored place that leaves the side pages too low comes back with them at the height they are kept at.
    m_control_dialogs.on_layout_changed();
}

void FilterBrowserForm::on_hidden(const Controls::ShowEventArgs& arguments)
{
    ++m_handled_events;
    if (arguments.shown || !m_form || !m_form->has_valid_handle())
        return;
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    // The normal place also while maximized, and the maximized state on its own. The place is read now, not noted
    // at each move: the window manager tells the frame's extents after the move that framed the window, and a
    // place noted then would lack the title bar, so that the window came back lower at each start.
    const Controls::ControlRect placement = m_form->get_placement();
    const auto position_of = [](const Controls::Splitter* splitter) {
        return splitter != nullptr ? splitter->get_position() : 0.0;
    };
    preferences.begin_update();
    try
    {
        // The form never reports itself minimized here: its maximized state is what comes back.
        preferences.set_browser_window_maximized(m_form->is_maximized());
        preferences.set_browser_window_rectangle({placement.left, placement.top, placement.right, placement.bottom});
        preferences.set_browser_horizontal_separator_position(position_of(m_side.side_tabs_splitter));
        preferences.set_browser_vertical_separator_position(position_of(m_documents.documents_splitter));
        preferences.set_browser_filters_separator_position(position_of(m_library.tree_splitter));
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

std::int32_t FilterBrowserForm::run_modal()
{
    m_external.ready_for_requests = false;
    m_library.chosen_before_show = false;
    const bool maximized = m_services.get_preferences().get_browser_window_maximized();
    return m_form->show_modal(maximized ? Controls::SHOW_MAXIMIZED : Controls::SHOW_NORMAL);
}

double FilterBrowserForm::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FilterBrowserForm::bring_to_front()
{
    m_form->activate_form();
}

bool FilterBrowserForm::on_external_set_active(Zelk::OS::Environment&, const PVNCommon::ExternalSetActiveEvent&)
{
    ++m_handled_events;
    bring_to_front();
    return true;
}

void FilterBrowserForm::on_close_query(Controls::CloseQueryEventArgs& arguments)
{
    ++m_handled_events;
    // The window closes only when the open project's changes were saved or given up.
    if (m_operations.restore_unpacked)
    {
        arguments.can_close = true;
        return;
    }
    // A confirmation that fails (its question, the save) keeps the window and the project's changes.
    bool confirmed = false;
    run_reporting_failure(*m_form, [&] { confirmed = confirm_project_close(true); });
    arguments.can_close = confirmed;
}

std::vector<Controls::Control*> FilterBrowserForm::get_artboards_row() const
{
    return {m_frame.projects_help_link, m_frame.imported_images_button};
}

void FilterBrowserForm::layout_columns()
{
    Controls::Panel& artboards = *m_frame.artboards_panel;
    Controls::Panel& main = *m_frame.main_panel;
    const Controls::ControlRect client = m_form->get_client_rect();
    const Controls::ControlRect current = artboards.get_bounds();
    if (m_frame.artboards_shown && current.width() != m_frame.artboards_given)
        m_frame.artboards_wanted = current.width();
    // The main panel needs its least width, more when the library column was made wider.
    const double main_needs =
        std::max(COLUMN_WIDTH + SPACING + VIEW_WIDTH, m_documents.documents_view->get_bounds().left + VIEW_WIDTH);
    const double width =
        std::max(ARTBOARDS_MIN_WIDTH, std::min(m_frame.artboards_wanted, client.width() - SPACING - main_needs));
    m_frame.artboards_given = width;
    // The window's least width: the artboards column at its least beside what the main panel needs.
    const double least = std::max(MIN_CLIENT_WIDTH, ARTBOARDS_MIN_WIDTH + SPACING + main_needs);
    double min_width = 0, min_height = 0, max_width = 0, max_height = 0;
    m_form->get_size_limits(min_width, min_height, max_width, max_height);
    if (min_width != least)
        m_form->set_size_limits(least, min_height, max_width, max_height);
    const double top = current.top;
    const double bottom = client.height();
    const auto put = [](Controls::ChildControl& control, const Controls::ControlRect& bounds) {
        if (control.get_bounds() != bounds)
            control.set_bounds(bounds);
    };
    put(artboards, {0, top, width, bottom});
    put(*m_frame.artboards_splitter, {width, top, width + SPACING, bottom});
    // Folded, the column keeps its width for the next project; the main panel covers the window.
    const double main_left = m_frame.artboards_shown ? width + SPACING : 0;
    put(main, {main_left, top, client.width(), bottom});
    // The bottom row: the help link goes when it would meet Imported Images.
    const Controls::ControlRect link = m_frame.projects_help_link->get_bounds();
    m_frame.projects_help_link->set_visible(link.right + 8 <= m_frame.imported_images_button->get_bounds().left);
    if (main_left != m_frame.told_library_left)
    {
        // A session finds the library column (and the documents beside it) by this line.
        m_frame.told_library_left = main_left;
        say(format(L"library column at: %d", static_cast<int>(main_left)));
    }
}

void FilterBrowserForm::show_project_panel(bool shown)
{
    if (!shown)
        m_frame.artboards_list->model().clear();
    if (m_frame.artboards_shown == shown)
        return;
    m_frame.artboards_shown = shown;
    m_frame.artboards_panel->set_visible(shown);
    m_frame.artboards_splitter->set_visible(shown);
    layout_columns();
    layout_render_strip(false);
    layout_library_links();
    m_control_dialogs.on_layout_changed();
}

void FilterBrowserForm::on_bounds_changed(const Controls::ControlNotificationEventArgs&)
{
    // The form's events are bound before its controls are built: a change of the frame meanwhile has nothing to lay
    // out.
    if (!m_controls_built)
        return;
    layout_columns();
    layout_render_strip(false);
    layout_library_links();
}

void FilterBrowserForm::on_layout_changed(const Controls::ControlNotificationEventArgs&)
{
    // As for the bounds: a layout before the controls are built has no side tabs to keep.
    if (!m_controls_built)
        return;
    ++m_handled_events;
    m_control_dialogs.on_layout_changed();
}

void FilterBrowserForm::on_shown(const Controls::ShowEventArgs& arguments)
{
    ++m_handled_events;
    // Once per run: the flag is set at the end and cleared by run_modal.
    if (!arguments.shown || m_external.ready_for_requests)
        return;
    restore_splitters();
    update_selection_state();
    // What the user chose before this show ran stays chosen: the stored category does not replace it.
    PVNLib::FilterCategory* chosen = m_library.chosen_before_show ? get_current_category() : nullptr;
    PVNLib::FilterCategoryItem* chosen_item = chosen != nullptr ? find_current_item() : nullptr;
    // The layout as the library last stored it: its positions file, then the tree built over it.
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    storage.load_positions();
    rebuild_category_tree();
    ServicesHost& services = m_services;
    // The client sends the statistics along with its own requests only when the user said so once and for all.
    m_visual->get_download_storage().set_send_usage_stats(services.get_options().get_usage_stats_sending_type() == 0);
    BrowserApplication& application = m_application;
    // The filter the host handed over starts from its first preset and is the one shown.
    if (application.has_result_filter())
    {
        const std::wstring id = application.get_result_filter_offline_id();
        m_documents.filter_sessions.store_result_filter(
            id, FilterSessionStore::result_filter_record(application.get_result_filter().get_preset(0)));
        run_reporting_failure(*m_form, [&] { reselect_filter(id, nullptr, true); });
    }
    // The active tab copies its source picture into the preview again from the start.
    if (DocumentView* view = active_view())
    {
        view->source_fetched = false;
        view->get_fetching_manager()->start();
    }
    run_reporting_failure(*m_form, [&] {
        if (chosen != nullptr && !application.has_result_filter())
            bring_back_choice(*chosen, chosen_item);
        else
            restore_active_category(true);
    });
    m_library.chosen_before_show = false;
    // The start's own arguments, now that the window is on screen; a failure is reported over it and ends the
    // dispatch of the arguments after it.
    run_reporting_failure(*m_form, [&] { application.get_external_requests_manager().process_start_arguments(); });
    report_load_problem();
    run_reporting_failure(*m_form, [&] { run_start_checks(StartupQuestions::today()); });
    m_external.ready_for_requests = true;
    // What came before the window could take it is opened now.
    run_reporting_failure(*m_form, [&] { process_pending_requests(); });
    // The handlers stay until the window's release: a later run of the window keeps the ones it has.
    if (!m_external.handlers_registered)
    {
        Zelk::OS::Environment& environment = services.get_environment();
        environment.add_handler(RequestHandler<PVNCommon::ExternalCommandEvent>(
            &BrowserExternalRequests::on_external_command, &m_external));
        environment.add_handler(RequestHandler<PVNCommon::ExternalFilterLoadEvent>(
            &BrowserExternalRequests::on_external_filter_load, &m_external));
        environment.add_handler(RequestHandler<PVNCommon::ExternalProjectLoadEvent>(
            &BrowserExternalRequests::on_external_project_load, &m_external));
        m_external.handlers_registered = true;
    }
    // The arrow keys browse the filters from the start.
    if (m_library.filter_list != nullptr)
        m_library.filter_list->set_focus();
    say(L"library loaded: " + std::to_wstring(storage.get_library_filters_count()) + L" library filters");
}

void FilterBrowserForm::bring_back_choice(PVNLib::FilterCategory& category, PVNLib::FilterCategoryItem* item)
{
    // The tree was built again and the positions file read again: the user's category and row come back, and
    // stay the ones remembered.
    if (!m_library.lists_category(&category))
        return restore_active_category(true);
    m_library.quietly([&] { select_category(&category); });
    if (item != nullptr && category.contains(item, false))
        m_visual->get_filter_storage().set_position(&category, item);
    else
        item = nullptr;
    fill_filter_list(item);
}

void FilterBrowserForm::report_load_problem()
{
    // The update read the library again: what is still wrong is told, without a second update.
    if (report_load_problem_and_update() == BrowserOnlineLibrary::CONNECTED)
        m_visual->report_load_problem(m_form.get());
}

std::int32_t FilterBrowserForm::report_load_problem_and_update()
{
    if (!m_visual->report_load_problem(m_form.get()) || m_notices.online_library == nullptr)
        return 0;
    // The update the user agreed to: connected, the window's structure update (which shows the current filter
    // again afterwards); a library that needs a newer program offers the program update.
    const std::int32_t code = m_notices.online_library->connect(m_form.get());
    if (code == BrowserOnlineLibrary::CONNECTED)
        update_library_structure(L"Updating the Filter Library structure", true);
    else if (code == BrowserOnlineLibrary::NEEDS_NEWER_PROGRAM)
        m_notices.online_library->offer_program_update(m_form.get(), BrowserOnlineLibrary::NEWER_PROGRAM_QUESTION);
    return code;
}

bool FilterBrowserForm::on_preferences_changed(Zelk::OS::Environment&, const PreferencesChangedEvent&)
{
    ++m_handled_events;
    if (!m_documents.no_documents)
        m_documents.documents_view->update_preview_size_notices();
    check_menu_item(Ids::HIDE_SIZE_NOTICE, m_services.get_preferences().get_hide_preview_size_notice());
    return true;
}

bool FilterBrowserForm::on_options_changed(Zelk::OS::Environment&, const OptionsChangedEvent&)
{
    ++m_handled_events;
    const PVNCommon::Options& options = m_services.get_options();
    // The image sources, the storage and the scratch folder follow the options, and so does the wheel over the
    // settings' scroll boxes (track bars and combo boxes pass it on to the box, or take it themselves).
    m_application.apply_options();
    apply_wheel_option(options);
    // The library client sends the usage statistics by itself only while the option says so.
    m_visual->get_download_storage().set_send_usage_stats(options.get_usage_stats_sending_type() == 0);
    layout_library_links();
    if (!m_documents.is_render_ready())
        return true;
    // The controls' thumbnails run scripts under the same rules as the preview.
    if (PVNLib::RenderingManager* thumbnails =
            m_side.filter_controls ? m_side.filter_controls->get_rendering_manager() : nullptr)
    {
        PVNLib::RenderingSettings controls = thumbnails->get_settings(false);
        options.copy_script_options(controls);
        if (!same_rendering_settings(thumbnails->get_settings(false), controls))
        {
            m_side.filter_controls->stop_thumbnails();
            thumbnails->set_settings(controls);
            m_side.filter_controls->resume_thumbnails();
        }
    }
    // The preview itself renders under the new rules at once: a script the options no longer allow stops now.
    PVNLib::RenderingSettings settings = m_documents.active->get_rendering_manager()->get_settings(false);
    m_services.get_options().copy_script_options(settings);
    if (m_documents.write_settings(settings))
        restart_preview(false);
    if (m_documents.active->get_filter() != nullptr)
        m_control_dialogs.update_settings_controls();
    return true;
}

void FilterBrowserForm::show_options(std::uint32_t page)
{
    try
    {
        OptionsForm options(m_form.get(), m_services);
        Zelk::ReleaseGuard guard(options);
        options.execute(page);
        guard.release();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::handle_caught_exception(error);
    }
    // Requests from outside that waited while the dialog ran are opened now.
    process_pending_requests();
}

} // namespace PVN
