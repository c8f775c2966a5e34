// Map controls that hold a plain value (no image) feed one colour everywhere: the row paths of the components
// they drive take the run and give the colours of the point path, which samples the controls' maps. The
// controls' values include HDR colours beyond [0, 1] read clamped and unclamped, a grey taken as a flag and
// as an index, and negative greys.
#include "ComponentBench.h"
#include "RowPathCheck.h"
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// One input driven by a map control: a colour control holding `value` with its alpha enabled, or a greyscale
// control holding value[0].
struct Feed
{
    const wchar_t* input;
    bool colour;
    Rgba value;
    bool hdr;
};

void set_hdr(MapControlComponent& control, bool hdr)
{
    MapControlImageSettings settings = control.get_image_settings();
    settings.set_hdr_enabled(hdr);
    control.set_image_settings(settings);
}

MapControlComponent& create_control(ComponentBench& bench, const Feed& feed)
{
    if (feed.colour)
    {
        auto& control = dynamic_cast<ColorMapControlComponent&>(bench.create_component(L"ColorMapControl"));
        set_hdr(control, feed.hdr);
        Property property = control.get_property(L"Color", PROPERTY_INTERFACE_ORDINARY);
        ColorMapControlValue held = property.get_color_map_value();
        held.set_alpha_enabled(true);
        held.set_color(feed.value[0], feed.value[1], feed.value[2], feed.value[3]);
        property.set_color_map_value(held);
        control.set_property(property);
        return control;
    }
    auto& control = dynamic_cast<GrayscaleMapControlComponent&>(bench.create_component(L"GrayscaleMapControl"));
    set_hdr(control, feed.hdr);
    Property property = control.get_property(L"Value", PROPERTY_INTERFACE_ORDINARY);
    GrayscaleMapControlValue held = property.get_grayscale_map_value();
    held.set_value(feed.value[0]);
    property.set_grayscale_map_value(held);
    control.set_property(property);
    return control;
}

Rgba picture(int32_t x, int32_t y)
{
    const double m = (x % 13) / 12.0;
    return {m, 1.0 - m, (y % 5) / 4.0, 1.0};
}

struct Case
{
    const char* what;
    const wchar_t* class_name;
    // Whether Source reads a picture.
    bool source;
    std::vector<Feed> feeds;
    // Settings written into the component's own points.
    std::function<void(ComponentBench&, Map&)> setup;
};

constexpr Rgba beyond{2.0, -1.0, 0.5, 1.0};
constexpr Rgba plain{0.2, 0.4, 0.6, 0.8};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"Threshold reads HDR colours clamped",
         L"Threshold",
         true,
         {{L"Low", true, beyond, true},
          {L"High", true, {0.9, 0.8, 1.5, 0.5}, true},
          {L"Threshold", false, {0.45}, false},
          {L"Smooth", false, {0.3}, false}},
         {}},
        {"Threshold2 reads them unclamped",
         L"Threshold2",
         true,
         {{L"Low", true, beyond, true}, {L"High", true, plain, false}, {L"Smooth", false, {0.6}, true}},
         {}},
        {"Levels with every setting from a control",
         L"Levels3",
         true,
         {{L"BlackPoint", false, {0.1}, false},
          {L"WhitePoint", false, {0.9}, false},
          {L"Gamma", false, {0.3}, false},
          {L"PreserveColor", false, {1.0}, false}},
         {}},
        {"Hue / Saturation",
         L"HueSaturation",
         true,
         {{L"Hue", false, {0.25}, false}, {L"Saturation", false, {0.7}, false}},
         {}},
        {"Sharpen", L"Sharpen3", true, {{L"Amount", false, {0.4}, false}, {L"PreserveColor", false, {1.0}, false}}, {}},
        {"High pass",
         L"HighPass4",
         true,
         {{L"Contrast", false, {0.3}, false}, {L"Monochrome", false, {1.0}, false}},
         {}},
        {"High pass 2.001 reads a contrast map after Source",
         L"HighPass2",
         true,
         {{L"Contrast", false, {0.3}, false}},
         {}},
        {"Offset by negative HDR greys",
         L"Offset4",
         true,
         {{L"OffsetX", false, {0.25}, true}, {L"OffsetY", false, {-0.5}, true}},
         {}},
        {"Checker with a solid fill flag and a repeat index from greys",
         L"Checker5",
         false,
         {{L"Color1", true, beyond, true},
          {L"Color2", true, plain, false},
          {L"RepeatH", false, {3.0}, true},
          {L"SolidFill", false, {1.0}, false}},
         {}},
        {"Checker 1.017 reads a solid fill's colour unclamped, the other clamped",
         L"Checker",
         false,
         {{L"Color1", true, beyond, true}, {L"Color2", true, {1.5, 0.5, -0.5, 1.0}, true}},
         [](ComponentBench& bench, Map& map) { bench.point(map, L"SolidFill").set_bool_value(true); }},
        {"Checker 1.017 without a solid fill",
         L"Checker",
         false,
         {{L"Color1", true, beyond, true}, {L"Color2", true, {1.5, 0.5, -0.5, 1.0}, true}},
         {}},
        {"Bricks with element, mortar and ranges from controls, filled at the element's centre",
         L"Bricks2",
         false,
         {{L"Color", true, {1.5, 0.5, 0.2, 1.0}, true},
          {L"Mortar", true, {1.5, 0.5, -0.5, 0.5}, true},
          {L"HRange", false, {0.3}, false},
          {L"FillMode", false, {2.0}, true}},
         {}},
        {"Tiles 6.003 with a plain element colour",
         L"Tiles",
         false,
         {{L"Color", true, plain, false}, {L"Mortar", true, beyond, true}},
         {}},
        {"Frame with every colour and the frame width from controls",
         L"Frame2",
         false,
         {{L"Contents", true, beyond, true},
          {L"InnerFrame", true, {1.5, 0.5, 0.2, 0.7}, true},
          {L"OuterFrame", true, plain, false},
          {L"Margins", true, {0.1, 0.9, 0.3, 0.4}, false},
          {L"FrameWidth", false, {0.6}, false}},
         {}},
        {"Frame 1.017 reads its colours clamped",
         L"Frame",
         false,
         {{L"Contents", true, beyond, true},
          {L"InnerFrame", true, {1.5, 0.5, 0.2, 0.7}, true},
          {L"OuterFrame", true, {-0.5, 2.0, 0.5, 1.0}, true}},
         {}},
        {"Perlin noise colours and contrast",
         L"PerlinNoise2",
         false,
         {{L"Noise", true, {1.5, 0.2, -0.1, 0.9}, true},
          {L"Background", true, plain, false},
          {L"Contrast", false, {0.3}, false}},
         {}},
        {"3-colour gradient 1.017 reads HDR colours clamped",
         L"ColorGradient3",
         false,
         {{L"Color1", true, beyond, true},
          {L"Color2", true, plain, false},
          {L"Color3", true, {1.5, 0.5, -0.5, 1.0}, true}},
         {}},
        {"5-colour gradient with a repeat count from a grey",
         L"Color5Gradient3",
         false,
         {{L"Color1", true, beyond, true}, {L"Color4", true, plain, false}, {L"Repeat", false, {2.0}, true}},
         {}},
        {"Free gradient, angular and repeated, its end from a grey",
         L"FreeGradient2",
         false,
         {{L"Color1", true, beyond, true},
          {L"Color2", true, plain, false},
          {L"EndX", false, {0.8}, true},
          {L"Type", false, {2.0}, true},
          {L"Continuation", false, {1.0}, true}},
         {}},
        {"Free gradient, relative repeat",
         L"FreeGradient2",
         false,
         {{L"Color1", true, plain, false}, {L"Color2", true, beyond, true}, {L"Continuation", false, {3.0}, true}},
         {}},
        {"Profile gradient",
         L"ProfileGradient4",
         false,
         {{L"Color1", true, beyond, true}, {L"Color2", true, plain, false}, {L"Offset", false, {0.2}, false}},
         {}},
    };
    return table;
}

} // namespace

