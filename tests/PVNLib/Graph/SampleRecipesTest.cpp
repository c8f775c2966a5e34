// Sample recipes: records per pair in target order, bitmap precision checks, surface independence, the store
// rules of colours and elements, and the element comparison of the first pass.
#include "RenderTestMaps.h"

#include "PVNLib/Graph/SampleRecipes.h"
#include "PVNLib/Graph/Undersampling.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PVNLib;

namespace
{

using Settings = RenderingSettings::ChannelsSettings;

Settings pbr()
{
    return Settings(2);
}

} // namespace

TEST(SampleRecipeTest, OneRecordPerPairInTargetOrder)
{
    RenderingBlock a({0, 0, 4, 2}, true, true);
    RenderingBlock b({0, 0, 4, 2}, true, true);
    RenderTarget target;
    target.add(1, &a);
    // A channel is a mask with a single bit, and the record stores the position of that bit: 1
    // becomes index 0 and 1ull << 17 becomes index 17.
    target.add(1ull << 17, &b);
    SampleRecipe<RenderTarget, SinglePassProcessor, PixelF64, uint32_t> recipe(target, pbr(), 1 | (1ull << 17));
    ASSERT_EQ(recipe.size(), 2u);
    EXPECT_EQ(recipe.get_records()[0].channel_index, 0);
    EXPECT_EQ(recipe.get_records()[0].block, &a);
    EXPECT_EQ(recipe.get_records()[1].channel_index, 17);
    EXPECT_EQ(recipe.get_records()[1].bitmap, &b.get_high_precision_bitmap());
    // Final reads kernel channel 0, Emission only kernel channel 14.
    EXPECT_FALSE(recipe.get_records()[0].surface_independent);
    EXPECT_TRUE(recipe.get_records()[1].surface_independent);
    EXPECT_EQ(recipe.get_records()[0].progressive_info, nullptr);

    try
    {
        // The blocks were created with high precision bitmaps, which PixelF64 records use. Asking
        // for PixelF32 must fail while the recipe is being built.
        SampleRecipe<RenderTarget, SinglePassProcessor, PixelF32, uint32_t> wrong(target, pbr(), 1);
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_NE(error.get_message().find(L"Cannot get low precision image bitmap for high precision rendering block"),
                  std::wstring::npos);
    }
}

// Each record takes its block's bitmap before it computes its channel's layout: a block without the bitmap of
// the recipe's format fails as such, and settings that cannot be rendered fail at the first block that has it.
TEST(SampleRecipeTest, BitmapIsTakenBeforeTheChannelLayout)
{
    RenderingBlock low({0, 0, 4, 2}, false, true);
    RenderingBlock high({0, 0, 4, 2}, true, true);
    Settings broken;
    // Assigning an unknown type raises nothing by itself; the error appears once a channel layout
    // is computed from it. That lets the test tell by the message which of two failures came
    // first.
    broken.type = 7;
    // Gives back the message of the failure, or a marker text if nothing was thrown, so a missing
    // exception shows up as a mismatch in the comparison.
    const auto message_of = [](const auto& build) {
        try
        {
            build();
        }
        catch (const Zelk::Exception& error)
        {
            return error.get_message();
        }
        return std::wstring(L"<no failure>");
    };
    RenderTarget low_target;
    low_target.add(1, &low);
    // Both problems are present here, a block without the high precision bitmap and unusable
    // settings. The precision message shows that the bitmap is taken first.
    EXPECT_NE(message_of([&] {
                  SampleRecipe<RenderTarget, SinglePassProcessor, PixelF64, uint32_t> recipe(low_target, broken, 1);
              }).find(L"high precision"),
              std::wstring::npos);
    EXPECT_NE(
        message_of([&] { FirstPassProcessor<PixelF64, uint32_t> record(1, low, broken); }).find(L"high precision"),
        std::wstring::npos);
    RenderTarget high_target;
    high_target.add(1, &high);
    // This block does have the bitmap, so the error of the settings is the one that comes through.
    EXPECT_EQ(message_of([&] {
                  SampleRecipe<RenderTarget, SinglePassProcessor, PixelF64, uint32_t> recipe(high_target, broken, 1);
              }),
              L"Unknown export channels type '7'.");
}

