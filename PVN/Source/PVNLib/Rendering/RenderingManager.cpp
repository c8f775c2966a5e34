#include "PVNLib/Rendering/RenderingManager.h"

#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"
#include "PVNLib/Rendering/FailedRenderDump.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <exception>

namespace PVNLib
{

namespace
{

const wchar_t* const RENDERING_TASK_NAME = L"rendering";

using QueueItem = RenderingStorage::QueueItem;
using Zelk::OS::Environment;
using Zelk::OS::MethodEventHandler;

const void* address(const void* pointer)
{
    return pointer;
}

// Raises a counter for the length of a scope.
class DepthScope
{
public:
    explicit DepthScope(uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    uint32_t& m_depth;
};

template <class E>
MethodEventHandler<E, RenderingManager> handler(bool (RenderingManager::*method)(Environment&, E&),
                                                RenderingManager* manager)
{
    return MethodEventHandler<E, RenderingManager>(method, manager);
}

template <class E>
void remove_if_present(Environment& environment, const MethodEventHandler<E, RenderingManager>& event_handler)
{
    if (environment.has_handler(event_handler))
        environment.remove_handler(event_handler);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rendering task

bool RenderingTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const RenderingTask*>(&other) != nullptr;
}

int32_t RenderingTask::render_item(const RenderingStartEvent& event)
{
    RenderingManager& manager = *event.m_manager;
    const QueueItem& item = event.m_item;
    RenderableComponent* component =
        item.source != nullptr ? item.source->get_samplable_source() : &manager.get_component_manager().get_root_map();
    RenderingStorage& storage = manager.get_rendering_storage();
    Renderer& renderer = *event.m_renderer;

    int32_t result = Renderer::RESULT_DONE;
    try
    {
        if (auto* map = dynamic_cast<Map*>(component))
        {
            uint64_t channels = dynamic_cast<RootComponent*>(map) != nullptr ? storage.get_export_channels() : 1;
            // A preset renders the one channel it was stored with.
            if (item.preset != nullptr)
                channels = ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
                    static_cast<int32_t>(item.preset->get_settings().m_map_type));
            RenderTarget target = storage.get_mutable_render_target(item);
            result = renderer.render(target, *map, 0, storage.get_start_pass(), storage.get_end_pass(), item.pass,
                                     item.jump_ahead, item.ignore_invalid_pass, item.reset_progressive_info,
                                     item.prepare_components, channels, manager.get_output_type());
        }
        else if (auto* curve = dynamic_cast<Curve*>(component))
        {
            RenderTarget target = storage.get_mutable_render_target(item);
            result = renderer.render(target, *curve, 0, true, item.prepare_components);
        }
        else
            throw Zelk::StateError(
                Zelk::Strings::format(L"Unexpected sampling source component type %ls.",
                                      Zelk::describe_object(component != nullptr ? component : item.source).c_str()));
        storage.item_rendered(item);
    }
    catch (...)
    {
        // The render's own failure is the one that goes on.
        try
        {
            storage.cleanup();
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::report_exception(error);
        }
        throw;
    }
    storage.cleanup();
    return result;
}

bool RenderingTask::process(Environment& environment)
{
    struct Call
    {
        const RenderingStartEvent* event;
        int32_t result;
    } call{&m_start_event, 0};
    Zelk::Exception* failure = nullptr;
    const bool done = Zelk::Kernel::guarded_call(
        [](void* argument) {
            auto* run = static_cast<Call*>(argument);
            run->result = render_item(*run->event);
        },
        &call, &failure,
        // Workflow errors of the filter itself are reported to the user, not to the log.
        [](Zelk::Exception*& exception) { return dynamic_cast<RenderWorkflowException*>(exception) == nullptr; });
    std::unique_ptr<Zelk::Exception> owned(failure);

    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (done)
            m_start_event.m_reply_environment->post_event(
                RenderingCompleteEvent(&environment, m_start_event, call.result));
        else if (owned)
            m_start_event.m_reply_environment->post_event(
                RenderingExceptionEvent(*owned, &environment, m_start_event));
        else
            m_start_event.m_reply_environment->post_event(RenderingExceptionEvent(
                Zelk::RuntimeError(L"Rendering task failed without an exception."), &environment, m_start_event));
    });
    // The environment frees the task after this pass; nothing of it is used below.
    environment.remove_task(*this);
    deferred.raise_if_any();
    return true;
}