TEST(ControlConstantRows, RowPathTakesTheControlsColoursAsThePointPathReadsThem)
{
    constexpr int32_t width = 40;
    constexpr int32_t height = 8;
    constexpr double size = 40.0;
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.what);
        // The shipped curve presets, which the noise and the gradient name.
        GradientBench bench;
        Map& map = bench.create_map(c.class_name);
        if (c.source)
        {
            bench.set_image(PictureFormat::PFM, width, height, picture);
            bench.point(map, L"Source").connect(&bench.create_map(L"Image3"));
        }
        for (const Feed& feed : c.feeds)
            bench.point(map, feed.input).connect(&create_control(bench, feed));
        if (c.setup)
            c.setup(bench, map);
        bench.start_pass(map, width, height, size);
        for (const RowRun& run : centre_runs(width, height, size))
        {
            SCOPED_TRACE(run.what);
            EXPECT_TRUE(row_path_is_point_path(bench, map, run.count, run.x, run.dx, run.y));
        }
    }
}

// A control's new value reaches the row path of the next pass; a map that varies over the picture still makes
// the row path decline.
TEST(ControlConstantRows, RowPathFollowsTheControlAndDeclinesAVaryingMap)
{
    constexpr int32_t width = 24;
    ComponentBench bench;
    bench.set_image(PictureFormat::PFM, width, 1, picture);
    Map& map = bench.create_map(L"Threshold2");
    bench.point(map, L"Source").connect(&bench.create_map(L"Image3"));
    MapControlComponent& low = create_control(bench, {L"Low", true, plain, true});
    bench.point(map, L"Low").connect(&low);
    bench.point(map, L"Threshold").set_real_value(1.0);
    bench.start_pass(map, width, 1);
    const auto first = bench.compute_span(map, width, 0.5, 1.0, 0.5);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((Rgba{(*first)[0], (*first)[1], (*first)[2], (*first)[3]}), plain);

    auto& control = dynamic_cast<ColorMapControlComponent&>(low);
    Property property = control.get_property(L"Color", PROPERTY_INTERFACE_ORDINARY);
    ColorMapControlValue held = property.get_color_map_value();
    held.set_color(0.0, 0.0, 1.0, 1.0);
    property.set_color_map_value(held);
    control.set_property(property);
    bench.start_pass(map, width, 1);
    const auto second = bench.compute_span(map, width, 0.5, 1.0, 0.5);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ((Rgba{(*second)[0], (*second)[1], (*second)[2], (*second)[3]}), (Rgba{0.0, 0.0, 1.0, 1.0}));
    EXPECT_TRUE(row_path_is_point_path(bench, map, width, 0.5, 1.0, 0.5));

    bench.connect_probe(map, L"High");
    bench.start_pass(map, width, 1);
    EXPECT_FALSE(bench.compute_span(map, width, 0.5, 1.0, 0.5).has_value());
}
