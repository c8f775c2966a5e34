#include "Application/Documents/Views/DocumentView.h"

#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Fetching/FilterPreviewImageSink.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentNotifyEventArgs.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/OwnedObjects.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/ColorInspector.h"
#include "Application/Documents/Views/NotifyInterfaces.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemServices.h"
#include "Controls/TextDrawing.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/Loop.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/RenderPasses.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/FilterStorageBase.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <set>
#include <utility>

namespace PVN
{

namespace
{

using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;

constexpr std::uint64_t NOTICE_TIMER_ID = 96;
constexpr const wchar_t* LOADING_TITLE = L"Loading external images:";

std::wstring markup(std::uint32_t format_index, const std::wstring& text)
{
    return format(Controls::ScriptBasedControl::get_format(format_index), text.c_str());
}

std::wstring line_break()
{
    return Controls::ScriptBasedControl::get_format(0);
}

std::wstring link(const std::wstring& id, const std::wstring& text)
{
    return format(Controls::ScriptBasedControl::get_format(5), id.c_str(), text.c_str());
}

} // namespace

DocumentView::DocumentView(Controls::Control* parent, DocumentServices& services, Document* document,
                           IColorInspector* inspector, const double* header_height, DocumentView* replaced)
    : Controls::Panel(parent, Controls::PANEL_PLAIN), m_services(services), m_color_inspector(inspector),
      m_document(document)
{
    construct_or_release([&] {
        place(header_height, replaced);
        set_anchors(15);
        m_document->on_filter_changed.subscribe(make_invoke_adapter(this, &DocumentView::on_document_filter_changed));
        m_document->on_data_exchange_changed.subscribe(
            make_invoke_adapter(this, &DocumentView::on_document_data_exchange_changed));

        m_preview = new Controls::FilterPreview(services.get_cache_storage(), this, services.get_resource_path(L""));
        m_preview->set_draft(m_document->is_draft_mode());
        std::int32_t width = 1;
        std::int32_t height = 1;
        if (PVNLib::DataExchange* exchange = m_document->get_data_exchange())
            exchange->get_working_image_size(width, height);
        if (replaced != nullptr)
        {
            m_preview->set_bounds(replaced->m_preview->get_bounds());
            m_preview->set_image_size(width, height);
            m_preview->set_zoom(replaced->m_preview->get_zoom_factor());
            m_preview->set_view_mode(replaced->m_preview->get_view_mode());
            m_preview->set_smaller_preview(replaced->m_preview->get_smaller_preview());
            m_preview->set_tiling_warning(replaced->m_preview->get_tiling_warning());
        }
        else
        {
            const Controls::ControlRect bounds = get_bounds();
            m_preview->set_bounds({0, 1, bounds.width() - 1, bounds.height() - 1});
            m_preview->set_image_size(width, height);
            if (Artboard* artboard = m_document->get_artboard())
                m_preview->set_zoom(artboard->get_ui_settings().PreviewZoomFactor);
            else
                m_preview->set_smaller_preview(!services.get_preferences().get_hide_preview_size_notice() &&
                                               m_document->get_data_exchange() != nullptr &&
                                               m_document->get_data_exchange()->is_proxy_mode());
        }
        m_preview->set_anchors(15);
        m_preview->set_scroll_step({10, 10});
        m_preview->m_scroll_event.set_handler(make_invoke_adapter(this, &DocumentView::on_preview_moved));
        m_preview->m_bounds_changed_event.set_handler(make_invoke_adapter(this, &DocumentView::on_preview_moved));
        m_preview->m_zoom_changed.set_handler(make_invoke_adapter(this, &DocumentView::on_preview_zoomed));
        m_preview->m_mouse_move_event.set_handler(make_invoke_adapter(this, &DocumentView::on_preview_pointer));
        m_preview->m_inspect_color_event.set_handler(make_invoke_adapter(this, &DocumentView::on_preview_inspect));
        m_preview->m_inspect_finished_event.set_handler(
            make_invoke_adapter(this, &DocumentView::on_preview_inspect_end));
        apply_options();
        m_preview->m_context_menu_event.set_handler(make_invoke_adapter(this, &DocumentView::on_preview_context_menu));

        m_notify_manager = services.create_notify_manager(m_preview, 12, 12);
        m_notify_manager->on_link.subscribe(make_invoke_adapter(this, &DocumentView::on_notify_link));

        m_sink = std::make_unique<FilterPreviewImageSink>(m_preview);
        m_fetching_manager = std::make_unique<FetchingManager>(&services.get_environment(), m_sink.get(),
                                                               m_document->get_data_exchange());
        m_fetching_manager->on_fetch_start.subscribe(make_invoke_adapter(this, &DocumentView::on_fetch_start));
        m_fetching_manager->on_fetch_complete.subscribe(make_invoke_adapter(this, &DocumentView::on_fetch_complete));
        m_fetching_manager->on_fetch_exception.subscribe(make_invoke_adapter(this, &DocumentView::on_fetch_exception));
    });
}

DocumentView::~DocumentView()
{
    prepare_destruction();
}

void DocumentView::place(const double* header_height, DocumentView* replaced)
{
    if (replaced != nullptr)
    {
        set_bounds(replaced->get_bounds());
        filter_category = replaced->filter_category;
        filter_id = replaced->filter_id;
        tree_position = replaced->tree_position;
        list_position = replaced->list_position;
        library_positions_kept = replaced->library_positions_kept;
        browser_value = replaced->browser_value;
        browser_flag = replaced->browser_flag;
        show_border = replaced->show_border;
        return;
    }
    Controls::Control* parent = get_parent();
    const double width = parent->get_bounds().width();
    const double height = parent->get_client_bounds().height();
    const double header = header_height != nullptr ? *header_height : 0.0;
    const double top = 39 + header;
    set_bounds({0, top, width - 8, top + (height - 2 - (45 + 39 + header))});
}

void DocumentView::apply_options()
{
    const PVNCommon::Options& options = m_services.get_options();
    const PVNCommon::Options::Color border = options.get_border_color();
    const Controls::RGBColor color{static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.red * 255)),
                                   static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.green * 255)),
                                   static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.blue * 255))};
    m_preview->set_border_color(color.pack());
    m_preview->set_border_mix(options.get_border_transparency());
    if (Artboard* artboard = m_document->get_artboard())
        m_preview->set_dither(artboard->get_settings().UseOutputDithering);
    else
        m_preview->set_dither(options.get_dither());
    m_preview->set_channel_label_visible(options.get_show_map_description());
    m_preview->set_invert_wheel_zoom(options.get_invert_mouse_wheel_zoom());
}

