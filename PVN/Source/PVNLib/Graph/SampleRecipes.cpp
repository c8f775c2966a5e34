#include "PVNLib/Graph/SampleRecipes.h"

#include "PVNLib/Graph/RootComponent.h"

namespace PVNLib
{

bool is_surface_independent(const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask)
{
    const ExportRenderingInfo::ChannelsLayout layout = ExportRenderingInfo::build_channels_layout(settings, mask);
    return (layout.kernel_channels & ExportRenderingInfo::SURFACE_DEPENDENT_KERNEL_CHANNELS) == 0;
}

PassEnvironment::PassEnvironment(Map& map)
    : renderer(map.get_renderer()), execution_context(renderer.get_execution_context()),
      channels(renderer.get_effective_settings().channels), sampling_step(renderer.get_sampling_step())
{
}

PassContext::PassContext(Map& map, uint64_t sampling_flags, SamplingContext& context, ExportChannelsMask mask,
                         int32_t x0, int32_t y0, RenderTarget& target, const RenderParams& params)
    : map(map), sampling_flags(sampling_flags), context(context), mask(mask), x0(x0), y0(y0), target(target),
      params(params), environment(map)
{
}

bool uses_surface_elements(const Map& map)
{
    const auto* root = dynamic_cast<const RootComponent*>(&map);
    return root != nullptr && root->get_filter_type() != 0;
}

} // namespace PVNLib
