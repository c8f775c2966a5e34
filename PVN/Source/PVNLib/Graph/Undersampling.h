// The progressive passes 4, 3 and 2: one sample per square cell of 8, 4 or 2 pixels, at the cells' grid
// points, recorded with their elements and done bits so that later passes skip them.
#pragma once

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/SamplingContext.h"

#include <cstdint>

namespace PVNLib
{

class Map;
class RenderParams;
struct PassContext;

// Samples the grid rows of the pass from the scanline count on. ArgumentError "Invalid progressive pass %d
// for undersampling" below pass 2. False when aborted, true when finished or skipped; the scanline count is
// the row to resume at, or the block height.
bool process_undersampling_pass(const PassContext& pass, RenderPass progressive_pass, uint32_t& scanline_count);

} // namespace PVNLib