void DocumentView::dispose()
{
    for (PVNLib::UIEvent* event : {&on_filter_changed, &on_render_progress, &on_render_state_changed, &on_render_failed,
                                   &on_zoom_changed, &on_notice_link, &on_context_menu, &on_preset_images_complete})
        event->subscribe(nullptr);
}

void DocumentView::release()
{
    dispose();
    Zelk::DeferredException deferred;
    deferred.run([&] {
        m_document->on_filter_changed.subscribe(nullptr);
        m_document->on_data_exchange_changed.subscribe(nullptr);
    });
    deferred.run([&] { release_object(m_fetching_manager); });
    deferred.run([&] {
        if (m_notify_manager)
        {
            std::unique_ptr<INotifyManager> manager = std::move(m_notify_manager);
            manager->release();
        }
    });
    deferred.run([&] { release_object(m_notice_timer); });
    m_sink.reset();
    deferred.run([&] { Controls::Panel::release(); });
    deferred.raise_if_any();
}

Zelk::Graphics::IntRect DocumentView::get_visible_rect()
{
    return m_preview->get_visible_image_rect();
}

void DocumentView::raise_view_event(PVNLib::UIEvent& event)
{
    DocumentViewEventArgs arguments(this, m_document);
    event.raise(arguments);
}

void DocumentView::raise_progress(PVNLib::UIEvent& event, std::int32_t percent, bool finished)
{
    DocumentViewProgressEventArgs arguments(this, m_document->get_rendering_manager(), percent, finished);
    event.raise(arguments);
}

