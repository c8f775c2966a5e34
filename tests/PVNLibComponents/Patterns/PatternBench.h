// A component bench whose manager holds the curve presets the pattern classes name, and the colour check of
// the pattern tests.
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include <gtest/gtest.h>

namespace ParvaneTests
{

inline PVNLib::Serialization::DataItem make_pattern_curve_presets()
{
    return make_gain_curve_presets({L"Smooth2", L"Contours6", L"Round", L"Contour", L"Bands1", L"Grooves"});
}

// Each channel within the tolerance of the expected one.
inline void expect_rgba(const Rgba& actual, const Rgba& expected, double tolerance = 1e-12)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

// The presets live as long as the bench that reads them.
struct PatternPresets
{
    PVNLib::Serialization::DataItem presets = make_pattern_curve_presets();
};

class PatternBench : private PatternPresets, public ComponentBench
{
public:
    PatternBench() : ComponentBench(&presets) {}
};

} // namespace ParvaneTests