TEST(SampleRecipeTest, RecordsOfTheOtherProcessors)
{
    RenderingBlock block({0, 0, 5, 3}, false, true);
    // Must come before the recipes, because their records pick up the pointer to this info when
    // they are built.
    block.create_progressive_info(false);
    RenderTarget target;
    target.add(128, &block);

    SampleRecipe<RenderTarget, FirstPassProcessor, PixelF32, EdgeElement> first(target, pbr(), 128);
    const auto& record = first.front();
    EXPECT_EQ(record.bitmap_width, 5);
    // Element rows are two wider than the block, 5 + 2 = 7. Two of them share one buffer of 14,
    // and row_b starts 7 elements after row_a.
    EXPECT_EQ(record.element_rows.size(), 2u * 7u);
    EXPECT_EQ(record.row_b - record.row_a, 7);
    EXPECT_EQ(record.progressive_info, block.get_surface_progressive_info());
    EXPECT_EQ(record.dirty_bitmap, &block.get_dirty_bitmap());

    RenderingSettings settings;
    settings.supersampling_kernel = 3;
    const RenderParams params(settings, RenderDraftOptions{false, 3, 0.0});
    SampleRecipe<RenderTarget, SuperSamplingProcessor, PixelF32, EdgeElement> edges(target, pbr(), 128, params, true);
    // The accumulator has one entry per block column. With a kernel of 3 a pixel takes 3 * 3
    // samples, so each weighs 1 / 9.
    EXPECT_EQ(edges.front().accumulator.size(), 5u);
    EXPECT_EQ(edges.front().sample_weight, 1.0 / 9.0);
    EXPECT_EQ(edges.front().dirty_bitmap, &block.get_dirty_bitmap());
    // The last argument decides whether a record carries the dirty bitmap of its block; with false
    // the pointer is null.
    SampleRecipe<RenderTarget, SuperSamplingProcessor, PixelF32, EdgeElement> all(target, pbr(), 128, params, false);
    EXPECT_EQ(all.front().dirty_bitmap, nullptr);
}

TEST(SampleRecipeTest, StoresKeepHighDynamicRangeValues)
{
    // Values above 1 and below 0 must survive without clamping. All four are exact in both float
    // and double, so plain equality is enough.
    const double color[4] = {3.5, -0.25, 1.0, 0.5};
    PixelF64 wide{};
    PixelF32 narrow{};
    store_color(&wide, color);
    store_color(&narrow, color);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(wide.channels[c], color[c]);
        EXPECT_EQ(narrow.channels[c], static_cast<float>(color[c]));
    }
    // One third has no exact binary form, so this checks the narrowing itself: the stored float
    // must be the rounded value, equal to 1.0f / 3.0f.
    const double third[4] = {1.0 / 3.0, 0, 0, 0};
    store_color(&narrow, third);
    EXPECT_EQ(narrow.channels[0], 1.0f / 3.0f);
}

TEST(SampleRecipeTest, ElementsAndTheirComparison)
{
    const SurfaceData surface{8.0, 0.6, 0.0, 0.8};
    // An integer element keeps only the number 9 and drops the surface, while an EdgeElement
    // carries both.
    EXPECT_EQ(make_element<uint32_t>(9, surface, false), 9u);
    const EdgeElement dependent = make_element<EdgeElement>(9, surface, false);
    EXPECT_EQ(dependent.exponent, 8.0);
    EXPECT_EQ(dependent.normal_x, 0.6);
    // For a surface independent channel the surface is replaced by exponent 0 and a normal along
    // z, so such elements can differ only in their first value.
    const EdgeElement independent = make_element<EdgeElement>(9, surface, true);
    EXPECT_EQ(independent.exponent, 0.0);
    EXPECT_EQ(independent.normal_z, 1.0);

    // The expected results agree with raising the cosine between the normals to the larger
    // exponent: 0.8^8 is about 0.17 and differs, 0.995^8 is about 0.96 and does not. Likewise
    // below, 0.5^2 = 0.25 differs and 0.5^1 = 0.5 does not.
    const EdgeElement flat{1, 0.0, 0.0, 0.0, 1.0};
    EXPECT_TRUE(elements_differ(flat, EdgeElement{1, 8.0, 0.6, 0.0, 0.8}));
    EXPECT_FALSE(elements_differ(flat, EdgeElement{1, 8.0, 0.1, 0.0, 0.995}));
    // The surfaces are equal here, so a different first value is enough on its own.
    EXPECT_TRUE(elements_differ(flat, EdgeElement{2, 0.0, 0.0, 0.0, 1.0}));
    const double root = std::sqrt(0.75);
    EXPECT_TRUE(elements_differ(EdgeElement{1, 2.0, 1, 0, 0}, EdgeElement{1, 0.0, 0.5, root, 0}));
    EXPECT_FALSE(elements_differ(EdgeElement{1, 1.0, 1, 0, 0}, EdgeElement{1, 1.0, 0.5, root, 0}));
    // With both exponents 0 the normals are ignored, even when they point in opposite directions.
    EXPECT_FALSE(elements_differ(EdgeElement{1, 0.0, 1, 0, 0}, EdgeElement{1, 0.0, -1, 0, 0}));
    EXPECT_TRUE(elements_differ(EdgeElement{1, NAN, 1, 0, 0}, EdgeElement{1, 0.0, -1, 0, 0}))
        << "a NaN exponent counts as not 0";
    EXPECT_TRUE(elements_differ(EdgeElement{1, 0.0, 1, 0, 0}, EdgeElement{1, NAN, -1, 0, 0}));

    // The surface makes a round trip through a record. A detour through float would change 0.8 and
    // break the exact comparison.
    SampleRecord record;
    set_sample_surface(record, surface);
    const SurfaceData back = get_sample_surface(record);
    EXPECT_EQ(back.exponent, 8.0);
    EXPECT_EQ(back.normal_z, 0.8);
}

