#include "Controls/Preview/RenderedBlocks.h"

#include "PVNLib/Imaging/RenderPasses.h"
#include "PVNLib/Imaging/RenderingBlock.h"

namespace Controls
{

std::vector<RenderedBlock> RenderedBlocks::describe(const PVNLib::RenderTarget& target, PVNLib::RenderPass pass)
{
    std::vector<RenderedBlock> blocks;
    target.for_each([&](PVNLib::RenderingBlock& block, std::uint64_t channel) {
        RenderedBlock record;
        record.channel = channel;
        const PVNLib::RenderingBlock::Rectangle& rect = block.get_rectangle();
        record.rect = {rect.x0, rect.y0, rect.x1, rect.y1};
        if (block.is_high_precision())
            record.high_precision = &block.get_high_precision_bitmap();
        else
            record.low_precision = &block.get_low_precision_bitmap();
        record.pixel_step = block.is_complete() || pass < 2 ? 1 : PVNLib::get_pixel_step(pass);
        blocks.push_back(record);
    });
    return blocks;
}

} // namespace Controls
