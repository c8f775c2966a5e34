/*
 * Checks three helpers for filter thumbnails: the comparison of two rendering settings, the
 * derivation of a thumbnail's settings from the current ones, and the composition of a rendered
 * block into a picture. No renderer runs. Each test fills its own records or pixels by hand and
 * shares nothing with the others, so they may run in any order.
 */
#include "Application/Browser/ThumbnailSettings.h"

#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using PVNLib::RenderingSettings;

// The list of changes is kept by hand, so a field added to the record is covered only once a
// change for it stands here. Each assigned constant must differ from the field's default, or the
// changed record would equal the base and the test would fail with a correct comparison.
TEST(ThumbnailSettings, EveryFieldCountsAndARecordEqualsItselfEvenWithANotANumberSize)
{
    // One change per field of the record, in the record's order.
    const std::vector<std::function<void(RenderingSettings&)>> changes = {
        [](RenderingSettings& s) { s.size = 2.0; },
        [](RenderingSettings& s) { s.variation = 3; },
        [](RenderingSettings& s) { s.seamless = !s.seamless; },
        [](RenderingSettings& s) { s.optimize_blurs = !s.optimize_blurs; },
        [](RenderingSettings& s) { s.supersample_explicit_inputs = !s.supersample_explicit_inputs; },
        [](RenderingSettings& s) { s.output_width = 48; },
        [](RenderingSettings& s) { s.output_height = 48; },
        [](RenderingSettings& s) { s.sampling_rate = 0.5; },
        [](RenderingSettings& s) { s.supersampling_kernel = 2; },
        [](RenderingSettings& s) { s.jitter_amount = 0.25; },
        [](RenderingSettings& s) { s.full_antialiasing = !s.full_antialiasing; },
        [](RenderingSettings& s) { s.clip_hdr_for_result = !s.clip_hdr_for_result; },
        [](RenderingSettings& s) { s.high_precision_bitmap = !s.high_precision_bitmap; },
        [](RenderingSettings& s) { s.result_blending = !s.result_blending; },
        [](RenderingSettings& s) { s.unsafe_scripts_enabled = !s.unsafe_scripts_enabled; },
        [](RenderingSettings& s) { s.lua_instructions_limit = 1000; },
        [](RenderingSettings& s) { s.use_cache_preservation = !s.use_cache_preservation; },
        [](RenderingSettings& s) { s.cache_preservation_megapixels = 16.0; },
        [](RenderingSettings& s) { s.size_override = 1; },
        [](RenderingSettings& s) { s.variation_override = 1; },
        [](RenderingSettings& s) { s.seamless_override = 1; },
        [](RenderingSettings& s) { s.result_blending_override = PVNLib::ResultBlendingMode::unweighted; },
        [](RenderingSettings& s) { s.channels.type = 1; },
        [](RenderingSettings& s) { s.channels.set = 1; },
        [](RenderingSettings& s) { s.channels.variant = 1; },
        [](RenderingSettings& s) { s.antialiasing_off = !s.antialiasing_off; }, // the draft flag
    };
    const RenderingSettings base;
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        // A fresh copy each round keeps the difference to one field; accumulated changes would
        // hide a field that the comparison skips.
        RenderingSettings changed = base;
        changes[i](changed);
        EXPECT_FALSE(PVN::same_rendering_settings(base, changed)) << "field " << i;
        EXPECT_TRUE(PVN::same_rendering_settings(changed, RenderingSettings(changed))) << "field " << i;
    }
    RenderingSettings undefined;
    undefined.size = std::numeric_limits<double>::quiet_NaN();
    // A NaN is unequal to itself, so comparing values alone would give false here. The result
    // rests on both arguments being the same object, and the copy in the next check therefore
    // differs.
    EXPECT_TRUE(PVN::same_rendering_settings(undefined, undefined));
    EXPECT_FALSE(PVN::same_rendering_settings(undefined, RenderingSettings(undefined)));
}

TEST(ThumbnailSettings, ThumbnailsRenderAtTheirSizeUnblendedWithTheOptionsScriptRules)
{
    // The starting values are unlike the expected ones wherever a field must change, so a field
    // merely copied over shows up.
    RenderingSettings current;
    current.size = 300.0;
    current.variation = 7;
    current.result_blending = true;
    current.use_cache_preservation = true;
    current.cache_preservation_megapixels = 64.0;
    const RenderingSettings thumbnail = PVN::make_filter_thumbnail_settings(current, 0.25, true, 5000);
    EXPECT_EQ(thumbnail.output_width, 48);
    EXPECT_EQ(thumbnail.output_height, 48);
    EXPECT_EQ(thumbnail.sampling_rate, 0.25);
    EXPECT_FALSE(thumbnail.result_blending);
    EXPECT_TRUE(thumbnail.unsafe_scripts_enabled);
    EXPECT_EQ(thumbnail.lua_instructions_limit, 5000u);
    EXPECT_FALSE(thumbnail.use_cache_preservation);
    // The cache size is cleared together with its flag, from 64 to 0.
    EXPECT_EQ(thumbnail.cache_preservation_megapixels, 0.0);
    // The rest stays as it was.
    EXPECT_EQ(thumbnail.size, 300.0);
    EXPECT_EQ(thumbnail.variation, 7);
}

TEST(ThumbnailSettings, AFinishedBlockBecomesACheckeredDitheredPicture)
{
    PVNLib::RenderingBlock block(PVNLib::RenderingBlock::Rectangle{0, 0, 48, 48}, false, false);
    auto& pixels = block.get_low_precision_bitmap();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            // The block holds floats in the order red, green, blue, alpha, while the composed
            // picture is read blue first.
            float* channels = pixels.get_row(y)[x].channels;
            // Left half opaque orange, right half transparent.
            channels[0] = 1.0f;
            channels[1] = 0.5f;
            channels[2] = 0.0f;
            // The transparent half keeps its orange colour values, so pure white and grey there
            // show that zero alpha hides them completely.
            channels[3] = x < 24 ? 1.0f : 0.0f;
        }
    const auto picture = PVN::compose_filter_thumbnail(block);
    ASSERT_EQ(picture->get_width(), 48);
    // One level of tolerance leaves room for dithering: 0.5 times 255 is 127.5, which may land on
    // 127 or 128.
    const auto near = [&](int x, int y, int blue, int green, int red) {
        const auto* bytes = picture->get_row(y)[x].channels;
        return std::abs(bytes[0] - blue) <= 1 && std::abs(bytes[1] - green) <= 1 && std::abs(bytes[2] - red) <= 1;
    };
    EXPECT_TRUE(near(3, 3, 0, 128, 255));
    // Cells of 6: (24, 0) is in cell column 4 (light), (30, 0) in column 5 (dark), (30, 6) light again.
    EXPECT_TRUE(near(24, 0, 255, 255, 255));
    // Column plus row decides the shade: 5 + 0 is odd and gives 204, 5 + 1 is even and gives 255.
    EXPECT_TRUE(near(30, 0, 204, 204, 204));
    EXPECT_TRUE(near(30, 6, 255, 255, 255));

    PVNLib::RenderingBlock wrong(PVNLib::RenderingBlock::Rectangle{0, 0, 84, 84}, false, false);
    try
    {
        // A normal return reaches the explicit failure below, and an exception of another type is
        // not caught here, so the test fails in both cases.
        PVN::compose_filter_thumbnail(wrong);
        ADD_FAILURE() << "no error";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid filter thumbnail block size 84x84.");
    }
}

} // namespace
