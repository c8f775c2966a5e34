// What the main window needs of the running application beyond its services (ServicesHost) and the resources
// every rendering window shares (ApplicationResources): the image ids and the worker count of its renderers, its
// own image source, the filter the host apply renders, the documents of its tabs and their batch rendering for an
// export, and the project's creation and opening. The application object implements it and hands it to the window
// it makes. UI thread only.
#pragma once

#include "Application/Services/ApplicationResources.h"

#include "PVNLib/DataExchange/DataExchangeStorageBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace PVNLib
{
class DataExchange;
class FilterInfo;
namespace FilterSearch
{
class FilterSearchIndexer;
}
} // namespace PVNLib

namespace PVN
{

class Document;
class XProject;

class BrowserApplication : public ApplicationResources
{
public:
    ~BrowserApplication() override = default;

    // The private temporary folder of the run.
    virtual const std::wstring& get_temporary_folder() const = 0;

    // The image ids and the worker count of a rendering manager.
    virtual PVNLib::DataExchangeStorageBase::ImageIDConverter& get_image_id_converter() = 0;
    virtual std::uint32_t get_rendering_workers() const = 0;

    // The application's own image source (the current one: get_data_exchange).
    virtual PVNLib::DataExchange& get_own_data_exchange() = 0;

    // The filter the host apply renders and its offline id.
    virtual PVNLib::FilterInfo& get_result_filter() = 0;
    virtual bool has_result_filter() const = 0;
    virtual const std::wstring& get_result_filter_offline_id() const = 0;
    virtual void set_result_filter(const PVNLib::FilterInfo& filter) = 0;

    // The documents of the tabs, owned by the application (the list is ServicesHost::get_documents, the active
    // one get_active_document).
    virtual void set_active_document(Document* document) = 0;
    virtual Document* add_document(std::unique_ptr<Document> document) = 0;
    virtual void remove_document(Document* document) = 0;

    // The batch rendering of an export run's documents.
    virtual double get_batch_document_count() const = 0;
    virtual double get_batch_progress() const = 0;
    virtual bool is_batch_complete() const = 0;
    virtual void begin_batch_rendering() = 0;
    virtual void end_batch_rendering() = 0;

    // Whether a project is open (the project: get_project); create and open close the open one first; open
    // answers null when the file could not be loaded (after the project's own message).
    virtual bool has_project() const = 0;
    virtual XProject& create_project() = 0;
    virtual XProject* open_project(const std::wstring& path) = 0;
    virtual void close_project() = 0;

    // Applies the options to the application: the image sources, the image storage, the scratch folder and the
    // cache limit, the connection and what the mouse wheel does over a scroll box.
    virtual void apply_options() = 0;

    // The full-text search of the filter library, made after the main window; null without one.
    virtual PVNLib::FilterSearch::FilterSearchIndexer* get_filter_search() const = 0;
};

} // namespace PVN
