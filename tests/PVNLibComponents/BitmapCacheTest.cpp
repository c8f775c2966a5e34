// The bitmap cache component: its registration and storage, resampling of a cached ramp, reduced resolution,
// the pass-through of a source tied to the image, and points far outside the output.
#include "ClassTable.h"
#include "ComponentBench.h"
#include "PVNLibComponents/Blurs/InputCacheBase.h"

#include "PVNLib/Graph/ComponentRegistry.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

InputCacheBase& as_cache(Map& map)
{
    return dynamic_cast<InputCacheBase&>(map);
}

void set_settings(Map& map, const InputCacheSettings& settings)
{
    Property property = map.get_property(L"SourceInputCacheSettings", PROPERTY_INTERFACE_ORDINARY);
    property.set_object(InputCacheSettingsProrperty(L"Source", settings));
    map.set_property(property);
}

} // namespace

TEST(BitmapCacheComponent, RegistrationAndRoundTrip)
{
    const auto functions = get_component_class_registry().find(L"BitmapCache");
    ASSERT_TRUE(functions.has_value());
    // Listed with the other classes, yet current.
    const ClassInfo& info = functions->get_class_info_static();
    EXPECT_EQ(info.get_display_name(), L"Bitmap Cache");
    EXPECT_EQ(info.get_category(), L"Advanced");
    EXPECT_EQ(info.get_placement(), PLACEMENT_OTHERS);
    EXPECT_TRUE(info.is_public());
    EXPECT_FALSE(info.is_obsolete());
    expect_inputs(functions->get_class_interface_description(), {L"Source", L"Resample"});
    Serialization::Schema components(L"Components", Serialization::ITEM_NORMAL);
    functions->create_component_schema(components);
    EXPECT_TRUE(components.get_item(L"BitmapCache").get_item(L"Source").has_item(L"InputCacheSettings"));

    ComponentBench bench;
    Map& map = bench.create_map(L"BitmapCache");
    EXPECT_TRUE(map.clamps_output());
    EXPECT_TRUE(map.is_metadata_suppressor(1));
    EXPECT_EQ(bench.point(map, L"Resample").get_unsigned_value(), 1u);
    bench.root().get_interface().get_connection_point(L"Source")->connect(&map);
    bench.connect_constant(map, L"Source", {0.2, 0.4, 0.6, 1.0});
    bench.point(map, L"Resample").set_unsigned_value(2);
    set_settings(map, InputCacheSettings{true, 2, 0.5, 0.5});
    expect_round_trip(bench, L"BitmapCache");
}

// Settings from outside (a file, a script) that would make the source cache allocate without limit, or render
// nothing, are refused and the settings in force stay.
TEST(BitmapCacheComponent, OutOfRangeCacheSettingsAreRefusedAndTheSettingsStay)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"BitmapCache");
    const InputCacheSettings kept{true, 2, 0.5, 0.5};
    set_settings(map, kept);
    const struct
    {
        InputCacheSettings settings;
        const wchar_t* message;
    } refused[] = {
        {{false, 9, 0.0, 1.0}, L"Invalid input cache settings: antialiasing 9 is out of range [0, 8]."},
        {{false, 0, 1.5, 1.0}, L"Invalid input cache settings: jittering 1.5 is out of range [0, 1]."},
        {{false, 0, 0.0, 1e6}, L"Invalid input cache settings: resolution 1e+06 is out of range (0, 16]."},
        {{false, 0, 0.0, 0.0}, L"Invalid input cache settings: resolution 0 is out of range (0, 16]."},
    };
    for (const auto& row : refused)
    {
        EXPECT_EQ(ParvaneTest::message_of<Zelk::ArgumentError>([&] { set_settings(map, row.settings); }), row.message);
        EXPECT_TRUE(InputCacheBase::are_equal(as_cache(map).get_input_cache_settings(), kept)) << row.message;
    }
}

TEST(BitmapCacheComponent, ResamplesTheCachedSource)
{
    // The probe's colour is (x, y, 0, 1): cached at full resolution, a pixel centre gives the probe itself, and
    // so does the bilinear mix between centres; without filtering the nearest centre's colour comes back.
    struct Row
    {
        uint32_t mode;
        double x;
        double expected;
    };
    const Row rows[] = {{1, 10.5, 10.5}, {1, 10.75, 10.75}, {0, 10.75, 10.5}, {0, 11.25, 11.5}, {2, 20.5, 20.5}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.mode << " " << row.x);
        ComponentBench bench;
        Map& map = bench.create_map(L"BitmapCache");
        bench.connect_probe(map, L"Source");
        bench.point(map, L"Resample").set_unsigned_value(row.mode);
        bench.start_pass(map, 64, 64, 64.0);
        EXPECT_TRUE(as_cache(map).has_caches());
        const Rgba c = rgba_of(bench.sample(map, row.x / 64, 30.5 / 64, true));
        EXPECT_NEAR(c[0], row.expected / 64, 1e-6);
        EXPECT_NEAR(c[1], 30.5 / 64, 1e-6);
    }
}

