// What the "Overrides" dialog shows of a filter's settings override and what it makes of the choices: the
// selected item of each of the three combo boxes and the checked blending radio button. A mode out of range
// shows the automatic choice.
#pragma once

#include "PVNLib/Filters/FilterInfo.h"

#include <array>
#include <cstdint>

namespace PVN
{

class OverridesChoices
{
public:
    static constexpr std::uint32_t SIZE_MODES = 2;
    static constexpr std::uint32_t VARIATION_MODES = 2;
    static constexpr std::uint32_t SEAMLESS_MODES = 3;
    static constexpr std::uint32_t BLENDING_MODES = 4;

    std::int32_t size = 0;
    std::int32_t variation = 0;
    std::int32_t seamless = 0;
    // Which radio button is checked, in value order.
    std::array<bool, BLENDING_MODES> blending = {true, false, false, false};

    static OverridesChoices show(const PVNLib::SettingsOverrides& record);
    // Writes the three combo box modes into the record, then the blending mode. StateError
    // "Unexpected radiogoup item is selected in Settings Override Form." when no radio button is checked; the
    // record then holds the combo box modes and its old blending mode. A combo box without a valid selection
    // keeps its mode.
    void apply(PVNLib::SettingsOverrides& record) const;
};

} // namespace PVN
