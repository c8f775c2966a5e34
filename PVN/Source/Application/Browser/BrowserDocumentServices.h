// What the documents, their views and the rendering storages need of the running program, answered by the
// application object and the main window: installed while the main window lives.
#pragma once

#include "Application/Documents/DocumentServices.h"

namespace PVN
{

class FilterStorageVisual;

class BrowserDocumentServices : public DocumentServices
{
public:
    // The visual may be null (no library); the active document is the window's.
    explicit BrowserDocumentServices(FilterStorageVisual* visual);
    ~BrowserDocumentServices() override;
    BrowserDocumentServices(const BrowserDocumentServices&) = delete;
    BrowserDocumentServices& operator=(const BrowserDocumentServices&) = delete;

    void set_active_document(Document* document) { m_active_document = document; }
    // The image storage of the documents (null: the application's).
    void set_data_exchange_storage(PVNLib::DataExchangeStorage* storage) { m_storage = storage; }

    Zelk::OS::Environment& get_environment() override;
    PVNLib::CacheStorage* get_cache_storage() override;
    const PVNCommon::Options& get_options() override;
    const PVNCommon::Preferences& get_preferences() override;
    std::wstring get_temp_folder() override;
    PVNLib::DataExchangeStorageBase::ImageIDConverter* get_image_id_converter() override;
    PVNLib::DataExchangeStorage* get_data_exchange_storage() override;
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(
        PVNLib::DataExchange* data_exchange, PVNLib::DataExchangeStorageBase* data_exchange_storage) override;
    Document* get_active_document() override { return m_active_document; }
    PVNLib::DataExchange* get_data_exchange() override;
    XProject* get_project() override { return nullptr; }
    void clear_export_run_flags() override;
    PVNLib::FilterStorageBase* get_filter_storage() override;
    std::wstring get_resource_path(const std::wstring& relative) override;
    std::uint32_t show_message_box(const std::wstring& message, std::uint32_t button_set, std::int32_t icon_kind,
                                   std::int32_t default_button) override;
    void open_download_page() override;
    std::wstring get_image_display_name(const std::wstring& image_id) override;
    bool get_block_color(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y,
                         double color[4]) override;
    std::unique_ptr<INotifyManager> create_notify_manager(Controls::Control* parent, double x, double y) override;
    std::uint16_t get_major_version() override;
    std::uint16_t get_minor_version() override;

private:
    FilterStorageVisual* m_visual;
    Document* m_active_document = nullptr;
    PVNLib::DataExchangeStorage* m_storage = nullptr;
    DocumentServices* m_previous = nullptr;
};

} // namespace PVN
