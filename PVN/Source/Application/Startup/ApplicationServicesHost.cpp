#include "Application/Startup/ApplicationServicesHost.h"

#include "Application/Startup/LocalApplication.h"

namespace PVN
{

ApplicationServicesHost::ApplicationServicesHost(LocalApplication& application) : m_application(application)
{
}

ApplicationServicesHost::~ApplicationServicesHost()
{
    uninstall();
}

void ApplicationServicesHost::install()
{
    if (m_installed)
        return;
    m_previous = ServicesHost::install(this);
    m_installed = true;
}

void ApplicationServicesHost::uninstall()
{
    if (!m_installed)
        return;
    m_installed = false;
    // Only when this is still the installed one: a host installed later stays.
    if (ServicesHost::is_installed() && &ServicesHost::get() == this)
        ServicesHost::install(m_previous);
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

} // namespace PVN
