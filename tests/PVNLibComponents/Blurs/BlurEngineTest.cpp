// The blur engine through the Blur classes: constants stay constant at the borders, linear ramps stay linear,
// every class's Source gives a map to cache, the generations differ in clamping and centring, and the input cache
// settings are stored, read and checked.
#include "../ClassTable.h"
#include "../ComponentBench.h"
#include "PVNLibComponents/Blurs/BlurBase.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"
#include "PVNLib/Graph/Renderer.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

BlurBase& as_blur(Map& map)
{
    return dynamic_cast<BlurBase&>(map);
}

// A colour map control holding a plain colour, no image.
ColorMapControlComponent& create_color_control(ComponentBench& bench, const Rgba& color)
{
    auto& control = dynamic_cast<ColorMapControlComponent&>(bench.create_component(L"ColorMapControl"));
    Property property = control.get_property(L"Color", 1);
    ColorMapControlValue value = property.get_color_map_value();
    value.assign(MapControlImageSettings(false, L"", false, ImagePlacement(1, 1, 0, 0)));
    value.set_alpha_enabled(true);
    value.set_color(color[0], color[1], color[2], color[3]);
    property.set_color_map_value(value);
    control.set_property(property);
    return control;
}

} // namespace

TEST(BlurEngine, ConstantSourceStaysConstantEverywhere)
{
    for (const wchar_t* class_name : {L"Blur2", L"Blur"})
        for (bool gaussian : {true, false})
            for (double radius : {0.05, 0.2, 0.0})
            {
                SCOPED_TRACE(testing::Message()
                             << narrow(class_name) << " radius " << radius << " gaussian " << gaussian);
                ComponentBench bench;
                Map& blur = bench.create_map(class_name);
                bench.connect_constant(blur, L"Source", {0.2, 0.4, 0.6, 1.0});
                bench.point(blur, L"Radius").set_real_value(radius);
                bench.point(blur, L"Gaussian").set_bool_value(gaussian);
                bench.start_pass(blur, 40, 30, 40.0);
                EXPECT_EQ(as_blur(blur).has_caches(), radius != 0.0);
                for (double x : {0.0, 0.0125, 0.3, 0.5, 0.99, 1.0})
                    for (double y : {0.0, 0.0125, 0.33, 0.74, 0.75})
                    {
                        const Rgba c = rgba_of(bench.sample(blur, x, y, true));
                        EXPECT_NEAR(c[0], 0.2, 1e-6);
                        EXPECT_NEAR(c[1], 0.4, 1e-6);
                        EXPECT_NEAR(c[2], 0.6, 1e-6);
                        EXPECT_NEAR(c[3], 1.0, 1e-6);
                    }
            }
}

TEST(BlurEngine, EveryBlursSourceGivesAMap)
{
    // The Source of every blur class is required, so its record always holds a map: the point's placeholder while
    // nothing is connected, the control's own map when a colour control holding a plain colour feeds it, blurred
    // from a source cache over that map.
    struct Row
    {
        const wchar_t* class_name;
        Rgba expected;
    };
    const Rgba colour{0.2, 0.4, 0.6, 1.0};
    const Rgba grey{0.5, 0.5, 0.5, 1.0};
    const Row rows[] = {
        {L"Blur2", colour},      {L"Blur", colour},     {L"MotionBlur3", colour}, {L"MotionBlur2", colour},
        {L"MotionBlur", colour}, {L"Sharpen3", colour}, {L"Sharpen2", colour},    {L"Sharpen", colour},
        {L"HighPass4", grey},    {L"HighPass3", grey},  {L"HighPass2", grey},     {L"HighPass", grey},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ComponentBench bench;
        Map& blur = bench.create_map(row.class_name);
        auto& source = dynamic_cast<ColorConnectionPoint&>(bench.point(blur, L"Source"));
        EXPECT_NE(source.get_flags() & CONNECTION_POINT_REQUIRED, 0u);
        bench.point(blur, L"Radius").set_real_value(0.1);
        ColorInput input(source);
        input.update();
        ASSERT_TRUE(source.has_placeholder());
        EXPECT_EQ(input.map, dynamic_cast<Map*>(source.get_placeholder()));
        bench.start_pass(blur, 32, 24, 32.0);
        EXPECT_TRUE(as_blur(blur).has_caches());
        bench.end_pass();

        ColorMapControlComponent& control = create_color_control(bench, colour);
        source.connect(&control);
        input.update();
        EXPECT_EQ(input.map, &control.get_image_source());
        bench.start_pass(blur, 32, 24, 32.0);
        ASSERT_TRUE(as_blur(blur).has_caches());
        for (double x : {0.0, 0.3, 0.99})
            for (double y : {0.0, 0.37, 0.74})
            {
                const Rgba c = rgba_of(bench.sample(blur, x, y, true));
                for (std::size_t i = 0; i < 4; ++i)
                    EXPECT_NEAR(c[i], row.expected[i], 1e-5) << x << ", " << y << " channel " << i;
            }
        bench.end_pass();
    }
}

