/*
 * Checks how a filter preset is prepared for submission: how a randomization level is chosen, how
 * a float image becomes an 8-bit preview, and how a rendering context takes on a preset. The
 * conversion tests build small bitmaps by hand and compare exact bytes. The context tests share a
 * fixture that loads a filter file, lets the helper apply a preset, then reads back the settings
 * and component state from the context. The fixture also installs a global defaults instance, so
 * its setup and teardown have to stay paired.
 */
#include "../Graph/ComponentTestClasses.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Online/FilterSubmissionHelper.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingContext.h"
#include "ScopedLanguage.h"

#include "Zelk_Core/Languages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cmath>
#include <limits>

#include "Zelk_Core/Exception.h"

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

void set_pixel(G::BitmapRGBA_F32& bitmap, int x, int y, std::array<float, 4> value)
{
    // A source pixel is four floats, 16 bytes, and the row pointer counts bytes. Copying with
    // memcpy avoids treating the row memory as floats.
    std::memcpy(bitmap.get_row_data(y) + static_cast<std::size_t>(x) * 16, value.data(), 16);
}

// Blue, green, red.
std::array<int, 3> get_pixel(const G::BitmapBGR_U8& bitmap, int x, int y)
{
    // Three bytes per pixel, so x = 2 starts at byte 6 of the row.
    const std::uint8_t* p = bitmap.get_row_data(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

TEST(FilterSubmissionHelper, RandomizationModes)
{
    // -1 is accepted and gives the same mode as level 1; the other accepted levels map to
    // themselves.
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(-1), 1);
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(0), 0);
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(1), 1);
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(2), 2);
    // The nearest values outside the accepted range of -1 to 2.
    for (int level : {-2, 3})
    {
        try
        {
            FilterSubmissionHelper::get_randomization_mode(level);
            // Reached when no exception was thrown. It records the failure without ending the
            // test, so the second level is still tried.
            ADD_FAILURE() << level;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Invalid randomization level " + std::to_wstring(level) + L".");
        }
    }
}

TEST(FilterSubmissionHelper, ConvertsOverTheCheckerboard)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int x, y;
        std::array<float, 4> rgba;
        // The order is reversed against rgba: in the first case red 0.5 is expected as the last
        // byte, 128, and blue 1.0 as the first, 255. The 77 further down is 0.3f * 255, just above
        // 76.5 because 0.3f lies slightly above 0.3.
        std::array<int, 3> bgr;
    };
    // Cells of 8 x 8: (0, 0) is light, (8, 0) and (0, 8) dark, (8, 8) light.
    const Case cases[] = {
        {0, 0, {0.5f, 0.25f, 1.0f, 1.0f}, {255, 64, 128}}, // opaque: its own colour, 127.5 to even 128
        {1, 0, {0.2f, 0.3f, 0.4f, 0.0f}, {255, 255, 255}}, // transparent on a light cell
        {8, 0, {0.2f, 0.3f, 0.4f, 0.0f}, {204, 204, 204}}, // transparent on a dark cell
        {0, 8, {1.0f, 1.0f, 1.0f, -3.0f}, {204, 204, 204}},
        {8, 8, {0.0f, 0.0f, 0.0f, 0.5f}, {128, 128, 128}}, // half over light
        {9, 0, {0.0f, 0.0f, 0.0f, 0.5f}, {102, 102, 102}}, // half over dark
        {2, 0, {2.0f, -1.0f, 0.5f, 7.0f}, {128, 0, 255}},  // clamped; alpha above 1 is opaque
        {3, 0, {nan, inf, -inf, 1.0f}, {0, 255, 0}},       // non-finite: 0, +inf 1
        {4, 0, {0.2f, 0.3f, 0.4f, nan}, {102, 77, 51}},    // alpha no number: not below 1, opaque
        {5, 0, {0.2f, 0.3f, 0.4f, -inf}, {255, 255, 255}}, // alpha -inf: transparent
        {10, 0, {0.0f, 0.0f, 0.0f, inf}, {0, 0, 0}},
    };
    // 16 x 16 pixels hold two cells in each direction, enough to reach both light and dark cells
    // along either axis.
    G::BitmapRGBA_F32 source(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_pixel(source, x, y, {0, 0, 0, 1});
    // Has to follow the fill, which would otherwise overwrite the case pixels with opaque black.
    for (const Case& c : cases)
        set_pixel(source, c.x, c.y, c.rgba);
    G::BitmapBGR_U8 destination(16, 16);
    // Dithering is off here, since the expected bytes are exact. The half-transparent black pixels
    // show the blend: 0.5 * 255 = 127.5 gives 128 over light, 0.5 * 204 = 102 over dark.
    FilterSubmissionHelper::convert_to_preview_bitmap(destination, source, 8.0, 8.0, false);
    for (const Case& c : cases)
        EXPECT_EQ(get_pixel(destination, c.x, c.y), c.bgr) << c.x << ", " << c.y;
}

