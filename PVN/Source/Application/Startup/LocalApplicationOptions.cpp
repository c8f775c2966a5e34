// The application's options as they reach the engine: the host's settings block, the cache limit, the temporary
// files, the connection and the rendering managers.
#include "Application/Startup/LocalApplication.h"

#include "Application/Documents/Rendering/CurvePresetsRenderer.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ShowMessageEvent.h"
#include "Application/Services/UrlManager.h"
#include "Application/Startup/ApplicationDocumentServices.h"
#include "Application/Startup/WheelOption.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Startup/CacheLimit.h"
#include "Application/Services/FailedConstruction.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/FolderTree.h"
#include "Application/Startup/HostApply.h"
#include "Application/Startup/HostSettingsBlock.h"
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

// Takes the filter to start with from the data the host attached to the exchange. Missing data is
// a StateError, so call it only when a host block is expected.
void LocalApplication::read_host_settings_block()
{
    std::vector<std::uint8_t> data;
    if (!get_data_exchange().get_additional_data(data))
        throw Zelk::StateError(
            format(L"No additional data for data exchange %p.", static_cast<const void*>(&get_data_exchange())));
    // The stream works on the vector's buffer, so the vector must stay alive and unchanged until
    // reading ends.
    Zelk::IO::MemoryStream stream(data.data(), static_cast<std::int64_t>(data.size()));
    Zelk::IO::StreamCloser closer(stream);
    // The offline id precedes the filter in the block, and both reads advance the same stream, so
    // their order cannot be swapped.
    m_result_filter_offline_id = HostSettingsBlock::read_offline_id(stream);
    m_result_filter = PVNLib::FilterInfo::read_from_stream(stream);
    closer.close();
}

// The limit depends on both the memory option and whether a host is running the application, so it
// has to be worked out again whenever the option changes.
void LocalApplication::update_cache_limit()
{
    m_cache_storage->set_limit(CacheLimit::for_options(m_options.get_ram_usage_limit(), is_host_mode()));
}

// Returns whether the folder from the options is now in use. An empty path from prepare() gives
// false before anything has changed. Zelk exceptions are logged and also give false, so a bad
// folder does not stop the caller.
bool LocalApplication::apply_temporary_files_location()
{
    try
    {
        bool fresh = false;
        const std::wstring folder = PrivateTemporaryFolder::prepare(m_options.get_temporary_files_location(), fresh);
        if (folder.empty())
            return false;
        // The cache moves to the new folder before the old one is removed, so it never points at a
        // deleted folder. Going from A to B, the cache gets B first, then A is deleted, but only
        // if it was marked as the application's own. If the path is unchanged nothing is deleted,
        // since the folder is still in use.
        m_cache_storage->set_temporary_path(folder);
        if (m_own_temporary_folder && folder != m_temporary_folder)
            FolderTree::remove(m_temporary_folder);
        m_temporary_folder = folder;
        m_own_temporary_folder = fresh;
        return true;
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(
            format(L"The temporary files folder is not used: %ls\n", error.get_message().c_str()));
        return false;
    }
}

// Pushes the current options to everything already running. Documents are handled one by one
// because each may have its own exchange, and one without an exchange is skipped.
void LocalApplication::apply_options()
{
    // A document showing a project artboard keeps the artboard's image settings.
    for (const std::unique_ptr<Document>& document : m_documents)
        if (document->get_artboard() == nullptr && document->get_data_exchange() != nullptr)
            apply_exchange_options(*document->get_data_exchange());
    // The own exchange is separate from the documents' exchanges, so the loop above does not reach
    // it.
    apply_exchange_options(get_own_data_exchange());
    if (m_data_exchange_storage)
    {
        m_data_exchange_storage->set_gamma_correction(m_options.get_gamma_correction());
        m_data_exchange_storage->set_gamma(m_options.get_gamma());
    }
    // The result is ignored on purpose of the sequence: a folder that cannot be used must not keep
    // the cache limit, connection and wheel options from being applied.
    apply_temporary_files_location();
    update_cache_limit();
    update_connection_settings();
    apply_wheel_option(m_options);
}

