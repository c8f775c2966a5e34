#include "Application/Dialogs/OcclusionPresets.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

PVNLib::OcclusionSettings make(double distance, std::uint32_t rays, std::uint32_t direct, std::uint32_t quality)
{
    PVNLib::OcclusionSettings settings;
    settings.m_trace_distance = distance;
    settings.m_ray_directions = rays;
    settings.m_ray_jittering = true;
    settings.m_ray_bounce = true;
    settings.m_heightmap_miplevel = 3;
    settings.m_direct_samples = direct;
    settings.m_ro_quality = quality;
    settings.m_avoid_streaks = true;
    return settings;
}

const std::array<PVNLib::OcclusionSettings, OcclusionPresets::PRESET_COUNT>& presets()
{
    static const std::array<PVNLib::OcclusionSettings, OcclusionPresets::PRESET_COUNT> table = {
        make(0.2, 4, 0, 3), make(0.5, 12, 0, 6), make(0.7, 20, 0, 8), make(1.0, 40, 1, 9), make(1.5, 90, 5, 10),
    };
    return table;
}

} // namespace

const wchar_t* OcclusionPresets::get_name(std::int32_t entry)
{
    static const wchar_t* const names[] = {L"Draft", L"Low", L"Medium", L"High", L"Best", L"Custom"};
    if (entry < 0 || entry > CUSTOM)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected occlusion preset %i.", entry));
    return names[entry];
}

const PVNLib::OcclusionSettings& OcclusionPresets::get_preset(std::int32_t entry)
{
    if (entry < 0 || entry >= PRESET_COUNT)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected occlusion preset %i.", entry));
    return presets()[static_cast<std::size_t>(entry)];
}

std::int32_t OcclusionPresets::match(const PVNLib::OcclusionSettings& settings)
{
    for (std::int32_t entry = 0; entry < PRESET_COUNT; ++entry)
        if (presets()[static_cast<std::size_t>(entry)] == settings)
            return entry;
    return CUSTOM;
}

} // namespace PVN
