#include "Application/Services/BlockPixel.h"

#include "PVNLib/Imaging/RenderPasses.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include <algorithm>

namespace PVN
{

bool get_block_pixel(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y, double (&color)[4])
{
    const PVNLib::RenderingBlock::Rectangle& rectangle = block.get_rectangle();
    if (x < rectangle.x0 || x >= rectangle.x1 || y < rectangle.y0 || y >= rectangle.y1 || !block.is_initialized())
        return false;
    PVNLib::RenderPass pass = block.get_current_pass();
    if (!block.is_current_pass_complete() && block.get_start_pass() != block.get_end_pass())
    {
        if (pass == block.get_start_pass())
            return false;
        // The finished pass before the running one.
        pass = PVNLib::get_previous_pass(pass);
    }
    std::int32_t local_x = x - rectangle.x0;
    std::int32_t local_y = y - rectangle.y0;
    if (PVNLib::is_progressive_rendering(pass) && !block.is_complete())
    {
        // The corner of the pass's cell holds its value.
        const std::int32_t step = PVNLib::get_pixel_step(pass);
        local_x = std::max(0, local_x - x % step);
        local_y = std::max(0, local_y - y % step);
    }
    if (block.is_high_precision())
    {
        const auto* pixel = reinterpret_cast<const double*>(block.get_high_precision_bitmap().get_row_data(local_y)) +
                            static_cast<std::ptrdiff_t>(local_x) * 4;
        std::copy(pixel, pixel + 4, color);
    }
    else
    {
        const auto* pixel = reinterpret_cast<const float*>(block.get_low_precision_bitmap().get_row_data(local_y)) +
                            static_cast<std::ptrdiff_t>(local_x) * 4;
        for (int channel = 0; channel < 4; ++channel)
            color[channel] = pixel[channel];
    }
    return true;
}

} // namespace PVN
