// What projects, documents, their views, the rendering storages and the export manager need of the running
// application: its environment, caches, options, temporary folder, message boxes, image ids, filter library,
// the rendering-manager factory and the active document. The application object implements it and installs
// itself at start-up; tests install their own over real engine objects.
#pragma once

#include "PVNLib/DataExchange/DataExchangeStorageBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zelk::OS
{
class Environment;
}

namespace Controls
{
class Control;
}

namespace PVNCommon
{
class Options;
class Preferences;
}

namespace PVNLib
{
class CacheStorage;
class DataExchange;
class DataExchangeStorage;
class FilterStorageBase;
class RenderingBlock;
class RenderingManager;
}

namespace PVN
{

class Document;
class INotifyManager;
class XProject;

class DocumentServices
{
public:
    virtual ~DocumentServices() = default;

    // The installed services; StateError "Document services are not installed." when none are.
    static DocumentServices& get();
    static bool is_installed();
    // Installs the services (null removes them); answers the previous ones.
    static DocumentServices* install(DocumentServices* services);

    // The user-interface thread's environment.
    virtual Zelk::OS::Environment& get_environment() = 0;
    virtual PVNLib::CacheStorage* get_cache_storage() = 0;
    virtual const PVNCommon::Options& get_options() = 0;
    virtual const PVNCommon::Preferences& get_preferences() = 0;
    // The application's private temporary folder (created, owned by the user, mode 0700).
    virtual std::wstring get_temp_folder() = 0;
    virtual PVNLib::DataExchangeStorageBase::ImageIDConverter* get_image_id_converter() = 0;
    // The application's own image storage, or null.
    virtual PVNLib::DataExchangeStorage* get_data_exchange_storage() = 0;
    // A new manager over the application's environment, caches and component defaults; the two flags are the
    // manager's own: its workers at low priority, and a filter it may load again.
    virtual std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(
        PVNLib::DataExchange* data_exchange, PVNLib::DataExchangeStorageBase* data_exchange_storage, bool low_priority,
        bool reloadable) = 0;
    virtual Document* get_active_document() = 0;
    // The active document's data exchange, or the application's own when there is no document.
    virtual PVNLib::DataExchange* get_data_exchange() = 0;
    // The open project, or null.
    virtual XProject* get_project() = 0;
    // Clears the in-export-run flag of every document of the application.
    virtual void clear_export_run_flags() = 0;
    // The filter library, or null.
    virtual PVNLib::FilterStorageBase* get_filter_storage() = 0;
    // A path inside the resource folder (empty: the folder).
    virtual std::wstring get_resource_path(const std::wstring& relative) = 0;
    // The application's message box titled "Parvane"; answers the result number of the chosen button.
    virtual std::uint32_t show_message_box(const std::wstring& message, std::uint32_t button_set,
                                           std::int32_t icon_kind, std::int32_t default_button) = 0;
    // Opens the program's download page in the user's browser.
    virtual void open_download_page() = 0;
    virtual std::wstring get_image_display_name(const std::wstring& image_id) = 0;
    // The rendered colour of the block at the image point; false when the point lies outside the block or its
    // pass has not rendered it.
    virtual bool get_block_color(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y,
                                 double color[4]) = 0;
    // A notify manager showing its notices over the parent, anchored at (x, y) from its top left (in the
    // application: a NotifyManagerNotices over the user-interface environment).
    virtual std::unique_ptr<INotifyManager> create_notify_manager(Controls::Control* parent, double x, double y) = 0;
    // The program's version numbers.
    virtual std::uint16_t get_major_version() = 0;
    virtual std::uint16_t get_minor_version() = 0;
};

} // namespace PVN
