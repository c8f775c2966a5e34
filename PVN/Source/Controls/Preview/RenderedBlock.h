// One block of a finished render as the filter preview takes it: the rendering side (a document's
// rendering storage, or a test) describes each (channel, block) pair of a render target with this
// record, so the preview needs nothing of the renderer itself.
#pragma once

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>

namespace Controls
{

struct RenderedBlock
{
    // The export channel bit of the block.
    std::uint64_t channel = 1;
    // Left, top, right, bottom in image pixels.
    Zelk::Graphics::IntRect rect;
    // The block's pixels: four doubles (a high-precision block) or four floats a pixel, of the
    // rectangle's size. Exactly one is set.
    const Zelk::Graphics::BitmapRGBA_F64* high_precision = nullptr;
    const Zelk::Graphics::BitmapRGBA_F32* low_precision = nullptr;
    // 1 for final pixels (passes 0 and 1, or a block already complete); 2, 4 or 8 for a coarse
    // progressive pass that rendered one pixel in step × step (the pass's pixel step).
    int pixel_step = 1;
};

} // namespace Controls
