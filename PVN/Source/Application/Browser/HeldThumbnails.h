// A thumbnail renderer stopped and disabled while a hold lives (the editor runs, the library is downloaded),
// enabled again when the hold ends, however it ends.
#pragma once

#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

class HeldThumbnails
{
public:
    explicit HeldThumbnails(PVNLib::RenderingManager* manager) : m_manager(manager)
    {
        if (m_manager == nullptr)
            return;
        if (m_manager->has_rendering_storage())
            m_manager->stop_rendering();
        m_manager->set_enabled(false);
    }
    ~HeldThumbnails() { release(); }
    // Ends the hold before the object goes; the destructor then does nothing.
    void release()
    {
        if (m_manager != nullptr)
            m_manager->set_enabled(true);
        m_manager = nullptr;
    }
    HeldThumbnails(const HeldThumbnails&) = delete;
    HeldThumbnails& operator=(const HeldThumbnails&) = delete;

private:
    PVNLib::RenderingManager* m_manager = nullptr;
};

} // namespace PVN
