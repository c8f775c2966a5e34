#include "Application/Browser/BrowserDocumentServices.h"

#include "Application/Browser/FilterStorageVisual.h"
#include "Application/Documents/Document.h"
#include "Application/Documents/NotifyManagerNotices.h"
#include "Application/Services/BlockPixel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/BuildInfo.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

namespace
{

LocalApplication& application()
{
    return LocalApplication::get_instance();
}

} // namespace

BrowserDocumentServices::BrowserDocumentServices(FilterStorageVisual* visual) : m_visual(visual)
{
    m_previous = DocumentServices::install(this);
}

BrowserDocumentServices::~BrowserDocumentServices()
{
    DocumentServices::install(m_previous);
}

Zelk::OS::Environment& BrowserDocumentServices::get_environment()
{
    return application().get_environment();
}

PVNLib::CacheStorage* BrowserDocumentServices::get_cache_storage()
{
    return &application().get_cache_storage();
}

const PVNCommon::Options& BrowserDocumentServices::get_options()
{
    return application().get_options();
}

const PVNCommon::Preferences& BrowserDocumentServices::get_preferences()
{
    return application().get_preferences();
}

std::wstring BrowserDocumentServices::get_temp_folder()
{
    return application().get_temporary_folder();
}

PVNLib::DataExchangeStorageBase::ImageIDConverter* BrowserDocumentServices::get_image_id_converter()
{
    return &application().get_image_id_converter();
}

PVNLib::DataExchangeStorage* BrowserDocumentServices::get_data_exchange_storage()
{
    return m_storage != nullptr ? m_storage : application().get_data_exchange_storage();
}

std::unique_ptr<PVNLib::RenderingManager> BrowserDocumentServices::create_rendering_manager(
    PVNLib::DataExchange* data_exchange, PVNLib::DataExchangeStorageBase* data_exchange_storage)
{
    if (data_exchange_storage == nullptr)
        data_exchange_storage = get_data_exchange_storage();
    return application().create_rendering_manager(*data_exchange, *data_exchange_storage, false, true);
}

PVNLib::DataExchange* BrowserDocumentServices::get_data_exchange()
{
    if (m_active_document != nullptr && m_active_document->get_data_exchange() != nullptr)
        return m_active_document->get_data_exchange();
    return &application().get_own_data_exchange();
}

void BrowserDocumentServices::clear_export_run_flags()
{
    if (m_active_document != nullptr)
        m_active_document->set_in_export_run(false);
}

PVNLib::FilterStorageBase* BrowserDocumentServices::get_filter_storage()
{
    return m_visual != nullptr ? &m_visual->get_filter_storage() : nullptr;
}

std::wstring BrowserDocumentServices::get_resource_path(const std::wstring& relative)
{
    return application().get_resource_path(relative);
}

std::uint32_t BrowserDocumentServices::show_message_box(const std::wstring& message, std::uint32_t button_set,
                                                        std::int32_t icon_kind, std::int32_t default_button)
{
    return PVN::show_message_box(application().get_modal_parent_handle(), message, button_set, icon_kind, 0,
                                 default_button);
}

void BrowserDocumentServices::open_download_page()
{
    open_url(application().get_url_manager().get_tracked_url(UrlManager::PROGRAM_DOWNLOAD),
             application().get_modal_parent_handle(), false);
}

std::wstring BrowserDocumentServices::get_image_display_name(const std::wstring& image_id)
{
    return application().get_image_display_name(image_id);
}

bool BrowserDocumentServices::get_block_color(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y,
                                              double color[4])
{
    double pixel[4] = {0, 0, 0, 0};
    if (!get_block_pixel(block, x, y, pixel))
        return false;
    for (int channel = 0; channel < 4; ++channel)
        color[channel] = pixel[channel];
    return true;
}

std::unique_ptr<INotifyManager> BrowserDocumentServices::create_notify_manager(Controls::Control* parent, double x,
                                                                              double y)
{
    return std::make_unique<NotifyManagerNotices>(application().get_environment(), parent, x, y);
}

std::uint16_t BrowserDocumentServices::get_major_version()
{
    return BuildInfo::get_version_info().major;
}

std::uint16_t BrowserDocumentServices::get_minor_version()
{
    return BuildInfo::get_version_info().minor;
}

} // namespace PVN
