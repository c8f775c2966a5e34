// What the "Input Cache Settings" dialog shows of a component's input cache settings and what it makes of the
// chosen items: anti-aliasing "Off" or 5 to 65 samples (kernels 2 to 8), coverage "Edges only" or "All
// pixels", jitter in fifths, and the cache resolution 100 % to 3.125 %. A stored value between the items
// selects the closest one (the earlier on a tie).
#pragma once

#include "PVNLib/Core/Property.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

class InputCacheSettingsChoices
{
public:
    static constexpr std::int32_t KERNEL_ITEMS = 8;
    static constexpr std::int32_t JITTER_ITEMS = 6;
    static constexpr std::int32_t RESOLUTION_ITEMS = 6;

    std::int32_t antialiasing = 0;
    std::int32_t coverage = 1;
    std::int32_t jitter = 0;
    std::int32_t resolution = 0;

    static std::vector<std::wstring> get_antialiasing_items();
    static std::vector<std::wstring> get_coverage_items();
    static std::vector<std::wstring> get_jitter_items();
    static std::vector<std::wstring> get_resolution_items();

    // StateError "Unexpected SUPERSAMPLING_KERNEL_1 in input cache settings" for kernel 1.
    static InputCacheSettingsChoices show(const PVNLib::InputCacheSettings& settings);
    // The item each list shows of the settings, one list at a time.
    static std::int32_t show_resolution(const PVNLib::InputCacheSettings& settings);
    static std::int32_t show_antialiasing(const PVNLib::InputCacheSettings& settings);
    static std::int32_t show_coverage(const PVNLib::InputCacheSettings& settings);
    static std::int32_t show_jitter(const PVNLib::InputCacheSettings& settings);
    // StateError "Unexpected SUPERSAMPLING_KERNEL_1 in input cache settings" for kernel 1.
    static void check_kernel(const PVNLib::InputCacheSettings& settings);
    PVNLib::InputCacheSettings make_settings() const;
};

} // namespace PVN
