// The end of a rendering manager that renders into a storage of its owner's: the manager stops its renders and
// lets go of the storage, its events are silenced and it is released, then the storage is released. Each step
// runs however an earlier one ended; failures go to the caller's deferred exception.
#pragma once

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"

#include <memory>

namespace PVN
{

template <class Storage>
void release_rendering(Zelk::DeferredException& deferred, std::unique_ptr<PVNLib::RenderingManager>& manager,
                       std::unique_ptr<Storage>& storage)
{
    if (manager)
    {
        deferred.run([&] {
            if (manager->has_rendering_storage())
            {
                manager->stop_rendering();
                manager->reset_rendering_storage();
            }
        });
        deferred.run([&] {
            manager->m_preset_images_loading_complete_event.subscribe(nullptr);
            manager->m_render_complete_event.subscribe(nullptr);
            manager->m_render_exception_event.subscribe(nullptr);
            std::unique_ptr<PVNLib::RenderingManager> released = std::move(manager);
            released->release();
        });
    }
    if (storage)
        deferred.run([&] {
            std::unique_ptr<Storage> released = std::move(storage);
            released->release();
        });
}

} // namespace PVN
