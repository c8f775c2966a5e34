// The download window's large preview: the selected library filter rendered on the built-in image its current
// preset names, by a rendering manager of its own into the window's result cache; the presets pager, the keys and
// clicks that step through the presets, "Show Original" with the unfiltered image fetched beside the render, and
// the one-time message about lighting environments a filter's presets use and this installation lacks.
#include "Application/OnlineLibrary/DownloadFiltersForm.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/ControlMakers.h"
#include "Application/Documents/Fetching/FetchingEvents.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Fetching/FilterPreviewImageSink.h"
#include "Application/Documents/Model/InvalidPreviewException.h"
#include "Application/Documents/Model/StandardImageSets.h"
#include "Application/Documents/Rendering/OldTypeRenderingStorage.h"
#include "Application/OnlineLibrary/DownloadWindowRules.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/PaginatorControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/SuppressedEvent.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Filters/StandardImages.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <memory>

namespace PVN
{

namespace
{

// Side of every built-in preview image, in pixels.
constexpr std::int32_t PREVIEW_SIDE = 331;
constexpr std::uint32_t LEFT_BUTTON = 1;
constexpr std::uint32_t RIGHT_BUTTON = 4;
constexpr std::uint32_t ANCHOR_LEFT_TOP = Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP;
// The newer version link's background: this far of the way from system colour 1 to system colour 1000.
constexpr double NEWER_VERSION_BLEND_PERCENT = 10;

} // namespace

DownloadPreviewArea::DownloadPreviewArea() = default;
DownloadPreviewArea::~DownloadPreviewArea() = default;

// ---- Set-up and tear-down ----

void DownloadFiltersForm::set_up_preview()
{
    const PVNCommon::Options& options = m_services.get_options();
    m_preview.presets_cursor =
        std::make_unique<Controls::CursorWrapper>(m_services.get_resource_path(L"Presets"), 4.0f, 4.0f);
    load_library_previews();

    const Controls::ControlRect frame = m_controls.preview_panel->get_client_rect();
    auto* preview = new Controls::FilterPreview(&m_resources.get_cache_storage(), m_controls.preview_panel,
                                                m_services.get_resource_path(L""));
    m_preview.preview = preview;
    preview->set_bounds({0, 0, frame.width(), frame.height()});
    preview->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT |
                         Controls::ANCHOR_BOTTOM);
    preview->set_margin(0);
    preview->set_border_visible(false);
    preview->set_border_mix(options.get_border_transparency());
    preview->set_dither(options.get_dither());
    preview->set_invert_wheel_zoom(options.get_invert_mouse_wheel_zoom());
    // The window steps through presets on clicks: the preview has no tools of its own.
    preview->set_interactive(false);
    preview->set_content_text_a(L"No Filters Selected");
    preview->set_content_text_b(L"Multiple Filters Selected");
    preview->set_info_theme(0);
    std::int32_t width = 0;
    std::int32_t height = 0;
    get_default_preview_image().get_working_image_size(width, height);
    preview->set_image_size(width, height);
    preview->set_tile_geometry(false, 0);
    preview->m_mouse_down_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_preview_mouse_button));
    preview->m_double_click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_preview_mouse_button));
    preview->set_visible(true);
    // Made after the preview, so that it lies over the preview's notice of a newer program.
    using namespace ControlMakers;
    m_controls.newer_version_link = make_link(m_controls.preview_panel, L"Download the latest version.",
                                              {90, 170, 250, 188}, ANCHOR_LEFT_TOP, false);
    m_controls.newer_version_link->set_alignment(1);
    m_controls.newer_version_link->set_background_color(
        Controls::Utils::blend_system_colors(1, 1000, NEWER_VERSION_BLEND_PERCENT));
    m_controls.newer_version_link->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_button));
    m_controls.newer_version_link->refresh_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_newer_version_refresh));

    m_preview.result_cache = get_default_preview_image().create_result_cache(options.get_progressive_passes() > 1);
    m_preview.sink = std::make_unique<FilterPreviewImageSink>(preview);
    m_preview.fetching = std::make_unique<FetchingManager>(&m_services.get_environment(), m_preview.sink.get(),
                                                           &get_default_preview_image());
    // The fetched cells reach the preview's caches only: the original shows once the whole image is there.
    m_preview.fetching->on_fetch_complete.subscribe(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_fetch_complete));
    m_preview.fetching->on_fetch_exception.subscribe(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_fetch_exception));
}

