#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingManagerDetail.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <vector>

namespace PVNLib
{

using namespace RenderingManagerDetail;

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
    require_rendering_storage();
    begin_rendering();
}

void RenderingManager::begin_rendering()
{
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
    m_restart_mode = RestartMode::restart;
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
    m_restart_mode = RestartMode::none;
    RenderStopEventArgs arguments(this);
    m_render_stop_event.raise(arguments);
}

void RenderingManager::update_rendering()
{
    if (!m_enabled)
        return;
    const RenderingStorage& storage = get_rendering_storage();
    if (is_rendering_complete() ||
        (storage.get_kind() == RenderingStorage::KIND_OWN_FILTERS && storage.is_queue_empty()) ||
        m_rendering_threads_counter == 0)
        start_rendering();
    else if (m_restart_mode == RestartMode::none)
        m_restart_mode = RestartMode::resume;
}

void RenderingManager::restart_rendering()
{
    if (!m_enabled)
        return;
    check_not_in_handler();
    const RenderingStorage& storage = get_rendering_storage();
    std::size_t items = storage.get_in_progress().size() + storage.get_completed().size() + storage.get_queue().size();
    if (storage.get_kind() == RenderingStorage::KIND_OWN_FILTERS)
        items += storage.get_waiting_for_images().size();
    if (m_rendering_threads_counter > 0 && items > 1 && (get_flags() & RenderingStorage::FLAG_PROGRESSIVE) != 0 &&
        !m_fanned_out)
    {
        m_restart_mode = RestartMode::restart;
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
    throw Zelk::StateError(
        Zelk::Strings::format(L"Rendering manager %p is out of synchronization with rendering storage %p('%ls').",
                              address(this), address(&storage), Zelk::describe_object(&storage).c_str()));
}

void RenderingManager::abort_workers(bool reactivate)
{
    DepthScope aborting(m_aborting);
    Zelk::Threading::ExecutionContext& context = get_renderer().get_execution_context();
    context.abort();
    if (m_rendering_threads_counter > 0)
    {
        RenderingStorage& storage = get_rendering_storage();
        for (uint32_t index = 0; index < m_workers.size(); ++index)
        {
            RenderingAbortEvent event;
            m_workers[index]->send_event(event);
            if (event.has_aborted_item())
            {
                // The worker had not run the item: it will never report it.
                storage.return_queue_item(event.get_aborted_item(), m_threads_count);
                note_item_reported(index);
            }
        }
        drain_results();
    }
    if (reactivate)
        context.activate();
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

} // namespace PVNLib
