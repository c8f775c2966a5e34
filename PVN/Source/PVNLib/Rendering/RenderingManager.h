// The multithreaded render scheduler: a rendering context with N worker environments, an own result
// environment and the scheduling of the queue items of an attached rendering storage.
//
// No mutex guards the hand-over. The manager's state is touched only on its creator's thread; every item goes
// to a worker as a posted RenderingStartEvent, the worker's "rendering" task renders it once and posts the
// outcome back to the manager's environment, a slave of the creator's environment, so results are handled on
// the creator's thread. The one exception is an item's preset: the worker that renders the item applies it to
// the filter, which is why items with a preset render one at a time. Aborts and terminations are sent to the
// workers, which never wait on the creator: a stop, and a restart or a resume that a result hands on, clear the
// execution context's active flag, wait until every worker has handled its abort event, and dispatch the
// results of the items that were in flight before anything is handed out again.
#pragma once

#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Rendering/RenderingContext.h"
#include "PVNLib/Rendering/RenderingEventArgs.h"
#include "PVNLib/Rendering/RenderingStorage.h"
#include "PVNLib/Rendering/RenderingTask.h"
#include "PVNLib/Rendering/RenderingWorkerEvents.h"
#include "PVNLib/Rendering/UIEvent.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PVNLib
{

class FileProcessingCompleteEvent;
class FileProcessingErrorEvent;
class FileProcessingLimitationEvent;
class FileProcessingProcessEvent;

class RenderingManager : public RenderingContext, public virtual Zelk::Features::NonCopyable
{
public:
    // N = threads_count worker environments; a low-priority manager runs them at priority level 0, others
    // at level 1. ArgumentError "Invalid threads count for rendering manager." for N = 0.
    RenderingManager(Zelk::OS::Environment* master_environment, CacheStorage* cache_storage,
                     EnvironmentStorage* environment_storage, DataExchange* data_exchange,
                     DataExchangeStorageBase* data_exchange_storage, const Serialization::DataItem* curve_presets,
                     uint32_t threads_count, bool low_priority, bool reloadable);
    // Over standard images by id (the context's second form).
    RenderingManager(Zelk::OS::Environment* master_environment, CacheStorage* cache_storage,
                     EnvironmentStorage* environment_storage, DataExchangeMap* data_exchange_map,
                     DataExchangeStorageBase* data_exchange_storage, const Serialization::DataItem* curve_presets,
                     uint32_t threads_count, bool low_priority, bool reloadable);
    ~RenderingManager() override;

    // Refused while items are in flight or from inside one of the manager's own event handlers.
    void release() override;
    void dispose() override;

    // Each cancels a pending preset-images request first.
    void create_blank_filter() override;
    // A reload that replaces the filter stops the attached storage's rendering first and hands the storage the
    // new filter's components (filter_created).
    bool reload_filter(FilterInfo* info) override;
    void unload_filter() override;
    void apply_preset(Preset* preset) override;
    // Applies a queue item's preset, on the thread of the worker that renders the item. When the hand-over
    // loaded the item's filter it also set the thumbnail sampling (no full antialiasing, kernel 2), which the
    // preset's own sampling would replace: that sampling is set again after the preset.
    void apply_item_preset(Preset* preset);
    // The images of the map controls that feed the root map which the image store has not loaded.
    std::set<std::wstring> get_missing_root_images() const;

    void set_enabled(bool enabled) { m_enabled = enabled; }
    bool is_enabled() const { return m_enabled; }

    void set_rendering_storage(RenderingStorage* storage);
    void reset_rendering_storage();
    // StateError "Missing rendering storage in rendering manager %p." when none is attached.
    RenderingStorage& get_rendering_storage();
    const RenderingStorage& get_rendering_storage() const;
    bool has_rendering_storage() const { return m_rendering_storage != nullptr; }
    // StateError "Missing rendering storage in rendering manager %p." unless a storage is attached.
    void require_rendering_storage() const;
    void set_data_exchange(DataExchange* data_exchange);

    // Starts over from a rebuilt queue. Refused (StateError) from inside the manager's own result handlers and
    // while an abort dispatches the results of the items in flight.
    void start_rendering();
    // Aborts the workers, dispatching every result still on its way, and clears the queue. Refused while an
    // abort is dispatching results.
    void stop_rendering();
    // A stop or a restart is aborting the workers: the results they hand back are being collected (a handler of
    // one of them cannot stop the manager again).
    bool is_aborting() const { return m_aborting > 0; }
    // The queue's content changed.
    void update_rendering();
    // Start over; refused like start_rendering.
    void restart_rendering();
    bool is_rendering_complete() const;
    // Mode 0: worker threads at priority level 1; mode 1: level 0; any other mode: level 2.
    void set_threads_priority(int32_t mode);

    void request_images_loading(bool used_only);
    void cancel_images_loading();

    uint32_t get_threads_count() const { return m_threads_count; }
    int32_t get_rendering_threads_counter() const { return m_rendering_threads_counter; }
    Zelk::OS::Environment& get_environment() { return m_environment; }
    Zelk::OS::Environment& get_worker(uint32_t index) const { return *m_workers.at(index); }

    UIEvent m_render_start_event;
    UIEvent m_render_stop_event;
    UIEvent m_render_complete_event;
    UIEvent m_render_exception_event;
    UIEvent m_preset_images_loading_process_event;
    UIEvent m_preset_images_loading_error_event;
    UIEvent m_preset_images_loading_limitation_event;
    UIEvent m_preset_images_loading_complete_event;

private:
    // Result handlers on the manager's environment.
    bool on_rendering_complete(Zelk::OS::Environment& environment, const RenderingCompleteEvent& event);
    bool on_rendering_exception(Zelk::OS::Environment& environment, const RenderingExceptionEvent& event);
    bool on_missing_input_images(Zelk::OS::Environment& environment, const MissingInputImagesEvent& event);
    bool on_missing_images_loaded(Zelk::OS::Environment& environment, const FileProcessingCompleteEvent& event);
    bool on_preset_images_loading_process(Zelk::OS::Environment& environment, const FileProcessingProcessEvent& event);
    bool on_preset_images_loading_error(Zelk::OS::Environment& environment, const FileProcessingErrorEvent& event);
    bool on_preset_images_loading_limitation(Zelk::OS::Environment& environment,
                                             const FileProcessingLimitationEvent& event);
    bool on_preset_images_loading_complete(Zelk::OS::Environment& environment,
                                           const FileProcessingCompleteEvent& event);
    // Worker handlers, on the worker's own thread.
    bool on_rendering_start(Zelk::OS::Environment& environment, const RenderingStartEvent& event);
    bool on_rendering_abort(Zelk::OS::Environment& environment, const RenderingAbortEvent& event);
    bool on_rendering_terminate(Zelk::OS::Environment& environment, const RenderingTerminateEvent& event);

    // Builds the workers; on a failure the manager is released and the failure passed on.
    void construct(bool low_priority);
    void create_workers(bool low_priority);
    void remove_manager_handlers();
    void destroy_workers();
    // What handing out the next queue item did.
    enum PostOutcome : int32_t
    {
        ITEM_POSTED = 0,
        NOTHING_POSTED = 1,
        // The item taken waits for its images: the same worker may take the next one.
        ITEM_PARKED = 2,
    };
    PostOutcome post_next_item(uint32_t worker);
    // Hands items to the workers from the first one on, at most K = min(limit, queue size) of them.
    void spread_items(uint32_t first_worker, uint32_t limit);
    void post_until_done(uint32_t worker);
    // Loads an item's filter and resolves its missing images on this thread: ITEM_POSTED to go on with it,
    // NOTHING_POSTED when it failed, ITEM_PARKED when it waits for its images. Items with a filter or a preset
    // are refused on a parallel storage.
    PostOutcome prepare_item_content(const RenderingStorage::QueueItem& item, uint32_t flags);
    // The hand-out's load of a queue item's filter: the context's reload, without stopping the items in flight.
    bool load_item_filter(FilterInfo* info);
    // Parks an item in progress until its missing images are loaded and asks the loader for them. False when
    // the item failed instead (no loader); an item whose images the loader refuses goes back to the queue.
    bool request_missing_images(const RenderingStorage::QueueItem& item, const std::set<std::wstring>& missing);
    // One item of the worker has reported (or will never report).
    void note_item_reported(uint32_t worker);
    void abort_workers(bool reactivate);
    // The body of a start: the stop of the running render and the hand-out of the rebuilt queue.
    void begin_rendering();
    // Dispatches the manager's environment until every item in flight has reported.
    void drain_results();
    // Returns an item that cannot render to the queue and reports it through the exception event.
    void fail_item(const RenderingStorage::QueueItem& item, const Zelk::Exception& error);
    uint32_t get_worker_index(const Zelk::OS::Environment* environment) const;
    uint32_t get_flags();
    void check_not_in_handler() const;
    DataExchangeStorage* get_image_loader() const;

    Zelk::OS::Environment* m_master_environment;
    Zelk::OS::Environment m_environment;
    std::vector<std::unique_ptr<Zelk::OS::Environment>> m_workers;
    // Items in flight per worker (0 or 1).
    std::vector<uint32_t> m_worker_items;
    RenderingStorage* m_rendering_storage = nullptr;
    DataExchangeStorageBase* m_data_exchange_storage;
    RestartMode m_restart_mode = RestartMode::none;
    uint32_t m_threads_count;
    int32_t m_rendering_threads_counter = 0;
    bool m_fanned_out = false;
    bool m_starting = false;
    // Depth of nested aborts: while above 0 no handler stops the rendering or spreads work.
    uint32_t m_aborting = 0;
    bool m_enabled = true;
    // The item handed out last had its filter loaded for it and samples as a thumbnail.
    bool m_item_thumbnail_sampling = false;
    // The pending preset-images request (requester this manager, serial the context's generation).
    std::unique_ptr<DataExchangeStorage::ImageRequest> m_images_request;
    int32_t m_storage_generation = 0;
    // Depth of the scheduling handlers running on this thread: starts and restarts are refused inside.
    uint32_t m_handler_depth = 0;
    // Depth of any handler of the manager's environment: release is refused inside.
    uint32_t m_dispatch_depth = 0;
};

} // namespace PVNLib
