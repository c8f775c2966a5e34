// What a randomized preset may change in one rendering context: whatever the filter's locks hold keeps its
// present value.
#pragma once

#include "Application/Actions/Settings/SizeFactor.h"

#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include <string>

namespace PVN
{

class RandomizePreset;

namespace RandomizeLocks
{

// The root's lighting after the preset: every field from the preset unless the light elements are locked; then
// the environment's name, its brightness and saturation and the height from the present lighting where locked.
PVNLib::LightingSettings lighting(const PVNLib::LightingSettings& present, const PVNLib::LightingSettings& preset,
                                  const PVNLib::LightingLocks& locks);
// The requested settings take the preset's variation and size factor unless they are locked: the size that
// factor gives on the settings' own picture (the shorter output side times the sampling rate).
void apply_settings(PVNLib::RenderingSettings& settings, const RandomizePreset& preset, const PVNLib::LocksInfo& locks);
void apply_settings(PVNLib::RenderingSettings& settings, const SizeFactor& size, std::int32_t variation,
                    const PVNLib::LocksInfo& locks);
// A control takes the preset's value unless the locks mark its name.
bool takes_control(const PVNLib::LocksInfo& locks, const std::wstring& name);

} // namespace RandomizeLocks

} // namespace PVN
