#include "Application/OnlineLibrary/RenderPage.h"

#include "Application/Documents/Model/StandardImageSets.h"
#include "Application/Documents/Rendering/SubmitRenderingStorage.h"
#include "Application/Documents/Rendering/RenderingRelease.h"
#include "Application/OnlineLibrary/AboutPage.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/ReadyPage.h"
#include "Application/OnlineLibrary/RenderNextImageEvent.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/StandardImages.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Online/FilterSubmissionHelper.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"

#include <algorithm>
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

using Handler = Zelk::OS::MethodEventHandler<RenderNextImageEvent, RenderPage>;

const wchar_t* const IMAGE_NAMES[SUBMISSION_IMAGE_COUNT] = {L"Default Preset", L"Variation #1", L"Variation #2",
                                                            L"Variation #3",   L"Variation #4", L"Variation #5",
                                                            L"Variation #6",   L"Variation #7", L"Variation #8"};

constexpr std::int32_t LAST_IMAGE = static_cast<std::int32_t>(SUBMISSION_IMAGE_COUNT) - 1;
constexpr double CHECKER_CELL = 8;
constexpr std::uint32_t JPEG_QUALITY = 95;

void show_caution(FilterSubmitForm& form, const std::wstring& message)
{
    show_message_box(get_window_handle(&form.get_form()), message, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                     MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

} // namespace

RenderPage::RenderPage(FilterSubmitForm& form)
    : WizardPage(form), m_images_map(std::make_unique<PVNLib::DataExchangeMap>())
{
    m_form.services().get_environment().add_handler(Handler(&RenderPage::on_render_next_image, this));
    m_handler_registered = true;
}

RenderPage::~RenderPage()
{
    prepare_destruction();
}

void RenderPage::release()
{
    Zelk::DeferredException deferred;
    if (m_handler_registered)
        deferred.run([&] {
            m_handler_registered = false;
            m_form.services().get_environment().remove_handler(Handler(&RenderPage::on_render_next_image, this));
        });
    PVN::release_rendering(deferred, m_manager, m_storage);
    deferred.run([&] { m_channel_caches.clear(); });
    deferred.run([&] { m_images_map->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void RenderPage::create()
{
    load_standard_images();
    create_controls();
    prepare_rendering();
}

void RenderPage::load_standard_images()
{
    const std::wstring folder = m_form.resources().get_application_path(L"");
    load_standard_image_set(
        *m_images_map, get_library_preview_images(),
        [&](const std::wstring& file) { return Zelk::IO::combine_path(folder, file); },
        &m_form.resources().get_cache_storage(), m_form.services().get_options().get_gamma(), IMAGE_SIZE,
        [](const std::wstring& file) {
            return Zelk::Strings::format(L"Invalid dimensions for the preview bitmap %ls.", file.c_str());
        });
}

void RenderPage::create_controls()
{
    m_done_text = WizardPages::create_text(m_panel, 68, 62, m_width - 68, 62 + 160, 100);
    m_done_text->set_script(std::wstring(L"Thank you for your patience! All the required images were successfully "
                                         L"rendered.") +
                            Controls::ScriptBasedControl::get_format(1) +
                            L"[\rb]\rTo continue the submit process, click Next.[\r/b]\r");
    m_done_text->set_visible(false);

    m_preview_panel = new Controls::Panel(m_panel, Controls::PANEL_SOFT_FRAME);
    m_preview_panel->set_bounds({78, 50, 78 + 190, 50 + 190});
    m_preview_panel->set_visible(true);
    m_preview = new Controls::FilterPreview(&m_form.resources().get_cache_storage(), m_preview_panel,
                                            m_form.services().get_resource_path(L""));
    m_preview->set_bounds(m_preview_panel->get_client_rect());
    m_preview->set_anchors(15);
    m_preview->set_image_size(IMAGE_SIZE, IMAGE_SIZE);
    m_preview->set_visible(true);
    m_preview->zoom_to_fit();

    m_progress_bar = new Controls::ProgressBar(m_panel);
    m_progress_bar->set_bounds({78, 50 + 190 + 3, 78 + 190, 50 + 190 + 3 + 15});
    m_progress_bar->set_range(0, SUBMISSION_IMAGE_COUNT);
    m_progress_bar->set_visible(true);
}

PVNLib::DataExchange& RenderPage::default_exchange() const
{
    return m_images_map->get_data_exchange(get_default_standard_image_id());
}

void RenderPage::prepare_rendering()
{
    const PVNLib::FilterInfo& filter = m_form.get_filter_info();
    try
    {
        m_schedule = get_submission_images(filter.get_presets_count());
    }
    catch (const Zelk::StateError& error)
    {
        // Told when the page is shown: the earlier pages stay usable.
        m_refusal = error.get_message();
        return;
    }
    PVNLib::DataExchangeStorage* images = m_form.resources().get_data_exchange_storage();
    if (images == nullptr)
        throw Zelk::StateError(L"No data exchange storage available.");
    m_filter = PVNLib::clone_filter_info(filter);
    m_manager = m_form.resources().create_rendering_manager(*m_images_map, *images);
    m_manager->reload_filter(m_filter.get());

    const PVNLib::Preset& preset = m_filter->get_default_preset();
    const std::int32_t type = preset.get_settings().has_all_channels() ? preset.get_settings().m_channels.type
                                                                       : m_manager->get_settings(true).channels.type;
    m_channels_settings = PVNLib::RenderingSettings::ChannelsSettings(type);
    PVNLib::RenderingSettings settings = m_manager->get_settings(false);
    settings.output_width = IMAGE_SIZE;
    settings.output_height = IMAGE_SIZE;
    settings.sampling_rate = default_exchange().get_proxy_scale();
    settings.result_blending = false;
    settings.unsafe_scripts_enabled = false;
    settings.lua_instructions_limit = m_form.services().get_options().get_lua_instructions_limit();
    settings.use_cache_preservation = true;
    settings.channels = m_channels_settings;
    m_manager->set_settings(settings);

    m_storage = std::make_unique<SubmitRenderingStorage>(&default_exchange(), &m_channel_caches,
                                                         &m_manager->get_component_manager().get_root_map(), m_preview);
    m_manager->set_rendering_storage(m_storage.get());
    m_storage->update_result_caches();
    m_manager->stop_rendering();
    m_manager->m_preset_images_loading_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &RenderPage::on_preset_images_loaded));
    m_manager->m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &RenderPage::on_render_complete));
    m_manager->m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &RenderPage::on_render_exception));

    m_total_images = real_image_count_to_render();
    m_images.resize(get_submission_slot_count(m_channels_settings.type));
}

