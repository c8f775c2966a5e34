// Minimum and Maximum Level measured on the job's source picture, and the Color Space chart.
#include "../ComponentBench.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// 256 x 256 pixels, 256 at each red level: red = x / 255, green = y / 255, blue 0.5.
Rgba ramp(int32_t x, int32_t y)
{
    return {x / 255.0, y / 255.0, 128 / 255.0, 1.0};
}

TEST(MeasuredLevels, PerChannelAndGreyLevelsOfTheSourcePicture)
{
    struct Case
    {
        const wchar_t* class_name;
        uint32_t mode;
        double cutoff;
        Rgba expected;
    };
    const Case cases[] = {
        // Cut-off 0.05: 2.5 % of 65536 is 1638.4 pixels; the count passes it at bin 6 from either end.
        {L"MinimumLevel3", 1, 0.05, {6 / 255.0, 6 / 255.0, 128 / 255.0, 1}},
        {L"MaximumLevel3", 1, 0.05, {249 / 255.0, 249 / 255.0, 128 / 255.0, 1}},
        {L"MinimumLevel2", 1, 0.05, {6 / 255.0, 6 / 255.0, 128 / 255.0, 1}},
        {L"MaximumLevel", 1, 0.05, {249 / 255.0, 249 / 255.0, 128 / 255.0, 1}},
        // Cut-off 0: the lowest and highest levels present.
        {L"MinimumLevel3", 1, 0.0, {0, 0, 128 / 255.0, 1}},
        {L"MaximumLevel3", 1, 0.0, {1, 1, 128 / 255.0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.class_name, c.class_name + wcslen(c.class_name)) << " "
                                        << c.cutoff);
        ComponentBench bench;
        bench.set_image(PictureFormat::PNG8, 256, 256, ramp);
        Map& map = bench.create_map(c.class_name);
        for (const wchar_t* name : {L"Cutoff", L"RCutoff", L"GCutoff", L"BCutoff"})
            if (map.get_interface().has_connection_point(name))
                bench.point(map, name).set_real_value(c.cutoff);
        if (map.get_interface().has_connection_point(L"Mode"))
            bench.point(map, L"Mode").set_unsigned_value(c.mode);
        bench.start_pass(map, 8, 8);
        const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-12) << "channel " << i;
    }

    // One colour: minimum and maximum give its level for every cut-off; the grey mode measures the grey.
    for (const wchar_t* class_name : {L"MinimumLevel3", L"MaximumLevel3"})
        for (double cutoff : {0.0, 0.2, 0.5})
        {
            ComponentBench bench;
            bench.set_image(PictureFormat::PNG8, 16, 16, [](int32_t, int32_t) { return Rgba{0.4, 0.4, 0.4, 1}; });
            Map& map = bench.create_map(class_name);
            bench.point(map, L"Cutoff").set_real_value(cutoff);
            bench.start_pass(map, 8, 8);
            EXPECT_NEAR(bench.sample(map, 0.5, 0.5).red, 102 / 255.0, 1e-12);
        }
}

TEST(MeasuredLevels, MapsDriveTheModeAndTheCutoff)
{
    struct Case
    {
        double grey;
        bool per_channel;
        uint32_t word;
    };
    // Grey 0.4: the grey measurement, word 1; 0.5 and 7: per channel, words 2 and 8.
    const Case cases[] = {{0.4, false, 1}, {0.5, true, 2}, {7.0, true, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.grey);
        ComponentBench bench;
        bench.set_image(PictureFormat::PNG8, 256, 256, ramp);
        Map& map = bench.create_map(L"MaximumLevel3");
        bench.connect_constant(map, L"Mode", {c.grey, c.grey, c.grey, 1});
        bench.point(map, L"Cutoff").set_real_value(0.0);
        bench.start_pass(map, 8, 8);
        const SampleRecord out = bench.compute(map, 0.5, 0.5);
        EXPECT_EQ(out.red == out.blue, !c.per_channel);
        EXPECT_EQ(out.checksum, merge_sample_checksum(0, c.word));
    }

    // A Cutoff map of 1: half of the pixels lie beyond the level.
    ComponentBench bench;
    bench.set_image(PictureFormat::PNG8, 256, 256, ramp);
    Map& map = bench.create_map(L"MinimumLevel3");
    bench.point(map, L"Mode").set_unsigned_value(1);
    bench.connect_constant(map, L"Cutoff", {1, 1, 1, 1});
    bench.start_pass(map, 8, 8);
    EXPECT_NEAR(bench.sample(map, 0.5, 0.5).red, 128 / 255.0, 1e-12);
    bench.end_pass();

    // A half-transparent Cutoff map is read as its grey value, 0.5 (25 % passes at bin 64); the output stays
    // opaque in both generations that take a map.
    for (const wchar_t* class_name : {L"MinimumLevel3", L"MinimumLevel2"})
    {
        SCOPED_TRACE(std::string(class_name, class_name + wcslen(class_name)));
        Map& level = bench.create_map(class_name);
        bench.point(level, L"Mode").set_unsigned_value(1);
        bench.connect_constant(level, L"Cutoff", {1, 1, 1, 0.5});
        bench.start_pass(level, 8, 8);
        const Rgba out = rgba_of(bench.sample(level, 0.5, 0.5));
        EXPECT_NEAR(out[0], 64 / 255.0, 1e-12);
        EXPECT_EQ(out[3], 1.0);
        bench.end_pass();
    }

    // The first generation measures each channel with its own cut-off.
    Map& first = bench.create_map(L"MinimumLevel");
    bench.point(first, L"RCutoff").set_real_value(0.1);
    bench.point(first, L"GCutoff").set_real_value(0.3);
    bench.point(first, L"BCutoff").set_real_value(0.0);
    bench.start_pass(first, 8, 8);
    const Rgba out = rgba_of(bench.sample(first, 0.5, 0.5));
    // 5 % passes at bin 12 (13 * 256 > 3276.8), 15 % at bin 38 (39 * 256 > 9830.4).
    EXPECT_NEAR(out[0], 12 / 255.0, 1e-12);
    EXPECT_NEAR(out[1], 38 / 255.0, 1e-12);
    EXPECT_NEAR(out[2], 128 / 255.0, 1e-12);
}

