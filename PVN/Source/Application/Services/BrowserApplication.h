// What the main window needs of the running application beyond its services (ServicesHost): the shared engine
// resources its renderers use, the image source and the filter the host apply renders, the documents of its tabs
// and their batch rendering for an export, the open project and the request channel from outside. The
// application object implements it and hands it to the window it makes. UI thread only.
#pragma once

#include "Application/Services/ApplicationResources.h"

#include "PVNLib/DataExchange/DataExchangeStorageBase.h"

#include <cstdint>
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
}

namespace PVNLib
{
class CacheStorage;
class CurvePresetsCache;
class DataExchange;
class FilterInfo;
class MainEnvironmentStorage;
}

namespace PVN
{

class Document;
class XProject;

class BrowserApplication : public ApplicationResources
{
public:
    ~BrowserApplication() override = default;

    // A path inside the installation folder (empty: the folder).
    virtual std::wstring get_application_path(const std::wstring& relative) const = 0;
    // The private temporary folder of the run.
    virtual const std::wstring& get_temporary_folder() const = 0;
    virtual PVNCommon::FileFormatOptions& get_file_format_options() = 0;
    // Writes the file format options now; a write the disk refuses is told.
    virtual void save_file_format_options() = 0;

    // The shared resources of renderers: the cache, the image ids, the environments, the curve presets and the
    // worker count of a rendering manager.
    virtual PVNLib::CacheStorage& get_cache_storage() = 0;
    virtual PVNLib::DataExchangeStorageBase::ImageIDConverter& get_image_id_converter() = 0;
    virtual PVNLib::MainEnvironmentStorage& get_environment_storage() = 0;
    virtual PVNLib::CurvePresetsCache& get_curve_presets() = 0;
    virtual std::uint32_t get_rendering_workers() const = 0;

    // The requests from outside (filters, projects, commands); StateError without a request channel.
    virtual PVNCommon::ExternalRequestsManager& get_external_requests_manager() = 0;

    // The current image source (the active document's exchange, else the own one) and the own one.
    virtual PVNLib::DataExchange& get_data_exchange() = 0;
    virtual PVNLib::DataExchange& get_own_data_exchange() = 0;

    // The filter the host apply renders and its offline id.
    virtual PVNLib::FilterInfo& get_result_filter() = 0;
    virtual bool has_result_filter() const = 0;
    virtual const std::wstring& get_result_filter_offline_id() const = 0;
    virtual void set_result_filter(const PVNLib::FilterInfo& filter) = 0;

    // The documents of the tabs, owned by the application (the list is ServicesHost::get_documents).
    virtual Document* get_active_document() const = 0;
    virtual void set_active_document(Document* document) = 0;
    virtual Document* add_document(std::unique_ptr<Document> document) = 0;
    virtual void remove_document(Document* document) = 0;

    // The batch rendering of an export run's documents.
    virtual double get_batch_document_count() const = 0;
    virtual double get_batch_progress() const = 0;
    virtual bool is_batch_complete() const = 0;
    virtual void begin_batch_rendering() = 0;
    virtual void end_batch_rendering() = 0;

    // The open project, or null; create and open close the open one first; open answers null when the file
    // could not be loaded (after the project's own message).
    virtual XProject* get_project() const = 0;
    virtual bool has_project() const = 0;
    virtual XProject& create_project() = 0;
    virtual XProject* open_project(const std::wstring& path) = 0;
    virtual void close_project() = 0;

    // Tells a lock control under the pointer among the control's children whether Ctrl (Command) is held.
    virtual void set_lock_state_at_mouse(Controls::Control& control, bool state) = 0;
};

} // namespace PVN
