#include "PVNLib/SampleRecipes.h"

#include "PVNLib/RootComponent.h"

namespace PVNLib
{

bool is_surface_independent(const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask)
{
    const ExportRenderingInfo::ChannelsLayout layout = ExportRenderingInfo::build_channels_layout(settings, mask);
    return (layout.kernel_channels & ExportRenderingInfo::SURFACE_DEPENDENT_KERNEL_CHANNELS) == 0;
}

PassEnvironment::PassEnvironment(Map& map)
    : renderer(map.get_renderer()),
      execution_context(renderer.get_execution_context()),
      channels(renderer.get_effective_settings().channels),
      sampling_step(renderer.get_sampling_step())
{
}

bool uses_surface_elements(const Map& map)
{
    const auto* root = dynamic_cast<const RootComponent*>(&map);
    return root != nullptr && root->get_filter_type() != 0;
}

} // namespace PVNLib
