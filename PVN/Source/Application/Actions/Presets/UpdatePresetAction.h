// The preset at an index before and after it was overwritten; with the force flag the change counts
// even when the two presets are equal.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Presets/PresetsEqual.h"
#include "Application/Actions/Presets/PresetsPanelOperations.h"

#include "PVNLib/Filters/Preset.h"

#include <cstdint>

namespace PVN
{

class UpdatePresetAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    UpdatePresetAction(PresetsPanelOperations* panel, int32_t index, const PVNLib::Preset& old_preset,
                       const PVNLib::Preset& new_preset, bool force)
        : m_panel(panel), m_index(index), m_old_preset(old_preset), m_new_preset(new_preset), m_force(force)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_panel->update_preset(m_index, m_new_preset);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_panel->update_preset(m_index, m_old_preset);
            return true;
        });
    }
    bool is_empty() const override { return !m_force && presets_equal(m_old_preset, m_new_preset); }
    UpdatePresetAction* clone() const override { return new UpdatePresetAction(*this); }

private:
    PresetsPanelOperations* m_panel;
    int32_t m_index;
    PVNLib::Preset m_old_preset;
    PVNLib::Preset m_new_preset;
    bool m_force;
};

} // namespace PVN