TEST(BlurEngine, LinearRampStaysLinearInTheInterior)
{
    // The probe's colour is (x, y, 0, 1): a symmetric blur leaves it unchanged, at pixel centres and between.
    for (const wchar_t* class_name : {L"Blur2", L"Blur"})
    {
        ComponentBench bench;
        Map& blur = bench.create_map(class_name);
        bench.connect_probe(blur, L"Source");
        bench.point(blur, L"Radius").set_real_value(0.1);
        bench.start_pass(blur, 64, 64, 64.0);
        for (double x : {20.5 / 64, 30.25 / 64, 40.5 / 64})
            for (double y : {22.5 / 64, 31.75 / 64})
            {
                const Rgba c = rgba_of(bench.sample(blur, x, y, true));
                EXPECT_NEAR(c[0], x, 1e-6) << narrow(class_name) << " at " << x << ", " << y;
                EXPECT_NEAR(c[1], y, 1e-6) << narrow(class_name) << " at " << x << ", " << y;
            }
    }
}

TEST(BlurEngine, GenerationOneClampsHdrColours)
{
    for (const wchar_t* class_name : {L"Blur2", L"Blur"})
    {
        ComponentBench bench;
        Map& blur = bench.create_map(class_name);
        bench.connect_constant(blur, L"Source", {2.0, -0.5, 0.5, 1.0});
        bench.start_pass(blur, 16, 16, 16.0);
        const Rgba c = rgba_of(bench.sample(blur, 0.5, 0.5, true));
        if (std::wstring(class_name) == L"Blur")
        {
            EXPECT_NEAR(c[0], 1.0, 1e-12);
            EXPECT_NEAR(c[1], 0.0, 1e-12);
        }
        else
        {
            EXPECT_NEAR(c[0], 2.0, 1e-6);
            EXPECT_NEAR(c[1], -0.5, 1e-6);
        }
    }
}

TEST(BlurEngine, InvalidPointsGiveMagenta)
{
    ComponentBench bench;
    Map& blur = bench.create_map(L"Blur2");
    bench.connect_constant(blur, L"Source", {0.2, 0.4, 0.6, 1.0});
    bench.start_pass(blur, 16, 16, 16.0);
    const Rgba c = rgba_of(bench.sample(blur, 1e7, 0.5, true));
    EXPECT_EQ(c, (Rgba{1.0, 0.0, 1.0, 1.0}));
}

TEST(BlurEngine, SeamlessBlurWrapsAround)
{
    // A ramp that repeats with the tile: the blurred values at the left edge mix in the right edge.
    ComponentBench bench;
    Map& blur = bench.create_map(L"Blur2");
    bench.connect_probe(blur, L"Source");
    bench.point(blur, L"Radius").set_real_value(0.1);
    bench.start_pass(blur, 32, 32, 32.0, true);
    const Rgba edge = rgba_of(bench.sample(blur, 0.5 / 32, 16.5 / 32, true));
    EXPECT_GT(edge[0], 0.1);
    const Rgba inside = rgba_of(bench.sample(blur, 16.5 / 32, 16.5 / 32, true));
    EXPECT_NEAR(inside[0], 16.5 / 32, 1e-6);
}

TEST(BlurEngine, LoopsAreRefused)
{
    // Loops list the neighbourhood components as suppressors of their value, and sampling one inside a loop
    // raises LoopsUnsupportedError.
    for (const wchar_t* class_name : {L"Blur2", L"MotionBlur3", L"Sharpen3", L"HighPass4", L"Median", L"Percentile"})
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        EXPECT_TRUE(map.is_metadata_suppressor(1));
        EXPECT_FALSE(map.is_metadata_suppressor(2));
        bench.connect_constant(map, L"Source", {0.2, 0.4, 0.6, 1.0});
        bench.start_pass(map, 8, 8, 8.0);
        bench.end_pass();
        SamplableComponent::SampleFlowValues inside_loop;
        inside_loop.loop_pass_through_count = 1;
        map.mark_changed();
        map.initialize(*bench.renderer, inside_loop);
        // The refusal comes before anything is read.
        SamplingContext context(0);
        SampleRecord record;
        EXPECT_THROW(map.compute_sample(record, context, nullptr, 0), LoopsUnsupportedError);
    }
}

