#include "Application/Editors/ControlPreviewForm.h"

#include "Application/Documents/Model/DocumentServices.h"

#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

ControlPreviewForm::ControlPreviewForm(Controls::Control* parent)
{
    static_cast<void>(parent);
}

ControlPreviewForm::~ControlPreviewForm() = default;

void ControlPreviewForm::release()
{
    if (m_manager)
    {
        stop_rendering();
        m_manager->release();
        m_manager.reset();
    }
}

PVNLib::RenderingManager& ControlPreviewForm::get_rendering_manager()
{
    if (!m_manager)
    {
        DocumentServices& services = DocumentServices::get();
        m_manager = services.create_rendering_manager(services.get_data_exchange(), services.get_data_exchange_storage());
        m_manager->set_enabled(false);
    }
    return *m_manager;
}

void ControlPreviewForm::stop_rendering()
{
    if (m_manager && m_manager->has_rendering_storage())
        m_manager->stop_rendering();
}

void ControlPreviewForm::clear()
{
    stop_rendering();
    if (m_manager && m_manager->has_filter())
        m_manager->unload_filter();
}

} // namespace PVN
