// The edit session: the filter goes into the six copies, the view state kept with it is restored, the window
// runs modally, and everything the session made is taken down again, also when a step fails.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Editor/EditorAutoPlacement.h"
#include "Application/Editor/EditorCaption.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/EditorAutoPlacement.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editor/EditorViewState.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Dialogs/WindowFormatHandlers.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SimpleEventArgs.h"
#include "Controls/Widgets/SegmentedControl.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace PVN
{

namespace
{

PVNLib::FilterStorage& library(ApplicationResources& resources)
{
    return resources.get_filter_storage_visual().get_filter_storage();
}

// The name under which the thumbnails cache keeps the pictures of the filter being edited.
constexpr const wchar_t* WORKING_COPY_ID = L"FilterEditorWorkingCopy";

std::wstring login_name()
{
    const char* user = std::getenv("USER");
    std::wstring name = user != nullptr ? Zelk::Strings::from_utf8(user) : std::wstring(L"Unknown");
    if (name.size() > 100)
        name.resize(100);
    return name;
}

} // namespace

std::unique_ptr<PVNLib::RenderingManager> FilterEditorForm::make_manager(std::uint32_t workers, bool low_priority,
                                                                         bool reloadable) const
{
    DocumentServices& services = m_document_services;
    // An artboard renders over its own images, any other document over the application's.
    PVNLib::DataExchangeStorageBase* images = services.get_data_exchange_storage();
    if (Document* document = services.get_active_document(); document != nullptr && document->get_artboard() != nullptr)
        images = document->get_artboard()->get_data_exchange_storage();
    std::unique_ptr<PVNLib::RenderingManager> manager;
    if (workers == 0)
        manager = services.create_rendering_manager(services.get_data_exchange(), images, low_priority, reloadable);
    else
    {
        // The workspace's thumbnails and the panels' pictures are small: their workers leave the processors to
        // the preview.
        if (images == nullptr)
            throw Zelk::StateError(L"No data exchange storage available.");
        manager = std::make_unique<PVNLib::RenderingManager>(
            &m_services.get_environment(), &m_resources.get_cache_storage(), &m_resources.get_environment_storage(),
            services.get_data_exchange(), images, &m_resources.get_curve_presets().get_presets(), workers, low_priority,
            reloadable);
    }
    manager->set_enabled(false);
    return manager;
}

namespace
{

// The options every copy of the editor takes over: the script limits and the cache preservation.
void take_rendering_options(PVNLib::RenderingSettings& settings, const PVNCommon::Options& options)
{
    options.copy_script_options(settings);
    settings.use_cache_preservation = options.get_use_cache_preservation();
    settings.cache_preservation_megapixels = options.get_cache_preservation_megapixels();
}

} // namespace

bool FilterEditorForm::edit_filter(PVNLib::FilterInfo*& filter, EditMode mode, PVNLib::FilterCategory* category)
{
    check_edit_arguments(filter, mode);
    begin_session_state(filter, mode, category);

    // Whatever the session set up is taken down on every way out; a session that ends normally takes itself down in
    // its own order below.
    struct TearDown
    {
        FilterEditorForm& form;
        bool armed = true;
        ~TearDown()
        {
            if (armed)
                form.end_session_logged();
        }
    } tear_down{*this};

    PVNCommon::Preferences& preferences = m_services.get_preferences();
    const PVNCommon::Options& options = m_services.get_options();
    make_working_copy(filter, mode);
    create_session_managers(options);
    load_session_copies(mode, options);
    set_up_workspace(mode, preferences, options);
    finish_working_copy(filter, mode, preferences);
    load_filter_controls();
    // The working copy's controls order names the controls the filter has: stale names leave it, new controls join.
    m_thumbnails_manager->get_component_manager().set_controls_order(m_filter_info->get_controls_order(),
                                                                     m_filter_info->is_controls_order_automatic());
    finish_session_setup();
    // The formats' own handlers are kept while the window runs; the window's take their place. Declared after the
    // tear-down, they are put back before it also when a step fails.
    std::optional<WindowFormatHandlers> format_handlers;
    format_handlers.emplace(m_resources.get_file_format_options(), *m_form,
                            [this] { m_resources.save_file_format_options(); });
    m_images.prepare_save_dialog();
    start_session_rendering();

    BrowserFormParts::say(L"editor opened: " + m_form->get_text());
    // The window's place is kept as it hides (EditorWindowEvents).
    m_form->show_modal(preferences.get_editor_window_maximized() ? Controls::SHOW_MAXIMIZED : Controls::SHOW_NORMAL);
    BrowserFormParts::say(m_is_saved ? L"editor closed: saved" : L"editor closed: not saved");
    m_undo.clear();
    format_handlers.reset();
    tear_down.armed = false;
    log_failure([this] { tear_down_session(); });
    filter = m_stored_filter_info;
    log_failure([this] { release_renderers(); });
    return m_is_saved;
}

void FilterEditorForm::log_failure(const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(L"Filter editor: " + error.get_message() + L"\n");
    }
}