void DownloadFiltersForm::load_library_previews()
{
    m_preview.images = std::make_unique<PVNLib::DataExchangeMap>();
    const double gamma = m_services.get_options().get_gamma();
    load_standard_image_set<InvalidPreviewException>(
        *m_preview.images, get_download_form_preview_images(),
        [&](const std::wstring& file) { return m_resources.get_application_path(file); },
        &m_resources.get_cache_storage(), gamma, PREVIEW_SIDE,
        [](const std::wstring& file) {
            return Zelk::Strings::format(L"Library preview %ls has invalid dimensions.", file.c_str());
        });
}

PVNLib::DataExchange& DownloadFiltersForm::get_default_preview_image()
{
    return m_preview.images->get_data_exchange(get_default_standard_image_id());
}

void DownloadFiltersForm::on_newer_version_refresh(const Controls::ControlNotificationEventArgs&)
{
    // Setting the colour redraws the link.
    m_controls.newer_version_link->set_background_color(
        Controls::Utils::blend_system_colors(1, 1000, NEWER_VERSION_BLEND_PERCENT));
}

void DownloadFiltersForm::release_preview()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { close_filter_preview(); });
    deferred.run([this] {
        if (m_preview.fetching)
        {
            m_preview.fetching->abort();
            m_preview.fetching->release();
        }
        m_preview.fetching.reset();
    });
    m_preview.sink.reset();
    // Released here, where its failure is held; the reference's own release then finds it released already (a
    // release that throws from the reference's deleter would end the process).
    deferred.run([this] {
        if (m_preview.result_cache)
            m_preview.result_cache->release();
    });
    m_preview.result_cache.reset();
    deferred.run([this] {
        if (m_preview.images)
            m_preview.images->release();
        m_preview.images.reset();
    });
    m_preview.warned_filters.clear();
    deferred.run([this] {
        if (m_preview.presets_cursor)
            m_preview.presets_cursor->release();
        m_preview.presets_cursor.reset();
    });
    deferred.raise_if_any();
}

bool DownloadFiltersForm::has_open_filter() const
{
    return m_preview.manager && m_preview.storage;
}

// ---- The selected filter ----

void DownloadFiltersForm::show_selected_filter()
{
    Controls::FilterPreview& preview = *m_preview.preview;
    preview.begin_update();
    try
    {
        preview.set_preview_mode(Controls::FilterPreview::PREVIEW_IMAGE);
        m_controls.newer_version_link->set_visible(false);
        const std::vector<int> rows = get_selected_rows();
        preview.set_content_state(rows.empty()       ? Controls::FilterPreview::CONTENT_TEXT_A
                                  : rows.size() == 1 ? Controls::FilterPreview::CONTENT_IMAGE
                                                     : Controls::FilterPreview::CONTENT_TEXT_B);
        if (rows.size() != 1)
        {
            if (has_open_filter())
                m_preview.manager->stop_rendering();
            m_controls.information->set_filter_info(nullptr);
            set_preset_count(0);
            preview.set_already_downloaded(false);
        }
        else
            show_selected_entry(get_row_entry(rows.front()), m_rows.at(static_cast<std::size_t>(rows.front())));
    }
    catch (...)
    {
        preview.end_update();
        throw;
    }
    preview.end_update();
}

