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

bool RenderingManager::request_missing_images(const QueueItem& item, const std::set<std::wstring>& missing)
{
    RenderingStorage& storage = get_rendering_storage();
    DataExchangeStorage* loader = get_image_loader();
    if (loader == nullptr)
    {
        // Nothing would ever bring the item back from waiting: it fails instead.
        fail_item(item, Zelk::StateError(Zelk::Strings::format(
                            L"Missing input images of queue item with origin (%i;%i) cannot be loaded without an "
                            L"image loader (rendering manager %p).",
                            item.origin_x, item.origin_y, address(this))));
        return false;
    }
    const QueueItem* parked = storage.wait_for_input_images(item).first;
    try
    {
        loader->add_request(DataExchangeStorage::ImageRequest{missing, false, &m_environment, &storage,
                                                              m_storage_generation, item_reference(parked)});
    }
    catch (const Zelk::RuntimeError& error)
    {
        // The loader refuses the images (names this filter may not use): the item goes back to the queue as
        // after a load that failed, to render without them when it comes up again, and the items after it go on.
        storage.input_images_ready(item);
        Zelk::Kernel::log_message(L"[PVNLib::RenderingManager] Images not loaded: " + error.get_message() + L"\n");
    }
    catch (...)
    {
        // Not parked after all: the item renders with the images that are there.
        storage.input_images_ready(item);
        throw;
    }
    return true;
}

RenderingManager::PostOutcome RenderingManager::prepare_item_content(const QueueItem& item, uint32_t flags)
{
    RenderingStorage& storage = get_rendering_storage();
    m_item_thumbnail_sampling = false;
    try
    {
        // A preset applied by one worker would change the filter that the others are rendering: several items at
        // once can neither load their own filter nor apply their own preset.
        if ((flags & RenderingStorage::FLAG_PARALLEL_ITEMS) != 0)
            throw Zelk::StateError(L"Unable to reload rendering manager content in the multithreading mode.");
        // The item's preset is applied by the worker that renders it.
        if (item.filter == nullptr || !load_item_filter(item.filter))
            return ITEM_POSTED;
        // The images of an item with a preset are those of its preset, which the worker looks for: asked for here,
        // the images of the filter's default preset would mark the item as having asked for its images, and the
        // worker would give up the preset's own without asking for them.
        const std::set<std::wstring> missing =
            item.preset == nullptr ? get_missing_root_images() : std::set<std::wstring>();
        if (!missing.empty())
        {
            if (!item.images_requested)
                return request_missing_images(item, missing) ? ITEM_PARKED : NOTHING_POSTED;
            for (const std::wstring& id : missing)
                drop_preset_image(id);
        }
        RenderingSettings settings = get_settings(false);
        settings.full_antialiasing = false;
        settings.supersampling_kernel = 2;
        set_settings(settings);
        m_item_thumbnail_sampling = true;
    }
    catch (...)
    {
        if (storage.get_in_progress().count(item) != 0)
            storage.return_queue_item(item, m_threads_count);
        throw;
    }
    return ITEM_POSTED;
}

void RenderingManager::apply_item_preset(Preset* preset)
{
    apply_preset(preset);
    if (!m_item_thumbnail_sampling)
        return;
    RenderingSettings settings = get_settings(false);
    settings.full_antialiasing = false;
    settings.supersampling_kernel = 2;
    set_settings(settings);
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
