// The fixed occlusion quality presets ("Draft" to "Best") and the "Custom" entry that follows them, and which
// entry a record selects: the first preset all of whose fields equal it, else "Custom".
#pragma once

#include "PVNLib/Graph/LightingSettings.h"

#include <array>
#include <cstdint>

namespace PVN
{

class OcclusionPresets
{
public:
    static constexpr std::int32_t PRESET_COUNT = 5;
    static constexpr std::int32_t CUSTOM = 5;

    // "Draft", "Low", "Medium", "High", "Best", "Custom".
    static const wchar_t* get_name(std::int32_t entry);
    // The preset at entry 0 to 4; ArgumentError for another entry.
    static const PVNLib::OcclusionSettings& get_preset(std::int32_t entry);
    // Exact comparison of every field, the mip level included.
    static std::int32_t match(const PVNLib::OcclusionSettings& settings);
};

} // namespace PVN
