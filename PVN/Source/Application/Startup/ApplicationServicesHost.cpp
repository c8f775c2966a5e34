/*
 * Gives services, notices and dialogs their access to the application by forwarding each request
 * to one LocalApplication. The host keeps no copies of what it returns, so references and pointers
 * last only as long as the application keeps their objects. install places it in the global
 * ServicesHost slot and saves the host found there; uninstall reverses that, and the destructor
 * calls it as a last resort.
 */
#include "Application/Startup/ApplicationServicesHost.h"

#include "Application/Startup/LocalApplication.h"

namespace PVN
{

ApplicationServicesHost::ApplicationServicesHost(LocalApplication& application) : m_application(application)
{
}

ApplicationServicesHost::~ApplicationServicesHost()
{
    // Takes the host out of the global slot before its memory goes, if that has not been done yet.
    uninstall();
}

void ApplicationServicesHost::install()
{
    // Guards the saved pointer: installing twice would record this host as its own predecessor.
    if (m_installed)
        return;
    // The exchange returns the host that was in place, or null when there was none.
    m_previous = ServicesHost::install(this);
    m_installed = true;
}

void ApplicationServicesHost::uninstall()
{
    if (!m_installed)
        return;
    // Reset before the slot is touched, so a further call finds nothing to undo.
    m_installed = false;
    // Only when this is still the installed one: a host installed later stays.
    if (ServicesHost::is_installed() && &ServicesHost::get() == this)
        ServicesHost::install(m_previous);
    // Dropped in either case: the earlier host has been put back, or a later one holds the slot.
    m_previous = nullptr;
}

Zelk::OS::Environment& ApplicationServicesHost::get_environment()
{
    return m_application.get_environment();
}

PVNCommon::Preferences& ApplicationServicesHost::get_preferences()
{
    return m_application.get_preferences();
}

std::wstring ApplicationServicesHost::get_user_data_path(const std::wstring& relative)
{
    return m_application.get_user_data_path(relative);
}

Controls::BitmapWrapper& ApplicationServicesHost::get_cross_bitmap(double scale)
{
    return m_application.get_cross_bitmap(scale);
}

Controls::BitmapWrapper& ApplicationServicesHost::get_cross_bitmap_second(double scale)
{
    return m_application.get_cross_bitmap_second(scale);
}

void ApplicationServicesHost::reload_cross_bitmaps()
{
    m_application.reload_cross_bitmaps();
}

// Returned for writing, unlike the document services' view of the same options, which is const.
PVNCommon::Options& ApplicationServicesHost::get_options()
{
    return m_application.get_options();
}

PVNLib::CacheStorage& ApplicationServicesHost::get_cache_storage()
{
    return m_application.get_cache_storage();
}

std::wstring ApplicationServicesHost::get_resource_path(const std::wstring& relative)
{
    return m_application.get_resource_path(relative);
}

UrlManager& ApplicationServicesHost::get_url_manager()
{
    return m_application.get_url_manager();
}

HelpManager& ApplicationServicesHost::get_help_manager()
{
    return m_application.get_help_manager();
}

// A pointer, unlike most answers here, because there may be no library yet; open_filter_library
// returns a reference instead.
PVNLib::FilterStorage* ApplicationServicesHost::get_filter_storage()
{
    return m_application.get_filter_storage();
}

FilterStorageVisual& ApplicationServicesHost::open_filter_library()
{
    return m_application.open_filter_library();
}

void ApplicationServicesHost::download_update_installer(Controls::Control* parent, const PVNLib::Version& version)
{
    m_application.download_update_installer(parent, version);
}

// The application's own list, not a copy: it changes as documents come and go, so do not keep
// iterators over it.
const std::vector<std::unique_ptr<Document>>& ApplicationServicesHost::get_documents()
{
    return m_application.get_documents();
}

std::array<const Controls::MaskedBitmap*, 12> ApplicationServicesHost::get_control_bitmaps()
{
    return m_application.get_control_bitmaps();
}

const Zelk::NSCursor_Wrapper* ApplicationServicesHost::get_drag_cursor()
{
    return m_application.get_drag_cursor();
}

const Zelk::NSCursor_Wrapper* ApplicationServicesHost::get_drag_copy_cursor()
{
    return m_application.get_drag_copy_cursor();
}

const Zelk::NSCursor_Wrapper* ApplicationServicesHost::get_declined_drag_cursor()
{
    return m_application.get_declined_drag_cursor();
}

} // namespace PVN
