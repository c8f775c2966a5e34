// Presets removed from the filter, each kept with the index it stood at; undo puts them back in
// ascending index order, so every one returns to its old place.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Presets/PresetsPanelOperations.h"

#include "PVNLib/Filters/Preset.h"

#include <cstdint>
#include <map>

namespace PVN
{

class DeletePresetAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    explicit DeletePresetAction(PresetsPanelOperations* panel) : m_panel(panel) {}

    // The first preset given for an index is kept.
    void add_preset(int32_t index, const PVNLib::Preset& preset) { m_presets.emplace(index, preset); }

    bool redo() override;
    bool undo() override;
    bool is_empty() const override;
    DeletePresetAction* clone() const override { return new DeletePresetAction(*this); }

private:
    PresetsPanelOperations* m_panel;
    std::map<int32_t, PVNLib::Preset> m_presets;
};

} // namespace PVN
