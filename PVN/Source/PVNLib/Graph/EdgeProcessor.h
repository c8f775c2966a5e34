// The edge view: every pixel painted in a false colour of its sample checksum, so that the regions between
// which the first-pass processor finds discontinuities become visible.
#pragma once

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/SamplingContext.h"

#include <array>
#include <cstdint>

namespace PVNLib
{

class Map;

// The false colour of a sample checksum (alpha 1).
std::array<double, 4> get_checksum_view_color(uint32_t checksum);

// Paints the rows from the scanline count on. False when aborted.
bool process_edges_view(Map& map, uint64_t sampling_flags, SamplingContext& context, ExportChannelsMask mask,
                        int32_t x0, int32_t y0, RenderTarget& target, uint32_t& scanline_count);

} // namespace PVNLib
