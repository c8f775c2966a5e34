// Render pass values: the progressive passes 4 to 2 (pixel steps 8, 4, 2), the full-resolution pass 1, the
// final pass 0 and -1 for no pass. Passes run from higher values to lower ones.
#pragma once

#include <cstdint>

namespace PVNLib
{

using RenderPass = int32_t;

constexpr RenderPass RENDER_PASS_NONE = -1;
constexpr RenderPass RENDER_PASS_FINAL = 0;
constexpr RenderPass RENDER_PASS_FULL_RESOLUTION = 1;
constexpr RenderPass RENDER_PASS_PROGRESSIVE_FINE = 2;
constexpr RenderPass RENDER_PASS_PROGRESSIVE_COARSE = 4;

// pass - 1 for 0..5; RuntimeError "Cannot calculate next pass value for an invalid rendering pass." otherwise.
RenderPass get_next_pass(RenderPass pass);
// pass + 1 for -1..4; RuntimeError otherwise.
RenderPass get_previous_pass(RenderPass pass);
// 2, 4, 8 for the passes 2, 3, 4; RuntimeError "Cannot get pixel step for invalid render pass %i." otherwise.
int32_t get_pixel_step(RenderPass pass);

// True when the value taken as unsigned is above 1: an undersampled pass, or a progressive pass count that
// asks for at least one undersampled pass.
constexpr bool is_progressive_rendering(RenderPass pass)
{
    return static_cast<uint32_t>(pass) > 1u;
}

} // namespace PVNLib
