/*
 * Answers the requests of documents and their views by passing them to the one LocalApplication it
 * was built with. Most methods forward directly; a few choose a default, check an argument or
 * build an object first. The object takes part in a chain: install puts it in the global
 * DocumentServices slot and remembers what was there, and uninstall puts that back. The
 * application must outlive this object, which holds only a reference to it.
 */
#include "Application/Startup/ApplicationDocumentServices.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Services/BlockPixel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

// Construction only stores the reference; nothing is reachable through DocumentServices::get until
// install runs.
ApplicationDocumentServices::ApplicationDocumentServices(LocalApplication& application) : m_application(application)
{
}

ApplicationDocumentServices::~ApplicationDocumentServices()
{
    // Keeps the global slot from pointing at a destroyed object when nobody called uninstall;
    // after an earlier uninstall it does nothing.
    uninstall();
}

void ApplicationDocumentServices::install()
{
    // A second install would get this object back as the previous one, and uninstall would then
    // restore the object to itself.
    if (m_installed)
        return;
    // The base's install sets the new services and returns the replaced ones, which may be null.
    m_previous = DocumentServices::install(this);
    m_installed = true;
}

void ApplicationDocumentServices::uninstall()
{
    if (!m_installed)
        return;
    // Cleared first, so a repeated call returns at the check above.
    m_installed = false;
    // Only when these are still the installed ones: services installed later stay.
    if (DocumentServices::is_installed() && &DocumentServices::get() == this)
        DocumentServices::install(m_previous);
    m_previous = nullptr;
}

Zelk::OS::Environment& ApplicationDocumentServices::get_environment()
{
    return m_application.get_environment();
}

PVNLib::CacheStorage* ApplicationDocumentServices::get_cache_storage()
{
    return &m_application.get_cache_storage();
}

const PVNCommon::Options& ApplicationDocumentServices::get_options()
{
    return m_application.get_options();
}

const PVNCommon::Preferences& ApplicationDocumentServices::get_preferences()
{
    return m_application.get_preferences();
}

std::wstring ApplicationDocumentServices::get_temp_folder()
{
    return m_application.get_temporary_folder();
}

PVNLib::DataExchangeStorageBase::ImageIDConverter* ApplicationDocumentServices::get_image_id_converter()
{
    return &m_application.get_image_id_converter();
}

PVNLib::DataExchangeStorage* ApplicationDocumentServices::get_data_exchange_storage()
{
    return m_application.get_data_exchange_storage();
}

// The data exchange is required, while the storage is optional and falls back to the application's
// own. The caller owns the manager returned.
std::unique_ptr<PVNLib::RenderingManager> ApplicationDocumentServices::create_rendering_manager(
    PVNLib::DataExchange* data_exchange, PVNLib::DataExchangeStorageBase* data_exchange_storage, bool low_priority,
    bool reloadable)
{
    // Checked here because the pointer is dereferenced for the application's call below, which
    // takes references.
    if (data_exchange == nullptr)
        throw Zelk::ArgumentError(L"A rendering manager needs a data exchange.");
    // A storage given by the caller wins over the application's.
    PVNLib::DataExchangeStorageBase* storage = data_exchange_storage;
    if (storage == nullptr)
        storage = m_application.get_data_exchange_storage();
    // Reached with null only when the caller gave none and the application has none either: a
    // matter of state, not of a wrong argument.
    if (storage == nullptr)
        throw Zelk::StateError(L"No data exchange storage available.");
    return m_application.create_rendering_manager(*data_exchange, *storage, low_priority, reloadable);
}

Document* ApplicationDocumentServices::get_active_document()
{
    return m_application.get_active_document();
}

PVNLib::DataExchange* ApplicationDocumentServices::get_data_exchange()
{
    return &m_application.get_data_exchange();
}

XProject* ApplicationDocumentServices::get_project()
{
    return m_application.get_project();
}

void ApplicationDocumentServices::clear_export_run_flags()
{
    // The flag is cleared on every document in the application's list, whether or not it was set.
    for (const std::unique_ptr<Document>& document : m_application.get_documents())
        document->set_in_export_run(false);
}

PVNLib::FilterStorageBase* ApplicationDocumentServices::get_filter_storage()
{
    // Documents work without a library until the application has made one.
    return m_application.get_filter_storage();
}

std::wstring ApplicationDocumentServices::get_resource_path(const std::wstring& relative)
{
    return m_application.get_resource_path(relative);
}

std::uint32_t ApplicationDocumentServices::show_message_box(const std::wstring& message, std::uint32_t button_set,
                                                            std::int32_t icon_kind, std::int32_t default_button)
{
    // The qualified name is needed: inside this class the plain one finds the member, which takes
    // no parent handle. The parent is asked for at each call, so the box goes over whatever is the
    // modal parent at that moment.
    return PVN::show_message_box(m_application.get_modal_parent_handle(), message, button_set, icon_kind,
                                 MESSAGE_NO_FLAGS, default_button);
}

void ApplicationDocumentServices::open_download_page()
{
    open_url(m_application.get_url_manager().get_url(UrlManager::PROGRAM_DOWNLOAD, false),
             m_application.get_modal_parent_handle(), false);
}

std::wstring ApplicationDocumentServices::get_image_display_name(const std::wstring& image_id)
{
    return m_application.get_image_display_name(image_id);
}

bool ApplicationDocumentServices::get_block_color(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y,
                                                  double color[4])
{
    // Read into a local array first, so the caller's color keeps its old values when the block
    // gives no pixel and the answer is false.
    double pixel[4] = {};
    if (!get_block_pixel(block, x, y, pixel))
        return false;
    for (int i = 0; i < 4; ++i)
        color[i] = pixel[i];
    return true;
}

std::unique_ptr<INotifyManager> ApplicationDocumentServices::create_notify_manager(Controls::Control* parent, double x,
                                                                                   double y)
{
    // A new object is made at each call and belongs to the caller; the parent and the position are
    // handed on as they are.
    return std::make_unique<NotifyManagerNotices>(m_application.get_environment(), parent, x, y);
}

std::uint16_t ApplicationDocumentServices::get_major_version()
{
    return BuildInfo::get_version_info().major;
}

std::uint16_t ApplicationDocumentServices::get_minor_version()
{
    return BuildInfo::get_version_info().minor;
}

} // namespace PVN