// ---- Rendering objects ----

void DocumentView::prepare_rendering(std::int32_t passes)
{
    m_document->create_preview_rendering_storage(this, passes);
    bind_rendering_events();
}

void DocumentView::bind_rendering_events()
{
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    manager.m_render_start_event.subscribe(make_invoke_adapter(this, &DocumentView::on_render_start));
    manager.m_render_stop_event.subscribe(make_invoke_adapter(this, &DocumentView::on_render_stop));
    manager.m_render_complete_event.subscribe(make_invoke_adapter(this, &DocumentView::on_render_complete));
    manager.m_render_exception_event.subscribe(make_invoke_adapter(this, &DocumentView::on_render_exception));
    manager.m_preset_images_loading_process_event.subscribe(
        make_invoke_adapter(this, &DocumentView::on_preset_images_process));
    manager.m_preset_images_loading_complete_event.subscribe(
        make_invoke_adapter(this, &DocumentView::on_preset_images_complete_event));
}

void DocumentView::close_rendering()
{
    m_document->release_rendering();
    for (const wchar_t* id : {L"EditFilter", L"StackOverflowMessageID", L"LoopErrorMessageID"})
        if (m_notify_manager->has_message(id))
            m_notify_manager->remove_message(id);
}

void DocumentView::reset_rendering_manager()
{
    for (const wchar_t* id : {L"EditFilter", L"UnsafeScriptMessageID"})
        if (m_notify_manager->has_message(id))
            m_notify_manager->remove_message(id);
    m_document->create_rendering_manager(m_services);
}

void DocumentView::check_filter_opened() const
{
    if (!m_document->is_render_ready())
        throw Zelk::StateError(L"Filter was not opened in Document.");
}

void DocumentView::refresh_fetching()
{
    if (m_fetching_manager && !m_fetching_manager->is_idle())
        m_fetching_manager->request_refresh();
}

void DocumentView::refresh_filter(PVNLib::FilterStorageBase* storage)
{
    // A view without a filter shows its picture whatever the library holds.
    if (filter_id.empty())
        return;
    PVNLib::FilterInfo* filter = storage->find_filter(filter_id);
    PVNLib::FilterCategory* category = nullptr;
    if (filter != nullptr)
        if (auto* library = dynamic_cast<PVNLib::FilterStorage*>(storage))
            category = library->find_filter_category(filter);
    apply_filter_lookup(filter, category);
}

void DocumentView::apply_filter_lookup(PVNLib::FilterInfo* filter, PVNLib::FilterCategory* category)
{
    if (filter != nullptr)
    {
        filter_category = category;
        if (filter != m_document->get_filter())
        {
            m_document->replace_filter(filter);
            Artboard* artboard = m_document->get_artboard();
            if (artboard != nullptr && artboard->get_filter_id() == filter_id)
                artboard->set_filter(filter);
        }
        m_preview->set_preview_mode(Controls::FilterPreview::PREVIEW_IMAGE);
        return;
    }
    // The filter is gone. The id is taken before the reset empties it (the reset notifies this view), so that
    // the artboard bound to the vanished filter lets go of it; the old filter's object may be freed already.
    const std::wstring gone = filter_id;
    filter_category = nullptr;
    m_document->release_rendering();
    m_document->reset_filter();
    Artboard* artboard = m_document->get_artboard();
    if (artboard != nullptr && artboard->get_filter_id() == gone)
        artboard->clear_filter();
    filter_id.clear();
    m_preview->set_preview_mode(Controls::FilterPreview::PREVIEW_BLANK);
}

// ---- Notices ----

INotifyMessage* DocumentView::show_draft_mode_notice()
{
    if (m_notify_manager->has_message(L"DraftModeSuppressMessageID"))
        m_notify_manager->remove_message(L"DraftModeSuppressMessageID");
    return m_notify_manager->add_message(L"This change will take effect after you turn off Draft Mode.",
                                         L"DraftModeSuppressMessageID", 30000);
}

