// The randomize panel's state as the undo list records it and back: the control values travel as a "Controls"
// item in the preset's format, so that the record holds no pointer into a filter.
#pragma once

#include "Application/Actions/Presets/RandomizePreset.h"

namespace PVNLib
{
class ComponentManager;
class PresetState;
} // namespace PVNLib

namespace PVN
{

// The record of a state: its size, variation, lighting and each control's value under the control's name.
RandomizePreset to_randomize_preset(const PVNLib::PresetState& state, const PVNLib::ComponentManager& manager);
// The state of a record over the manager's filter: each entry becomes the value of the control of its name, in
// the record's order; entries of controls the filter no longer has are passed over.
PVNLib::PresetState to_preset_state(const RandomizePreset& preset, const PVNLib::ComponentManager& manager);

} // namespace PVN