std::int32_t RenderPage::real_image_count_to_render()
{
    // The colour image is always sent, also for a filter of one flat colour (with no channel the first image would
    // have nothing to render and the wizard would wait for it); the surface channels of the set only when they show
    // something. Every channel of the set has its slot, so the images hold a slot for each of them.
    const PVNLib::ExportChannelsMask mask =
        PVNLib::ExportRenderingInfo::get_allowed_export_channels(m_channels_settings, m_channels_settings.set);
    m_channels_to_render = PVNLib::FilterSubmissionHelper::get_valid_export_channels_mask(*m_manager, mask, false) | 1;
    return static_cast<std::int32_t>(SUBMISSION_IMAGE_COUNT);
}

void RenderPage::advance()
{
    if (m_current_image > LAST_IMAGE)
        return;
    ++m_current_image;
    if (m_current_image > LAST_IMAGE)
        return;
    const std::uint64_t channels = m_current_image == 0 ? m_channels_to_render : 1;
    m_storage->set_export_channels(channels);
    m_storage->update_result_caches();
    m_preview->set_channels(channels, 1, L"");
    prepare_image(m_current_image);
}

void RenderPage::prepare_image(std::int32_t index)
{
    const SubmissionImage& image = m_schedule.at(static_cast<std::size_t>(index));
    PVNLib::FilterSubmissionHelper::prepare_rendering_context(
        *m_manager, *m_filter, image.preset, IMAGE_SIZE, IMAGE_SIZE, IMAGE_SIZE, IMAGE_SIZE, image.randomization_level,
        image.seed, true, m_channels_settings);
}

void RenderPage::update_title()
{
    const bool done = m_current_image > LAST_IMAGE;
    if (!done)
        set_title(Zelk::Strings::format(L"Rendering (%d of %d): %ls", m_rendered_count + 1, m_total_images,
                                        IMAGE_NAMES[std::max(m_current_image, 0)]));
    else
        set_title(L"Rendering complete");
    m_preview_panel->set_visible(!done);
    m_progress_bar->set_visible(!done);
    m_done_text->set_visible(done);
}

void RenderPage::request_images()
{
    m_manager->request_images_loading(true);
}

void RenderPage::activate()
{
    if (!m_manager)
    {
        show_caution(m_form, m_refusal);
        m_form.set_next_enabled(false);
        return;
    }
    if (m_current_image > LAST_IMAGE)
        m_form.set_next_enabled(true);
    else
    {
        if (m_restart_pending)
            advance();
        update_title();
        m_form.set_next_enabled(false);
    }
    m_restart_pending = false;
    if (m_current_image <= LAST_IMAGE)
        request_images();
}

void RenderPage::on_preset_images_loaded(const PVNLib::PresetImagesLoadingCompleteEventArgs&)
{
    m_manager->start_rendering();
}

void RenderPage::on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    if (arguments.result != PVNLib::RenderResult::done)
        return;
    m_preview->fetch_rendered_blocks(m_storage->get_render_target(arguments.item), arguments.item.pass);
    if (m_manager->is_rendering_complete())
    {
        m_preview->invalidate();
        m_form.services().get_environment().post_event(RenderNextImageEvent());
    }
}