void LocalApplication::update_connection_settings()
{
    {
        // The three fields change under one lock, so a reader holding it never sees a new host
        // with an old port. The inner block ends the lock before the download client is called,
        // which keeps that call from running with the lock held.
        std::lock_guard lock(m_connection_lock);
        m_connection.type = m_options.get_internet_connection_type();
        m_connection.proxy_host = m_options.get_proxy_host();
        m_connection.proxy_port = m_options.get_proxy_port();
    }
    // The client asks for the options only when it makes its connection, once a run: changed ones are given
    // to it here.
    if (!m_filter_storage_visual)
        return;
    // A failure here is only logged. The new values stay in m_connection, and the rest of
    // apply_options() still runs.
    try
    {
        apply_internet_connection_settings(m_filter_storage_visual->get_download_storage());
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(format(L"The connection options are not used: %ls\n", error.get_message().c_str()));
    }
}

// Each setting is compared first and its setter called only on a difference, so applying unchanged
// options leaves the exchange alone. With gamma 2.2 on both sides nothing is set; with 1.8 against
// 2.2 the option's value is.
void LocalApplication::apply_exchange_options(PVNLib::DataExchange& exchange)
{
    // This is a copy, so changing the dither has no effect until set_shade() hands it back.
    // Starting from the current shade keeps its other fields as they were.
    PVNLib::DataExchange::Shade shade = exchange.get_shade();
    if (shade.m_dither != m_options.get_dither())
    {
        shade.m_dither = m_options.get_dither();
        exchange.set_shade(shade);
    }
    if (exchange.get_gamma_correction() != m_options.get_gamma_correction())
        exchange.set_gamma_correction(m_options.get_gamma_correction());
    // Also when either is not a number.
    if (!(exchange.get_gamma() == m_options.get_gamma()))
        exchange.set_gamma(m_options.get_gamma());
}

// Gives one worker when multithreading is off, otherwise one per processor.
std::uint32_t LocalApplication::get_rendering_workers() const
{
    return m_options.get_use_multithreading() ? Zelk::OS::get_processor_count() : 1;
}

// The worker count is read from the options at the moment of creation. The manager is given plain
// pointers to the environment, caches, exchange, storage and curve presets, so these must exist
// before the call and outlive the manager.
std::unique_ptr<PVNLib::RenderingManager> LocalApplication::create_rendering_manager(
    PVNLib::DataExchange& data_exchange, PVNLib::DataExchangeStorageBase& storage, bool low_priority, bool reloadable)
{
    const std::uint32_t workers = get_rendering_workers();
    return std::make_unique<PVNLib::RenderingManager>(
        m_environment.get(), m_cache_storage.get(), &get_environment_storage(), &data_exchange, &storage,
        &m_curve_presets->get_presets(), workers, low_priority, reloadable);
}

// For a map as the source, the last two arguments are fixed at false and true, in the places where
// the overload above passes low_priority and reloadable.
std::unique_ptr<PVNLib::RenderingManager> LocalApplication::create_rendering_manager(
    PVNLib::DataExchangeMap& source, PVNLib::DataExchangeStorageBase& storage)
{
    const std::uint32_t workers = get_rendering_workers();
    return std::make_unique<PVNLib::RenderingManager>(m_environment.get(), m_cache_storage.get(),
                                                      &get_environment_storage(), &source, &storage,
                                                      &m_curve_presets->get_presets(), workers, false, true);
}

// Uses the application's own storage, which may not exist yet. That case is a StateError here,
// before the pointer is dereferenced for the overload above.
std::unique_ptr<PVNLib::RenderingManager> LocalApplication::create_rendering_manager(PVNLib::DataExchangeMap& source)
{
    if (!m_data_exchange_storage)
        throw Zelk::StateError(L"No data exchange storage available.");
    return create_rendering_manager(source, *m_data_exchange_storage);
}

} // namespace PVN
