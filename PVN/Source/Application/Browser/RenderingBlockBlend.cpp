/*
 * Converts a block's floating-point pixels to bytes, mixing each colour with a checkerboard by its
 * alpha.
 */
#include "Application/Browser/RenderingBlockBlend.h"

#include "PVNLib/Imaging/RenderingBlock.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr int CHECKER_CELL = 6;
constexpr double LIGHT_CELL = 1.0;
constexpr double DARK_CELL = 0.8;

std::uint8_t to_byte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

} // namespace

void blend_rendering_block(const PVNLib::RenderingBlock& block, PVNLib::FilterBinaryCache::Picture& picture)
{
    const int width = block.get_width();
    const int height = block.get_height();
    picture.reset(width, height, 0, false);
    const PVNLib::RenderingBlock::LowPrecisionBitmap& source = block.get_low_precision_bitmap();
    const PVNLib::RenderingBlock::Rectangle& origin = block.get_rectangle();
    for (int y = 0; y < height; ++y)
    {
        const auto* in = source.get_row(y);
        auto* out = picture.get_row(y);
        for (int x = 0; x < width; ++x)
        {
            // Cells are counted from the block's origin in the whole picture, so the pattern runs
            // on across neighbouring blocks: with an origin of 3, the next cell starts at x = 3.
            const int cx = (origin.x0 + x) / CHECKER_CELL;
            const int cy = (origin.y0 + y) / CHECKER_CELL;
            const double ground = ((cx + cy) & 1) == 0 ? LIGHT_CELL : DARK_CELL;
            const double alpha = std::clamp(static_cast<double>(in[x].channels[3]), 0.0, 1.0);
            // BGR order, source RGBA.
            for (int channel = 0; channel < 3; ++channel)
            {
                const double colour = std::clamp(static_cast<double>(in[x].channels[channel]), 0.0, 1.0);
                // Colours are weighted by alpha here, as straight alpha needs. A colour of 0.5 at
                // alpha 0.5 over a dark cell gives 0.25 + 0.4 = 0.65, stored as 166.
                out[x].channels[2 - channel] = to_byte(colour * alpha + ground * (1.0 - alpha));
            }
        }
    }
}

} // namespace PVN