void FilterEditorForm::end_session_logged()
{
    log_failure([this] { tear_down_session(); });
    log_failure([this] { release_renderers(); });
}

void FilterEditorForm::check_edit_arguments(const PVNLib::FilterInfo* filter, EditMode mode)
{
    if (filter != nullptr && mode == MODE_CREATE_FILTER)
        throw Zelk::ArgumentError(L"Unexpected not empty filter info on mode create in Filter Editor.");
    // A filter to edit that is missing would be cloned as the working copy: refused before anything is set up.
    if ((mode == MODE_EDIT_USER_FILTER || mode == MODE_EDIT_LIBRARY_FILTER) && filter == nullptr)
        throw Zelk::ArgumentError(L"Current filter could not be empty.");
}

void FilterEditorForm::begin_session_state(const PVNLib::FilterInfo* filter, EditMode mode,
                                           PVNLib::FilterCategory* category)
{
    PVNLib::FilterStorage& storage = library(m_resources);
    const EditorTargetCategory target = editor_target_category(storage, category);
    m_is_project_category = target.project;
    m_target_category = target.category;
    m_is_new_filter = mode == MODE_CREATE_FILTER;
    m_update_lock.reset();
    m_form->set_text(make_editor_caption(true, filter != nullptr ? filter->get_name() : std::wstring(), false));
    std::int32_t width = 1;
    std::int32_t height = 1;
    m_resources.get_data_exchange().get_working_image_size(width, height);
    m_controls.preview->set_image_size(width, height);
    m_edit_mode = mode;
    m_is_saved = false;
    // The thumbnails' size the filter was saved with.
    const std::int32_t thumbnail_size =
        read_editor_view_state(filter != nullptr ? &const_cast<PVNLib::FilterInfo*>(filter)->get_data_item() : nullptr)
            .thumbnail_size;
    update_builtin_previews_menu();
    m_controls.workspace->set_thumbnail_size(static_cast<std::uint32_t>(thumbnail_size));
    check_thumbnail_size_item(thumbnail_size);
    m_thumbnails_cache = m_is_project_category && storage.get_project_thumbnails() != nullptr
                             ? storage.get_project_thumbnails()
                             : &storage.get_library_thumbnails();
}

void FilterEditorForm::make_working_copy(PVNLib::FilterInfo* filter, EditMode mode)
{
    // The copies load the working copy, never the stored filter, whose presets their loading would change: it is
    // there before they load.
    switch (mode)
    {
    case MODE_EDIT_USER_FILTER:
        forget_working_copy();
        clone_working_copy(*filter);
        break;
    case MODE_EDIT_LIBRARY_FILTER:
        clone_working_copy(*filter);
        break;
    case MODE_CREATE_FILTER:
        forget_working_copy();
        m_filter_info = PVNLib::FilterInfo::create();
        break;
    default:
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid editor mode %i.", static_cast<int>(mode)));
    }
}

