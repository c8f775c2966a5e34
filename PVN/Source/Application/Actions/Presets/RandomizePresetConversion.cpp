#include "Application/Actions/Presets/RandomizePresetConversion.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/PresetRandomization.h"

#include <algorithm>

namespace PVN
{

RandomizePreset to_randomize_preset(const PVNLib::PresetState& state, const PVNLib::ComponentManager& manager)
{
    RandomizePreset preset;
    preset.m_size_factor = {state.size, state.full_size};
    preset.m_variation = state.variation;
    preset.m_lighting = state.lighting;
    for (const PVNLib::PresetControl& control : state.controls)
        manager.store_control_preset_value(preset.m_controls, *control.component, control.value);
    return preset;
}

PVNLib::PresetState to_preset_state(const RandomizePreset& preset, const PVNLib::ComponentManager& manager)
{
    PVNLib::PresetState state;
    state.size = preset.m_size_factor.size;
    state.full_size = preset.m_size_factor.full_size;
    state.variation = preset.m_variation;
    state.lighting = preset.m_lighting;
    PVNLib::Serialization::for_each_child(preset.m_controls, [&](const PVNLib::Serialization::DataItem& entry) {
        if (!entry.has_parameter(L"id"))
            return;
        auto* control =
            dynamic_cast<PVNLib::ControlComponent*>(manager.find_component(entry.get_parameter(L"id").get_id()));
        if (control != nullptr)
            state.controls.push_back({control, control->read_preset_value(entry)});
    });
    // A captured state lists its controls in name order.
    std::sort(state.controls.begin(), state.controls.end(),
              [](const PVNLib::PresetControl& a, const PVNLib::PresetControl& b) {
                  return a.component->get_name() < b.component->get_name();
              });
    return state;
}

} // namespace PVN