TEST(UndersamplingTest, GridPointsLeftOfAndAboveTheBlock)
{
    ParvaneTests::RenderFixture fixture;
    RenderingSettings settings;
    settings.output_width = 64;
    settings.output_height = 64;
    fixture.renderer.set_settings(settings);
    fixture.map->count_pixels = true;

    // Pass 3 (step 4) over a 10 x 1 block at (6, 0): grid columns at global 4, 8 and 12.
    RenderingBlock row({6, 0, 16, 1}, true, true);
    RenderTarget target;
    target.add(1, &row);
    const MapRenderRequest coarse{.start_pass = 3, .pass = 3, .prepare_components = true};
    EXPECT_EQ(fixture.renderer.render(target, *fixture.map, coarse), RenderResult::done);
    const SimpleProgressiveInfo& info = *row.get_simple_progressive_info();
    // The block starts at global column 6, between the grid columns 4 and 8. The grid point at 4,
    // sampled at its centre 4.5, supplies the colour of block column 0.
    EXPECT_EQ(row.get_high_precision_bitmap().get_row(0)[0].channels[0], 4.5);
    // Column 0 only borrows its colour: global 6 is not a grid point, so it must stay open for a
    // later pass. Global 8 and 12 are block columns 8 - 6 = 2 and 12 - 6 = 6 and are finished.
    EXPECT_FALSE(info.is_done(0));
    EXPECT_TRUE(info.is_done(2));
    EXPECT_TRUE(info.is_done(6));
    EXPECT_EQ(row.get_high_precision_bitmap().get_row(0)[2].channels[0], 8.5);
    EXPECT_EQ((fixture.map->pixel_samples[{4, 0}]), 1) << "the metadata column of the grid point itself";
    EXPECT_EQ(fixture.map->pixel_samples.size(), 3u);

    // Origin (0, 5): the first grid row is global 4, stored into block row 0; the next is global 8.
    fixture.map->pixel_samples.clear();
    // The rectangle lists left, top, right and bottom with the last two exclusive, so this block
    // covers global rows 5 to 9.
    RenderingBlock column({0, 5, 1, 10}, true, true);
    RenderTarget second;
    second.add(1, &column);
    EXPECT_EQ(fixture.renderer.render(second, *fixture.map, coarse), RenderResult::done);
    // Channel 1 holds the vertical centre, as channel 0 held the horizontal one. Block row 3 is
    // global row 5 + 3 = 8, hence 8.5.
    EXPECT_EQ(column.get_high_precision_bitmap().get_row(0)[0].channels[1], 4.5);
    EXPECT_EQ(column.get_high_precision_bitmap().get_row(3)[0].channels[1], 8.5);
    EXPECT_FALSE(column.get_simple_progressive_info()->is_done(0));
    EXPECT_TRUE(column.get_simple_progressive_info()->is_done(3));
    EXPECT_EQ((fixture.map->pixel_samples[{0, 4}]), 1);

    // Pass values outside the progressive ones.
    RenderingBlock fresh({0, 0, 4, 4}, true, true);
    RenderTarget third;
    third.add(1, &fresh);
    SamplingContext context(fixture.renderer.get_sampling_context_slot_count());
    const RenderParams params(settings, RenderDraftOptions{});
    uint32_t count = 0;
    for (RenderPass pass : {1, 5})
        try
        {
            const PassContext pass_context(*fixture.map, 0, context, 1, 0, 0, third, params);
            process_undersampling_pass(pass_context, pass, count);
            ADD_FAILURE() << pass;
        }
        catch (const Zelk::Exception& error)
        {
            // The two values fail differently: pass 1 is refused by the undersampling code, while
            // pass 5 already fails when its pixel step is looked up.
            EXPECT_EQ(error.get_message(), pass == 1 ? L"Invalid progressive pass 1 for undersampling"
                                                     : L"Cannot get pixel step for invalid render pass 5.");
        }
    // One channel without its block: the lookup of the block fails before the pixel step does.
    const PassContext missing(*fixture.map, 0, context, 2, 0, 0, third, params);
    try
    {
        process_undersampling_pass(missing, 5, count);
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Missing block for the specified channel 2.");
    }
}
