#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingManagerDetail.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

using namespace RenderingManagerDetail;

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

RenderingManager::PostOutcome RenderingManager::prepare_item_content(const QueueItem& item, uint32_t flags)
{
    RenderingStorage& storage = get_rendering_storage();
    try
    {
        if ((flags & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
            throw Zelk::StateError(L"Unable to reload rendering manager content in the multithreading mode.");
        bool loaded = false;
        if (item.filter != nullptr)
            loaded = reload_filter(item.filter);
        // The item's preset is applied here, on the manager's thread, while no worker renders this filter, and
        // before the thumbnail sampling below, which the preset's own sampling would otherwise replace.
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
                        return NOTHING_POSTED;
                    }
                    const QueueItem* parked = storage.wait_for_input_images(item).first;
                    try
                    {
                        loader->add_request(DataExchangeStorage::ImageRequest{
                            missing, false, &m_environment, &storage, m_storage_generation, item_reference(parked)});
                        return ITEM_PARKED;
                    }
                    catch (const Zelk::RuntimeError& error)
                    {
                        // The loader refuses the images (names this filter may not use): the item goes back to the
                        // queue as after a load that failed, to render without them when it comes up again, and
                        // the items after it go on.
                        storage.input_images_ready(item);
                        Zelk::Kernel::log_message(L"[PVNLib::RenderingManager] Images not loaded: " +
                                                  error.get_message() + L"\n");
                        return ITEM_PARKED;
                    }
                    catch (...)
                    {
                        // Not parked after all: the item renders with the images that are there.
                        storage.input_images_ready(item);
                        throw;
                    }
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
    return ITEM_POSTED;
}

RenderingManager::PostOutcome RenderingManager::post_next_item(uint32_t worker)
{
    if (!m_enabled)
        return NOTHING_POSTED;
    RenderingStorage& storage = get_rendering_storage();
    uint64_t value = 0;
    const uint32_t flags = storage.get_rendering_flags(value);
    if ((flags & RenderingStorage::FLAG_UNLOAD_BEFORE_ITEM) != 0)
        unload_filter();
    const QueueItem* next = storage.get_next_item(m_restart_mode, value);
    if (next == nullptr)
        return NOTHING_POSTED;
    m_restart_mode = RestartMode::none;
    const QueueItem item = *next;

    if (item.filter != nullptr || item.preset != nullptr)
    {
        const PostOutcome prepared = prepare_item_content(item, flags);
        if (prepared != ITEM_POSTED)
            return prepared;
    }
    try
    {
        require_loaded_filter();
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
    return ITEM_POSTED;
}

void RenderingManager::post_until_done(uint32_t worker)
{
    // A parked item lets the same worker try the next one, while there is one.
    for (;;)
    {
        if (m_worker_items.at(worker) != 0)
            return;
        if (m_restart_mode == RestartMode::none && get_rendering_storage().is_queue_empty())
            return;
        if (post_next_item(worker) != ITEM_PARKED)
            return;
    }
}

void RenderingManager::spread_items(uint32_t first_worker, uint32_t limit)
{
    RenderingStorage& storage = get_rendering_storage();
    // A pending restart rebuilds the queue with the first item taken, so its size is not known yet: the walk
    // then ends when the queue runs empty.
    const uint32_t count = m_restart_mode != RestartMode::none
                               ? limit
                               : static_cast<uint32_t>(std::min<std::size_t>(limit, storage.get_queue().size() +
                                                                                        storage.get_requests().size()));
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
            if (m_restart_mode == RestartMode::none && storage.is_queue_empty())
                break;
            const PostOutcome result = post_next_item(worker);
            if (result == ITEM_POSTED)
            {
                ++worker;
                ++passed;
            }
            else if (result != ITEM_PARKED)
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

} // namespace PVNLib