std::wstring DocumentView::format_elapsed_time(double seconds)
{
    const std::uint32_t minutes = static_cast<std::uint32_t>(Zelk::Math::truncate_to_int(seconds / 60));
    std::wstring text;
    const std::uint32_t hours = minutes / 60;
    if (hours == 1)
        text += L"1 hour ";
    else if (hours > 1)
        text += format(L"%u hours ", hours);
    const std::uint32_t rest = minutes % 60;
    if (rest == 1)
        text += L"1 minute ";
    else if (rest > 1)
        text += format(L"%u minutes ", rest);
    if (minutes == 0)
        text += format(L"%.2f seconds.", seconds);
    else
        text +=
            format(L"%u seconds.", static_cast<std::uint32_t>(Zelk::Math::truncate_to_int(seconds - 60.0 * minutes)));
    return text;
}

void DocumentView::show_rendering_complete_notice()
{
    const double elapsed = Zelk::OS::get_time() - m_render_start_time;
    const std::wstring text =
        markup(2, L"Rendering complete.") + line_break() + L"Elapsed time: " + format_elapsed_time(elapsed);
    m_notify_manager->add_message(text, L"TimingMessageID", -1);
}

void DocumentView::update_preview_tools()
{
    const bool option = Controls::Utils::is_alt_key_down();
    const bool command = Controls::Utils::is_command_key_down();
    m_preview->set_zoom_out_modifier(option);
    m_preview->set_temporary_zoom(option || command);
    m_preview->set_temporary_hand(Controls::Utils::is_key_down(32));
    m_preview->set_temporary_inspect(Controls::Utils::is_key_down(static_cast<int>(0xFFFF0002u)));
}

void DocumentView::start_preset_images_loading()
{
    close_preset_images_notice();
    m_notice_timer = std::make_unique<Controls::TimerWrapper>(get_handle(), NOTICE_TIMER_ID, 1000);
    m_notice_timer->timer_event.set_handler(make_invoke_adapter(this, &DocumentView::on_notice_timer));
    m_document->get_rendering_manager()->request_images_loading(true);
}

void DocumentView::on_notice_timer(const Controls::TimerEventArgs&)
{
    release_object(m_notice_timer);
    if (m_notify_manager->has_message(L"PresetImagesLoadingMessageID"))
        m_notify_manager->remove_message(L"PresetImagesLoadingMessageID");
    INotifyMessage* notice = m_notify_manager->add_message(std::wstring(LOADING_TITLE) + line_break() + L"Waiting...",
                                                           L"PresetImagesLoadingMessageID", -1);
    m_preset_images_notice = notice;
    notice->set_background_brush(1);
    notice->set_closable(false);
}

std::wstring DocumentView::shorten_to_notice(INotifyMessage& notice, const std::wstring& line)
{
    const double width = notice.get_text_bounds().right.get_value();
    return Controls::Utils::shorten_text_for_control(*m_preview, line, width);
}

void DocumentView::on_preset_images_process(const PVNLib::PresetImagesLoadingProcessEventArgs& arguments)
{
    INotifyMessage* notice = held_preset_images_notice();
    if (notice == nullptr)
        return;
    const std::wstring name = m_services.get_image_display_name(arguments.image_id);
    const std::int32_t percent =
        arguments.total > 0 ? Zelk::Math::round_to_int(arguments.done * 100.0 / arguments.total) : 0;
    const std::wstring line = shorten_to_notice(*notice, format(L" %d %% - %ls", percent, name.c_str()));
    notice->set_text(std::wstring(LOADING_TITLE) + line_break() + line);
}

