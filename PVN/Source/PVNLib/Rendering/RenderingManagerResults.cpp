#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingManagerDetail.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"
#include "PVNLib/Rendering/FailedRenderDump.h"

#include "Zelk_Core/Strings.h"

namespace PVNLib
{

using namespace RenderingManagerDetail;

// ---------------------------------------------------------------------------------------------
// Result handlers

bool RenderingManager::on_rendering_complete(Environment& environment, const RenderingCompleteEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    require_loaded_filter();
    RenderingStorage& storage = get_rendering_storage();
    const QueueItem& item = event.m_start.m_item;
    const RenderResult result = event.m_result;
    if (result == RenderResult::done)
        storage.complete_queue_item(item);
    else if (result == RenderResult::aborted || result == RenderResult::incomplete)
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
            L"Unexpected rendering result %i for queue item with origin (%i;%i) in rendering manager %p.",
            static_cast<int32_t>(result), item.origin_x, item.origin_y, address(this)));

    const uint32_t worker = get_worker_index(event.m_worker_environment);
    const int32_t in_flight = m_rendering_threads_counter;
    note_item_reported(worker);

    RenderCompleteEventArgs arguments(this, item, result);
    m_render_complete_event.raise(arguments);

    const bool go_on = !(result == RenderResult::done && m_aborting == 0);
    if (in_flight == 0)
        return go_on;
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
        if (m_restart_mode == RestartMode::restart)
        {
            abort_workers(true);
            spread = (flags & RenderingStorage::FLAG_PROGRESSIVE) == 0;
        }
        else if (m_restart_mode == RestartMode::resume)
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

bool RenderingManager::on_rendering_exception(Environment& environment, const RenderingExceptionEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    RenderingStorage& storage = get_rendering_storage();
    const QueueItem& item = event.m_start.m_item;
    const Zelk::RuntimeError missing(L"Rendering failed without an exception.");
    const Zelk::Exception& error = event.m_exception ? *event.m_exception.get() : missing;
    if (storage.is_result_exception(error))
        m_environment.post_event(
            RenderingCompleteEvent(event.m_worker_environment, event.m_start, RenderResult::aborted, &error));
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
    return true;
}

bool RenderingManager::on_missing_input_images(Environment& environment, const MissingInputImagesEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    require_loaded_filter();
    RenderingStorage& storage = get_rendering_storage();
    const QueueItem& item = event.m_start.m_item;
    const uint32_t worker = get_worker_index(event.m_worker_environment);
    note_item_reported(worker);
    try
    {
        if ((get_flags() & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
            throw Zelk::StateError(L"Unable to load missing images in the multithreading mode.");
        if (!request_missing_images(item, event.m_images))
            return true;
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

bool RenderingManager::on_missing_images_loaded(Environment& environment, const FileProcessingCompleteEvent& event)
{
    DepthScope dispatch(m_dispatch_depth);
    DepthScope scheduling(m_handler_depth);
    if (m_rendering_storage == nullptr || event.m_source != m_rendering_storage || event.m_tag != m_storage_generation)
        return true;
    RenderingStorage& storage = *m_rendering_storage;
    if ((get_flags() & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
        throw Zelk::StateError(L"Unable to complete loading of missing images in the multithreading mode.");
    // An answer whose item no longer waits has nothing to bring back.
    const QueueItem* parked = find_parked_item(storage, event.m_context);
    if (parked == nullptr)
        return true;
    const bool idle = storage.get_in_progress().empty();
    storage.input_images_ready(*parked);
    if (idle && m_aborting == 0 && !m_workers.empty())
        post_until_done(0);
    return true;
}

} // namespace PVNLib
