// The application object's answers to projects, documents, their views and storages: installed by the
// application at construction (the previous services come back at its shut-down), every call reaching the one
// LocalApplication.
#pragma once

#include "Application/Documents/Model/DocumentServices.h"

namespace PVN
{

class LocalApplication;

// Each override reaches the application through m_application, so callers see its current state
// and nothing is cached here.
class ApplicationDocumentServices : public DocumentServices
{
public:
    // Does not install anything; install is a separate step.
    explicit ApplicationDocumentServices(LocalApplication& application);
    // Uninstalls, so the object may be destroyed while still installed.
    ~ApplicationDocumentServices() override;
    // A copy would share the previous pointer and the installed flag, and its destructor would act
    // on an installation it never made.
    ApplicationDocumentServices(const ApplicationDocumentServices&) = delete;
    ApplicationDocumentServices& operator=(const ApplicationDocumentServices&) = delete;

    // Installs these services; the ones installed before come back with uninstall.
    void install();
    // Does nothing when not installed, so it may be called more than once.
    void uninstall();

    Zelk::OS::Environment& get_environment() override;
    PVNLib::CacheStorage* get_cache_storage() override;
    const PVNCommon::Options& get_options() override;
    const PVNCommon::Preferences& get_preferences() override;
    std::wstring get_temp_folder() override;
    PVNLib::DataExchangeStorageBase::ImageIDConverter* get_image_id_converter() override;
    PVNLib::DataExchangeStorage* get_data_exchange_storage() override;
    // Throws ArgumentError for a null data exchange. A null storage means the application's own,
    // and StateError is thrown when there is none.
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(
        PVNLib::DataExchange* data_exchange, PVNLib::DataExchangeStorageBase* data_exchange_storage, bool low_priority,
        bool reloadable) override;
    Document* get_active_document() override;
    PVNLib::DataExchange* get_data_exchange() override;
    XProject* get_project() override;
    void clear_export_run_flags() override;
    // Null until the application has made a library, so callers must check it.
    PVNLib::FilterStorageBase* get_filter_storage() override;
    std::wstring get_resource_path(const std::wstring& relative) override;
    std::uint32_t show_message_box(const std::wstring& message, std::uint32_t button_set, std::int32_t icon_kind,
                                   std::int32_t default_button) override;
    void open_download_page() override;
    std::wstring get_image_display_name(const std::wstring& image_id) override;
    // Fills the four values of color only when it answers true.
    bool get_block_color(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y, double color[4]) override;
    std::unique_ptr<INotifyManager> create_notify_manager(Controls::Control* parent, double x, double y) override;
    std::uint16_t get_major_version() override;
    std::uint16_t get_minor_version() override;

private:
    // Not owned; it has to outlive this object.
    LocalApplication& m_application;
    // The services replaced by install, not owned; null outside an installation, or when there
    // were none.
    DocumentServices* m_previous = nullptr;
    // Kept apart from m_previous because a null previous is valid while installed.
    bool m_installed = false;
};

} // namespace PVN
