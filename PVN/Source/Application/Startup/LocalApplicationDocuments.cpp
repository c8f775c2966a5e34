// The application's documents: the image source, the open documents, batch rendering and the project.
#include "Application/Startup/LocalApplication.h"
#include "Application/Startup/ReleaseMember.h"
#include "Application/Startup/MainWindow.h"

#include "Application/Documents/Rendering/CurvePresetsRenderer.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ShowMessageEvent.h"
#include "Application/Services/UrlManager.h"
#include "Application/Startup/ApplicationDocumentServices.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Startup/CacheLimit.h"
#include "Application/Services/FailedConstruction.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/FolderTree.h"
#include "Application/Startup/HostApply.h"
#include "Application/Startup/HostSettingsBlock.h"
#include "Application/Startup/ProjectImageFiles.h"
#include "Application/Startup/PrivateTemporaryFolder.h"
#include "Application/Startup/StartArguments.h"

#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/LockedControl.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/RequestChannel.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_UI/MainThread.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdlib.h>

namespace PVN
{

using Zelk::Strings::format;

// Builds the exchange that holds the image, then opens the first document on it. A non-empty
// exchange name gives an exchange built from that name, and no image is loaded here. An empty name
// gives a plain exchange filled with the default standard image. The cache storage must already
// exist, because both forms are handed its pointer.
void LocalApplication::create_image_source()
{
    const std::wstring exchange_name = get_host_exchange_name();
    if (!exchange_name.empty())
    {
        m_own_data_exchange = std::make_unique<PVNLib::DataExchange>(
            exchange_name, m_cache_storage.get(), m_options.get_gamma_correction(), m_options.get_gamma());
    }
    else
    {
        m_own_data_exchange = std::make_unique<PVNLib::DataExchange>(
            m_cache_storage.get(), m_options.get_gamma_correction(), m_options.get_gamma());
        const std::wstring path = m_image_id_converter.get_standard_image_path(get_default_standard_image_id());
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        m_own_data_exchange->set_image(file);
        closer.close();
    }
    // Comes last because the document's exchange is copied from the own exchange, which must exist
    // by then and, without a host name, already holds the standard image.
    create_first_document();
}

void LocalApplication::create_first_document()
{
    // The document's exchange shares the own exchange's caches and host connection.
    Document* document = add_document(std::make_unique<Document>(*m_document_services));
    m_active_document = document;
    document->set_data_exchange(std::make_unique<PVNLib::DataExchange>(*m_own_data_exchange));
}

// Takes ownership and returns a raw pointer for the caller's use. The list holds unique pointers,
// so growing it moves the pointers and not the documents, and the returned address stays valid
// until the document is removed. Null is refused because the loops over the list dereference
// entries without a check.
Document* LocalApplication::add_document(std::unique_ptr<Document> document)
{
    if (!document)
        throw Zelk::ArgumentError(L"No document to add.");
    m_documents.push_back(std::move(document));
    return m_documents.back().get();
}

// Matches by address only, so a pointer that is not listed, null included, is never dereferenced
// and ends in an ArgumentError. Afterwards there may be no active document, as no other one is
// chosen here.
void LocalApplication::remove_document(Document* document)
{
    const auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                    [&](const std::unique_ptr<Document>& listed) { return listed.get() == document; });
    if (found == m_documents.end())
        throw Zelk::ArgumentError(format(L"Document %p is not in the list.", static_cast<const void*>(document)));
    if (m_active_document == document)
        m_active_document = nullptr;
    // Ownership leaves the list before release() runs, so code reached from the release no longer
    // finds the document there. If release() throws, the local pointer still destroys the
    // document.
    std::unique_ptr<Document> removed = std::move(*found);
    m_documents.erase(found);
    removed->release();
}

void LocalApplication::release_documents()
{
    m_active_document = nullptr;
    // Takes the front document off on each pass instead of iterating, so no iterator is held while
    // release() runs. If a release throws, that document is already off the list and the later
    // ones are still in it.
    while (!m_documents.empty())
    {
        std::unique_ptr<Document> document = std::move(m_documents.front());
        m_documents.erase(m_documents.begin());
        document->release();
    }
}