void DocumentView::finish_preset_images_loading(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments)
{
    release_object(m_notice_timer);
    const std::set<std::wstring>& failed = arguments.failed_paths;
    if (failed.empty())
    {
        close_preset_images_notice();
        return;
    }
    INotifyMessage* notice = held_preset_images_notice();
    if (notice == nullptr)
    {
        notice = m_notify_manager->add_message(LOADING_TITLE, L"PresetImagesLoadingMessageID", -1);
        m_preset_images_notice = notice;
    }
    const std::wstring line = failed.size() == 1
                                  ? format(L"Error loading %ls.", Zelk::IO::get_file_name(*failed.begin()).c_str())
                                  : format(L"%d errors occured.", static_cast<int>(failed.size()));
    notice->set_text(std::wstring(LOADING_TITLE) + line_break() + shorten_to_notice(*notice, line));
    notice->set_background_brush(2001);
    notice->set_closable(true);
}

void DocumentView::close_preset_images_notice()
{
    release_object(m_notice_timer);
    if (m_notify_manager->has_message(L"PresetImagesLoadingMessageID"))
        m_notify_manager->remove_message(L"PresetImagesLoadingMessageID");
    m_preset_images_notice = nullptr;
}

INotifyMessage* DocumentView::held_preset_images_notice()
{
    // A click closes a notice (and frees it) without telling the view: a held notice the manager no longer
    // shows is let go of rather than written to.
    if (m_preset_images_notice != nullptr &&
        m_notify_manager->find_message(L"PresetImagesLoadingMessageID") != m_preset_images_notice)
        m_preset_images_notice = nullptr;
    return m_preset_images_notice;
}

void DocumentView::on_preset_images_complete_event(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments)
{
    finish_preset_images_loading(arguments);
    DocumentViewPresetImagesLoadingCompleteEventArgs forwarded(this, m_document->get_rendering_manager(), &arguments);
    on_preset_images_complete.raise(forwarded);
}

// ---- Document ----

void DocumentView::on_document_filter_changed(const DocumentNotifyEventArgs&)
{
    PVNLib::FilterInfo* filter = m_document->get_filter();
    filter_id = filter != nullptr ? filter->get_offline_id() : std::wstring();
    // Without a filter the view shows the picture, not the render (nor its channel's label) of the filter it left.
    if (filter == nullptr)
        m_preview->set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
    // A filter chosen after the shown one left the library brings the image back in place of the message.
    if (filter != nullptr && m_preview->get_preview_mode() == Controls::FilterPreview::PREVIEW_BLANK)
        m_preview->set_preview_mode(Controls::FilterPreview::PREVIEW_IMAGE);
    raise_view_event(on_filter_changed);
}

void DocumentView::on_document_data_exchange_changed(const DocumentNotifyEventArgs&)
{
    m_fetching_manager->abort();
    m_fetching_manager->set_data_exchange(m_document->get_data_exchange());
}

// ---- Preview ----

void DocumentView::on_preview_moved(const Controls::ControlNotificationEventArgs&)
{
    PVNLib::RenderingManager* manager = m_document->get_rendering_manager();
    if (m_document->is_render_ready() && !manager->is_rendering_complete())
        manager->update_rendering();
    refresh_fetching();
}

void DocumentView::on_preview_zoomed(const Controls::ControlNotificationEventArgs& arguments)
{
    on_preview_moved(arguments);
    raise_view_event(on_zoom_changed);
}

void DocumentView::on_preview_pointer(const Controls::MouseEventArgs&)
{
    update_preview_tools();
}

void DocumentView::show_inspected_color(const PVNLib::RenderingBlock* block, std::int32_t x, std::int32_t y)
{
    if (m_color_inspector == nullptr)
        return;
    double color[4];
    if (block != nullptr && m_services.get_block_color(*block, x, y, color))
        m_color_inspector->set_color(color);
    else
        m_color_inspector->set_color(nullptr);
}

