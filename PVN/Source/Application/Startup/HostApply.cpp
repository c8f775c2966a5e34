#include "Application/Startup/HostApply.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/ApplyRenderingStorage.h"
#include "Application/Documents/Rendering/RenderingRelease.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Startup/HostSettingsBlock.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_IO/MemoryStream.h"

namespace PVN
{

namespace
{

constexpr const wchar_t* RENDERING_ERROR_MESSAGE =
    L"An error has occurred during the rendering process. The image could not be saved.";

} // namespace

HostApply::HostApply(LocalApplication& application, bool& error_shown)
    : m_application(application), m_error_shown(error_shown)
{
}

HostApply::~HostApply()
{
    try
    {
        release_rendering();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(L"The apply's rendering did not end cleanly: " + error.get_message() + L"\n");
    }
}

bool HostApply::build_settings_block(PVNLib::FilterInfo& filter, const std::wstring& offline_id,
                                     PVNLib::RenderingManager& manager, std::vector<std::uint8_t>& block)
{
    block.clear();
    if (!HostSettingsBlock::write_head(offline_id, block))
        return false;
    Zelk::IO::MemoryStream stream;
    Zelk::IO::StreamCloser closer(stream);
    filter.write_host_copy(stream, manager.get_component_manager());
    const std::uint8_t* data = stream.get_data();
    block.insert(block.end(), data, data + stream.get_size());
    closer.close();
    return true;
}

bool HostApply::run(PVNLib::FilterInfo& filter, const std::wstring& offline_id)
{
    m_document = m_application.get_active_document();
    if (m_document == nullptr || m_document->get_data_exchange() == nullptr)
        throw Zelk::StateError(L"No active document for the apply render.");
    m_exchange = m_document->get_data_exchange();
    try
    {
        const bool done = render(filter, offline_id);
        release_rendering();
        return done;
    }
    catch (...)
    {
        try
        {
            release_rendering();
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(L"The apply's rendering did not end cleanly: " + error.get_message() + L"\n");
        }
        throw;
    }
}

bool HostApply::render(PVNLib::FilterInfo& filter, const std::wstring& offline_id)
{
    PVNLib::DataExchangeStorage* images = m_application.get_data_exchange_storage();
    if (images == nullptr)
        throw Zelk::StateError(L"No data exchange storage available.");
    m_document->update_result_caches();
    m_manager = m_application.create_rendering_manager(*m_exchange, *images, false, false);

    std::int32_t width = 0;
    std::int32_t height = 0;
    m_exchange->get_working_image_size(width, height);
    PVNLib::RenderingSettings settings = m_manager->get_settings(true);
    settings.output_width = width;
    settings.output_height = height;
    m_manager->set_settings(settings);
    m_manager->reload_filter(&filter);
    set_seamless_offset();

    m_storage = std::make_unique<ApplyRenderingStorage>(DocumentServices::get(),
                                                        &m_manager->get_component_manager().get_root_map());
    const PVNLib::Preset& preset = filter.get_default_preset();
    m_channel = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
        static_cast<std::int32_t>(preset.get_settings().m_map_type));
    m_storage->set_export_channels(m_channel);
    m_manager->set_rendering_storage(m_storage.get());

    if (!m_exchange->start_remote_writing(static_cast<std::int32_t>(m_storage->get_block_count())))
    {
        Zelk::Kernel::log_message(L"The host editor did not accept the result.\n");
        return false;
    }
    m_manager->m_preset_images_loading_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &HostApply::on_apply_images_loaded));
    m_manager->m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &HostApply::on_apply_block_rendered));
    m_manager->m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &HostApply::on_apply_render_exception));
    m_stopped = false;
    m_manager->request_images_loading(true);
    if (!m_stopped)
        m_application.get_environment().run();
    m_manager->stop_rendering();

    if (m_storage->get_progress().first != 1.0)
    {
        m_exchange->finish_remote_writing(nullptr);
        return false;
    }
    std::vector<std::uint8_t> block;
    if (!build_settings_block(filter, offline_id, *m_manager, block))
    {
        m_exchange->finish_remote_writing(nullptr);
        return true;
    }
    m_exchange->finish_remote_writing(&block);
    return true;
}

void HostApply::set_seamless_offset()
{
    const PVNLib::RenderingSettings settings = m_manager->get_settings(true);
    PVNLib::DataExchange::Shade shade = m_exchange->get_shade();
    shade.m_offset_x = 0;
    shade.m_offset_y = 0;
    if (settings.seamless && m_manager->get_component_manager().has_discrete_components())
    {
        std::int32_t width = settings.output_width;
        std::int32_t height = settings.output_height;
        PVNLib::Renderer::fit_discrete_seamless_size(width, height, settings.size / settings.sampling_rate);
        shade.m_offset_x = width;
        shade.m_offset_y = height;
    }
    m_exchange->set_shade(shade);
}

void HostApply::release_rendering()
{
    Zelk::DeferredException deferred;
    PVN::release_rendering(deferred, m_manager, m_storage);
    deferred.raise_if_any();
}

void HostApply::stop()
{
    m_stopped = true;
    m_application.get_environment().stop();
}

void HostApply::on_apply_images_loaded(const PVNLib::PresetImagesLoadingCompleteEventArgs&)
{
    m_manager->start_rendering();
}

void HostApply::on_apply_block_rendered(const PVNLib::RenderCompleteEventArgs& arguments)
{
    if (arguments.result == PVNLib::RenderResult::done)
    {
        const PVNLib::RenderTarget target = m_storage->get_render_target(arguments.item);
        const bool written = m_exchange->write_remote_block(target.get_block(m_channel));
        // The cell the written block came from is given up; a cell held for another position stays.
        if (PVNLib::ResultBitmapCache* cache = m_document->get_result_cache(m_channel))
            cache->release_current_cell_at(arguments.item.origin_x, arguments.item.origin_y);
        if (!written)
        {
            Zelk::Kernel::log_message(L"The host editor did not accept a block of the result.\n");
            stop();
            return;
        }
    }
    else if (arguments.result != PVNLib::RenderResult::incomplete)
    {
        stop();
        return;
    }
    if (m_manager->is_rendering_complete())
        stop();
}

void HostApply::on_apply_render_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&arguments.exception) == nullptr)
    {
        Zelk::Kernel::handle_caught_exception(arguments.exception);
        return;
    }
    if (m_error_shown)
        return;
    m_error_shown = true;
    show_message_box(m_application.get_modal_parent_handle(), RENDERING_ERROR_MESSAGE, MESSAGE_BUTTONS_OK,
                     MESSAGE_ICON_FAILURE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    stop();
}

} // namespace PVN
