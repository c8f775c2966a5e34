// The selection in a lighting preview: the part of the preview that is selected and the selected light.
#pragma once

#include <cstdint>

namespace PVN
{

class LightingSelection
{
public:
    // The part of the lighting preview that names one light.
    static constexpr std::int32_t LIGHT_ITEM = 4;

    // A light (item 4) with an index of 0 or more, or anything else with index -1; ArgumentError "Invalid selected
    // light index = %d" or "Invalid combination of selected light index = %d and selected lighting item = %d"
    // otherwise.
    static void check(std::int32_t item, std::int32_t light_index);
};

} // namespace PVN