void DocumentView::on_preview_inspect(const Zelk::Events::BaseEventArgs& event)
{
    const auto& arguments = dynamic_cast<const Controls::FilterPreview::InspectColorEventArgs&>(event);
    if (!m_document->is_render_ready() || m_color_inspector == nullptr)
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (PVNLib::DataExchange* exchange = m_services.get_data_exchange())
        exchange->get_working_image_size(width, height);
    const PVNLib::RenderingBlock* block = nullptr;
    if (arguments.x >= 0 && arguments.x < width && arguments.y >= 0 && arguments.y < height)
    {
        PVNLib::RenderingStorage::QueueItem item;
        item.origin_x = arguments.x;
        item.origin_y = arguments.y;
        const PVNLib::RenderTarget target = m_document->get_preview_storage()->get_render_target(item);
        for (const auto& [channel, candidate] : target)
            if (channel == m_document->get_current_channel())
                block = candidate;
        show_inspected_color(block, arguments.x, arguments.y);
        m_document->get_preview_storage()->cleanup();
    }
    else
        m_color_inspector->set_color(nullptr);
    Zelk::NativePoint pointer;
    if (Controls::Utils::get_cursor_position(pointer))
    {
        const Controls::ControlRect frame = m_color_inspector->get_frame();
        const double left = pointer.x + 17;
        const double bottom = pointer.y - 17;
        m_color_inspector->set_frame({left, bottom - frame.height(), left + frame.width(), bottom});
    }
    if (arguments.first)
        m_color_inspector->show();
}

void DocumentView::on_preview_inspect_end(const Controls::ControlNotificationEventArgs&)
{
    if (m_color_inspector == nullptr)
        return;
    double color[4];
    if (m_color_inspector->get_color(color))
        Controls::ColorControl::set_clipboard_color(Controls::RealColor{color[0], color[1], color[2], color[3]});
    m_color_inspector->hide();
}

void DocumentView::on_preview_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    on_context_menu.raise(arguments);
}

void DocumentView::on_notify_link(const Controls::MessageEventArgs& arguments)
{
    on_notice_link.raise(arguments);
}

// ---- Fetching manager ----

void DocumentView::on_fetch_complete(const FetchCompleteEventArgs&)
{
    if (!m_fetching_manager->is_idle())
        return;
    source_fetched = true;
    m_preview->invalidate();
}

void DocumentView::on_fetch_exception(const FetchExceptionEventArgs& arguments)
{
    Zelk::Kernel::handle_caught_exception(arguments.exception);
}

// ---- Rendering manager ----

void DocumentView::on_render_start(const PVNLib::RenderStartEventArgs& arguments)
{
    m_current_pass = m_document->get_preview_storage()->get_first_pass();
    DocumentViewProgressEventArgs state(this, arguments.manager, 0, false);
    on_render_state_changed.raise(state);
    m_render_start_time = Zelk::OS::get_time();
    if (m_services.get_options().get_show_rendering_complete_notice() &&
        m_notify_manager->has_message(L"TimingMessageID"))
        m_notify_manager->remove_message(L"TimingMessageID");
}

void DocumentView::on_render_stop(const PVNLib::RenderStopEventArgs& arguments)
{
    DocumentViewProgressEventArgs state(this, arguments.manager, 0, true);
    on_render_state_changed.raise(state);
}

void DocumentView::on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    check_filter_opened();
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    PreviewRenderingStorage& storage = *m_document->get_preview_storage();
    const bool seamless = manager.get_settings(true).seamless;
    if (arguments.result == PVNLib::RenderResult::done)
    {
        m_preview->fetch_rendered_blocks(storage.get_render_target(arguments.item), arguments.item.pass);
        const std::int32_t percent = Zelk::Math::truncate_to_int(storage.get_progress().first * 100);
        raise_progress(on_render_progress, percent, manager.is_rendering_complete());
        if (m_current_pass >= 0 && storage.is_pass_complete(m_current_pass))
        {
            m_current_pass = PVNLib::get_next_pass(m_current_pass);
            if (seamless)
                m_preview->show_tiled_view();
            if (Artboard* artboard = m_document->get_artboard())
                artboard->update_thumbnail(*m_preview);
        }
        if (m_preview->is_focused() && m_preview->get_mouse_state() == Controls::FilterPreview::STATE_INSPECTING)
        {
            Zelk::NativePoint pointer;
            if (Controls::Utils::get_cursor_position(pointer))
            {
                const Zelk::Graphics::IntPoint pixel =
                    m_preview->view_to_image_pixel(m_preview->screen_to_client(pointer));
                const PVNLib::RenderTarget target = storage.get_render_target(arguments.item);
                for (const auto& [channel, block] : target)
                {
                    const PVNLib::RenderingBlock::Rectangle& rect = block->get_rectangle();
                    if (channel == m_document->get_current_channel() && pixel.x >= rect.x0 && pixel.x < rect.x1 &&
                        pixel.y >= rect.y0 && pixel.y < rect.y1)
                        show_inspected_color(block, pixel.x, pixel.y);
                }
            }
        }
        // The user-interface thread lets go of the cells it read.
        storage.cleanup();
    }
    if (manager.is_rendering_complete())
    {
        raise_progress(on_render_state_changed, 100, true);
        if (seamless)
            m_preview->show_tiled_view();
        else
            m_preview->invalidate();
    }
}

