#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingManagerDetail.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <exception>

namespace PVNLib
{

using namespace RenderingManagerDetail;

// ---------------------------------------------------------------------------------------------
// Construction and release

RenderingManager::RenderingManager(Environment* master_environment, CacheStorage* cache_storage,
                                   EnvironmentStorage* environment_storage, DataExchange* data_exchange,
                                   DataExchangeStorageBase* data_exchange_storage,
                                   const Serialization::DataItem* curve_presets, uint32_t threads_count,
                                   bool low_priority, bool reloadable)
    : RenderingContext(cache_storage, environment_storage, data_exchange, data_exchange_storage, curve_presets,
                       reloadable),
      m_master_environment(master_environment), m_environment(master_environment),
      m_data_exchange_storage(data_exchange_storage), m_threads_count(threads_count)
{
    construct(low_priority);
}

RenderingManager::RenderingManager(Environment* master_environment, CacheStorage* cache_storage,
                                   EnvironmentStorage* environment_storage, DataExchangeMap* data_exchange_map,
                                   DataExchangeStorageBase* data_exchange_storage,
                                   const Serialization::DataItem* curve_presets, uint32_t threads_count,
                                   bool low_priority, bool reloadable)
    : RenderingContext(cache_storage, environment_storage, data_exchange_map, data_exchange_storage, curve_presets,
                       reloadable),
      m_master_environment(master_environment), m_environment(master_environment),
      m_data_exchange_storage(data_exchange_storage), m_threads_count(threads_count)
{
    construct(low_priority);
}

void RenderingManager::construct(bool low_priority)
{
    try
    {
        create_workers(low_priority);
    }
    catch (...)
    {
        std::exception_ptr failure = std::current_exception();
        try
        {
            release();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        std::rethrow_exception(failure);
    }
}

RenderingManager::~RenderingManager()
{
    prepare_destruction();
    m_images_request.reset();
}


void RenderingManager::release()
{
    if (m_dispatch_depth > 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to release rendering manager %p from inside its own event handler.", address(this)));
    if (m_rendering_threads_counter != 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Unable to release rendering manager %p because of rendering "
                                                     L"is still in progress (rendering threads counter = %d).",
                                                     address(this), m_rendering_threads_counter));
    Zelk::DeferredException deferred;
    for (auto& worker : m_workers)
    {
        if (deferred.has_exception())
            break;
        deferred.run([&] {
            const Zelk::Threading::ThreadHandle thread = worker->get_owner_thread();
            RenderingTerminateEvent event;
            worker->send_event(event);
            // The worker's thread ends after this pass; join it here, since the environment no longer knows it.
            Zelk::Threading::wait_thread(thread);
        });
    }
    deferred.run([&] { cancel_images_loading(); });
    deferred.run([&] { remove_manager_handlers(); });
    deferred.run([&] { destroy_workers(); });
    deferred.run([&] {
        if (m_rendering_storage != nullptr)
        {
            RenderingStorage* storage = m_rendering_storage;
            m_rendering_storage = nullptr;
            storage->cleanup();
        }
    });
    for (UIEvent* event :
         {&m_render_start_event, &m_render_stop_event, &m_render_complete_event, &m_render_exception_event,
          &m_preset_images_loading_process_event, &m_preset_images_loading_error_event,
          &m_preset_images_loading_limitation_event, &m_preset_images_loading_complete_event})
        event->subscribe(nullptr);
    deferred.run([&] { RenderingContext::release(); });
    deferred.raise_if_any();
}

void RenderingManager::dispose()
{
    for (UIEvent* event :
         {&m_render_start_event, &m_render_stop_event, &m_render_complete_event, &m_render_exception_event,
          &m_preset_images_loading_process_event, &m_preset_images_loading_error_event,
          &m_preset_images_loading_limitation_event, &m_preset_images_loading_complete_event})
        event->subscribe(nullptr);
    destroy_workers();
    if (m_rendering_storage != nullptr)
    {
        try
        {
            m_rendering_storage->cleanup();
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::report_exception(error);
        }
    }
    RenderingContext::dispose();
}

// ---------------------------------------------------------------------------------------------
// Filter operations

void RenderingManager::create_blank_filter()
{
    cancel_images_loading();
    RenderingContext::create_blank_filter();
    if (m_rendering_storage != nullptr && has_filter())
        m_rendering_storage->filter_created(&get_component_manager());
}

bool RenderingManager::reload_filter(FilterInfo* info)
{
    cancel_images_loading();
    // The items in flight and the storage's queue use the components of the filter that goes: they are stopped
    // before it is freed, and the storage takes its components from the new filter. The queue's hand-out loads
    // the filters of its own items through load_item_filter.
    if (m_rendering_storage != nullptr && would_replace_filter(info))
        stop_rendering();
    const bool reloaded = RenderingContext::reload_filter(info);
    if (reloaded && m_rendering_storage != nullptr)
        m_rendering_storage->filter_created(&get_component_manager());
    return reloaded;
}

bool RenderingManager::load_item_filter(FilterInfo* info)
{
    cancel_images_loading();
    return RenderingContext::reload_filter(info);
}

void RenderingManager::unload_filter()
{
    cancel_images_loading();
    RenderingContext::unload_filter();
}

void RenderingManager::apply_preset(Preset* preset)
{
    cancel_images_loading();
    RenderingContext::apply_preset(preset);
}

// ---------------------------------------------------------------------------------------------
// Storage and settings

void RenderingManager::set_rendering_storage(RenderingStorage* storage)
{
    reset_rendering_storage();
    // Raised only once the old storage is gone, so that its pending image requests stay recognisable if it
    // could not be detached.
    ++m_storage_generation;
    m_rendering_storage = storage;
}

void RenderingManager::reset_rendering_storage()
{
    if (m_rendering_threads_counter != 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to set rendering storage while rendering is in progress (rendering manager %p).", address(this)));
    if (m_rendering_storage != nullptr)
    {
        RenderingStorage* storage = m_rendering_storage;
        m_rendering_storage = nullptr;
        storage->cleanup();
    }
}

void RenderingManager::require_rendering_storage() const
{
    if (m_rendering_storage == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing rendering storage in rendering manager %p.", address(this)));
}

RenderingStorage& RenderingManager::get_rendering_storage()
{
    require_rendering_storage();
    return *m_rendering_storage;
}

const RenderingStorage& RenderingManager::get_rendering_storage() const
{
    return const_cast<RenderingManager*>(this)->get_rendering_storage();
}

void RenderingManager::set_data_exchange(DataExchange* data_exchange)
{
    if (m_rendering_threads_counter != 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to set data exchange while rendering is in progress (rendering manager %p).", address(this)));
    get_renderer().set_data_exchange(data_exchange);
}


uint32_t RenderingManager::get_flags()
{
    uint64_t value = 0;
    return get_rendering_storage().get_rendering_flags(value);
}

uint32_t RenderingManager::get_worker_index(const Environment* environment) const
{
    for (uint32_t index = 0; index < m_workers.size(); ++index)
        if (m_workers[index].get() == environment)
            return index;
    throw Zelk::StateError(Zelk::Strings::format(L"Environment %p is not a worker of rendering manager %p.",
                                                 address(environment), address(this)));
}

void RenderingManager::check_not_in_handler() const
{
    if (m_handler_depth > 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to restart rendering manager %p from inside its own event handler.", address(this)));
}

DataExchangeStorage* RenderingManager::get_image_loader() const
{
    return dynamic_cast<DataExchangeStorage*>(m_data_exchange_storage);
}

std::set<std::wstring> RenderingManager::get_missing_root_images() const
{
    const std::set<std::wstring>& images = get_root_images();
    if (images.empty())
        return {};
    // Without an image store none of the images can be there.
    if (m_data_exchange_storage == nullptr)
        return images;
    return m_data_exchange_storage->get_missing_images(images);
}


// ---------------------------------------------------------------------------------------------
// Preset images

void RenderingManager::request_images_loading(bool used_only)
{
    require_loaded_filter();
    cancel_images_loading();
    const std::set<std::wstring>& images = used_only ? get_root_images() : get_images_to_load();
    if (images.empty())
    {
        PresetImagesLoadingCompleteEventArgs arguments(this, {});
        m_preset_images_loading_complete_event.raise(arguments);
        return;
    }
    m_images_request = std::make_unique<DataExchangeStorage::ImageRequest>(
        DataExchangeStorage::ImageRequest{images, false, &m_environment, this, get_generation(), 0});
    if (DataExchangeStorage* loader = get_image_loader())
        loader->add_request(*m_images_request);
}

void RenderingManager::cancel_images_loading()
{
    DataExchangeStorage* loader = get_image_loader();
    if (!m_images_request || loader == nullptr || !loader->has_request(*m_images_request))
        return;
    loader->cancel_request(*m_images_request);
    m_images_request.reset();
}

bool RenderingManager::on_preset_images_loading_process(Environment& environment,
                                                        const FileProcessingProcessEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_source != this || event.m_tag != get_generation())
        return true;
    PresetImagesLoadingProcessEventArgs arguments(this, event.m_id, event.m_path,
                                                  static_cast<std::int32_t>(event.m_step),
                                                  static_cast<std::int32_t>(event.m_step_count));
    m_preset_images_loading_process_event.raise(arguments);
    return true;
}

bool RenderingManager::on_preset_images_loading_error(Environment& environment, const FileProcessingErrorEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_source != this || event.m_tag != get_generation())
        return true;
    drop_preset_image(event.m_id);
    PresetImagesLoadingErrorEventArgs arguments(this, event.m_id, event.m_path);
    m_preset_images_loading_error_event.raise(arguments);
    return true;
}

bool RenderingManager::on_preset_images_loading_limitation(Environment& environment,
                                                           const FileProcessingLimitationEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_source != this || event.m_tag != get_generation())
        return true;
    drop_preset_image(event.m_id);
    PresetImagesLoadingLimitationEventArgs arguments(this, event.m_code, event.m_id, event.m_path);
    m_preset_images_loading_limitation_event.raise(arguments);
    return true;
}

bool RenderingManager::on_preset_images_loading_complete(Environment& environment,
                                                         const FileProcessingCompleteEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_source != this || event.m_tag != get_generation())
        return true;
    m_images_request.reset();
    PresetImagesLoadingCompleteEventArgs arguments(this, event.m_files, event.m_names);
    m_preset_images_loading_complete_event.raise(arguments);
    return true;
}

} // namespace PVNLib