void FilterEditorForm::finish_working_copy(PVNLib::FilterInfo* filter, EditMode mode,
                                           PVNCommon::Preferences& preferences)
{
    if (preferences.get_last_used_author().empty())
        preferences.set_last_used_author(login_name());
    layout_workspace_toolbar();
    m_stored_filter_info = mode == MODE_EDIT_USER_FILTER ? filter : nullptr;
    if (mode == MODE_EDIT_LIBRARY_FILTER || mode == MODE_CREATE_FILTER)
    {
        m_filter_info->set_author(preferences.get_last_used_author());
        m_filter_info->set_url(preferences.get_last_used_authors_url());
    }
    // A new filter has its data at once, and starts with the palette to take its components from.
    if (mode == MODE_CREATE_FILTER)
    {
        write_filter_data(*m_filter_info);
        set_components_visible(true);
    }
}

void FilterEditorForm::forget_working_copy()
{
    if (!m_working_copy_cached || m_thumbnails_cache == nullptr || !m_filter_info)
        return;
    m_working_copy_cached = false;
    m_thumbnails_cache->forget(*m_filter_info);
}

void FilterEditorForm::clone_working_copy(PVNLib::FilterInfo& filter)
{
    m_filter_info = std::unique_ptr<PVNLib::FilterInfo>(filter.clone());
    // The copy has no identity in the library until it is saved: its thumbnails go to a file of their own in
    // the cache, never to the source's, and leave with the session. Under the stored filter's own name the
    // pictures the Presets tab renders for an edit that is given up would replace the stored filter's.
    m_filter_info->set_offline_id(WORKING_COPY_ID);
    m_working_copy_cached = true;
    try
    {
        m_thumbnails_cache->copy_thumbnails(*m_filter_info, filter);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(L"The thumbnails of the edited filter were not copied: " + error.get_message() +
                                  L"\n");
    }
}

void FilterEditorForm::create_session_managers(const PVNCommon::Options& options)
{
    std::int32_t width = 1;
    std::int32_t height = 1;
    m_resources.get_data_exchange().get_working_image_size(width, height);
    // The application's workers for the preview, at low priority. It stays reloadable: when a change reaches only
    // some copies, the mirror set reloads them from the workspace's copy, the preview among them.
    m_preview_manager = make_manager(0, true, true);
    PVNLib::RenderingSettings settings = m_preview_manager->get_settings(false);
    settings.output_width = width;
    settings.output_height = height;
    if (PVNLib::DataExchange* exchange = m_document_services.get_data_exchange())
        settings.sampling_rate = exchange->get_proxy_scale();
    take_rendering_options(settings, options);
    m_preview_manager->set_settings(settings);
    // A curve shows as its plot, a square of its own size.
    m_preview_manager->set_curve_settings(editor_curve_settings(EDITOR_CURVE_PREVIEW_SIZE, EDITOR_CURVE_PREVIEW_SIZE));
    m_preview_storage = std::make_unique<EditorPreviewRenderingStorage>(
        m_document_services, &m_visible_rect,
        m_preview_manager->get_output_type() != 0 ? 0 : options.get_progressive_passes());
    m_preview_slot = m_preview_manager.get();
    // The workspace's copy is the master the others mirror: it takes one filter per session and is never reloaded,
    // and its single worker runs at the lowest priority.
    m_thumbnails_manager = make_manager(1, true, false);
    PVNLib::RenderingSettings thumbnails = m_thumbnails_manager->get_settings(false);
    thumbnails.optimize_blurs = true;
    thumbnails.supersample_explicit_inputs = false;
    thumbnails.jitter_amount = 0;
    take_rendering_options(thumbnails, options);
    m_thumbnails_manager->set_settings(thumbnails);
    // The component settings' copy is reloaded whenever the mirror set resynchronises.
    m_settings_manager = make_manager(1, false, true);
    m_thumbnail_view = std::make_unique<WorkspaceThumbnailView>(*m_controls.workspace);
    m_thumbnails_storage = std::make_unique<EditorThumbnailsRenderingStorage>(m_thumbnail_view.get());
    m_preview_area.bind_preview_manager();
    m_save_request_handler.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterEditorForm::on_save_request));
}

