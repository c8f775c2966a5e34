// Whether two presets give the filter the same state: the render settings, the control values, the lighting
// and the preview image; the notes are not part of it.
#pragma once

#include "PVNLib/Filters/Preset.h"

namespace PVN
{

bool presets_equal(const PVNLib::Preset& first, const PVNLib::Preset& second);

} // namespace PVN
