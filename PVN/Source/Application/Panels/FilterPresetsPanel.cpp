#include "Application/Panels/FilterPresetsPanel.h"

#include "Application/Documents/Model/DocumentServices.h"

#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

FilterPresetsPanel::FilterPresetsPanel(Controls::Control* parent)
{
    static_cast<void>(parent);
}

FilterPresetsPanel::~FilterPresetsPanel() = default;

void FilterPresetsPanel::release()
{
    if (m_manager)
    {
        stop_rendering();
        m_manager->release();
        m_manager.reset();
    }
}

PVNLib::RenderingManager& FilterPresetsPanel::get_rendering_manager()
{
    if (!m_manager)
    {
        DocumentServices& services = DocumentServices::get();
        m_manager = services.create_rendering_manager(services.get_data_exchange(), services.get_data_exchange_storage());
        m_manager->set_enabled(false);
    }
    return *m_manager;
}

void FilterPresetsPanel::stop_rendering()
{
    if (m_manager && m_manager->has_rendering_storage())
        m_manager->stop_rendering();
}

void FilterPresetsPanel::clear()
{
    stop_rendering();
    if (m_manager && m_manager->has_filter())
        m_manager->unload_filter();
}

} // namespace PVN