// ---------------------------------------------------------------------------------------------
// User-interface events

void UIEvent::raise(Zelk::Events::BaseEventArgs& arguments)
{
    if (m_muted || !m_adapter)
        return;
    std::shared_ptr<Zelk::Events::EventInvokeAdapter> adapter = m_adapter;
    adapter->invoke(arguments);
}

// ---------------------------------------------------------------------------------------------
// Construction and release

RenderingManager::RenderingManager(Environment* master_environment, CacheStorage* cache_storage,
                                   EnvironmentStorage* environment_storage, DataExchange* data_exchange,
                                   DataExchangeStorageBase* data_exchange_storage,
                                   const Serialization::DataItem* curve_presets, uint32_t threads_count,
                                   bool low_priority, bool reloadable)
    : RenderingContext(cache_storage, environment_storage, data_exchange, data_exchange_storage, curve_presets,
                       reloadable),
      m_master_environment(master_environment),
      m_environment(master_environment),
      m_data_exchange_storage(data_exchange_storage),
      m_threads_count(threads_count)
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
      m_master_environment(master_environment),
      m_environment(master_environment),
      m_data_exchange_storage(data_exchange_storage),
      m_threads_count(threads_count)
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

void RenderingManager::create_workers(bool low_priority)
{
    if (m_threads_count == 0)
        throw Zelk::ArgumentError(L"Invalid threads count for rendering manager.");

    m_environment.add_handler(handler(&RenderingManager::on_rendering_complete, this));
    m_environment.add_handler(handler(&RenderingManager::on_rendering_exception, this));
    m_environment.add_handler(handler(&RenderingManager::on_missing_input_images, this));
    m_environment.add_handler(handler(&RenderingManager::on_missing_images_loaded, this));
    m_environment.add_handler(handler(&RenderingManager::on_preset_images_loading_process, this));
    m_environment.add_handler(handler(&RenderingManager::on_preset_images_loading_error, this));
    m_environment.add_handler(handler(&RenderingManager::on_preset_images_loading_limitation, this));
    m_environment.add_handler(handler(&RenderingManager::on_preset_images_loading_complete, this));

    m_workers.reserve(m_threads_count);
    m_worker_items.assign(m_threads_count, 0);
    for (uint32_t index = 0; index < m_threads_count; ++index)
    {
        m_workers.push_back(std::make_unique<Environment>());
        Environment& worker = *m_workers.back();
        worker.add_handler(handler(&RenderingManager::on_rendering_start, this));
        worker.add_handler(handler(&RenderingManager::on_rendering_abort, this));
        worker.add_handler(handler(&RenderingManager::on_rendering_terminate, this));
        const std::string name = m_threads_count == 1
                                     ? Zelk::Strings::format("RenderingMgr %p", static_cast<void*>(this))
                                     : Zelk::Strings::format("RenderingMgr %p %u", static_cast<void*>(this), index);
        worker.start(low_priority ? 0 : 1, name);
    }
}

