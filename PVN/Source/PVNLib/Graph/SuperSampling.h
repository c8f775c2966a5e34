// The anti-aliasing phase of the final pass: more samples inside every pixel on an edge (or every pixel),
// averaged with the pixel's own full-resolution sample.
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

// Supersamples the selected pixels of the rows from the scanline count on: every pixel with the all-pixels
// flag, else those whose dirty bit is set. A row's results are written once the row is done, so an abort
// leaves the row in progress as the full-resolution pass left it. False when aborted.
bool process_supersampling_pass(const PassContext& pass, bool all_pixels, uint32_t& scanline_count);

} // namespace PVNLib