TEST(BlurEngine, InputCacheSettingsStorage)
{
    using Serialization::DataItem;
    DataItem source(L"Source");
    BlurBase::write_input_cache_settings(source, BlurBase::default_input_cache_settings());
    EXPECT_FALSE(source.has_item(L"InputCacheSettings"));
    EXPECT_TRUE(
        BlurBase::are_equal(BlurBase::read_input_cache_settings(source), BlurBase::default_input_cache_settings()));

    InputCacheSettings settings{true, 1, 0.5, 0.5};
    BlurBase::write_input_cache_settings(source, settings);
    ASSERT_TRUE(source.has_item(L"InputCacheSettings"));
    const DataItem& item = source.get_item(L"InputCacheSettings");
    for (const wchar_t* name : {L"antialiasing", L"edges_only", L"jittering", L"resolution"})
        EXPECT_TRUE(item.has_parameter(name));
    EXPECT_TRUE(BlurBase::are_equal(BlurBase::read_input_cache_settings(source), settings));

    // Values that would make the source cache unbounded are refused with a clear error.
    const InputCacheSettings bad[] = {
        {false, 9, 0.0, 1.0}, {false, 0xFFFFFFFFu, 0.0, 1.0}, {false, 0, NAN, 1.0},
        {false, 0, 1.5, 1.0}, {false, 0, -0.1, 1.0},          {false, 0, 0.0, NAN},
        {false, 0, 0.0, 0.0}, {false, 0, 0.0, 1e300},         {false, 0, 0.0, INFINITY},
    };
    for (const InputCacheSettings& s : bad)
    {
        DataItem holder(L"Source");
        DataItem& child = holder.add_unique_item(L"InputCacheSettings");
        child.add_parameter(Serialization::TYPE_UNSIGNED, L"antialiasing").set_unsigned(s.antialiasing);
        child.add_parameter(Serialization::TYPE_BOOLEAN, L"edges_only").set_boolean(s.edges_only);
        child.add_parameter(Serialization::TYPE_REAL, L"jittering").set_real(s.jittering);
        child.add_parameter(Serialization::TYPE_REAL, L"resolution").set_real(s.resolution);
        EXPECT_THROW(BlurBase::read_input_cache_settings(holder), Zelk::ArgumentError);
    }

    // A coarse input renders its source cache without edges-only, antialiasing or jittering, at 0.25 at most.
    const InputCacheSettings coarse = BlurBase::source_cache_settings({true, 3, 0.5, 0.75}, true);
    EXPECT_TRUE(BlurBase::are_equal(coarse, {false, 0, 0.0, 0.25}));
    EXPECT_TRUE(
        BlurBase::are_equal(BlurBase::source_cache_settings({true, 3, 0.5, 0.125}, true), {false, 0, 0.0, 0.125}));
    EXPECT_TRUE(
        BlurBase::are_equal(BlurBase::source_cache_settings({true, 3, 0.5, 0.75}, false), {true, 3, 0.5, 0.75}));
}

TEST(BlurEngine, SettingsPropertyAndRoundTrip)
{
    ComponentBench bench;
    Map& blur = bench.create_map(L"Blur2");
    bench.root().get_interface().get_connection_point(L"Source")->connect(&blur);
    bench.connect_constant(blur, L"Source", {0.2, 0.4, 0.6, 1.0});
    Property property = blur.get_property(L"SourceInputCacheSettings", PROPERTY_INTERFACE_ORDINARY);
    EXPECT_EQ(property.get_type(), PROPERTY_OBJECT);
    property.set_object(InputCacheSettingsProrperty(L"Source", InputCacheSettings{false, 2, 0.25, 0.5}));
    blur.set_property(property);
    EXPECT_EQ(as_blur(blur).get_input_cache_settings().antialiasing, 2u);
    property.set_object(InputCacheSettingsProrperty(L"Other", InputCacheSettings{false, 2, 0.25, 0.5}));
    EXPECT_THROW(blur.set_property(property), Zelk::ArgumentError);
    const std::string text = bench.save_filter_text();
    EXPECT_NE(text.find("InputCacheSettings"), std::string::npos);
    EXPECT_EQ(bench.reloaded_filter_text(text), text);
    // The reduced-resolution, supersampled source still blurs a constant to itself.
    bench.start_pass(blur, 24, 24, 24.0);
    EXPECT_NEAR(bench.sample(blur, 0.5, 0.5, true).green, 0.4, 1e-6);
}