TEST(MeasuredLevels, TheSecondGenerationTakesItsModeForThePass)
{
    ComponentBench bench;
    bench.set_image(PictureFormat::PNG8, 256, 256, ramp);
    Map& map = bench.create_map(L"MaximumLevel2");
    // Grey Level (the default): one level on all three channels.
    bench.start_pass(map, 8, 8);
    const Rgba grey = rgba_of(bench.sample(map, 0.5, 0.5));
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[0], grey[2]);
    EXPECT_EQ(grey[3], 1.0);
    bench.end_pass();
    // RGB Levels chosen between passes: the next pass measures per channel.
    bench.point(map, L"Mode").set_unsigned_value(1);
    bench.start_pass(map, 8, 8);
    const Rgba rgb = rgba_of(bench.sample(map, 0.5, 0.5));
    EXPECT_NEAR(rgb[0], 249 / 255.0, 1e-12);
    EXPECT_NEAR(rgb[1], 249 / 255.0, 1e-12);
    EXPECT_NEAR(rgb[2], 128 / 255.0, 1e-12);
    EXPECT_EQ(rgb[3], 1.0);
    bench.end_pass();
}

TEST(MeasuredLevels, ANewSourcePictureIsMeasuredAtTheNextPass)
{
    ComponentBench bench;
    bench.set_image(PictureFormat::PNG8, 16, 16, [](int32_t, int32_t) { return Rgba{0.2, 0.2, 0.2, 1}; });
    Map& map = bench.create_map(L"MaximumLevel3");
    bench.start_pass(map, 8, 8);
    EXPECT_NEAR(bench.sample(map, 0.5, 0.5).red, 51 / 255.0, 1e-12);
    bench.start_pass(map, 8, 8);
    EXPECT_NEAR(bench.sample(map, 0.5, 0.5).red, 51 / 255.0, 1e-12);
    bench.end_pass();
    bench.set_image(PictureFormat::PNG8, 16, 16, [](int32_t, int32_t) { return Rgba{0.6, 0.6, 0.6, 1}; });
    bench.start_pass(map, 8, 8);
    EXPECT_NEAR(bench.sample(map, 0.5, 0.5).red, 153 / 255.0, 1e-12);
    bench.end_pass();

    // While notifications are held back the component cannot report the change: the pass fails the check.
    bench.set_image(PictureFormat::PNG8, 16, 16, [](int32_t, int32_t) { return Rgba{0.8, 0.8, 0.8, 1}; });
    bench.manager->lock_notifications();
    std::wstring message;
    try
    {
        bench.start_pass(map, 8, 8);
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        message = error.get_message();
    }
    bench.manager->unlock_notifications();
    EXPECT_EQ(message.rfind(L"Check failed (is_changed()): unnoticed image data exchange change - "
                            L"PVN/Source/PVNLibComponents/MaximumLevel3(",
                            0),
              0u);
}

TEST(MeasuredLevels, APassMeasuresThePictureItStartedWith)
{
    // A new picture given to the data exchange while a pass runs frees the exchange's old histogram: the pass
    // keeps measuring its own copy (the sanitizer build reports a read of the freed one).
    ComponentBench bench;
    bench.set_image(PictureFormat::PNG8, 16, 16, [](int32_t, int32_t) { return Rgba{0.2, 0.2, 0.2, 1}; });
    Map& map = bench.create_map(L"MaximumLevel3");
    bench.start_pass(map, 8, 8);
    bench.set_image(PictureFormat::PNG8, 16, 16, [](int32_t, int32_t) { return Rgba{0.6, 0.6, 0.6, 1}; });
    EXPECT_NEAR(bench.sample(map, 0.5, 0.5).red, 51 / 255.0, 1e-12);
    bench.end_pass();
}