void RenderingManager::remove_manager_handlers()
{
    remove_if_present(m_environment, handler(&RenderingManager::on_rendering_exception, this));
    remove_if_present(m_environment, handler(&RenderingManager::on_rendering_complete, this));
    remove_if_present(m_environment, handler(&RenderingManager::on_missing_input_images, this));
    remove_if_present(m_environment, handler(&RenderingManager::on_missing_images_loaded, this));
    remove_if_present(m_environment, handler(&RenderingManager::on_preset_images_loading_process, this));
    remove_if_present(m_environment, handler(&RenderingManager::on_preset_images_loading_error, this));
    remove_if_present(m_environment, handler(&RenderingManager::on_preset_images_loading_limitation, this));
    remove_if_present(m_environment, handler(&RenderingManager::on_preset_images_loading_complete, this));
}

void RenderingManager::destroy_workers()
{
    // Each destructor stops its worker and waits for the thread.
    for (auto& worker : m_workers)
        worker.reset();
    m_workers.clear();
    m_worker_items.clear();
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
    m_parked_items.clear();
    for (UIEvent* event : {&m_render_start_event, &m_render_stop_event, &m_render_complete_event,
                           &m_render_exception_event, &m_preset_images_loading_process_event,
                           &m_preset_images_loading_error_event, &m_preset_images_loading_limitation_event,
                           &m_preset_images_loading_complete_event})
        event->subscribe(nullptr);
    deferred.run([&] { RenderingContext::release(); });
    deferred.raise_if_any();
}

void RenderingManager::dispose()
{
    for (UIEvent* event : {&m_render_start_event, &m_render_stop_event, &m_render_complete_event,
                           &m_render_exception_event, &m_preset_images_loading_process_event,
                           &m_preset_images_loading_error_event, &m_preset_images_loading_limitation_event,
                           &m_preset_images_loading_complete_event})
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
    m_parked_items.clear();
    if (m_rendering_storage != nullptr)
    {
        RenderingStorage* storage = m_rendering_storage;
        m_rendering_storage = nullptr;
        storage->cleanup();
    }
}

