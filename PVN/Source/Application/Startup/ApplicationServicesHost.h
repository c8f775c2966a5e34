// The application object's answers to the services and the notification strips: installed while the one
// LocalApplication exists (from the point where every window can reach it until its dispose), every call reaching
// it.
#pragma once

#include "Application/Services/ServicesHost.h"

namespace PVN
{

class LocalApplication;

class ApplicationServicesHost : public ServicesHost
{
public:
    explicit ApplicationServicesHost(LocalApplication& application);
    ~ApplicationServicesHost() override;
    ApplicationServicesHost(const ApplicationServicesHost&) = delete;
    ApplicationServicesHost& operator=(const ApplicationServicesHost&) = delete;

    // Installs this host; the one installed before comes back with uninstall. Neither throws.
    void install();
    void uninstall();

    Zelk::OS::Environment& get_environment() override;
    PVNCommon::Preferences& get_preferences() override;
    std::wstring get_user_data_path(const std::wstring& relative) override;
    Controls::BitmapWrapper& get_cross_bitmap(double scale) override;
    Controls::BitmapWrapper& get_cross_bitmap_second(double scale) override;
    void reload_cross_bitmaps() override;

private:
    LocalApplication& m_application;
    ServicesHost* m_previous = nullptr;
    bool m_installed = false;
};

} // namespace PVN