void DocumentView::show_error_notice(const std::wstring& id, const std::wstring& sentence,
                                     const std::wstring& second_line)
{
    if (m_notify_manager->has_message(id))
        return;
    m_notify_manager->add_message(markup(2, sentence) + line_break() + second_line, id, -1);
}

void DocumentView::on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    const Zelk::Exception& error = arguments.exception;
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&error) == nullptr)
    {
        Zelk::Kernel::handle_caught_exception(error);
        return;
    }
    const std::wstring details = L" to see the details.";
    if (dynamic_cast<const PVNLib::LuaPermissionError*>(&error) != nullptr)
        show_error_notice(L"UnsafeScriptMessageID",
                          L"This filter contains unsafe scripts which are currently disabled.",
                          L"Execution of unsafe scripts can be enabled in " +
                              link(L"OptionsScriptsLink", L"Tools > Options > Scripts..."));
    else if (dynamic_cast<const PVNLib::LuaRuntimeError*>(&error) != nullptr)
        show_error_notice(L"EditFilter", L"A script error occurred during the rendering.",
                          link(L"EditFilter", L"Edit this filter") + details);
    if (dynamic_cast<const PVNLib::MetadataStackOverflow*>(&error) != nullptr)
        show_error_notice(L"StackOverflowMessageID",
                          L"The number of nested loops has exceeded the limit during the rendering.",
                          link(L"StackOverflowLink", L"Edit this filter") + details);
    const std::wstring loop_line = link(L"LoopErrorLink", L"Edit this filter") + details;
    if (dynamic_cast<const PVNLib::LoopRuntimeError*>(&error) != nullptr)
        show_error_notice(L"LoopErrorMessageID",
                          L"A nested loop iteration limit has been exceeded during the rendering.", loop_line);
    if (dynamic_cast<const PVNLib::IncorrectLoopOrderError*>(&error) != nullptr)
        show_error_notice(L"LoopErrorMessageID", L"Incorrect loop nesting order detected.", loop_line);
    if (dynamic_cast<const PVNLib::IncorrectInitialLoopError*>(&error) != nullptr)
        show_error_notice(L"LoopErrorMessageID", L"Incorrect loop connection detected.", loop_line);
    if (dynamic_cast<const PVNLib::LoopsUnsupportedError*>(&error) != nullptr)
        show_error_notice(L"LoopErrorMessageID", L"An incompatible component has been found inside the Loop.",
                          loop_line);
    Zelk::Kernel::log_message(error.get_message() + L"\n");
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    // A failure that a stop under way collects from its workers is ended by that stop, which also empties the
    // queue once its workers have handed their items back.
    if (!manager.is_aborting())
    {
        manager.stop_rendering();
        m_document->get_preview_storage()->clear_queue();
    }
    raise_progress(on_render_state_changed, 0, true);
    raise_view_event(on_render_failed);
}

void DocumentView::resume_stopped_render()
{
    if (!std::exchange(render_stopped, false) || m_document == nullptr)
        return;
    m_document->get_preview_storage()->set_keep_results(true);
    m_document->get_rendering_manager()->start_rendering();
}

} // namespace PVN