void FilterEditorForm::load_session_copies(EditMode mode, const PVNCommon::Options& options)
{
    load_copies(mode == MODE_CREATE_FILTER ? nullptr : m_filter_info.get());
    if (mode == MODE_CREATE_FILTER)
        show_blank_filter_channels();
    // The thumbnails' output takes the workspace's thumbnail size in the proportion of the loaded filter.
    fit_thumbnail_output();
    fill_categories_list();
    // The presets' thumbnails: small pictures, unjittered, without cache preservation.
    if (m_presets)
    {
        PVNLib::RenderingManager& presets = m_presets->get_rendering_manager();
        PVNLib::RenderingSettings own = presets.get_settings(false);
        own.optimize_blurs = true;
        own.supersample_explicit_inputs = false;
        own.jitter_amount = 0;
        options.copy_script_options(own);
        own.use_cache_preservation = false;
        own.cache_preservation_megapixels = 0;
        presets.set_settings(own);
    }
    set_output_type(0);
}

void FilterEditorForm::set_up_workspace(EditMode mode, const PVNCommon::Preferences& preferences,
                                        const PVNCommon::Options& options)
{
    Controls::FilterEditor& workspace = *m_controls.workspace;
    m_component_settings->set_component_manager(&m_thumbnails_manager->get_component_manager());
    workspace.set_component_manager(&m_thumbnails_manager->get_component_manager());
    workspace.set_snap_to_grid(preferences.get_snap_to_grid());
    m_preview_area.update_properties_panel();
    unlock_preview();
    // Progressive passes as the filter's settings ask: one pass is none without anti-aliasing.
    m_preview_storage->set_pass_count(
        editor_progressive_passes(options.get_progressive_passes(),
                                  static_cast<std::int32_t>(m_preview_manager->get_settings(true).supersampling_kernel),
                                  m_preview_manager->get_output_type()));
    restore_view_state(mode == MODE_CREATE_FILTER ? nullptr : m_filter_info.get());
}

void FilterEditorForm::load_filter_controls()
{
    if (PVNLib::DataExchangeStorage* exchange_storage = m_document_services.get_data_exchange_storage())
    {
        m_filter_controls->load_filter(*m_filter_info, *exchange_storage);
        PVNLib::RenderingManager* controls_manager = m_filter_controls->get_rendering_manager();
        m_mirror.set_copy(EditorMirrorSet::FILTER_CONTROLS, controls_manager);
        // Its thumbnails render once the presets' images are there (a failed one dropped), as the others do.
        controls_manager->set_enabled(false);
        m_filter_controls->rebuild(m_preview_slot, m_filter_info.get());
        m_filter_controls->apply_locks(m_filter_info->get_locks());
        m_filter_controls->arrange_rows(*m_filter_info);
    }
}

void FilterEditorForm::finish_session_setup()
{
    m_panel_events.load_side_panels();

    m_initial_author = m_filter_info->get_author();
    m_initial_author_url = m_filter_info->get_url();
    m_controls.about->set_filter_info(m_filter_info.get());
    m_info_changed = false;
    m_undo.clear();
    update_caption();
    commands().update_enabling(*this, m_form->get_main_menu());
}

void FilterEditorForm::start_session_rendering()
{
    // The previews render while the window runs, into the active document's result caches.
    m_preview_storage->set_root_component(&m_preview_manager->get_component_manager().get_root_map());
    if (Document* document = m_document_services.get_active_document())
    {
        if (document->get_export_channels() == 0)
            document->set_export_channels(document->get_current_channel());
        document->update_result_caches();
        const EditorChannelsState channels = current_channels();
        show_channels(channels.shown, channels.rendered);
    }
    m_preview_manager->set_rendering_storage(m_preview_storage.get());
    m_thumbnails_manager->set_rendering_storage(m_thumbnails_storage.get());
    // Rendering begins once the images that the presets name are loaded, which the window's first show starts.
}