TEST(MeasuredLevels, NoServiceInstance)
{
    ComponentBench bench;
    const ComponentCreateParams params(1, nullptr);
    for (const wchar_t* class_name : {L"MinimumLevel", L"MaximumLevel2", L"MaximumLevel3"})
    {
        const std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(class_name);
        ASSERT_TRUE(functions.has_value());
        try
        {
            functions->create_component(bench.manager.get(), params);
            ADD_FAILURE() << "a service instance was created";
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message().find(L"Cannot create service instance for component "), 0u);
        }
    }
}

TEST(ColorSpace, ChartOverTheOutput)
{
    struct Case
    {
        double x, y;
        Rgba expected;
    };
    // 400 x 200 pixels at 100 pixels per unit: one hue cycle over x 0..4, one white-to-black cycle over y 0..2.
    const Case cases[] = {
        {0, 0, {1, 1, 1, 1}},         {0, 0.5, {1, 0.5, 0.5, 1}}, {0, 1, {1, 0, 0, 1}},  {0, 1.5, {0.5, 0, 0, 1}},
        {4.0 / 3.0, 1, {0, 1, 0, 1}}, {0, -2, {0, 0, 0, 1}},      {-4, 1, {1, 0, 0, 1}},
    };
    ComponentBench bench;
    Map& map = bench.create_map(L"ColorSpace");
    bench.start_pass(map, 400, 200, 100.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const Rgba out = rgba_of(bench.sample(map, c.x, c.y));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-12) << "channel " << i;
    }
    bench.end_pass();
    // The scales are the pixel scale over the output's width and height, to the last bit: at 13 pixels per
    // unit over 5 x 5 pixels, 13 / 5 is 2.6 where 1 / (5 / 13) would be 2.5999999999999996.
    bench.start_pass(map, 5, 5, 13.0);
    const double scale = 13.0 / 5.0;
    const double u = Zelk::Math::positive_fraction(1.0 * scale);
    const double v = Zelk::Math::positive_fraction(0.1 * scale);
    Rgba expected{};
    Utils::hsba_to_rgba(u * 360.0, 2.0 * v, 1.0, 1.0, expected[0], expected[1], expected[2], expected[3]);
    EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 0.1)), expected);
    bench.end_pass();
    // A seamless render spans the seamless region once: the scales are 1 over its size in units, here
    // 1 / (5 * (1 / 13)) = 2.5999999999999996.
    bench.start_pass(map, 5, 5, 13.0, true);
    const double seamless_scale = 1.0 / (5 * (1.0 / 13.0));
    ASSERT_NE(seamless_scale, scale);
    const double su = Zelk::Math::positive_fraction(1.0 * seamless_scale);
    const double sv = Zelk::Math::positive_fraction(0.1 * seamless_scale);
    Utils::hsba_to_rgba(su * 360.0, 2.0 * sv, 1.0, 1.0, expected[0], expected[1], expected[2], expected[3]);
    EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 0.1)), expected);
    bench.end_pass();
}

} // namespace

namespace
{

TEST(AverageColor, MeanOfTheSourcePicture)
{
    ComponentBench bench;
    bench.set_image(PictureFormat::PNG8, 2, 1, [](int32_t x, int32_t) {
        return x == 0 ? Rgba{0, 0, 0, 1} : Rgba{1, 1, 1, 0.5};
    });
    Map& map = bench.create_map(L"AverageColor");
    bench.start_pass(map, 8, 8);
    EXPECT_EQ(rgba_of(bench.sample(map, 3.5, -2.0)), (Rgba{0.5, 0.5, 0.5, 1}));
    bench.end_pass();
    // A new picture is measured at the next pass, although nothing else changed.
    bench.set_image(PictureFormat::PNG8, 2, 1, [](int32_t, int32_t) { return Rgba{0.2, 0.4, 0.6, 1}; });
    bench.start_pass(map, 8, 8);
    const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5));
    EXPECT_NEAR(out[0], 51 / 255.0, 1e-12);
    EXPECT_NEAR(out[2], 153 / 255.0, 1e-12);
    EXPECT_EQ(out[3], 1.0);
    bench.end_pass();
    // While the manager holds change notifications back the component cannot report the new picture: the
    // pass fails the check.
    bench.set_image(PictureFormat::PNG8, 2, 1, [](int32_t, int32_t) { return Rgba{0.6, 0.2, 0.4, 1}; });
    bench.manager->lock_notifications();
    std::wstring message;
    try
    {
        bench.start_pass(map, 8, 8);
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        message = error.get_message();
    }
    bench.manager->unlock_notifications();
    EXPECT_EQ(message.rfind(L"Check failed (is_changed()): unnoticed image data exchange change - "
                            L"PVN/Source/PVNLibComponents/AverageColor(",
                            0),
              0u);
}

} // namespace
