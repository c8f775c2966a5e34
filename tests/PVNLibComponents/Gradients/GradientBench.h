// A component bench whose manager holds the shipped curve presets (the gradients name "Smooth", "Bands",
// "Waves", "Noise", "Reflected Linear" and "Reflected Smooth"), plus the helpers the gradient tests share.
#pragma once

#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Strings.h"

#include <string>

namespace ParvaneTests
{

struct ShippedCurvePresets
{
    PVNLib::CurvePresetsCache cache{Zelk::Strings::from_utf8(PARVANE_RESOURCES_DIR)};
};

class GradientBench : private ShippedCurvePresets, public ComponentBench
{
public:
    GradientBench() : ComponentBench(&cache.get_presets()) {}
};

// Every greyscale, boolean, integer, list, curve and colour setting of the component moved off its default.
void set_non_default_values(PVNLib::RenderableComponent& component);

} // namespace ParvaneTests