void FilterEditorForm::load_copies(PVNLib::FilterInfo* filter)
{
    m_mirror.clear();
    m_mirror.set_log([this](const std::wstring& message) {
        m_log.append(message, MessageLog::ERROR, std::wstring(), -1);
        add_log_row(message);
        Zelk::Kernel::log_message(message + L"\n");
    });
    const std::array<std::pair<EditorMirrorSet::Copy, PVNLib::RenderingManager*>, EditorMirrorSet::COPY_COUNT - 1>
        copies = {{
            {EditorMirrorSet::PREVIEW, m_preview_manager.get()},
            {EditorMirrorSet::EDITOR, m_thumbnails_manager.get()},
            {EditorMirrorSet::PRESETS, &m_presets->get_rendering_manager()},
            {EditorMirrorSet::COMPONENT_SETTINGS, settings_copy()},
            {EditorMirrorSet::CONTROL_PREVIEW, &m_control_preview->get_rendering_manager()},
        }};
    // The preview first, then the workspace's copy and the panels'; the master's order is the mirror set's. A
    // reload takes the filter's default preset with it: the copies that render thumbnails take it again once
    // the presets' images are there. The filter controls make their copy from the working copy once it holds
    // the filter.
    for (const auto& [copy, manager] : copies)
    {
        if (filter != nullptr)
            manager->reload_filter(filter);
        else
            manager->create_blank_filter();
        m_mirror.set_copy(copy, manager);
    }
    // The export channels the presets are aligned with on a save: the filter's type's, as the preview renders them.
    m_channels_settings = m_preview_manager->get_settings(true).channels;
}

void FilterEditorForm::show_blank_filter_channels()
{
    // A blank filter offers every channel of its export channel list unless its channel set was chosen already.
    EditorChannelMemory& entry = m_channel_memory[m_channels_settings.set];
    if (!entry.initialised)
    {
        PVNLib::ExportRenderingInfo::ChannelList channels;
        const std::uint64_t mask = m_preview_manager->get_export_channels(channels);
        entry.mask = mask != 0 ? mask : 1;
        entry.initialised = true;
    }
    show_channels(entry.current, entry.mask);
}

void FilterEditorForm::restore_view_state(const PVNLib::FilterInfo* filter)
{
    Controls::FilterEditor& workspace = *m_controls.workspace;
    const PVNLib::Serialization::DataItem* item =
        filter != nullptr ? &const_cast<PVNLib::FilterInfo*>(filter)->get_data_item() : nullptr;
    const EditorViewState state = read_editor_view_state(item);
    // Every session starts with the preview's first tool, the stored view or the default one alike.
    m_parts.preview_tools->set_selected_segment(0);
    if (item != nullptr && item->has_item(L"FilterEditor"))
        workspace.load_layout(item->get_item(L"FilterEditor"));
    // A file without the editor's layout (the factory filters among them) has every box at the origin.
    if (item != nullptr && !item->has_item(L"FilterEditor"))
        EditorAutoPlacement::place_workspace(workspace);
    Controls::FilterPreview& preview = *m_controls.preview;
    if (state.viewport)
    {
        preview.set_zoom(state.viewport->zoom_factor);
        preview.set_scroll_point({double(state.viewport->left), double(state.viewport->top)});
    }
    else
    {
        preview.reset_zoom();
        preview.zoom_to_fit();
    }
    if (!state.locked_component.empty())
    {
        if (m_thumbnails_manager->get_component_manager().has_component(state.locked_component))
            lock_preview(state.locked_component, true);
        else
            Zelk::Kernel::log_message(L"Filter editor: the preview's locked component " + state.locked_component +
                                      L" is not in the filter; the preview is not locked.\n");
    }
}

