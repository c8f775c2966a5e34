// Render pass values: next and previous pass, pixel steps and the progressive test.
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Imaging/RenderPasses.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

using namespace PVNLib;

// Passes count down as the render gets finer: 5 is followed by 4, and 0 by -1, which stands for
// the end. The two functions undo each other, so each accepts one end of the range that the other
// refuses: -1 has no next pass and 5 has no previous one.
TEST(RenderPassesTest, NeighbourPassesAndTheirRanges)
{
    EXPECT_EQ(ExportRenderingInfo::get_next_pass(5), 4);
    EXPECT_EQ(ExportRenderingInfo::get_next_pass(0), -1);
    EXPECT_EQ(ExportRenderingInfo::get_previous_pass(-1), 0);
    EXPECT_EQ(ExportRenderingInfo::get_previous_pass(4), 5);
    for (RenderPass invalid : {-1, 6})
        try
        {
            // The failure recorded after the call is reached only if nothing was thrown.
            ExportRenderingInfo::get_next_pass(invalid);
            ADD_FAILURE() << invalid;
        }
        catch (const Zelk::RuntimeError& error)
        {
            EXPECT_EQ(error.get_message(), L"Cannot calculate next pass value for an invalid rendering pass.");
        }
    for (RenderPass invalid : {-2, 5})
        try
        {
            ExportRenderingInfo::get_previous_pass(invalid);
            ADD_FAILURE() << invalid;
        }
        catch (const Zelk::RuntimeError& error)
        {
            EXPECT_EQ(error.get_message(), L"Cannot calculate previuos pass value for an invalid rendering pass.");
        }
}

TEST(RenderPassesTest, PixelStepsOnlyForProgressivePasses)
{
    // The step is 2 to the power of pass - 1, so pass 4 gives 8. Pass 5 has no step, although it
    // counts as progressive below.
    EXPECT_EQ(get_pixel_step(2), 2);
    EXPECT_EQ(get_pixel_step(3), 4);
    EXPECT_EQ(get_pixel_step(4), 8);
    for (RenderPass invalid : {0, 1, 5})
        try
        {
            get_pixel_step(invalid);
            ADD_FAILURE() << invalid;
        }
        catch (const Zelk::RuntimeError& error)
        {
            EXPECT_EQ(error.get_message(),
                      L"Cannot get pixel step for invalid render pass " + std::to_wstring(invalid) + L".");
        }
    EXPECT_FALSE(is_progressive_rendering(0));
    EXPECT_FALSE(is_progressive_rendering(1));
    // Everything except 0 and 1 counts as progressive, even the end value -1, so the test does not
    // validate a pass.
    for (RenderPass pass : {2, 3, 4, 5, -1})
        EXPECT_TRUE(is_progressive_rendering(pass)) << pass;
}