void DownloadFiltersForm::show_selected_entry(PVNLib::FilterUpdateInfo& entry,
                                              PVNLib::DownloadCategory::Position position)
{
    Controls::FilterPreview& preview = *m_preview.preview;
    if (entry.has_info())
    {
        preview.set_already_downloaded(entry.get_state() == PVNLib::FilterUpdateInfo::STATE_INSTALLED);
        // A filter that cannot be opened is reported, and its description is still shown.
        struct Call
        {
            DownloadFiltersForm* form;
            PVNLib::LibraryFilterInfo* filter;
        } call{this, &entry.get_info()};
        Zelk::Exception* failure = nullptr;
        Zelk::Kernel::guarded_call(
            [](void* argument) {
                auto& call = *static_cast<Call*>(argument);
                call.form->open_filter_preview(*call.filter);
            },
            &call, &failure, [](Zelk::Exception*&) { return false; });
        if (failure != nullptr)
        {
            const std::unique_ptr<Zelk::Exception> owned(failure);
            Zelk::Kernel::handle_caught_exception(*owned);
        }
        const bool updates = get_shown_kind() == LibraryListKind::updates;
        bool own_presets = false;
        if (updates)
            if (const PVNLib::LibraryFilterInfo* installed =
                    m_visual.get_filter_storage().get_library_filter(entry.get_family_id()))
                own_presets = installed->get_my_presets_count() > 0;
        m_controls.information->set_filter_info(&entry.get_info(), updates, own_presets);
        return;
    }
    preview.set_already_downloaded(false);
    set_preset_count(0);
    if (has_open_filter())
        m_preview.manager->stop_rendering();
    if (!entry.get_load_failure().empty())
        show_load_failure(entry, entry.get_load_failure());
    else if (entry.get_state() == PVNLib::FilterUpdateInfo::STATE_REQUIRES_NEWER_CLIENT)
    {
        preview.set_preview_mode(Controls::FilterPreview::PREVIEW_VERSION);
        m_controls.newer_version_link->set_visible(true);
    }
    else
    {
        preview.set_preview_mode(Controls::FilterPreview::PREVIEW_LOADING);
        m_storage.add_xml_to_download_queue(position, 1);
        m_storage.add_preview_to_download_queue(position, 1);
    }
    m_controls.information->set_filter_info(nullptr);
}

void DownloadFiltersForm::show_load_failure(const PVNLib::FilterUpdateInfo& entry, const std::wstring& reason)
{
    close_filter_preview();
    Controls::FilterPreview& preview = *m_preview.preview;
    const std::wstring title = L"This filter cannot be loaded.";
    const std::wstring& body = reason;
    preview.set_title_and_body(title, body);
    preview.set_preview_mode(Controls::FilterPreview::PREVIEW_MESSAGE);
    set_preset_count(0);
    say(L"library preview message: " + LibraryListModel::get_title(entry) + L": " + title + L" " + body);
}

void DownloadFiltersForm::open_filter_preview(PVNLib::LibraryFilterInfo& filter)
{
    close_filter_preview();
    m_preview.manager = m_resources.create_rendering_manager(*m_preview.images);
    PVNLib::RenderingManager& manager = *m_preview.manager;
    const PVNCommon::Options& options = m_services.get_options();
    PVNLib::RenderingSettings settings = manager.get_settings(false);
    settings.unsafe_scripts_enabled = options.get_enable_unsafe_script_execution();
    settings.lua_instructions_limit = options.get_lua_instructions_limit();
    settings.use_cache_preservation = options.get_use_cache_preservation();
    settings.cache_preservation_megapixels = options.get_cache_preservation_megapixels();
    settings.output_width = PREVIEW_SIDE;
    settings.output_height = PREVIEW_SIDE;
    manager.set_settings(settings);
    manager.reload_filter(&filter);
    set_preview_image(filter.get_default_preset().get_preview_image());
    manager.m_preset_images_loading_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_preset_images_loaded));
    manager.m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_render_complete));
    manager.m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_render_exception));

    Controls::FilterPreview& preview = *m_preview.preview;
    preview.begin_update();
    preview.set_content_state(Controls::FilterPreview::CONTENT_IMAGE);
    preview.set_preview_mode(Controls::FilterPreview::PREVIEW_IMAGE);
    m_controls.newer_version_link->set_visible(false);
    preview.end_update();

    const std::int32_t passes = options.get_progressive_passes();
    m_preview.storage = std::make_unique<OldTypeRenderingStorage>(
        &get_default_preview_image(), m_preview.result_cache.get(), &manager.get_component_manager().get_root_map(),
        m_preview.preview, std::max(passes, 1));
    manager.set_rendering_storage(m_preview.storage.get());
    m_preview.storage->set_export_channels(1);
    preview.set_channels(1, 1, L"");
    preview.set_selection_required(!m_resources.get_data_exchange().has_selection() &&
                                   manager.get_component_manager().has_connected_selection());
    {
        m_controls.pager->begin_update();
        Controls::SuppressedEvent quiet(m_controls.pager->page_changed_event);
        try
        {
            set_preset_count(filter.get_read_only_presets_count());
        }
        catch (...)
        {
            m_controls.pager->end_update();
            throw;
        }
        m_controls.pager->end_update();
    }
    report_missing_environments(filter);
    manager.request_images_loading(true);
}

