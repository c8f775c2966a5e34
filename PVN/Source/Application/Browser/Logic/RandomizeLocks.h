// What a randomize preset changes of a filter under its locks: the lighting part by part, the size and the
// variation, and each control that is not locked. A control the locks do not list counts as unlocked.
#pragma once

#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include <string>

namespace PVN::RandomizeLocks
{

// The preset's lighting, with each locked part kept from the current one: the whole record apart from the
// four parts that follow (elements), the environment's name, its brightness, its saturation and the height scale.
PVNLib::LightingSettings merge_lighting(const PVNLib::LightingSettings& current, const PVNLib::LightingSettings& preset,
                                        const PVNLib::LightingLocks& locks);

// The user settings with the preset's size and variation where their locks are clear.
PVNLib::RenderingSettings merge_settings(const PVNLib::RenderingSettings& current, double size, std::int32_t variation,
                                         const PVNLib::LocksInfo& locks);

bool is_control_locked(const PVNLib::LocksInfo& locks, const std::wstring& name);

} // namespace PVN::RandomizeLocks