TEST(FilterSubmissionHelper, DitherMovesByAtMostOneLevelAndIsRepeatable)
{
    const int width = 40, height = 20;
    G::BitmapRGBA_F32 source(width, height);
    // Red sits exactly between two levels at 127.5, green climbs from 25.5 to about 35.4 levels
    // across the row, and blue is exactly zero. Together they cover a tie, general fractions and a
    // value with nothing to round.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set_pixel(source, x, y, {0.5f, 0.1f + 0.001f * static_cast<float>(x), 0.0f, 1.0f});
    G::BitmapBGR_U8 plain(width, height), first(width, height), second(width, height);
    FilterSubmissionHelper::convert_to_preview_bitmap(plain, source, 8.0, 8.0, false);
    FilterSubmissionHelper::convert_to_preview_bitmap(first, source, 8.0, 8.0, true);
    FilterSubmissionHelper::convert_to_preview_bitmap(second, source, 8.0, 8.0, true);
    // Counts the pixels whose red was rounded up. Of 40 * 20 = 800 pixels, the bounds at the end
    // admit 201 to 599, loose enough not to depend on the exact dither pattern.
    int red_up = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto a = get_pixel(plain, x, y);
            const auto b = get_pixel(first, x, y);
            EXPECT_EQ(b, get_pixel(second, x, y));
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(a[c] - b[c]), 1);
            // Dithering must not lift a value that is already a whole level, so black stays black.
            EXPECT_EQ(b[0], 0);
            EXPECT_TRUE(b[2] == 127 || b[2] == 128);
            red_up += b[2] == 128;
        }
    // 127.5 rounds up about half of the time.
    EXPECT_GT(red_up, width * height / 4);
    EXPECT_LT(red_up, width * height * 3 / 4);
}

TEST(FilterSubmissionHelper, RejectsMismatchedSizesAndCells)
{
    G::BitmapRGBA_F32 source(4, 4);
    // The wrong bitmap differs from the source in height alone, so comparing widths is not enough
    // to pass.
    G::BitmapBGR_U8 wrong(4, 3), right(4, 4);
    EXPECT_THROW(FilterSubmissionHelper::convert_to_preview_bitmap(wrong, source, 8.0, 8.0, false),
                 Zelk::ArgumentError);
    EXPECT_THROW(FilterSubmissionHelper::convert_to_preview_bitmap(right, source, 0.0, 8.0, false),
                 Zelk::ArgumentError);
    // Every ordered comparison with NaN is false, so a plain "cell <= 0" check would let this
    // value through.
    EXPECT_THROW(FilterSubmissionHelper::convert_to_preview_bitmap(right, source, 8.0, std::nan(""), false),
                 Zelk::ArgumentError);
}

} // namespace

