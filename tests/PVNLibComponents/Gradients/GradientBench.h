// A component bench whose manager holds the shipped curve presets (the gradients name "Smooth", "Bands",
// "Waves", "Noise", "Reflected Linear" and "Reflected Smooth"), plus the helpers the gradient tests share.
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/CurvePresets.h"
#include "PVNLib/Serialization.h"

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

inline std::string narrow(const std::wstring& text) { return Zelk::Strings::to_utf8(text); }

// Saves the bench's filter as a filter file, loads it into a second manager and saves that again: the two
// texts must be the same bytes.
void expect_round_trip(GradientBench& bench, const std::wstring& class_name);

// Every greyscale, boolean, integer, list, curve and colour setting of the component moved off its default.
void set_non_default_values(PVNLib::RenderableComponent& component);

} // namespace ParvaneTests