void FilterEditorForm::tear_down_session()
{
    Zelk::DeferredException deferred;
    const auto step = [&deferred](const std::function<void()>& work) { deferred.run(work); };
    const auto stop = [](PVNLib::RenderingManager* manager) {
        if (manager != nullptr && manager->has_rendering_storage())
            manager->stop_rendering();
    };
    const auto disable = [](PVNLib::RenderingManager* manager) {
        if (manager != nullptr)
            manager->set_enabled(false);
    };
    // The renderers stop before anything they render into goes: the preview, the thumbnails, then the panels'.
    step([&] { stop(m_preview_manager.get()); });
    step([&] { stop(m_thumbnails_manager.get()); });
    step([&] { disable(m_thumbnails_manager.get()); });
    step([&] { disable(m_preview_manager.get()); });
    if (m_presets)
        step([this] { m_presets->set_rendering_active(false); });
    if (m_filter_controls)
        step([this] { m_filter_controls->stop_thumbnails(); });
    step([&] {
        PVNLib::RenderingManager* settings = settings_copy();
        stop(settings);
        disable(settings);
    });
    step([this] {
        m_start.loading = false;
        m_start.release_waiting();
        m_preset_loading.loading = false;
        m_preset_loading.release_waiting();
    });
    if (m_presets)
        step([this] { m_presets->reset_filter_info(); });
    if (m_filter_controls)
        step([this] { m_filter_controls->reset(); });
    step([this] { m_panel_events.unload_side_panels(); });
    if (m_component_settings)
        step([this] {
            if (m_component_settings->get_filter_item() != nullptr)
                m_component_settings->show_filter_item(nullptr, false, 0);
            m_component_settings->set_component_manager(nullptr);
        });
    if (m_control_preview)
        step([this] { m_control_preview->clear(); });
    step([this] { set_components_visible(false); });
    if (m_controls.workspace != nullptr)
        step([this] { m_controls.workspace->set_component_manager(nullptr); });
    m_mirror.clear();
    m_edit_mode = MODE_NO_EDIT_SESSION;
    deferred.raise_if_any();
}

void FilterEditorForm::release_renderers()
{
    Zelk::DeferredException deferred;
    const auto step = [&deferred](const std::function<void()>& work) { deferred.run(work); };
    step([this] {
        if (m_preview_manager && m_preview_manager->has_rendering_storage())
            m_preview_manager->stop_rendering();
    });
    step([this] {
        if (m_preview_manager)
        {
            m_preview_manager->reset_rendering_storage();
            m_preview_slot = nullptr;
            std::unique_ptr<PVNLib::RenderingManager> manager = std::move(m_preview_manager);
            manager->release();
        }
    });
    step([this] {
        if (m_preview_storage)
        {
            std::unique_ptr<EditorPreviewRenderingStorage> storage = std::move(m_preview_storage);
            storage->release();
        }
    });
    step([this] {
        if (m_thumbnails_manager && m_thumbnails_manager->has_rendering_storage())
            m_thumbnails_manager->stop_rendering();
    });
    step([this] {
        if (m_thumbnails_manager)
        {
            m_thumbnails_manager->reset_rendering_storage();
            std::unique_ptr<PVNLib::RenderingManager> manager = std::move(m_thumbnails_manager);
            manager->release();
        }
    });
    step([this] {
        if (m_settings_manager)
        {
            std::unique_ptr<PVNLib::RenderingManager> manager = std::move(m_settings_manager);
            manager->release();
        }
    });
    step([this] {
        if (m_thumbnails_storage)
        {
            std::unique_ptr<EditorThumbnailsRenderingStorage> storage = std::move(m_thumbnails_storage);
            storage->release();
        }
        m_thumbnail_view.reset();
    });
    deferred.raise_if_any();
}

} // namespace PVN