namespace
{

// A lit filter with presets loaded into a rendering context.
class SubmissionContextTest : public ::testing::Test
{
protected:
    // The context receives the address of curve_presets, so that member has to be declared before
    // the context. Members are destroyed in reverse order, which also keeps it alive until the
    // context is gone.
    SubmissionContextTest()
        : german("de"), curve_presets(L"CurvePresets"),
          context(nullptr, nullptr, static_cast<DataExchange*>(nullptr), nullptr, &curve_presets, true)
    {
        ParvaneTests::ensure_test_point_type();
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        curve_presets.add_unique_item(L"Index");
        // 800 x 600 differs from the sizes the tests request, so a later 512 or 64 shows that the
        // helper set it.
        RenderingSettings sized;
        sized.output_width = 800;
        sized.output_height = 600;
        context.set_settings(sized);
        Version version;
        // The context reloads the filter only if reading succeeded. The outcome is stored because
        // fatal assertions cannot be used in a constructor; each test of the fixture therefore
        // starts by asserting it.
        loaded = info.load(std::wstring(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/presets_round_trip.pvxml"), version) ==
                     FILTER_READ_OK &&
                 context.reload_filter(&info);
    }
    ~SubmissionContextTest() override
    {
        // The context is released while the defaults instance is still installed. Its own
        // destructor runs after this body, when the instance has already been removed.
        context.release();
        ComponentDefaults::remove_instance();
    }

    // Reads the occlusion applied to the context's root map, not the one stored in the preset. A
    // root of another type makes the reference cast throw std::bad_cast.
    const OcclusionSettings& root_occlusion()
    {
        return dynamic_cast<RootComponent&>(context.get_component_manager().get_root_map())
            .get_lighting_settings()
            .m_current_occlusion;
    }

    // Edits a copy of the lighting and writes it back, leaving the preset's other lighting values
    // as they were. Call it before preparing the context, which is when the preset is applied.
    void set_preset_occlusion(std::uint32_t number, const OcclusionSettings& occlusion)
    {
        LightingSettings lighting = info.get_preset(number).get_lighting();
        lighting.m_current_occlusion = occlusion;
        info.get_preset(number).set_lighting(lighting);
    }

    // The filter's texts are read in both languages; the language goes with the test.
    ParvaneTests::ScopedLanguage german;
    Serialization::DataItem curve_presets;
    FilterInfo info;
    RenderingContext context;
    bool loaded = false;
};

TEST_F(SubmissionContextTest, PreparesAPresetAtTheSubmissionSize)
{
    ASSERT_TRUE(loaded);
    RenderingSettings start = context.get_settings(false);
    // Both flags are switched on first, so finding them off later proves that the helper clears
    // them.
    start.high_precision_bitmap = true;
    start.result_blending = true;
    context.set_settings(start);

    // This exact set is replaced by the submission set. The two differ in three values: 0.2
    // becomes 0.7, 4 becomes 20 and the seventh argument goes from 3 to 8.
    const OcclusionSettings lighting_default(0.2, 4, true, true, 3, 0, 3, true);
    const OcclusionSettings submission(0.7, 20, true, true, 3, 0, 8, true);
    set_preset_occlusion(1, lighting_default);
    EXPECT_EQ(FilterSubmissionHelper::prepare_rendering_context(context, info, 1, 512, 256, 512, 256, -1, 9, false), 0);
    const RenderingSettings requested = context.get_settings(false);
    EXPECT_EQ(requested.output_width, 512);
    EXPECT_EQ(requested.output_height, 256);
    EXPECT_FALSE(requested.high_precision_bitmap);
    EXPECT_FALSE(requested.result_blending);
    EXPECT_TRUE(requested.seamless) << "the preset's own seamless flag stays";
    EXPECT_EQ(root_occlusion(), submission);
    // The filter's own preset is not changed.
    EXPECT_EQ(info.get_preset(1).get_lighting().m_current_occlusion, lighting_default);

    // Any other occlusion set is kept.
    const OcclusionSettings custom(0.3, 16, true, true, 3, 1, 10, true);
    set_preset_occlusion(0, custom);
    // The last argument is now true and the result must be seamless. The earlier call passed false
    // and also expects seamless, so false does not clear a preset's own flag.
    FilterSubmissionHelper::prepare_rendering_context(context, info, 0, 512, 512, 512, 512, -1, 9, true);
    EXPECT_EQ(root_occlusion(), custom);
    EXPECT_TRUE(context.get_settings(false).seamless);
}

TEST_F(SubmissionContextTest, InvalidLevelsFailAfterThePresetIsApplied)
{
    ASSERT_TRUE(loaded);
    const int32_t generation = context.get_generation();
    EXPECT_THROW(FilterSubmissionHelper::prepare_rendering_context(context, info, 1, 64, 64, 64, 64, 3, 0, false),
                 Zelk::ArgumentError);
    // One generation step and the new width show that preset and size are already applied when the
    // level is rejected. A caller that catches the error is left with a changed context.
    EXPECT_EQ(context.get_generation(), generation + 1);
    EXPECT_EQ(context.get_settings(false).output_width, 64);
}

// The size is scaled by the ratio of the shorter sides: a side of zero is refused before anything changes, where it
// would make the size infinite or zero.
TEST_F(SubmissionContextTest, AVariationOfAnEmptySizeIsRefused)
{
    ASSERT_TRUE(loaded);
    FilterSubmissionHelper::prepare_rendering_context(context, info, 1, 64, 64, 64, 64, -1, 0, false);
    const RenderingSettings before = context.get_settings(false);
    // First the base width is zero, which would give a ratio of 64 / 0, then the final width,
    // which would give 0 / 64. Both heights stay 64, so the zero is the shorter side each time.
    for (const auto& [width, final_width] : {std::pair{0, 64}, {64, 0}})
    {
        // A fresh copy for each pair, so nothing a failed call wrote into it reaches the next one.
        RenderingSettings settings = context.get_settings(true);
        EXPECT_THROW(FilterSubmissionHelper::randomize_preset(context, context.get_component_manager(), settings, width,
                                                              64, final_width, 64, 1, 3, info.get_locks()),
                     Zelk::ArgumentError);
        EXPECT_EQ(context.get_settings(false).size, before.size);
    }
}

// The state a render of the context depends on: requested settings and the randomizable state.
struct PreparedState
{
    RenderingSettings settings;
    PresetState state;
};

TEST_F(SubmissionContextTest, VariationsFollowTheSeedAndKeepLockedControls)
{
    ASSERT_TRUE(loaded);
    // The lock is stored in the filter info, so it holds for every preparation in this test.
    info.get_locks().get_control_locks()[L"angle 01"] = true;
    // Applies preset 1 anew on each call with a fixed base size of 512 x 512, so results differ
    // through level, seed and final size alone. The state is captured at once because the next
    // call overwrites the context.
    const auto prepare = [&](std::int32_t level, std::uint32_t seed, std::int32_t final_width,
                             std::int32_t final_height) {
        FilterSubmissionHelper::prepare_rendering_context(context, info, 1, 512, 512, final_width, final_height, level,
                                                          seed, false);
        PreparedState prepared{context.get_settings(false), {}};
        prepared.state.capture(context);
        return prepared;
    };
    // Level -1 draws no variation, which makes this the baseline for the comparisons below.
    const PreparedState preset = prepare(-1, 7, 512, 512);
    ASSERT_EQ(preset.state.controls.size(), 3u);

    bool changed = false;
    // A single seed may happen to draw the slider's old value, so the slider has to change for at
    // least one of the four. The state as a whole must differ from the preset for each seed.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
    {
        const PreparedState first = prepare(1, seed, 512, 512);
        const PreparedState second = prepare(1, seed, 512, 512);
        EXPECT_TRUE(first.state == second.state) << "same seed, same variation";
        EXPECT_EQ(first.settings.size, second.settings.size);
        EXPECT_EQ(first.settings.variation, second.settings.variation);
        EXPECT_TRUE(first.state.find_control(L"angle 01").value.equals(preset.state.find_control(L"angle 01").value))
            << "the locked control keeps the preset's value";
        changed =
            changed ||
            !first.state.find_control(L"intslider 01").value.equals(preset.state.find_control(L"intslider 01").value);
        EXPECT_TRUE(first.state != preset.state);
    }
    EXPECT_TRUE(changed) << "unlocked controls are drawn";

    // The size follows the shorter side of the final size.
    const PreparedState square = prepare(0, 5, 512, 512);
    // With the same seed, only the final size varies. The wide image has a shorter side of 512, so
    // the ratio is 512 / 512 = 1 and the size stays; for 1024 x 1024 it is 1024 / 512 = 2 and the
    // size doubles.
    const PreparedState wide = prepare(0, 5, 1024, 512);
    const PreparedState large = prepare(0, 5, 1024, 1024);
    EXPECT_EQ(wide.settings.output_width, 1024);
    EXPECT_EQ(wide.settings.output_height, 512);
    EXPECT_DOUBLE_EQ(wide.settings.size, square.settings.size);
    EXPECT_DOUBLE_EQ(large.settings.size, 2.0 * square.settings.size);
    EXPECT_TRUE(wide.state.controls.size() == square.state.controls.size());
}

TEST_F(SubmissionContextTest, ValidChannelsAreThoseTheSettingsProvide)
{
    ASSERT_TRUE(loaded);
    const RenderingSettings settings = context.get_settings(true);
    ExportRenderingInfo::ChannelList list;
    const ExportChannelsMask provided = context.get_export_channels(settings.channels, list);
    // With an empty mask the loop below would check no channel at all and still pass.
    ASSERT_NE(provided, 0u);
    // Requesting every bit means that whatever is missing from the result was removed by the
    // helper, not by the request.
    const ExportChannelsMask all = ~ExportChannelsMask(0);
    EXPECT_EQ(FilterSubmissionHelper::get_valid_export_channels_mask(context, all, true), provided);
    const ExportChannelsMask varying = FilterSubmissionHelper::get_valid_export_channels_mask(context, all, false);
    EXPECT_EQ(varying & ~provided, 0u);
    // Visits one bit at a time and ends when the highest bit is shifted out, leaving zero. With
    // the last argument false, a provided channel remains exactly when it is not constant over the
    // root map.
    for (ExportChannelsMask channel = 1; channel != 0; channel <<= 1)
    {
        if ((provided & channel) != 0)
        {
            EXPECT_EQ((varying & channel) != 0,
                      !context.is_constant_channel(settings.channels, channel,
                                                   &context.get_component_manager().get_root_map()));
        }
    }
    // Constant channels are kept here, so the empty result comes from the empty request alone: the
    // helper never adds channels that were not asked for.
    EXPECT_EQ(FilterSubmissionHelper::get_valid_export_channels_mask(context, 0, true), 0u);
}

} // namespace