RenderingStorage& RenderingManager::get_rendering_storage()
{
    if (m_rendering_storage == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing rendering storage in rendering manager %p.", address(this)));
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

void RenderingManager::set_threads_priority(int32_t mode)
{
    const int level = mode == 0 ? 1 : (mode == 1 ? 0 : 2);
    for (auto& worker : m_workers)
        worker->set_thread_priority(level);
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
// Handing items to the workers

void RenderingManager::note_item_reported(uint32_t worker)
{
    if (m_rendering_threads_counter > 0)
        --m_rendering_threads_counter;
    if (worker < m_worker_items.size() && m_worker_items[worker] > 0)
        --m_worker_items[worker];
}

void RenderingManager::fail_item(const QueueItem& item, const Zelk::Exception& error)
{
    get_rendering_storage().return_queue_item(item, m_threads_count);
    RenderExceptionEventArgs arguments(error, item);
    m_render_exception_event.raise(arguments);
}

int32_t RenderingManager::prepare_item_content(const QueueItem& item, uint32_t flags)
{
    RenderingStorage& storage = get_rendering_storage();
    try
    {
        if ((flags & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
            throw Zelk::StateError(L"Unable to reload rendering manager content in the multithreading mode.");
        bool loaded = false;
        if (item.filter != nullptr)
            loaded = reload_filter(item.filter);
        // The item's preset is applied here, on the manager's thread, while no worker renders this filter.
        if (item.preset != nullptr)
            apply_preset(item.preset);
        if (loaded || item.preset != nullptr)
        {
            const std::set<std::wstring> missing = get_missing_root_images();
            if (!missing.empty())
            {
                if (item.images_requested)
                {
                    for (const std::wstring& id : missing)
                        drop_preset_image(id);
                }
                else
                {
                    DataExchangeStorage* loader = get_image_loader();
                    if (loader == nullptr)
                    {
                        // Nothing would ever bring the item back from waiting: it fails instead.
                        fail_item(item, Zelk::StateError(Zelk::Strings::format(
                                            L"Missing input images of queue item with origin (%i;%i) cannot be "
                                            L"loaded without an image loader (rendering manager %p).",
                                            item.origin_x, item.origin_y, address(this))));
                        return 1;
                    }
                    storage.wait_for_input_images(item);
                    const uint64_t tag = m_next_parked_tag++;
                    m_parked_items[tag] = item;
                    try
                    {
                        loader->add_request(DataExchangeStorage::ImageRequest{missing, false, &m_environment,
                                                                              &storage, m_storage_generation, tag});
                    }
                    catch (...)
                    {
                        // Not parked after all: the item renders with the images that are there.
                        m_parked_items.erase(tag);
                        storage.input_images_ready(item);
                        throw;
                    }
                    return 2;
                }
            }
        }
        if (loaded)
        {
            RenderingSettings settings = get_settings(false);
            settings.full_antialiasing = false;
            settings.supersampling_kernel = 2;
            set_settings(settings);
        }
    }
    catch (...)
    {
        if (storage.get_in_progress().count(item) != 0)
            storage.return_queue_item(item, m_threads_count);
        throw;
    }
    return 0;
}

int32_t RenderingManager::post_next_item(uint32_t worker)
{
    if (!m_enabled)
        return 1;
    RenderingStorage& storage = get_rendering_storage();
    uint64_t value = 0;
    const uint32_t flags = storage.get_rendering_flags(value);
    if ((flags & RenderingStorage::FLAG_UNLOAD_BEFORE_ITEM) != 0)
        unload_filter();
    const QueueItem* next = storage.get_next_item(m_restart_mode, value);
    if (next == nullptr)
        return 1;
    m_restart_mode = 0;
    const QueueItem item = *next;

    if (item.filter != nullptr || item.preset != nullptr)
    {
        const int32_t prepared = prepare_item_content(item, flags);
        if (prepared != 0)
            return prepared;
    }
    try
    {
        get_component_manager();
        storage.item_starting(item);
        // Another worker's item may start the renderer's run before this one arrives; the run prepares the
        // components whichever item starts it.
        if (item.prepare_components)
            get_renderer().request_preparation();
        m_workers.at(worker)->post_event(RenderingStartEvent(&m_environment, this, &get_renderer(), item));
    }
    catch (...)
    {
        storage.return_queue_item(item, m_threads_count);
        throw;
    }
    ++m_rendering_threads_counter;
    ++m_worker_items[worker];
    return 0;
}

void RenderingManager::post_until_done(uint32_t worker)
{
    // A parked item lets the same worker try the next one, while there is one.
    for (;;)
    {
        if (m_worker_items.at(worker) != 0)
            return;
        if (m_restart_mode == 0 && get_rendering_storage().is_queue_empty())
            return;
        if (post_next_item(worker) != 2)
            return;
    }
}

void RenderingManager::spread_items(uint32_t first_worker, uint32_t limit)
{
    RenderingStorage& storage = get_rendering_storage();
    // A pending restart rebuilds the queue with the first item taken, so its size is not known yet: the walk
    // then ends when the queue runs empty.
    const uint32_t count =
        m_restart_mode != 0
            ? limit
            : static_cast<uint32_t>(
                  std::min<std::size_t>(limit, storage.get_queue().size() + storage.get_requests().size()));
    storage.queue_order_check_begin();
    try
    {
        uint32_t passed = 0;
        for (uint32_t worker = first_worker; worker < m_workers.size() && passed < count;)
        {
            // A worker holds at most one item.
            if (m_worker_items[worker] != 0)
            {
                ++worker;
                continue;
            }
            if (m_restart_mode == 0 && storage.is_queue_empty())
                break;
            const int32_t result = post_next_item(worker);
            if (result == 0)
            {
                ++worker;
                ++passed;
            }
            else if (result != 2)
                break;
        }
    }
    catch (...)
    {
        storage.queue_order_check_end();
        throw;
    }
    storage.queue_order_check_end();
}

// ---------------------------------------------------------------------------------------------
// Start, stop, abort

void RenderingManager::start_rendering()
{
    if (!m_enabled)
        return;
    check_not_in_handler();
    if (m_aborting > 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to start rendering manager %p while its workers are being aborted.", address(this)));
    get_rendering_storage();
    m_starting = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_starting};

    stop_rendering();
    m_fanned_out = false;
    RenderStartEventArgs arguments(this);
    m_render_start_event.raise(arguments);
    get_renderer().get_execution_context().activate();
    m_restart_mode = 2;
    // Before the first item prepares the components: their caches of the rows in flight count the workers
    // that render at once (all of them for parallel items, a progressive render after its first item).
    const bool parallel = (get_flags() & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0;
    get_renderer().set_rendering_threads(parallel ? m_threads_count : 1);
    post_until_done(0);
    const uint32_t flags = get_flags();
    if ((flags & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0 && (flags & RenderingStorage::FLAG_PROGRESSIVE) == 0)
        spread_items(1, m_threads_count - 1);
}

void RenderingManager::stop_rendering()
{
    if (!has_filter() || is_rendering_complete())
        return;
    if (m_aborting > 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to stop rendering manager %p while its workers are being aborted.", address(this)));
    RenderingStorage& storage = get_rendering_storage();
    abort_workers(false);
    storage.clear_queue();
    m_restart_mode = 0;
    RenderStopEventArgs arguments(this);
    m_render_stop_event.raise(arguments);
}

void RenderingManager::update_rendering()
{
    if (!m_enabled)
        return;
    const RenderingStorage& storage = get_rendering_storage();
    if (is_rendering_complete() || (storage.get_kind() == 1 && storage.is_queue_empty()) ||
        m_rendering_threads_counter == 0)
        start_rendering();
    else if (m_restart_mode <= 0)
        m_restart_mode = 1;
}

void RenderingManager::restart_rendering()
{
    if (!m_enabled)
        return;
    check_not_in_handler();
    const RenderingStorage& storage = get_rendering_storage();
    std::size_t items = storage.get_in_progress().size() + storage.get_completed().size() + storage.get_queue().size();
    if (storage.get_kind() == 1)
        items += storage.get_waiting_for_images().size();
    if (m_rendering_threads_counter > 0 && items > 1 && (get_flags() & RenderingStorage::FLAG_PROGRESSIVE) != 0 &&
        !m_fanned_out)
    {
        m_restart_mode = 2;
        return;
    }
    start_rendering();
}

bool RenderingManager::is_rendering_complete() const
{
    const RenderingStorage& storage = get_rendering_storage();
    if (!storage.is_queue_empty())
        return false;
    if (!storage.get_in_progress().empty() || !storage.get_waiting_for_images().empty())
        return false;
    if (m_rendering_threads_counter == 0)
        return !m_starting;
    throw Zelk::StateError(Zelk::Strings::format(
        L"Rendering manager %p is out of synchronization with rendering storage %p('%ls').", address(this),
        address(&storage), Zelk::describe_object(&storage).c_str()));
}

void RenderingManager::abort_workers(bool reactivate)
{
    DepthScope aborting(m_aborting);
    // A waiting restart is taken over: this abort collects the results it was waiting for.
    m_restart_pending = false;
    Zelk::Threading::ExecutionContext& context = get_renderer().get_execution_context();
    context.abort();
    if (m_rendering_threads_counter > 0)
    {
        RenderingStorage& storage = get_rendering_storage();
        for (uint32_t index = 0; index < m_workers.size(); ++index)
        {
            RenderingAbortEvent event;
            m_workers[index]->send_event(event);
            if (event.m_item)
            {
                // The worker had not run the item: it will never report it.
                storage.return_queue_item(*event.m_item, m_threads_count);
                note_item_reported(index);
            }
        }
        drain_results();
    }
    if (reactivate)
        context.activate();
}

void RenderingManager::begin_restart()
{
    m_restart_pending = true;
    // Clears the active flag without waiting for the renders under way, which end at their next check; a
    // worker that gets no processor for a while then holds up only the new render, not this thread.
    try
    {
        get_renderer().get_execution_context().abort_and_raise();
    }
    catch (const Zelk::Threading::ExecutionContext::Aborted&)
    {
    }
}

void RenderingManager::finish_restart()
{
    // Every item of the stopped render has reported: no worker is inside rendering code any more.
    m_restart_pending = false;
    get_renderer().get_execution_context().activate();
    m_fanned_out = true;
    spread_items(0, m_threads_count);
}

void RenderingManager::drain_results()
{
    // Every worker has handled its abort event, so each result of an item in flight is already queued here.
    Zelk::DeferredException deferred;
    while (m_rendering_threads_counter > 0)
    {
        bool did_work = true;
        try
        {
            did_work = m_environment.process_slave_pass(m_master_environment);
        }
        catch (const Zelk::Exception& error)
        {
            deferred.keep(error);
        }
        if (!did_work)
            break;
    }
    if (m_rendering_threads_counter != 0)
    {
        Zelk::Kernel::log_message(Zelk::Strings::format(
            L"[PVNLib::RenderingManager] %d rendering results missing after abort in rendering manager %p.",
            m_rendering_threads_counter, address(this)));
        m_rendering_threads_counter = 0;
        std::fill(m_worker_items.begin(), m_worker_items.end(), 0u);
    }
    deferred.raise_if_any();
}

// ---------------------------------------------------------------------------------------------
// Result handlers

bool RenderingManager::on_rendering_complete(Environment& environment, RenderingCompleteEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    get_component_manager();
    RenderingStorage& storage = get_rendering_storage();
    const QueueItem& item = event.m_start.m_item;
    const int32_t result = event.m_result;
    if (result == Renderer::RESULT_DONE)
        storage.complete_queue_item(item);
    else if (result == Renderer::RESULT_ABORTED || result == Renderer::RESULT_INCOMPLETE)
    {
        if (event.m_exception)
        {
            storage.return_queue_item(item, 0);
            storage.item_ended_with_payload(item, event.m_exception.get());
        }
        else
            storage.return_queue_item(item, m_threads_count);
    }
    else
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unexpected rendering result %i for queue item with origin (%i;%i) in rendering manager %p.", result,
            item.origin_x, item.origin_y, address(this)));

    const uint32_t worker = get_worker_index(event.m_worker_environment);
    const int32_t in_flight = m_rendering_threads_counter;
    note_item_reported(worker);

    RenderCompleteEventArgs arguments(this, item, result);
    m_render_complete_event.raise(arguments);

    const bool go_on = !(result == Renderer::RESULT_DONE && m_aborting == 0);
    if (in_flight == 0)
        return go_on;
    // A restart waits for the rest of the stopped render; its last result hands the rebuilt queue out.
    if (m_restart_pending && m_aborting == 0)
    {
        if (m_rendering_threads_counter == 0)
            finish_restart();
        return go_on;
    }
    const uint32_t flags = get_flags();
    if (storage.is_queue_empty())
    {
        if ((flags & RenderingStorage::FLAG_PROGRESSIVE) != 0)
            m_fanned_out = true;
        // Items waiting for their images are still to be rendered: stopping now would abort them when they
        // come back.
        if (m_rendering_threads_counter == 0 && m_aborting == 0 && storage.get_waiting_for_images().empty())
            stop_rendering();
        return go_on;
    }
    // While an abort drains the results nothing is handed out; the abort's caller decides what follows.
    if (m_aborting > 0 || !m_enabled)
        return go_on;

    bool spread = false;
    if ((flags & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
    {
        // Other items still render: they are told to stop and report as they end, so this thread does not
        // wait for workers that may get no processor while the render fills every core.
        if ((m_restart_mode == 1 || m_restart_mode == 2) && m_rendering_threads_counter > 0)
        {
            begin_restart();
            return go_on;
        }
        if (m_restart_mode == 2)
        {
            abort_workers(true);
            spread = (flags & RenderingStorage::FLAG_PROGRESSIVE) == 0;
        }
        else if (m_restart_mode == 1)
        {
            abort_workers(true);
            spread = true;
        }
    }
    if (!m_fanned_out)
    {
        m_fanned_out = true;
        if ((flags & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
            spread_items(0, m_threads_count);
        else
            post_until_done(worker);
    }
    else if (spread || (flags & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
        // With several workers at once, the freed worker (and any left idle while the only items left were
        // blocks another worker was rendering) takes the next item whose block no worker is rendering: two
        // passes of one block never write its cells at the same time.
        spread_items(0, m_threads_count);
    else
        post_until_done(worker);
    return go_on;
}

bool RenderingManager::on_rendering_exception(Environment& environment, RenderingExceptionEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    RenderingStorage& storage = get_rendering_storage();
    const QueueItem& item = event.m_start.m_item;
    const Zelk::RuntimeError missing(L"Rendering failed without an exception.");
    const Zelk::Exception& error = event.m_exception ? *event.m_exception.get() : missing;
    if (storage.is_result_exception(error))
        m_environment.post_event(
            RenderingCompleteEvent(event.m_worker_environment, event.m_start, Renderer::RESULT_ABORTED, &error));
    else
    {
        storage.return_queue_item(item, m_threads_count);
        note_item_reported(get_worker_index(event.m_worker_environment));
        if (dynamic_cast<const RenderWorkflowException*>(&error) == nullptr)
        {
            try
            {
                dump_failed_rendering(*this, storage, item);
            }
            catch (...)
            {
            }
        }
    }
    RenderExceptionEventArgs arguments(error, item);
    m_render_exception_event.raise(arguments);
    // The last item a waiting restart waited for failed: the restart goes on all the same.
    if (m_restart_pending && m_aborting == 0 && m_rendering_threads_counter == 0)
        finish_restart();
    return true;
}

bool RenderingManager::on_missing_input_images(Environment& environment, MissingInputImagesEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    get_component_manager();
    RenderingStorage& storage = get_rendering_storage();
    const QueueItem& item = event.m_start.m_item;
    const uint32_t worker = get_worker_index(event.m_worker_environment);
    note_item_reported(worker);
    try
    {
        if ((get_flags() & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
            throw Zelk::StateError(L"Unable to load missing images in the multithreading mode.");
        DataExchangeStorage* loader = get_image_loader();
        if (loader == nullptr)
        {
            fail_item(item, Zelk::StateError(Zelk::Strings::format(
                                L"Missing input images of queue item with origin (%i;%i) cannot be loaded without "
                                L"an image loader (rendering manager %p).",
                                item.origin_x, item.origin_y, address(this))));
            return true;
        }
        storage.wait_for_input_images(item);
        const uint64_t tag = m_next_parked_tag++;
        m_parked_items[tag] = item;
        try
        {
            loader->add_request(DataExchangeStorage::ImageRequest{event.m_images, false, &m_environment, &storage,
                                                                  m_storage_generation, tag});
        }
        catch (...)
        {
            m_parked_items.erase(tag);
            storage.input_images_ready(item);
            throw;
        }
    }
    catch (...)
    {
        // The item reported: it must not stay in progress.
        if (storage.get_in_progress().count(item) != 0)
            storage.return_queue_item(item, m_threads_count);
        throw;
    }
    if (!storage.is_queue_empty() && m_aborting == 0)
        post_until_done(worker);
    return true;
}

bool RenderingManager::on_missing_images_loaded(Environment& environment, FileProcessingCompleteEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    if (m_rendering_storage == nullptr || event.m_requester != m_rendering_storage ||
        event.m_serial != m_storage_generation)
        return true;
    auto parked = m_parked_items.find(event.m_tag);
    if (parked == m_parked_items.end())
        return true;
    RenderingStorage& storage = *m_rendering_storage;
    if ((get_flags() & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
        throw Zelk::StateError(L"Unable to complete loading of missing images in the multithreading mode.");
    const bool idle = storage.get_in_progress().empty();
    const QueueItem item = parked->second;
    m_parked_items.erase(parked);
    storage.input_images_ready(item);
    if (idle && m_aborting == 0 && !m_workers.empty())
        post_until_done(0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Preset images

void RenderingManager::request_images_loading(bool used_only)
{
    get_component_manager();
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

bool RenderingManager::on_preset_images_loading_process(Environment& environment, FileProcessingProcessEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_requester != this || event.m_serial != get_generation())
        return true;
    PresetImagesLoadingProcessEventArgs arguments(this, event.m_id, event.m_path, event.m_done, event.m_total);
    m_preset_images_loading_process_event.raise(arguments);
    return true;
}

bool RenderingManager::on_preset_images_loading_error(Environment& environment, FileProcessingErrorEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_requester != this || event.m_serial != get_generation())
        return true;
    drop_preset_image(event.m_id);
    PresetImagesLoadingErrorEventArgs arguments(this, event.m_id, event.m_path);
    m_preset_images_loading_error_event.raise(arguments);
    return true;
}

bool RenderingManager::on_preset_images_loading_limitation(Environment& environment,
                                                           FileProcessingLimitationEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_requester != this || event.m_serial != get_generation())
        return true;
    drop_preset_image(event.m_id);
    PresetImagesLoadingLimitationEventArgs arguments(this, event.m_code, event.m_id, event.m_path);
    m_preset_images_loading_limitation_event.raise(arguments);
    return true;
}

bool RenderingManager::on_preset_images_loading_complete(Environment& environment,
                                                         FileProcessingCompleteEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    if (event.m_requester != this || event.m_serial != get_generation())
        return true;
    std::set<std::wstring> images;
    if (m_images_request)
        images = m_images_request->ids;
    m_images_request.reset();
    // A loading that an unexpected error ended leaves images missing: controls use their values instead, as
    // after a failed file.
    if (!event.m_completed)
        if (DataExchangeStorage* loader = get_image_loader())
            for (const std::wstring& id : loader->get_missing_images(images))
                drop_preset_image(id);
    PresetImagesLoadingCompleteEventArgs arguments(this, event.m_files);
    m_preset_images_loading_complete_event.raise(arguments);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Worker handlers

bool RenderingManager::on_rendering_start(Environment& environment, RenderingStartEvent& event)
{
    environment.add_task(RenderingTask(event), RENDERING_TASK_NAME);
    // Ends this dispatch so that the task runs before the next event.
    return false;
}

bool RenderingManager::on_rendering_abort(Environment& environment, RenderingAbortEvent& event)
{
    if (environment.has_named_task(RENDERING_TASK_NAME))
    {
        std::unique_ptr<Zelk::OS::Task> task(environment.get_task(RENDERING_TASK_NAME));
        auto* rendering = Zelk::checked_cast<RenderingTask>(task.get());
        event.m_item = rendering->get_start_event().m_item;
        environment.remove_task(*rendering);
    }
    if (m_rendering_storage != nullptr)
        m_rendering_storage->cleanup();
    return true;
}

bool RenderingManager::on_rendering_terminate(Environment& environment, RenderingTerminateEvent& event)
{
    remove_if_present(environment, handler(&RenderingManager::on_rendering_start, this));
    remove_if_present(environment, handler(&RenderingManager::on_rendering_abort, this));
    remove_if_present(environment, handler(&RenderingManager::on_rendering_terminate, this));
    environment.stop();
    if (m_rendering_storage != nullptr)
        m_rendering_storage->cleanup();
    return false;
}

} // namespace PVNLib
