// The application object's answers to the services, the notification strips and the dialogs: installed while the one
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
    PVNCommon::Options& get_options() override;
    PVNLib::CacheStorage& get_cache_storage() override;
    std::wstring get_resource_path(const std::wstring& relative) override;
    UrlManager& get_url_manager() override;
    HelpManager& get_help_manager() override;
    PVNLib::FilterStorage* get_filter_storage() override;
    FilterStorageVisual& open_filter_library() override;
    void download_update_installer(Controls::Control* parent, const PVNLib::Version& version) override;
    const std::vector<std::unique_ptr<Document>>& get_documents() override;
    std::array<const Controls::MaskedBitmap*, 12> get_control_bitmaps() override;
    const Zelk::NSCursor_Wrapper* get_drag_cursor() override;
    const Zelk::NSCursor_Wrapper* get_drag_copy_cursor() override;
    const Zelk::NSCursor_Wrapper* get_declined_drag_cursor() override;

private:
    LocalApplication& m_application;
    ServicesHost* m_previous = nullptr;
    bool m_installed = false;
};

} // namespace PVN