namespace
{

// The batch functions below dereference the rendering manager without a null check once this
// returns true, so the render-ready condition must stay part of it.
bool is_ready_batch_document(const Document& document)
{
    return document.is_in_export_run() && document.is_render_ready();
}

} // namespace

// Counts the documents whose progress get_batch_progress() adds up, using the same test so that
// the two figures can be set against each other. A document in the run that is not render-ready
// appears in neither.
double LocalApplication::get_batch_document_count() const
{
    return static_cast<double>(
        std::count_if(m_documents.begin(), m_documents.end(),
                      [](const std::unique_ptr<Document>& d) { return is_ready_batch_document(*d); }));
}

// Returns a sum and not a mean: two ready documents reporting 0.5 and 1.0 give 1.5, to be read
// against a count of 2. With no ready document it is 0.0, and so is the count, so a caller that
// divides must check for zero.
double LocalApplication::get_batch_progress() const
{
    double progress = 0.0;
    for (const std::unique_ptr<Document>& document : m_documents)
        if (is_ready_batch_document(*document))
            progress += document->get_rendering_manager()->get_rendering_storage().get_progress().first;
    return progress;
}

// Documents outside the run, or in it but not render-ready, count as finished and cannot hold the
// batch up. With an empty list, or no ready document, the answer is therefore true.
bool LocalApplication::is_batch_complete() const
{
    return std::all_of(m_documents.begin(), m_documents.end(), [](const std::unique_ptr<Document>& document) {
        return !is_ready_batch_document(*document) || document->get_rendering_manager()->is_rendering_complete();
    });
}

// The document must have a data exchange, since the first branch dereferences it unchecked. Both
// batch functions that call this test for one first.
void LocalApplication::switch_batch_proxy_mode(Document& document, bool proxy)
{
    // Through the main window, whose previews follow: its own switch for the active document, the per-document
    // one for another. Before the window opens nothing shows the document, and its data exchange is switched.
    if (m_main_window == nullptr)
        document.get_data_exchange()->set_proxy_mode(proxy);
    else if (&document == m_active_document)
        m_main_window->set_proxy_mode(proxy);
    else
        m_main_window->set_document_proxy_mode(document, proxy);
}

// Only the active document goes through the main window. The others, and every document before the
// window exists, get the draft mode set directly.
void LocalApplication::switch_batch_preview_option(Document& document, bool on)
{
    if (m_main_window != nullptr && &document == m_active_document)
        m_main_window->set_preview_option(on);
    else
        document.set_draft_mode(on);
}

// Prepares the documents marked for the run: each one's proxy state is saved, proxy mode is
// switched off and its threads get priority 0, while ready documents outside the run get 1. The
// marks must be set beforehand. Calling it again before end_batch_rendering() would overwrite the
// saved state with the already switched one, and proxy mode would not come back.
void LocalApplication::begin_batch_rendering()
{
    for (const std::unique_ptr<Document>& document : m_documents)
    {
        PVNLib::RenderingManager* manager = document->get_rendering_manager();
        if (document->is_in_export_run())
        {
            PVNLib::DataExchange* exchange = document->get_data_exchange();
            // A document without an exchange counts as not being in proxy mode, so neither this
            // function nor end_batch_rendering() tries to switch it.
            const bool proxy = exchange != nullptr && exchange->is_proxy_mode();
            document->set_saved_proxy_state(proxy);
            if (proxy)
                switch_batch_proxy_mode(*document, false);
            if (manager != nullptr)
                manager->set_threads_priority(0);
        }
        else if (document->is_render_ready())
            manager->set_threads_priority(1);
    }
}

// Undoes begin_batch_rendering(). It finds its documents by their export-run mark, so it has to
// run before clear_batch(), or proxy modes would stay off.
void LocalApplication::end_batch_rendering()
{
    for (const std::unique_ptr<Document>& document : m_documents)
    {
        if (!document->is_in_export_run())
            continue;
        if (document->get_saved_proxy_state() && document->get_data_exchange() != nullptr)
            switch_batch_proxy_mode(*document, true);
        // The active document is left out because its priority is set after the loop.
        if (document.get() != m_active_document && document->get_rendering_manager() != nullptr)
            document->get_rendering_manager()->set_threads_priority(1);
        // Clearing the saved state keeps a second call from turning proxy mode on again after the
        // user has turned it off.
        document->set_saved_proxy_state(false);
    }
    // Applies whether or not the active document was in the run. One outside it was given priority
    // 1 at the start and gets 0 back here.
    if (m_active_document != nullptr && m_active_document->is_render_ready())
        m_active_document->get_rendering_manager()->set_threads_priority(0);
}

