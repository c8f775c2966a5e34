#include "Application/Actions/Presets/DeletePresetAction.h"

#include "Zelk_Core/Exception.h"

#include <vector>

namespace PVN
{

bool DeletePresetAction::redo()
{
    return run_step(true, [&] {
        std::vector<int32_t> indexes;
        for (const auto& entry : m_presets)
            indexes.push_back(entry.first);
        m_panel->delete_presets(indexes);
        return true;
    });
}

bool DeletePresetAction::undo()
{
    return run_step(false, [&] {
        for (const auto& [index, preset] : m_presets)
            m_panel->add_preset(index, preset);
        return true;
    });
}

bool DeletePresetAction::is_empty() const
{
    if (m_presets.empty())
        throw Zelk::StateError(L"No presets to delete in DeletePresetAction.");
    return false;
}

} // namespace PVN
