// A component bench whose manager holds the curve presets the pattern classes name (each a gain curve: the
// tests select "Linear" or only need the names to resolve).
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Serialization.h"

#include "Zelk_Core/Strings.h"

#include <string>

namespace ParvaneTests
{

inline PVNLib::Serialization::DataItem make_pattern_curve_presets()
{
    using namespace PVNLib::Serialization;
    DataItem presets(L"CurvePresets");
    presets.add_unique_item(L"Index");
    for (const wchar_t* name : {L"Smooth2", L"Contours6", L"Round", L"Contour", L"Bands1", L"Grooves"})
    {
        const std::wstring id = std::wstring(name) + L" curve";
        DataItem& entry = presets.get_item(L"Index").add_item(L"CurvePreset");
        entry.add_parameter(TYPE_ID, L"id").set_id(name);
        entry.add_parameter(TYPE_ID, L"source").set_id(id);
        entry.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(Zelk::LocalizedString(name));
        presets.add_item(L"GainCurve2").add_parameter(TYPE_ID, L"id").set_id(id);
    }
    return presets;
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
