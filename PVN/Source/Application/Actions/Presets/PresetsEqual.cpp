#include "Application/Actions/Presets/PresetsEqual.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/LightingSettings.h"

namespace PVN
{

bool presets_equal(const PVNLib::Preset& first, const PVNLib::Preset& second)
{
    if (&first == &second)
        return true;
    const PVNLib::PresetSettings& a = first.get_settings();
    const PVNLib::PresetSettings& b = second.get_settings();
    // Doubles compare exactly: a size factor or a jitter that is not a number equals nothing.
    return a.m_size_factor == b.m_size_factor && a.m_variation == b.m_variation &&
           a.m_antialiasing == b.m_antialiasing && a.m_seamless == b.m_seamless && a.m_map_type == b.m_map_type &&
           a.m_channels.type == b.m_channels.type && a.m_channels.set == b.m_channels.set &&
           a.m_channels.variant == b.m_channels.variant && a.m_edges_only == b.m_edges_only &&
           a.m_clip_hdr_for_result == b.m_clip_hdr_for_result && a.m_jittering == b.m_jittering &&
           first.get_controls() == second.get_controls() && first.get_lighting() == second.get_lighting() &&
           first.get_preview_image() == second.get_preview_image();
}

} // namespace PVN