void DownloadFiltersForm::report_missing_environments(PVNLib::LibraryFilterInfo& filter)
{
    if (!m_services.get_preferences().get_check_missed_environments())
        return;
    const std::set<std::wstring> missing = filter.get_missing_environments(m_resources.get_environment_storage());
    const std::wstring key = filter.get_offline_id();
    if (missing.empty() || m_preview.warned_filters.count(key) != 0 || m_about_box_open)
        return;
    m_preview.warned_filters.insert(key);
    show_message_box(get_window_handle(m_form.get()),
                     Zelk::Strings::format(L"Lighting environment '%ls' is missing. A default lighting environment "
                                           L"will be used.",
                                           missing.begin()->c_str()),
                     MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void DownloadFiltersForm::close_filter_preview()
{
    Zelk::DeferredException deferred;
    if (m_preview.manager)
    {
        deferred.run([this] {
            if (m_preview.manager->has_rendering_storage())
            {
                m_preview.manager->stop_rendering();
                m_preview.manager->reset_rendering_storage();
            }
        });
        deferred.run([this] { m_preview.manager->release(); });
        m_preview.manager.reset();
    }
    if (m_preview.storage)
    {
        deferred.run([this] { m_preview.storage->release(); });
        m_preview.storage.reset();
    }
    deferred.raise_if_any();
}

void DownloadFiltersForm::set_preview_image(const std::wstring& image_id)
{
    PVNLib::DataExchange& image = m_preview.images->get_data_exchange(image_id);
    if (m_preview.fetching->get_data_exchange() == &image)
        return;
    m_preview.fetching->abort();
    m_preview.fetching->set_data_exchange(&image);
}

// ---- Presets ----

void DownloadFiltersForm::set_preset_count(std::uint32_t count)
{
    {
        Controls::SuppressedEvent quiet(m_controls.pager->page_changed_event);
        m_controls.pager->set_page_count(static_cast<std::int32_t>(count));
    }
    const std::int32_t filter_type =
        has_open_filter()
            ? static_cast<std::int32_t>(m_preview.manager->get_component_manager().get_filter_type().get_id())
            : PVNLib::FilterType::EFFECT;
    const PresetCommands commands = get_preset_commands(count, has_open_filter(), filter_type);
    set_enabled(NEXT_PRESET, commands.step);
    set_enabled(PREVIOUS_PRESET, commands.step);
    set_enabled(SHOW_ORIGINAL, commands.show_original);
    m_controls.show_original->set_enabled(commands.show_original);
    m_preview.preview->set_cursor(commands.step && m_preview.presets_cursor ? m_preview.presets_cursor->get_cursor()
                                                                            : nullptr);
}

bool DownloadFiltersForm::has_one_filter_shown() const
{
    const std::vector<int> rows = get_selected_rows();
    return rows.size() == 1 && get_row_entry(rows.front()).has_info();
}

void DownloadFiltersForm::step_preset(std::uint32_t (*step)(std::uint32_t page, std::uint32_t count))
{
    if (!has_one_filter_shown())
        return;
    Controls::PaginatorControl& pager = *m_controls.pager;
    const auto count = static_cast<std::uint32_t>(pager.get_page_count());
    if (count == 0)
        return;
    pager.set_current_page(
        static_cast<std::int32_t>(step(static_cast<std::uint32_t>(std::max(pager.get_current_page(), 0)), count)));
}

void DownloadFiltersForm::next_preset()
{
    step_preset(&next_preset_page);
}

void DownloadFiltersForm::previous_preset()
{
    step_preset(&previous_preset_page);
}

void DownloadFiltersForm::on_pager_change(const Controls::ControlNotificationEventArgs&)
{
    select_preset();
}

void DownloadFiltersForm::select_preset()
{
    const std::vector<int> rows = get_selected_rows();
    if (rows.size() != 1)
        return;
    if (m_controls.show_original->is_checked())
        set_show_original(false);
    PVNLib::FilterUpdateInfo& entry = get_row_entry(rows.front());
    if (!entry.has_info() || !has_open_filter())
        return;
    PVNLib::RenderingManager& manager = *m_preview.manager;
    const std::int32_t page = m_controls.pager->get_current_page();
    PVNLib::LibraryFilterInfo& filter = entry.get_info();
    if (page < 0 || static_cast<std::uint32_t>(page) >= filter.get_read_only_presets_count())
        return;
    try
    {
        manager.stop_rendering();
        m_preview.storage->clear_queue();
        manager.set_enabled(false);
        PVNLib::Preset& preset = filter.get_preset(static_cast<std::uint32_t>(page));
        manager.apply_preset(&preset);
        set_preview_image(preset.get_preview_image());
        manager.set_enabled(true);
    }
    catch (...)
    {
        manager.set_enabled(true);
        throw;
    }
    manager.request_images_loading(true);
}

void DownloadFiltersForm::on_preview_mouse_button(const Controls::MouseEventArgs& arguments)
{
    if (arguments.event.button == RIGHT_BUTTON)
        previous_preset();
    else if (arguments.event.button == LEFT_BUTTON)
        next_preset();
}

// ---- Show Original ----

void DownloadFiltersForm::set_show_original(bool on)
{
    if (!m_controls.show_original->is_enabled())
        return;
    set_checked(SHOW_ORIGINAL, on);
    {
        Controls::SuppressedEvent quiet(m_controls.show_original->click_event);
        m_controls.show_original->set_checked(on);
    }
    Controls::FilterPreview& preview = *m_preview.preview;
    if (on)
    {
        if (has_open_filter())
        {
            m_preview.storage->set_keep_results(true);
            m_preview.manager->stop_rendering();
        }
        preview.set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
        m_preview.fetching->start();
    }
    else
    {
        m_preview.fetching->abort();
        preview.set_view_mode(Controls::FilterPreview::VIEW_RESULT);
        if (has_open_filter())
            m_preview.manager->restart_rendering();
    }
}

void DownloadFiltersForm::on_show_original_click(const Controls::ControlNotificationEventArgs&)
{
    set_show_original(m_controls.show_original->is_checked());
}

// ---- Rendering and fetching events ----

void DownloadFiltersForm::on_preset_images_loaded(const PVNLib::PresetImagesLoadingCompleteEventArgs&)
{
    if (m_preview.manager)
        m_preview.manager->start_rendering();
}

void DownloadFiltersForm::on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    if (!has_open_filter())
        Zelk::StateError(L"Filter was not opened in Download Filters form.").raise();
    if (arguments.result == PVNLib::RenderResult::done)
        m_preview.preview->fetch_rendered_blocks(m_preview.storage->get_render_target(arguments.item),
                                                 arguments.item.pass);
    if (!m_preview.manager->is_rendering_complete())
        return;
    m_preview.preview->invalidate();
    const std::vector<int> rows = get_selected_rows();
    if (rows.size() == 1 && get_row_entry(rows.front()).has_info())
        say(L"library preview rendered: " + LibraryListModel::get_title(get_row_entry(rows.front())) + L", preset " +
            std::to_wstring(m_controls.pager->get_current_page() + 1) + L" of " +
            std::to_wstring(m_controls.pager->get_page_count()));
}

void DownloadFiltersForm::on_render_exception(const PVNLib::RenderExceptionEventArgs&)
{
    // The preview keeps what it has drawn; the filter list and the download go on.
}

void DownloadFiltersForm::on_fetch_complete(const FetchCompleteEventArgs&)
{
    if (m_preview.fetching->is_idle())
        m_preview.preview->invalidate();
}

void DownloadFiltersForm::on_fetch_exception(const FetchExceptionEventArgs& arguments)
{
    Zelk::Kernel::handle_caught_exception(arguments.exception);
}

} // namespace PVN
