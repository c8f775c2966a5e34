#include "Application/Panels/RandomizeLocks.h"

#include "Application/Actions/Presets/RandomizePreset.h"

#include <algorithm>

namespace PVN::RandomizeLocks
{

PVNLib::LightingSettings lighting(const PVNLib::LightingSettings& present, const PVNLib::LightingSettings& preset,
                                  const PVNLib::LightingLocks& locks)
{
    PVNLib::LightingSettings result = locks.m_elements ? present : preset;
    result.m_environment.m_name = (locks.m_environment ? present : preset).m_environment.m_name;
    result.m_environment.m_brightness = (locks.m_brightness ? present : preset).m_environment.m_brightness;
    result.m_environment.m_saturation = (locks.m_saturation ? present : preset).m_environment.m_saturation;
    result.m_height_scale = (locks.m_height ? present : preset).m_height_scale;
    return result;
}

void apply_settings(PVNLib::RenderingSettings& settings, const RandomizePreset& preset, const PVNLib::LocksInfo& locks)
{
    apply_settings(settings, preset.m_size_factor, static_cast<std::int32_t>(preset.m_variation), locks);
}

void apply_settings(PVNLib::RenderingSettings& settings, const SizeFactor& size, std::int32_t variation,
                    const PVNLib::LocksInfo& locks)
{
    if (!locks.is_variation_locked())
        settings.variation = variation;
    if (!locks.is_size_locked())
        settings.size = size.size_for(static_cast<double>(std::min(settings.output_width, settings.output_height)) *
                                      settings.sampling_rate);
}

bool takes_control(const PVNLib::LocksInfo& locks, const std::wstring& name)
{
    const auto found = locks.get_control_locks().find(name);
    return found == locks.get_control_locks().end() || !found->second;
}

} // namespace PVN::RandomizeLocks
