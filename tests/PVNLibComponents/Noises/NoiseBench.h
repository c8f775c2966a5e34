// A component bench whose manager holds every curve preset the noise classes name (each a gain curve: the
// tests select "Linear" or only check that the names resolve).
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Strings.h"

#include <string>

namespace ParvaneTests
{

inline PVNLib::Serialization::DataItem make_noise_curve_presets()
{
    return make_gain_curve_presets(
        {L"Camouflage", L"Electricity", L"Ghost",    L"Organic",   L"Flat",      L"Flat1",     L"Flat2",
         L"Flat3",      L"Flat4",       L"Flat5",    L"Contours",  L"Contours1", L"Contours2", L"Contours3",
         L"Contours4",  L"Contours5",   L"Bacteria", L"Ripples",   L"Maze",      L"Flowers",   L"Layered",
         L"Layered2",   L"Layered3",    L"City",     L"Circuitry", L"Circuitry2"});
}

// The presets live as long as the bench that reads them.
struct NoisePresets
{
    PVNLib::Serialization::DataItem presets = make_noise_curve_presets();
};

class NoiseBench : private NoisePresets, public ComponentBench
{
public:
    NoiseBench() : ComponentBench(&presets) {}
};

} // namespace ParvaneTests