TEST(BitmapCacheComponent, TinyResolutionGivesOneColour)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"BitmapCache");
    bench.connect_probe(map, L"Source");
    bench.point(map, L"Resample").set_unsigned_value(0);
    set_settings(map, InputCacheSettings{false, 0, 0.0, 0.001});
    bench.start_pass(map, 30, 20, 30.0);
    const Rgba first = rgba_of(bench.sample(map, 0.1, 0.1, true));
    for (double x : {0.0, 0.5, 0.99})
        for (double y : {0.0, 0.6})
            EXPECT_EQ(rgba_of(bench.sample(map, x, y, true)), first);
}

TEST(BitmapCacheComponent, DraftRenderingCachesAtAQuarterAtMost)
{
    // Unfiltered reads give the colour of the nearest cached pixel centre: at full resolution the centre at
    // 10.5 of 64 pixels, in a draft render with resolution 1 the centre 2.5 of 16 pixels (0.25), while a
    // resolution of 0.125 stays (the centre 1.5 of 8 pixels).
    struct Row
    {
        bool draft;
        double resolution;
        double expected;
    };
    const Row rows[] = {{false, 1.0, 10.5 / 64}, {true, 1.0, 2.5 / 16}, {true, 0.125, 1.5 / 8}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.draft << " " << row.resolution);
        ComponentBench bench;
        bench.antialiasing_off = row.draft;
        Map& map = bench.create_map(L"BitmapCache");
        bench.connect_probe(map, L"Source");
        bench.point(map, L"Resample").set_unsigned_value(0);
        set_settings(map, InputCacheSettings{false, 0, 0.0, row.resolution});
        bench.start_pass(map, 64, 64, 64.0);
        EXPECT_NEAR(bench.sample(map, 10.75 / 64, 30.5 / 64, true).red, row.expected, 1e-6);
    }
}

TEST(BitmapCacheComponent, FarPointsAreCachedLikeNearOnes)
{
    // Without a wrap any pixel is valid: a point far outside the output (as a distortion upstream may ask for)
    // is answered from a cell made there, like a near one; only a point beyond the valid sample range is
    // refused.
    ComponentBench bench;
    Map& map = bench.create_map(L"BitmapCache");
    bench.connect_grey(map, L"Source", 0.25);
    bench.start_pass(map, 16, 16, 16.0);
    EXPECT_NEAR(bench.sample(map, 1e5, -3e4, true).red, 0.25, 1e-6);
    EXPECT_NEAR(bench.sample(map, 0.5, 0.5, true).red, 0.25, 1e-6);
    EXPECT_EQ(rgba_of(bench.sample(map, 1e9, 0.5, true)), (Rgba{1.0, 0.0, 1.0, 1.0}));

    // Unfiltered, a far read gives the source at the centre of its nearest cache pixel, not at the point.
    ComponentBench probe_bench;
    Map& probed = probe_bench.create_map(L"BitmapCache");
    probe_bench.connect_probe(probed, L"Source");
    probe_bench.point(probed, L"Resample").set_unsigned_value(0);
    probe_bench.start_pass(probed, 16, 16, 16.0);
    const double far_x = 1e5 + 0.3 / 16;
    // cx = far_x * 16 - 0.5 rounds to 1600000, whose centre is at 1600000.5 pixels.
    EXPECT_NEAR(probe_bench.sample(probed, far_x, 0.25, true).red, 1600000.5 / 16, 1e-6);
    EXPECT_NEAR(probe_bench.sample(probed, -far_x, 0.25, true).red, -1600000.5 / 16, 1e-6);
}

TEST(BitmapCacheComponent, ImageSourcePassesThrough)
{
    ComponentBench bench;
    bench.set_image(PictureFormat::PNG16, 16, 16, [](int32_t x, int32_t y) {
        return Rgba{x / 15.0, y / 15.0, 0.5, 1.0};
    });
    Map& map = bench.create_map(L"BitmapCache");
    Map& image = bench.create_map(L"Image3");
    bench.point(map, L"Source").connect(&image);
    bench.start_pass(map, 16, 16, 16.0);
    EXPECT_FALSE(as_cache(map).has_caches());
    const Rgba cached = rgba_of(bench.sample(map, 5.5 / 16, 7.5 / 16, true));
    EXPECT_NEAR(cached[0], 5.0 / 15, 1e-4);
    EXPECT_NEAR(cached[1], 7.0 / 15, 1e-4);
}