TEST(BlurEngine, ImpulsePeakAndTheSourceAntialiasing)
{
    // A single white pixel at (5, 6): the first two engine generations displace the blur by one pixel along
    // both axes when the source cache's antialiasing is 1; the third never does.
    struct Row
    {
        const wchar_t* class_name;
        uint32_t antialiasing;
        int32_t peak_x;
        int32_t peak_y;
    };
    const Row rows[] = {{L"Blur2", 0, 5, 6},
                        {L"Blur2", 1, 6, 7},
                        {L"Blur", 1, 6, 7},
                        {L"MotionBlur3", 1, 5, 6},
                        {L"MotionBlur3", 0, 5, 6}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << narrow(row.class_name) << " antialiasing " << row.antialiasing);
        ComponentBench bench;
        bench.set_image(PictureFormat::PNG16, 16, 16, [](int32_t x, int32_t y) {
            return x == 5 && y == 6 ? Rgba{1.0, 1.0, 1.0, 1.0} : Rgba{0.0, 0.0, 0.0, 1.0};
        });
        Map& image = bench.create_map(L"Image3");
        Map& blur = bench.create_map(row.class_name);
        bench.point(blur, L"Source").connect(&image);
        // A point source blurred by one pixel each way, the same in every direction.
        bench.point(blur, L"Radius").set_real_value(3.0 / 16);
        if (blur.get_interface().has_connection_point(L"Directional"))
            bench.point(blur, L"Directional").set_real_value(0.0);
        Property property = blur.get_property(L"SourceInputCacheSettings", PROPERTY_INTERFACE_ORDINARY);
        property.set_object(
            InputCacheSettingsProrperty(L"Source", InputCacheSettings{false, row.antialiasing, 0.0, 1.0}));
        blur.set_property(property);
        const auto pixels = bench.render(blur, 16, 16, 16.0);
        size_t best = 0;
        for (size_t k = 0; k < pixels.size(); ++k)
            if (pixels[k][0] > pixels[best][0])
                best = k;
        EXPECT_EQ(static_cast<int32_t>(best % 16), row.peak_x);
        EXPECT_EQ(static_cast<int32_t>(best / 16), row.peak_y);
    }
}

TEST(BlurEngine, PointsBetweenPixelCentresMixTheFourStoredPixels)
{
    // A blurred single pixel: each point on a pixel centre (or within the tolerance of one) reads that stored
    // pixel alone, and a point between centres is the bilinear mix of the four around it, whichever quarter
    // turn the result cache has against the picture (a pass at 90 degrees turns it the other way).
    for (const wchar_t* class_name : {L"Blur", L"MotionBlur3"})
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        bench.set_image(PictureFormat::PNG16, 16, 16, [](int32_t x, int32_t y) {
            return x == 7 && y == 8 ? Rgba{1.0, 1.0, 1.0, 1.0} : Rgba{0.0, 0.0, 0.0, 1.0};
        });
        Map& image = bench.create_map(L"Image3");
        Map& blur = bench.create_map(class_name);
        bench.point(blur, L"Source").connect(&image);
        bench.point(blur, L"Radius").set_real_value(3.0 / 16);
        if (blur.get_interface().has_connection_point(L"Directional"))
        {
            bench.point(blur, L"Directional").set_real_value(0.5);
            bench.point(blur, L"Angle").set_real_value(90.0);
        }
        bench.start_pass(blur, 16, 16, 16.0);
        const auto centre = [&](int32_t i, int32_t j) {
            return bench.compute(blur, (i + 0.5) / 16, (j + 0.5) / 16).red;
        };
        EXPECT_GT(centre(7, 8), centre(5, 8));
        EXPECT_EQ(bench.compute(blur, (7 + 0.5 + 1e-12) / 16, (8 + 0.5 - 1e-12) / 16).red, centre(7, 8));
        for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, std::pair{0.75, 0.5}, std::pair{0.4, 0.9}})
            for (int32_t i : {5, 7})
            {
                const int32_t j = 7;
                const double expected = (1 - fy) * ((1 - fx) * centre(i, j) + fx * centre(i + 1, j)) +
                                        fy * ((1 - fx) * centre(i, j + 1) + fx * centre(i + 1, j + 1));
                EXPECT_NEAR(bench.compute(blur, (i + 0.5 + fx) / 16, (j + 0.5 + fy) / 16).red, expected, 1e-12)
                    << fx << ", " << fy << " from " << i << ", " << j;
            }
        bench.end_pass();
    }
}
