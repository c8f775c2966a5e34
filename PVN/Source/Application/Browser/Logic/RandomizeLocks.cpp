/*
 * Merges a randomize preset into a filter's current state by copying one whole record and then
 * overwriting chosen parts. The inputs stay unchanged, and the caller gets a new record.
 */
#include "Application/Browser/Logic/RandomizeLocks.h"

namespace PVN::RandomizeLocks
{

PVNLib::LightingSettings merge_lighting(const PVNLib::LightingSettings& current, const PVNLib::LightingSettings& preset,
                                        const PVNLib::LightingLocks& locks)
{
    // The elements lock picks the base record, but the four parts below are overwritten either
    // way. With elements locked and brightness clear, the result is the current record with the
    // preset's brightness.
    PVNLib::LightingSettings result = locks.m_elements ? current : preset;
    const PVNLib::LightingSettings& name = locks.m_environment ? current : preset;
    const PVNLib::LightingSettings& brightness = locks.m_brightness ? current : preset;
    const PVNLib::LightingSettings& saturation = locks.m_saturation ? current : preset;
    const PVNLib::LightingSettings& height = locks.m_height ? current : preset;
    result.m_environment.m_name = name.m_environment.m_name;
    result.m_environment.m_brightness = brightness.m_environment.m_brightness;
    result.m_environment.m_saturation = saturation.m_environment.m_saturation;
    result.m_height_scale = height.m_height_scale;
    return result;
}

PVNLib::RenderingSettings merge_settings(const PVNLib::RenderingSettings& current, double size, std::int32_t variation,
                                         const PVNLib::LocksInfo& locks)
{
    // Starting from the current settings keeps every field other than size and variation out of
    // the preset's reach.
    PVNLib::RenderingSettings result = current;
    if (!locks.is_variation_locked())
        result.variation = variation;
    if (!locks.is_size_locked())
        result.size = size;
    return result;
}

bool is_control_locked(const PVNLib::LocksInfo& locks, const std::wstring& name)
{
    // A control counts as locked only if it is listed and its entry is true.
    const auto found = locks.get_control_locks().find(name);
    return found != locks.get_control_locks().end() && found->second;
}

} // namespace PVN::RandomizeLocks