bool RenderPage::on_render_next_image(Zelk::OS::Environment&, const RenderNextImageEvent&)
{
    if (!m_manager || m_current_image < 0 || m_current_image > LAST_IMAGE)
        return true;
    store_and_go_on();
    return true;
}

void RenderPage::store_and_go_on()
{
    PVNLib::ExportRenderingInfo::ExportChannelInfo::for_each_channel(m_storage->get_export_channels(),
                                                                     [this](std::uint64_t channel) {
                                                                         store_channel_image(channel);
                                                                         return true;
                                                                     });
    advance();
    ++m_rendered_count;
    m_progress_bar->set_position(static_cast<std::uint32_t>(m_rendered_count));
    update_title();
    if (m_current_image > LAST_IMAGE)
    {
        m_form.set_next_enabled(true);
        say(L"submit wizard rendered: " + std::to_wstring(m_rendered_count) + L" images");
    }
    else
        request_images();
}

void RenderPage::store_channel_image(std::uint64_t channel)
{
    PVNLib::ResultBitmapCache* cache = m_storage->get_result_cache(channel);
    if (cache == nullptr)
        return;
    PVNLib::DataExchange& exchange = default_exchange();
    // Local copies: the user's own export options stay as they are.
    PVNCommon::EXROptionsType exr;
    Zelk::ReleaseGuard exr_guard(exr);
    exr.bit_depth = 2;
    exr.compression = 0;
    Zelk::IO::MemoryStream encoded;
    Zelk::IO::StreamCloser encoded_closer(encoded);
    struct Writer
    {
        PVNCommon::EXROptionsType* options;
        Zelk::IO::MemoryStream* stream;
        PVNLib::DataExchange* exchange;
    } writer{&exr, &encoded, &exchange};
    exchange.write_result(
        *cache,
        [](void* data, Zelk::Graphics::BitmapBase& bitmap) {
            auto* w = static_cast<Writer*>(data);
            w->options->save_bitmap(bitmap, *w->stream, w->exchange->get_image_metadata(), false);
        },
        &writer);
    encoded.seek(0, 0);
    Zelk::Graphics::BitmapRGBA_F32 result;
    Zelk::Graphics::load_bitmap(result, encoded, false, Zelk::Graphics::storage_any);
    encoded_closer.close();
    exr_guard.release();
    Zelk::Graphics::BitmapBGR_U8 flat(result.get_width(), result.get_height());
    PVNLib::FilterSubmissionHelper::convert_to_preview_bitmap(flat, result, CHECKER_CELL, CHECKER_CELL, true);

    const std::size_t slot =
        static_cast<std::size_t>(m_current_image) + get_submission_slot_offset(m_channels_settings.type, channel);
    try
    {
        PVNCommon::JPEGOptionsType jpeg;
        Zelk::ReleaseGuard jpeg_guard(jpeg);
        jpeg.quality = JPEG_QUALITY;
        Zelk::IO::MemoryStream stream;
        Zelk::IO::StreamCloser closer(stream);
        jpeg.save_bitmap(flat, stream, exchange.get_image_metadata(), false);
        std::vector<std::uint8_t>& bytes = m_images.at(slot);
        bytes.assign(stream.get_data(), stream.get_data() + stream.get_size());
        closer.close();
        jpeg_guard.release();
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        // The slot keeps what it had; rendering goes on.
        m_form.services().get_environment().post_event(PVNLib::FileProcessingCanceledEvent());
    }
    catch (const Zelk::Exception& error)
    {
        m_form.services().get_environment().post_event(PVNLib::FileProcessingErrorEvent(this, 0, 0, error, L"", L""));
    }
}

void RenderPage::interrupt()
{
    if (!m_manager)
        return;
    // Stopped before the queue is marked for a full rebuild: the storage refuses that while rendering runs. A load
    // of the preset's images still under way is given up too: its completion would start the rendering again on
    // the page left behind, which would go on through the images while another page is shown.
    m_manager->cancel_images_loading();
    m_manager->stop_rendering();
    m_storage->do_rebuild_queue(2, 0);
}

void RenderPage::back()
{
    m_form.go_to_page(m_form.m_about_page);
    interrupt();
}

void RenderPage::next()
{
    if (m_current_image <= LAST_IMAGE)
    {
        show_caution(m_form, L"Please wait, while all the required presets are rendered.");
        return;
    }
    m_form.go_to_page(m_form.m_ready_page);
}

void RenderPage::query_close(bool& may_close)
{
    may_close = ask_cancel();
    if (may_close)
        interrupt();
}

void RenderPage::on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    m_manager->stop_rendering();
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&arguments.exception) == nullptr)
    {
        Zelk::Kernel::handle_caught_exception(arguments.exception);
        return;
    }
    if (m_error_reported)
        return;
    m_error_reported = true;
    show_caution(m_form, L"The rendering has been terminated due to an error. The submission process cannot be "
                         L"continued. Please fix the error and resubmit the filter.");
    // Closing asks nothing more: there is nothing left to keep.
    m_form.close_without_question();
}

} // namespace PVN
