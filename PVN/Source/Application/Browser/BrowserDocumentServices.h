// What the documents need of the running program while the main window lives: the application's answers (the
// filter library among them), with the image storage through which the documents' filters load their images.
// Installed over the application's services at the window's construction; those come back when it goes.
#pragma once

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Views/NotifyInterfaces.h"

namespace PVN
{

// A forwarding layer: two overrides, get_data_exchange_storage and create_rendering_manager, apply
// m_storage, and the others pass straight to m_base. A new virtual in DocumentServices needs a
// forward here too, or the application's answer is lost while this object is installed.
class BrowserDocumentServices : public DocumentServices
{
public:
    BrowserDocumentServices();
    // Reinstalls m_base whatever is installed at that moment, so objects of this kind that overlap
    // must be destroyed in reverse order of construction.
    ~BrowserDocumentServices() override;
    // A copy would share m_base, and its destructor would reinstall m_base while the original is
    // still in use.
    BrowserDocumentServices(const BrowserDocumentServices&) = delete;
    BrowserDocumentServices& operator=(const BrowserDocumentServices&) = delete;

    // The image storage of the documents (null: the application's).
    void set_data_exchange_storage(PVNLib::DataExchangeStorage* storage) { m_storage = storage; }

    Zelk::OS::Environment& get_environment() override { return m_base.get_environment(); }
    PVNLib::CacheStorage* get_cache_storage() override { return m_base.get_cache_storage(); }
    const PVNCommon::Options& get_options() override { return m_base.get_options(); }
    const PVNCommon::Preferences& get_preferences() override { return m_base.get_preferences(); }
    std::wstring get_temp_folder() override { return m_base.get_temp_folder(); }
    PVNLib::DataExchangeStorageBase::ImageIDConverter* get_image_id_converter() override
    {
        return m_base.get_image_id_converter();
    }
    // Chosen anew on each call: after a storage is set the next call returns it, and after null is
    // set the next call goes to m_base again. Pointers already handed out do not change.
    PVNLib::DataExchangeStorage* get_data_exchange_storage() override;
    // A storage passed by the caller wins, then m_storage, then the storage of m_base.
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(
        PVNLib::DataExchange* data_exchange, PVNLib::DataExchangeStorageBase* data_exchange_storage, bool low_priority,
        bool reloadable) override;
    Document* get_active_document() override { return m_base.get_active_document(); }
    PVNLib::DataExchange* get_data_exchange() override { return m_base.get_data_exchange(); }
    XProject* get_project() override { return m_base.get_project(); }
    void clear_export_run_flags() override { m_base.clear_export_run_flags(); }
    PVNLib::FilterStorageBase* get_filter_storage() override { return m_base.get_filter_storage(); }
    std::wstring get_resource_path(const std::wstring& relative) override { return m_base.get_resource_path(relative); }
    std::uint32_t show_message_box(const std::wstring& message, std::uint32_t button_set, std::int32_t icon_kind,
                                   std::int32_t default_button) override
    {
        return m_base.show_message_box(message, button_set, icon_kind, default_button);
    }
    void open_download_page() override { m_base.open_download_page(); }
    std::wstring get_image_display_name(const std::wstring& image_id) override
    {
        return m_base.get_image_display_name(image_id);
    }
    bool get_block_color(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y, double color[4]) override
    {
        return m_base.get_block_color(block, x, y, color);
    }
    std::unique_ptr<INotifyManager> create_notify_manager(Controls::Control* parent, double x, double y) override
    {
        return m_base.create_notify_manager(parent, x, y);
    }
    std::uint16_t get_major_version() override { return m_base.get_major_version(); }
    std::uint16_t get_minor_version() override { return m_base.get_minor_version(); }

private:
    // Bound once at construction and used by the destructor, so the earlier services must outlive
    // this object.
    DocumentServices& m_base;
    // Not owned: nothing here deletes it, so it must stay alive while set.
    PVNLib::DataExchangeStorage* m_storage = nullptr;
};

} // namespace PVN
