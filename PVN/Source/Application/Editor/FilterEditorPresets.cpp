// The filter's presets as the editor keeps them: before a save, the state the preview shows becomes the
// default preset unless one of the other presets holds it already.
#include "Application/Editor/FilterEditorForm.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

void FilterEditorForm::capture_default_preset()
{
    if (!m_filter_info || !m_preview_manager || !m_preview_manager->has_filter())
        throw Zelk::StateError(L"The filter editor has no filter.");
    PVNLib::FilterInfo& info = *m_filter_info;
    PVNLib::ComponentManager& manager = m_preview_manager->get_component_manager();
    for (std::uint32_t number = 0; number < info.get_presets_count(); ++number)
        manager.update_preset(info.get_preset(number));
    PVNLib::Preset current(info.get_default_preset());
    m_preview_manager->store_to_preset(current);
    for (std::uint32_t number = 1; number < info.get_presets_count(); ++number)
        if (current == info.get_preset(number))
            return;
    info.get_default_preset() = current;
}

} // namespace PVN
