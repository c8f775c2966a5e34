// What the windows, panels and wizards that render, edit or fetch filters need of the running application beyond
// ServicesHost: the caches and storages a rendering manager is built over, the image source with its image ids and
// the open project, the filter library with its pictures, the request channel of later starts, the file format
// options and the lock look under the pointer. The application object implements it; its owner passes it to the
// windows that use it. UI thread only.
#pragma once

#include <memory>
#include <string>

namespace Controls
{
class Control;
}

namespace PVNCommon
{
class ExternalRequestsManager;
class FileFormatOptions;
} // namespace PVNCommon

namespace PVNLib
{
class CacheStorage;
class CurvePresetsCache;
class DataExchange;
class DataExchangeMap;
class DataExchangeStorage;
class DataExchangeStorageBase;
class MainEnvironmentStorage;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class ComponentClipboard;
class CurvePresetsRenderer;
class Document;
class FilterStorageVisual;
class XProject;

class ApplicationResources
{
public:
    virtual ~ApplicationResources() = default;

    // A path inside the installation folder (empty: the folder).
    virtual std::wstring get_application_path(const std::wstring& relative) const = 0;

    // What rendering managers are built over.
    virtual PVNLib::CacheStorage& get_cache_storage() = 0;
    virtual PVNLib::MainEnvironmentStorage& get_environment_storage() = 0;
    virtual PVNLib::CurvePresetsCache& get_curve_presets() = 0;
    // StateError "No curve presets renderer available." before start-up made it and after shut-down.
    virtual CurvePresetsRenderer& get_curve_presets_renderer() = 0;
    // The application's own image storage, or null.
    virtual PVNLib::DataExchangeStorage* get_data_exchange_storage() = 0;
    // Managers over a map of images (owned by the caller), which can unload their filter.
    virtual std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(
        PVNLib::DataExchangeMap& source, PVNLib::DataExchangeStorageBase& storage) = 0;
    virtual std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(PVNLib::DataExchangeMap& source) = 0;

    // The current image source: the active document's exchange, else the application's own.
    virtual PVNLib::DataExchange& get_data_exchange() = 0;
    virtual Document* get_active_document() const = 0;
    // The open project, or null.
    virtual XProject* get_project() const = 0;
    // The file of an image id, and the name the user sees for it.
    virtual std::wstring image_id_to_path(const std::wstring& id) = 0;
    virtual std::wstring get_image_display_name(const std::wstring& id) const = 0;

    // The filter library with its pictures; StateError "No filter storage available." while there is none.
    virtual FilterStorageVisual& get_filter_storage_visual() = 0;
    virtual bool has_filter_storage_visual() const = 0;
    virtual PVNCommon::ExternalRequestsManager& get_external_requests_manager() = 0;

    virtual PVNCommon::FileFormatOptions& get_file_format_options() = 0;
    // Writes the file format options now; a write the disk refuses is told.
    virtual void save_file_format_options() = 0;

    // The components Cut and Copy took in the filter editor, shared by every opening of it for the life of the
    // process.
    virtual ComponentClipboard& get_component_clipboard() = 0;

    // Tells a lock control under the pointer among the control's children whether Ctrl (Command) is held.
    virtual void set_lock_state_at_mouse(Controls::Control& control, bool state) = 0;
};

} // namespace PVN
