// The pixel of a rendered block under the pointer, also while the block renders progressively.
#include "Application/Services/BlockPixel.h"

#include "PVNLib/Imaging/RenderingBlock.h"

#include <gtest/gtest.h>

namespace
{

// A block at (8, 8) to (16, 16) whose red channel tells each pixel's place: x + 100 y.
std::unique_ptr<PVNLib::RenderingBlock> make_block()
{
    auto block =
        std::make_unique<PVNLib::RenderingBlock>(PVNLib::RenderingBlock::Rectangle{8, 8, 16, 16}, false, false);
    for (int y = 0; y < 8; ++y)
    {
        auto* row = reinterpret_cast<float*>(block->get_low_precision_bitmap().get_row_data(y));
        for (int x = 0; x < 8; ++x)
        {
            row[x * 4] = static_cast<float>((x + 8) + 100 * (y + 8));
            row[x * 4 + 1] = row[x * 4 + 2] = 0.5f;
            row[x * 4 + 3] = 1.0f;
        }
    }
    return block;
}

double red_at(const PVNLib::RenderingBlock& block, int x, int y)
{
    double color[4] = {-1, -1, -1, -1};
    return PVN::get_block_pixel(block, x, y, color) ? color[0] : -1;
}

TEST(BlockPixel, FinishedAndProgressivePasses)
{
    auto block = make_block();
    EXPECT_EQ(red_at(*block, 13, 10), -1); // no data yet
    block->initialize_passes(3, 1);
    block->set_current_pass(3);
    EXPECT_EQ(red_at(*block, 13, 10), -1); // its first pass still runs
    block->set_current_pass(2);
    // Pass 3 is finished: 4 by 4 cells keep their value at their corner.
    EXPECT_EQ(red_at(*block, 13, 10), 12 + 100 * 8);
    block->set_current_pass_complete(true);
    EXPECT_EQ(red_at(*block, 13, 10), 12 + 100 * 10);
    block->set_complete(true);
    EXPECT_EQ(red_at(*block, 13, 10), 13 + 100 * 10);
    // The right and bottom edges lie outside.
    EXPECT_EQ(red_at(*block, 16, 10), -1);
    EXPECT_EQ(red_at(*block, 13, 16), -1);
    EXPECT_EQ(red_at(*block, 7, 10), -1);
}

} // namespace