// Saves the draft mode of each document in the run, off as well as on, so a stale value from an
// earlier run cannot be restored later. Call it once per run: a second call would save the mode it
// has just switched off.
void LocalApplication::suspend_preview_options()
{
    for (const std::unique_ptr<Document>& document : m_documents)
    {
        if (!document->is_in_export_run())
            continue;
        document->set_saved_draft_mode(document->is_draft_mode());
        if (document->is_draft_mode())
            switch_batch_preview_option(*document, false);
    }
}

// Turns draft mode back on only where it was on before, and clears the saved flag so that
// repeating the call does nothing. Like end_batch_rendering(), it relies on the export-run marks
// and must precede clear_batch().
void LocalApplication::restore_preview_options()
{
    for (const std::unique_ptr<Document>& document : m_documents)
    {
        if (!document->is_in_export_run() || !document->get_saved_draft_mode())
            continue;
        switch_batch_preview_option(*document, true);
        document->set_saved_draft_mode(false);
    }
}

// Drops only the marks. Saved proxy and draft states are not restored here, and the functions that
// restore them skip unmarked documents.
void LocalApplication::clear_batch()
{
    for (const std::unique_ptr<Document>& document : m_documents)
        document->set_in_export_run(false);
}

XProject& LocalApplication::create_project()
{
    close_project();
    m_project = std::make_unique<XProject>(*m_document_services);
    // Needs m_project to be set, as it reads the project's filters folder. It comes before the
    // image files are made, so if it throws, nothing has yet been built on the project it
    // releases.
    open_project_filters();
    m_project_images = std::make_unique<ProjectImageFiles>(*m_project);
    m_image_id_converter.set_project_images(m_project_images.get());
    return *m_project;
}

// Without a filter storage the project simply opens without its filters. On failure the project is
// released too and the exception goes on to the caller.
void LocalApplication::open_project_filters()
{
    if (!m_filter_storage_visual)
        return;
    try
    {
        m_filter_storage_visual->get_filter_storage().open_project(m_project->get_filters_folder(),
                                                                   m_cache_storage.get());
    }
    catch (...)
    {
        // Nothing of the project stays open: neither its category nor the project.
        Zelk::DeferredException deferred;
        deferred.run([&] { m_filter_storage_visual->get_filter_storage().close_project(); });
        release_member(deferred, m_project);
        throw;
    }
}

// The current project is closed before the new one loads, so a failed load leaves no project open.
// Null means load() returned false, while exceptions pass through. The new project stays in a
// local until it has loaded, so m_project never holds a half-loaded one.
XProject* LocalApplication::open_project(const std::wstring& path)
{
    close_project();
    auto project = std::make_unique<XProject>(*m_document_services);
    bool loaded = false;
    try
    {
        loaded = project->load(path);
    }
    catch (...)
    {
        project->release();
        throw;
    }
    if (!loaded)
    {
        project->release();
        return nullptr;
    }
    m_project = std::move(project);
    open_project_filters();
    m_project_images = std::make_unique<ProjectImageFiles>(*m_project);
    m_image_id_converter.set_project_images(m_project_images.get());
    return m_project.get();
}

// Does nothing when no project is open, which lets create_project() and open_project() call it
// unconditionally.
void LocalApplication::close_project()
{
    if (!m_project)
        return;
    // Teardown runs against the order of opening: the converter drops its pointer before the image
    // files it points to are destroyed, and those go before the project they were built on.
    m_image_id_converter.set_project_images(nullptr);
    m_project_images.reset();
    Zelk::DeferredException deferred;
    // The steps run through the deferred exception so that a failure in closing the filters does
    // not keep the project from being released. The error is raised only at the end.
    deferred.run([&] {
        if (m_filter_storage_visual)
            m_filter_storage_visual->get_filter_storage().close_project();
    });
    release_member(deferred, m_project);
    deferred.raise_if_any();
}

} // namespace PVN
