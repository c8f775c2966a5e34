// One preset inserted into the filter's presets at an index; undo deletes that index.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Presets/PresetsPanelOperations.h"

#include "PVNLib/Filters/Preset.h"

#include <cstdint>

namespace PVN
{

class AddPresetAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    AddPresetAction(PresetsPanelOperations* panel, int32_t index, const PVNLib::Preset& preset)
        : m_panel(panel), m_index(index), m_preset(preset)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_panel->add_preset(m_index, m_preset);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_panel->delete_presets({m_index});
            return true;
        });
    }
    AddPresetAction* clone() const override { return new AddPresetAction(*this); }

private:
    PresetsPanelOperations* m_panel;
    int32_t m_index;
    PVNLib::Preset m_preset;
};

} // namespace PVN
