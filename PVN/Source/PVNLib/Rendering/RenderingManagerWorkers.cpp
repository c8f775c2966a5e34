#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingManagerDetail.h"

#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Strings.h"

#include <memory>
#include <string>

namespace PVNLib
{

using namespace RenderingManagerDetail;

namespace
{

const wchar_t* const RENDERING_TASK_NAME = L"rendering";

} // namespace

// ---------------------------------------------------------------------------------------------
// Worker threads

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


void RenderingManager::set_threads_priority(int32_t mode)
{
    const int level = mode == 0 ? 1 : (mode == 1 ? 0 : 2);
    for (auto& worker : m_workers)
        worker->set_thread_priority(level);
}


// ---------------------------------------------------------------------------------------------
// Worker handlers

bool RenderingManager::on_rendering_start(Environment& environment, const RenderingStartEvent& event)
{
    environment.add_task(RenderingTask(event), RENDERING_TASK_NAME);
    // Ends this dispatch so that the task runs before the next event.
    return false;
}

bool RenderingManager::on_rendering_abort(Environment& environment, const RenderingAbortEvent& event)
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

bool RenderingManager::on_rendering_terminate(Environment& environment, const RenderingTerminateEvent& event)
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
